// The score server's verification entry: any bytes give a verdict, and an
// accepted run is one whose re-play ended as recorded with the recorded
// score. Runs on the edit files the build lays out (KORVANE_GAME_DIR),
// served from memory so that the fuzzer's own paths stay as it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/edit_files.h"
#include "data/game_folder.h"
#include "data/replay_file.h"
#include "platform/datafile.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "verify.h"

using namespace korvane_server;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* paths[] = {kBulletEditPath,  kEnemyEditPath,   kPatternEditPath,
                         StageEditPath(1), StageEditPath(2), StageEditPath(3)};
  for (const char* path : paths) {
    std::ifstream in(std::string(KORVANE_GAME_DIR) + "/" + path, std::ios::binary);
    if (!in) {
      std::abort();  // the game folder is laid out by the release build
    }
    SetMemoryDataFile(path, std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}));
  }
  PlatformOptions options;
  options.headless = true;
  SetPlatformOptions(options);
  if (PlatformInit() != 0) {
    std::abort();
  }
  SetArchiveKey(GameArchiveKey());
  HeadlessSetPads(0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Short runs keep the fuzzer quick; the frame loop is the same at any length.
  const Judgement j = JudgeReplayBytes(bytes, 3000);
  if (!j.accepted && j.reason.empty()) {
    std::abort();  // a rejection always says why
  }
  if (j.accepted) {
    Replay replay;
    std::string error;
    if (!ParseReplay(bytes, &replay, &error) || replay.finalScore != j.score ||
        static_cast<std::uint64_t>(j.frames) != ReplayFrameCount(replay)) {
      std::abort();
    }
  }
  return 0;
}
