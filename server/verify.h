// Verification: a submitted replay re-played by the server itself.
//
// The engine keeps its state in process globals (the frame clock, the boss
// flag, the shared random generator, the enemy holder, the input snapshot),
// so every run is re-played in a child process of its own: the server runs
// itself again (/proc/self/exe) with a hidden option, hands it the replay on
// stdin and reads one JSON line from its stdout. The child caps its own CPU
// time (RLIMIT_CPU) and plays at most the replay's own frame count; a crash
// or a timeout in the child is a rejection with a reason, never the
// server's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage.h"

namespace korvane_server {

// A set of stage data the server judges runs against: the game folder it
// serves, and any added with --data.
struct DataSet {
  std::string dir;  // absolute
  std::uint64_t fingerprint = 0;
};

// The rejection every run gets whose re-play differs from its recording.
extern const char* const kDoesNotPlayBack;

// What a re-play found: Accepted, or Rejected with a sentence.
struct Judgement {
  bool accepted = false;
  std::string reason;
  std::int64_t score = 0;
  std::int64_t frames = 0;
  std::string ending;
  // An accepted run's trace of play (run_trace.h), encoded; else empty.
  std::string trace;
};

// The verification entry, in the current process and its working folder's
// data: reads `bytes` with the replay reader and all its checks, refuses
// another version or stage data, re-plays at most the replay's own frame
// count and compares the score and ending with the recording. Any bytes at
// all give a Judgement. The fuzzer calls it directly, with a smaller
// `mostFrames` so that a forged twelve-hour replay costs it little; the
// server only in a child, with the format's own limit.
Judgement JudgeReplayBytes(const std::string& bytes, std::uint64_t mostFrames = UINT64_MAX);

// The hidden child mode: `korvane-server --verify-child DIR CPU_SECONDS`.
// Returns the exit status.
int RunVerifyChild(const std::string& dataDir, const std::string& cpuSeconds);

// The server's side: picks the data set the replay names, runs a child on
// it and reads its Judgement. A wall-clock limit of a few times the CPU
// limit ends a child that sleeps or hangs.
Judgement JudgeInChild(const std::string& bytes, const std::vector<DataSet>& dataSets,
                       int cpuSeconds);

// The fingerprint of the stage data in `dir` as the game reads it. Changes
// the working folder and back, so call it before any thread starts.
bool FingerprintOf(const std::string& dir, std::uint64_t* fingerprint, std::string* error);

// The JSON line a child writes, and its reader.
std::string JudgementLine(const Judgement& j);
bool ParseJudgementLine(const std::string& line, Judgement* j);

}  // namespace korvane_server
