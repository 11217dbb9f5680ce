// A replay file through ParseReplay. Whatever it accepts must write back to
// a file that reads as the same replay, and hold no more frames than the
// format allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Replay replay;
  std::string error;
  if (!ParseReplay(bytes, &replay, &error)) {
    if (error.empty()) {
      std::abort();  // a refusal always says why
    }
    return 0;
  }
  const std::uint64_t frames = ReplayFrameCount(replay);
  if (frames < 1 || frames > kMaxReplayFrames || replay.stage < 1 || replay.stage > 3) {
    std::abort();
  }
  Replay again;
  if (!ParseReplay(EncodeReplay(replay), &again, &error) || ReplayFrameCount(again) != frames ||
      again.runs.size() != replay.runs.size() || again.finalScore != replay.finalScore ||
      again.seed != replay.seed || again.backdropOffsets != replay.backdropOffsets ||
      again.branchFrame != replay.branchFrame || again.branchSource != replay.branchSource ||
      again.branchFrame > frames) {
    std::abort();
  }
  return 0;
}
