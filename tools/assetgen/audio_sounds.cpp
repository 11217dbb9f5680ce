// GenerateSounds: renders the effects and the music on two worker threads and
// writes them as Ogg Vorbis. Every job owns its buffers and its noise seeds,
// so the files come out byte for byte the same whatever the scheduling.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "assetgen.h"
#include "audio_effects.h"
#include "audio_encode.h"
#include "audio_music.h"
#include "audio_synth.h"

namespace {

// Low enough to keep the files small, high enough that cymbals do not swirl.
constexpr float kMusicQuality = 0.3f;
constexpr float kEffectQuality = 0.4f;
constexpr int kThreads = 2;
// No decoded music sample may pass this.
constexpr float kMusicPeakDb = -1.0f;

// Encodes and checks the decoded peak: lossy coding can lift peaks by a
// decibel or more, so a file that comes back louder than `ceilingDb` is scaled
// down and encoded again.
bool EncodeUnder(const std::string& outDir, const char* path, std::vector<float>* left,
                 std::vector<float>* right, float quality, float ceilingDb) {
  std::vector<unsigned char> bytes;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!EncodeOggVorbis(*left, right, quality, SerialFromPath(path), &bytes)) {
      std::fprintf(stderr, "error: the encoder refused %s\n", path);
      return false;
    }
    const float peak = DecodedPeakDb(bytes);
    if (peak <= ceilingDb) {
      break;
    }
    const float gain = std::pow(10.0f, (ceilingDb - 0.1f - peak) / 20.0f);
    for (std::vector<float>* channel : {left, right}) {
      if (channel != nullptr) {
        for (float& v : *channel) {
          v *= gain;
        }
      }
    }
  }
  if (!WriteBytes(outDir + "/" + path, bytes)) {
    std::fprintf(stderr, "error: cannot write %s/%s\n", outDir.c_str(), path);
    return false;
  }
  return true;
}

bool WriteEffects(const std::string& outDir) {
  int count = 0;
  const EffectDef* effects = SoundEffects(&count);
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    std::vector<float> mono;
    effects[i].render(&mono);
    NormalizePeak(&mono, effects[i].peakDb - 0.3f);
    ok = EncodeUnder(outDir, effects[i].path, &mono, nullptr, kEffectQuality, effects[i].peakDb) &&
         ok;
  }
  return ok;
}

bool WriteSong(const std::string& outDir, int index) {
  RenderedSong song;
  std::string error;
  if (!RenderSong(index, &song, &error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return false;
  }
  return EncodeUnder(outDir, SongPath(index), &song.left, &song.right, kMusicQuality, kMusicPeakDb);
}

}  // namespace

bool GenerateSounds(const std::string& outDir) {
  // Longest jobs first so the two threads finish together; the effects are
  // one short job at the end.
  std::vector<int> jobs;
  for (int i = 0; i < SongCount(); ++i) {
    jobs.push_back(i);
  }
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](int a, int b) { return SongSeconds(a) > SongSeconds(b); });
  jobs.push_back(-1);

  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  auto worker = [&] {
    for (size_t j = next++; j < jobs.size(); j = next++) {
      const bool done = jobs[j] < 0 ? WriteEffects(outDir) : WriteSong(outDir, jobs[j]);
      if (!done) {
        ok = false;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < kThreads; ++t) {
    threads.emplace_back(worker);
  }
  worker();
  for (std::thread& t : threads) {
    t.join();
  }
  return ok;
}
