// Verification: a submitted replay re-played by the server itself.
//
// The engine keeps its state in process globals (the frame clock, the boss
// flag, the shared random generator, the enemy holder, the input snapshot),
// so every run is re-played in a child process of its own: the server runs
// itself again (/proc/self/exe) with a hidden option, hands it the replay on
// stdin and reads one JSON line from its stdout. The child caps its own CPU
// time (RLIMIT_CPU), plays at most the replay's own frame count, dies with
// the server (PR_SET_PDEATHSIG) and holds no descriptor but its pipes.
//
// Only playing decides a run: a replay that cannot be read, names another
// version or data, does not play back as recorded or takes more CPU than
// the cap is rejected. Anything else that goes wrong (no pipe, no child, a
// child that dies on a signal, fails to start its engine or says nothing
// readable) is the server's fault: the run stays pending and is tried again.
#pragma once

#include <atomic>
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

// What a re-play found: accepted; rejected with a sentence; or, with
// `serverFault`, no verdict at all because the server failed to play the
// run (the sentence then says how, for the log).
struct Judgement {
  bool accepted = false;
  std::string reason;
  std::int64_t score = 0;
  std::int64_t frames = 0;
  std::string ending;
  bool serverFault = false;
  // With serverFault: the verifier itself died or hung on this run, which
  // the run may have caused (a run that does so again and again is set
  // aside); false when no child ran or the server stopped it.
  bool crashed = false;
  double cpuSeconds = 0;  // the child's CPU time, user and system
  // An accepted run's trace of play (run_trace.h), encoded; else empty.
  std::string trace;
  // An accepted run's timeline (run_timeline.h) as JSON; else empty.
  std::string timeline;
};

// "accepted", "rejected" or "server fault", for the log.
const char* OutcomeName(const Judgement& j);

// The verification entry, in the current process and its working folder's
// data: reads `bytes` with the replay reader and all its checks, refuses
// another version or stage data, re-plays at most the replay's own frame
// count and compares the score and ending with the recording. Any bytes at
// all give a Judgement. The fuzzer calls it directly, with a smaller
// `mostFrames` so that a forged twelve-hour replay costs it little; the
// server only in a child, with the format's own limit.
Judgement JudgeReplayBytes(const std::string& bytes, std::uint64_t mostFrames = UINT64_MAX);

// The hidden child mode:
//   korvane-server --verify-child DIR CPU_SECONDS [PARENT_PID]
// With PARENT_PID the child ends at once unless that process is its parent,
// and is killed when its parent goes. Returns the exit status: 0 with a
// verdict line written, 3 when the child could not judge (the server's
// fault, never the run's).
int RunVerifyChild(const std::string& dataDir, const std::string& cpuSeconds,
                   const std::string& parentPid);

// Where the server's verifier is: /proc/self/exe, unless the test-only
// environment variable KORVANE_SERVER_TEST_VERIFIER names another file (the
// tests name a missing one to see a failed spawn leave runs pending).
std::string VerifierExecutable();

// The wall-clock limit of one verification: a few times its CPU limit, so
// a child that sleeps or hangs is ended even on a loaded machine.
std::int64_t VerifyWallLimitMs(int cpuSeconds);

// The server's side: picks the data set the replay names, runs `verifier`
// as a child on it and reads its Judgement. VerifyWallLimitMs ends a child
// that sleeps or hangs. When `stop` turns
// true the child is killed at once and the Judgement is a server fault.
Judgement JudgeInChild(const std::string& bytes, const std::vector<DataSet>& dataSets,
                       int cpuSeconds, const std::string& verifier = "/proc/self/exe",
                       const std::atomic<bool>* stop = nullptr);

// The fingerprint of the stage data in `dir` as the game reads it. Changes
// the working folder and back, so call it before any thread starts.
bool FingerprintOf(const std::string& dir, std::uint64_t* fingerprint, std::string* error);

// The JSON line a child writes, and its reader.
std::string JudgementLine(const Judgement& j);
bool ParseJudgementLine(const std::string& line, Judgement* j);

}  // namespace korvane_server
