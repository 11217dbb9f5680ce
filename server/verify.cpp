/*
 * Judges replays in two ways. JudgeReplayBytes plays a replay in this process against a shared
 * World and reports score, frames, ending, trace and timeline. JudgeInChild first checks the
 * replay's header, version and data fingerprint. It then spawns the verifier executable with
 * --verify-child, the data folder, the CPU cap and its own pid, and pipes the replay to the
 * child's stdin. The child is RunVerifyChild: it caps its CPU, starts the engine headless, judges
 * the replay and writes one JudgementLine to stdout. The parent parses that line with
 * ParseJudgementLine and turns signals, timeouts and exit statuses into rejections or server
 * faults.
 */
#include "verify.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/globals.h"
#include "data/game_folder.h"
#include "data/replay_file.h"
#include "enemies/enemy_holder.h"
#include "online/protocol.h"
#include "platform/datafile.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "play/playback.h"
#include "run_timeline.h"
#include "run_trace.h"
#include "world/data_fingerprint.h"
#include "world/world.h"

// posix_spawn is handed this environment, so the verifier child runs with the server's own
// environment variables.
extern char** environ;

namespace korvane_server {

// Set as the reason when a replay plays through but its result does not match what it recorded.
const char* const kDoesNotPlayBack = "does not play back as recorded";

namespace {

// A replay is at most the server's body cap; more on a child's stdin is not
// a replay.
constexpr std::size_t kMostVerdictBytes = 256 * 1024;

// A rejection carries only its reason; serverFault stays unset, so the run itself is blamed.
Judgement Rejected(const std::string& reason) {
  Judgement j;
  j.reason = reason;
  return j;
}

// crashed is true where the child itself ended badly (hung, signalled, failed exit, no readable
// verdict) and false where setup failed before any play.
Judgement ServerFault(const std::string& reason, bool crashed) {
  Judgement j;
  j.reason = reason;
  j.serverFault = true;
  j.crashed = crashed;
  return j;
}

// Loops over partial writes: with 100 bytes and a first write of 60, it advances 60 and writes the
// last 40. EINTR retries; a zero or failed write ends with false.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Everything a re-play records beside its verdict.
struct PlayRecord {
  RunTrace trace;
  RunTimeline timeline;
};

// Per-frame callback given to PlayReplay together with a PlayRecord as user pointer, so one play
// feeds the trace and the timeline alike.
void RecordPlayFrame(const World& world, std::uint64_t frame, void* user) {
  PlayRecord* record = static_cast<PlayRecord*>(user);
  RecordTraceFrame(world, frame, &record->trace);
  RecordTimelineFrame(world, frame, &record->timeline);
}

}  // namespace

namespace {

// A practice taken over from a watched replay carries another player's (or
// an earlier run's) frames before its branch point: it is no run of its own.
bool Branched(const Replay& replay, Judgement* judgement) {
  // A branchFrame of 0 marks a replay recorded from its own start.
  if (replay.branchFrame == 0) {
    return false;
  }
  *judgement =
      Rejected("The replay is a practice taken over from another replay at frame " +
               std::to_string(replay.branchFrame) + "; such runs never count on the boards.");
  return true;
}

}  // namespace

Judgement JudgeReplayBytes(const std::string& bytes, std::uint64_t mostFrames) {
  Replay replay;
  std::string error;
  if (!ParseReplay(bytes, &replay, &error)) {
    return Rejected("The replay cannot be read: " + error + ".");
  }
  if (Judgement branched; Branched(replay, &branched)) {
    return branched;
  }
  // Checked before the World is touched, so an overlong replay costs no play at all.
  if (ReplayFrameCount(replay) > mostFrames) {
    return Rejected("The replay is longer than this verifier plays.");
  }
  // One World and one enemy holder for the process: a child judges one run,
  // a fuzzer many, each from a fresh start of the run.
  static World* world = CreateWorld();
  // EnemyHolder is a global that is created once on first use and then kept for every later
  // judgement in the process.
  if (EnemyHolder == nullptr) {
    EnemyHolder = CreateEnemyHolder();
  }
  if (world == nullptr || EnemyHolder == nullptr) {
    return ServerFault("The server ran out of memory while verifying the run.", false);
  }
  // Reset before each play, since globals outlive a judgement when one process judges many runs.
  BossActive = 0;
  PlayReplayResult result;
  PlayRecord record;
  PlayReplay(world, replay, ReplayFrameCount(replay), &result, RecordPlayFrame, &record);
  // fits false means the replay could not be played at all; matches false means it played but
  // ended unlike its record.
  if (!result.fits) {
    return Rejected("The replay cannot be verified: " + result.error + ".");
  }
  Judgement j;
  j.score = result.score;
  j.frames = static_cast<std::int64_t>(result.frames);
  j.ending = EndingName(result.ending);
  // Acceptance is exactly the match. Only an accepted run gets a trace and a timeline below, so
  // rejected verdicts carry neither.
  j.accepted = result.matches;
  if (!result.matches) {
    j.reason = kDoesNotPlayBack;
  } else {
    j.trace = EncodeTrace(record.trace);
    // The curve closes on the run's own end, as the boards show it.
    record.timeline.frames = j.frames;
    record.timeline.score = j.score;
    j.timeline = TimelineJson(record.timeline);
  }
  return j;
}

// A server fault names the outcome even when accepted is also set.
const char* OutcomeName(const Judgement& j) {
  return j.serverFault ? "server fault" : j.accepted ? "accepted" : "rejected";
}

// Builds the child's single stdout line. The binary trace is base64-encoded, and the timeline is
// embedded as a JSON value, not as a string.
std::string JudgementLine(const Judgement& j) {
  nlohmann::json line = {{"accepted", j.accepted},
                         {"reason", j.reason},
                         {"score", j.score},
                         {"frames", j.frames},
                         {"ending", j.ending}};
  if (!j.trace.empty()) {
    // The encoded length includes a terminating NUL, so the string is trimmed to strlen
    // afterwards: 3 trace bytes give 4 characters plus the NUL, resized to 4.
    std::string text(sodium_base64_ENCODED_LEN(j.trace.size(), sodium_base64_VARIANT_ORIGINAL),
                     '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(j.trace.data()), j.trace.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    line["trace"] = text;
  }
  if (!j.timeline.empty()) {
    // Exceptions are off, so text that is not valid JSON yields a discarded value rather than a
    // throw.
    line["timeline"] = nlohmann::json::parse(j.timeline, nullptr, false);
  }
  return line.dump();
}

// The five core fields must all be present with the right types; trace and timeline are optional.
// Fields are assigned before the optional ones are checked, so a false return can leave j partly
// overwritten.
bool ParseJudgementLine(const std::string& text, Judgement* j) {
  const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
  if (!line.is_object() || !line.contains("accepted") || !line["accepted"].is_boolean() ||
      !line.contains("reason") || !line["reason"].is_string() || !line.contains("score") ||
      !line["score"].is_number_integer() || !line.contains("frames") ||
      !line["frames"].is_number_integer() || !line.contains("ending") ||
      !line["ending"].is_string()) {
    return false;
  }
  j->accepted = line["accepted"].get<bool>();
  j->reason = line["reason"].get<std::string>();
  j->score = line["score"].get<std::int64_t>();
  j->frames = line["frames"].get<std::int64_t>();
  j->ending = line["ending"].get<std::string>();
  j->trace.clear();
  if (line.contains("trace")) {
    if (!line["trace"].is_string()) {
      return false;
    }
    const std::string text = line["trace"].get<std::string>();
    // Base64 decodes to fewer bytes than its text, so text.size() is room enough; size then trims
    // it.
    std::string bytes(text.size(), '\0');
    std::size_t size = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
      return false;
    }
    bytes.resize(size);
    j->trace = std::move(bytes);
  }
  j->timeline.clear();
  if (line.contains("timeline")) {
    RunTimeline timeline;
    // The timeline is parsed and then re-serialized, so j->timeline holds TimelineJson's form, not
    // the child's text.
    if (!ParseTimelineJson(line["timeline"].dump(), &timeline)) {
      return false;
    }
    j->timeline = TimelineJson(timeline);
  }
  return true;
}

namespace {

// The engine as a headless tool starts it: no window, no sound, the
// archives' key, the data folder as the working folder.
bool StartHeadlessEngine(const std::string& dataDir, std::string* error) {
  // chdir changes the working folder of the whole process; this runs in the child, whose only task
  // is this one judgement.
  if (chdir(dataDir.c_str()) != 0) {
    *error = "cannot enter the data folder " + dataDir + ": " + std::strerror(errno);
    return false;
  }
  PlatformOptions options;
  options.headless = true;
  SetPlatformOptions(options);
  if (PlatformInit() != 0) {
    *error = std::string("cannot start the engine headless: ") + PlatformInitError();
    return false;
  }
  SetArchiveKey(GameArchiveKey());
  HeadlessSetPads(0, 0);
  return true;
}

}  // namespace

// Exit status 0 means a verdict line was written. Exit status 3 covers every failure the child
// reports on its own stderr, and JudgeInChild reads that status as "could not start".
int RunVerifyChild(const std::string& dataDir, const std::string& cpuSeconds,
                   const std::string& parentPid) {
  // First of all: a child whose server is gone (killed between the spawn
  // and here, too) must not play on to its CPU cap.
  const long parent = std::strtol(parentPid.c_str(), nullptr, 10);
  if (parent > 0) {
    // The ppid check closes the race where the server died before prctl: the child was then
    // reparented, so getppid differs and it quits at once.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != static_cast<pid_t>(parent)) {
      return 3;
    }
  }
  const long cpu = std::strtol(cpuSeconds.c_str(), nullptr, 10);
  if (cpu > 0) {
    // Soft limit at the cap, hard one second above. With "20", SIGXCPU comes at 20 s of CPU and
    // SIGKILL at 21 s.
    rlimit limit{static_cast<rlim_t>(cpu), static_cast<rlim_t>(cpu + 1)};
    setrlimit(RLIMIT_CPU, &limit);
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    // One read past the cap is enough to reject; the rest of stdin is left unread.
    if (bytes.size() > api::kMaxReplayBytes) {
      break;
    }
  }
  std::string error;
  Judgement j;
  // An oversized replay is rejected before the engine starts.
  if (bytes.size() > api::kMaxReplayBytes) {
    j = Rejected("The replay is larger than " + api::MaxReplaySize() + ".");
  } else if (!StartHeadlessEngine(dataDir, &error)) {
    std::fprintf(stderr, "korvane-server: verifier: %s\n", error.c_str());
    return 3;
  } else {
    j = JudgeReplayBytes(bytes);
  }
  // A server fault is written to stderr and the process exits with status 3 instead of writing a
  // verdict line.
  if (j.serverFault) {
    std::fprintf(stderr, "korvane-server: verifier: %s\n", j.reason.c_str());
    return 3;
  }
  const std::string line = JudgementLine(j) + "\n";
  return WriteAll(1, line.data(), line.size()) ? 0 : 3;
}

// A non-empty environment override picks another verifier; otherwise the server re-runs its own
// binary.
std::string VerifierExecutable() {
  const char* path = std::getenv("KORVANE_SERVER_TEST_VERIFIER");
  return path != nullptr && path[0] != '\0' ? path : "/proc/self/exe";
}

// Wall limit is three times the CPU cap plus 10 s, in milliseconds: 20 s of CPU gives 70000 ms.
std::int64_t VerifyWallLimitMs(int cpuSeconds) {
  return (static_cast<std::int64_t>(cpuSeconds) * 3 + 10) * 1000;
}

// stop is polled while waiting for the child; nullptr means the caller never interrupts.
Judgement JudgeInChild(const std::string& bytes, const std::vector<DataSet>& dataSets,
                       int cpuSeconds, const std::string& verifier, const std::atomic<bool>* stop) {
  // The header is read here first: what cannot be a replay, or names a
  // version or data the server does not serve, needs no child.
  Replay replay;
  std::string error;
  if (!ParseReplay(bytes, &replay, &error)) {
    return Rejected("The replay cannot be read: " + error + ".");
  }
  if (Judgement branched; Branched(replay, &branched)) {
    return branched;
  }
  if (!ReplayVersionMatches(replay, &error)) {
    return Rejected("The replay cannot be verified: " + error + ".");
  }
  const DataSet* data = nullptr;
  for (const DataSet& set : dataSets) {
    // The first data set whose fingerprint equals the replay's is used.
    if (set.fingerprint == replay.dataFingerprint) {
      data = &set;
      break;
    }
  }
  if (data == nullptr) {
    return Rejected(
        "The replay was recorded with stage data this server does not serve (the edit files "
        "differ).");
  }

  int toChild[2];
  int fromChild[2];
  // O_CLOEXEC keeps these ends out of any other process spawned meanwhile; the dup2 onto 0 and 1
  // gives the child copies that stay open.
  if (pipe2(toChild, O_CLOEXEC) != 0) {
    return ServerFault(std::string("no pipe for a verifier: ") + std::strerror(errno), false);
  }
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    const int e = errno;
    close(toChild[0]);
    close(toChild[1]);
    return ServerFault(std::string("no pipe for a verifier: ") + std::strerror(e), false);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  // Whatever else is open here (the listening socket, clients' sockets, the
  // database) stays the server's, close-on-exec or not.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // argv needs non-const char*, so each argument is copied into a mutable string first.
  const std::string cpu = std::to_string(cpuSeconds);
  const std::string parent = std::to_string(getpid());
  std::string exe = verifier;
  std::string option = "--verify-child";
  std::string dir = data->dir;
  std::string cpuArg = cpu;
  std::string parentArg = parent;
  char* argv[] = {exe.data(), option.data(), dir.data(), cpuArg.data(), parentArg.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends, so read sees EOF once the child exits and the child sees
  // EOF once toChild[1] closes.
  close(toChild[0]);
  close(fromChild[1]);
  if (spawned != 0) {
    close(toChild[1]);
    close(fromChild[0]);
    return ServerFault("cannot start the verifier " + verifier + ": " + std::strerror(spawned),
                       false);
  }
  // The child reads all of its input before it writes, so writing first
  // cannot deadlock; a child that died early only makes this fail.
  WriteAll(toChild[1], bytes.data(), bytes.size());
  // Closing signals end of input, which ends the child's read loop.
  close(toChild[1]);

  std::string out;
  bool timedOut = false;
  bool stopped = false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(VerifyWallLimitMs(cpuSeconds));
  for (;;) {
    if (stop != nullptr && *stop) {
      stopped = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    // Short waits, so that a stopping server ends its child at once.
    pollfd p{fromChild[0], POLLIN, 0};
    // Each poll waits at most 100 ms, or whatever is left of the deadline if that is shorter.
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    // On a timeout the loop goes round again to recheck stop and the deadline.
    if (ready <= 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // EOF means the child closed stdout, normally by exiting.
    if (n <= 0) {
      break;
    }
    out.append(buffer, static_cast<std::size_t>(n));
    // A verdict line with the longest trace is about 90 KB.
    if (out.size() > kMostVerdictBytes) {
      break;
    }
  }
  close(fromChild[0]);
  if (timedOut || stopped) {
    // The child is killed only when the wall clock ran out or the server is stopping; otherwise
    // wait4 below waits for it to end by itself.
    kill(pid, SIGKILL);
  }
  int status = 0;
  rusage usage{};
  // wait4 reaps the child and returns its resource usage, which is where the CPU time below comes
  // from.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // CPU used is user plus system time, both in seconds with microseconds added as fractions.
  const double cpuUsed = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  Judgement j;
  // RLIMIT_CPU sends SIGXCPU at the cap and SIGKILL a second later; a child
  // the wall clock ended is the run's fault only when it had used its CPU.
  const bool overCap = cpuUsed >= static_cast<double>(cpuSeconds);
  const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  const std::size_t end = out.find('\n');
  // Order decides blame. Stopping comes first; then the CPU cap, so a child timed out after 20.3 s
  // of CPU on a 20 s cap is rejected, while one timed out after 2 s of CPU is reported as hung.
  if (stopped) {
    j = ServerFault("the server stopped while verifying", false);
  } else if (signal == SIGXCPU || ((timedOut || signal == SIGKILL) && overCap)) {
    j = Rejected("The replay took longer to verify than the server allows.");
  } else if (timedOut) {
    j = ServerFault("the verifier hung (" + std::to_string(cpuSeconds * 3 + 10) +
                        " s without a verdict, CPU time " + std::to_string(cpuUsed) + " s)",
                    true);
  } else if (signal != 0) {
    j = ServerFault(
        "the verifier stopped on signal " + std::to_string(signal) + " (" + strsignal(signal) + ")",
        true);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    j = ServerFault("the verifier could not start (exit status 3; its own message is above)",
                    false);
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    j = ServerFault("the verifier failed with exit status " +
                        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1),
                    true);
  } else if (end == std::string::npos || !ParseJudgementLine(out.substr(0, end), &j)) {
    j = ServerFault("the verifier ended without a readable verdict", true);
  }
  // Every judgement from a child reports the CPU it used, whatever its outcome.
  j.cpuSeconds = cpuUsed;
  return j;
}

// Enters dir to read its edit-data fingerprint and then returns to the previous working folder, so
// the process's working folder is the same afterwards on success.
bool FingerprintOf(const std::string& dir, std::uint64_t* fingerprint, std::string* error) {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) {
    *error = "cannot tell the working folder";
    return false;
  }
  if (chdir(dir.c_str()) != 0) {
    *error = "cannot enter the data folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  // Sets the same archive key StartHeadlessEngine sets, before the fingerprint is taken.
  SetArchiveKey(GameArchiveKey());
  *fingerprint = EditDataFingerprint();
  if (chdir(cwd) != 0) {
    *error = std::string("cannot go back to ") + cwd;
    return false;
  }
  return true;
}

}  // namespace korvane_server
