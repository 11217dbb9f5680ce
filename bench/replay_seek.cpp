// Watching a full game (bench/replays/game-seed1.kvr, 35,950 frames): the
// survey that fills the snapshot store as the replay opens, seeks to frames
// drawn at random over the whole game, one frame back from random frames,
// and the snapshot memory against its cap. Prints the figures; asserts
// nothing. Goals: a seek p99 at most 100 ms, a frame back p99 at most one
// frame (16.7 ms), the memory at most the cap.
//
//   build/bench/bench-replay_seek [REPLAY] [--cap-mib N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/globals.h"
#include "data/replay_file.h"
#include "enemies/enemy_holder.h"
#include "play/replay_seek.h"
#include "world/world.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds since start on the steady clock, kept as a double so seeks well under one
// millisecond still count.
double Ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the times by value, so sorting leaves the caller's vector in its order. The percentiles
// are nearest rank: index q times n, rounded down and held at n minus 1, so p50 of 1000 seeks is
// entry 500. The vector must not be empty.
void PrintTimes(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) {
    return ms[std::min(ms.size() - 1,
                       static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  };
  std::printf("%-28s n=%zu  p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", what, ms.size(), at(0.50),
              at(0.99), ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  std::string replayPath = std::string(KORVANE_SOURCE_DIR) + "/bench/replays/game-seed1.kvr";
  std::size_t capMiB = kDefaultSnapshotMegabytes;
  // Any argument other than --cap-mib and its number becomes the replay path, with the last one
  // winning. A trailing --cap-mib with no number is itself taken as the path.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cap-mib") == 0 && i + 1 < argc) {
      capMiB = static_cast<std::size_t>(std::atol(argv[++i]));
    } else {
      replayPath = argv[i];
    }
  }
  Replay replay;
  std::string error;
  // The replay is loaded before the change of folder below, so a relative replay path still
  // resolves against the folder the bench was started in.
  if (!LoadReplayFile(replayPath, &replay, &error)) {
    std::fprintf(stderr, "bench-replay_seek: %s\n", error.c_str());
    return 1;
  }
  if (chdir(KORVANE_GAME_DIR) != 0) {
    std::fprintf(stderr, "bench-replay_seek: no game folder at %s\n", KORVANE_GAME_DIR);
    return 1;
  }
  if (!ReplayFitsThisGame(replay, &error)) {
    std::fprintf(stderr, "bench-replay_seek: %s cannot be played: %s\n", replayPath.c_str(),
                 error.c_str());
    return 1;
  }
  World* world = CreateWorld();
  // EnemyHolder is a global, set here before any playback starts.
  EnemyHolder = CreateEnemyHolder();
  if (world == nullptr || EnemyHolder == nullptr) {
    std::fprintf(stderr, "bench-replay_seek: out of memory\n");
    return 1;
  }
  Playback pb;
  bool latch = true;
  ReplaySeek seek;
  // The cap is given in MiB and held in bytes: --cap-mib 64 gives 67,108,864.
  seek.store.capBytes = capMiB * 1024 * 1024;
  BeginPlayback(&pb, world, replay);
  const Clock::time_point surveyStart = Clock::now();
  // seek.length is read only after the survey, and the random frames below are drawn from it.
  SurveyReplay(&seek, world, &pb, &latch);
  const double surveyMs = Ms(surveyStart);
  std::printf("replay %s: %llu frames\n", replayPath.c_str(),
              static_cast<unsigned long long>(seek.length));
  std::printf("survey (opening the replay)  %.1f ms\n", surveyMs);

  // A fixed seed of 1, so every run seeks to the same frames.
  std::mt19937 draw(1);
  std::uniform_int_distribution<std::uint64_t> anyFrame(0, seek.length - 1);
  std::vector<double> seeks;
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t target = anyFrame(draw);
    const Clock::time_point start = Clock::now();
    SeekReplay(&seek, world, &pb, &latch, target);
    seeks.push_back(Ms(start));
  }
  std::vector<double> backs;
  for (int i = 0; i < 300; ++i) {
    // Lands one past a random frame, then takes three single steps back, each from where the
    // previous one left pb.framesPlayed. The 300 rounds give 900 timings.
    SeekReplay(&seek, world, &pb, &latch, anyFrame(draw) + 1);
    for (int step = 0; step < 3; ++step) {
      const Clock::time_point start = Clock::now();
      SeekReplay(&seek, world, &pb, &latch, pb.framesPlayed - 1);
      backs.push_back(Ms(start));
    }
  }
  PrintTimes("seek to a random frame", seeks);
  PrintTimes("one frame back", backs);
  std::printf("snapshots %zu (%d thinned), memory %.1f MiB (peak %.1f MiB), cap %zu MiB\n",
              seek.store.snapshots.size(), seek.store.thinned,
              static_cast<double>(seek.store.heldBytes) / (1024.0 * 1024.0),
              static_cast<double>(seek.store.peakBytes) / (1024.0 * 1024.0), capMiB);
  // Snapshots are cleared first, then the world is reset and destroyed, and the global enemy
  // holder goes last.
  ClearSnapshots(&seek.store);
  ResetWorld(world);
  DestroyWorld(world);
  DestroyEnemyHolder(EnemyHolder);
  return 0;
}
