/*
 * Runs the two command-line online actions by driving the same asynchronous client the game uses
 * and polling it on the calling thread. Each action clears the outbox path so nothing is kept for
 * a later send. It then starts the client, issues one request, polls until an answer comes or the
 * deadline passes, and stops the client. Only after that does it turn the result into output and
 * an exit status. A replay is checked locally before it is sent, and a downloaded one is checked
 * again before it is written.
 */
#include "online/submit_command.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "data/replay_file.h"
#include "data/save_folder.h"
#include "online/protocol.h"

int SubmitReplayFile(OnlineConfig config, const std::string& file, double waitSeconds) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "korvane: --submit: cannot read %s\n", file.c_str());
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  Replay replay;
  std::string error;
  if (!ParseReplay(bytes, &replay, &error)) {
    std::fprintf(stderr, "korvane: --submit: %s is no replay that can be sent: %s\n", file.c_str(),
                 error.c_str());
    return 2;
  }
  // A run branched from another replay's frame never counts, so it is refused before any network
  // traffic.
  if (replay.branchFrame != 0) {
    std::fprintf(stderr,
                 "korvane: --submit: %s is a practice taken over from another replay at frame "
                 "%u; such runs never count on the boards, so it is not sent\n",
                 file.c_str(), static_cast<unsigned>(replay.branchFrame));
    return 2;
  }
  if (bytes.size() > api::kMaxReplayBytes) {
    std::fprintf(stderr, "korvane: --submit: %s is larger than the %s a server takes\n",
                 file.c_str(), api::MaxReplaySize().c_str());
    return 2;
  }
  // The player holds the file: nothing goes into the outbox.
  config.outboxPath.clear();
  config.sendOutboxAtStart = false;
  // The client's checkSeconds gets the same span that the polling loop below waits.
  config.checkSeconds = waitSeconds;
  OnlineClient* client = StartOnline(config);
  const int ticket = SubmitRun(client, bytes);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  RunReport report;
  // Polls every 50 ms. Accepted or Rejected ends the loop. Queued ends it too, unless the reason
  // names a 429 or 503 answer; those are polled again until the deadline. Sending and Checking
  // keep polling.
  while (std::chrono::steady_clock::now() < deadline) {
    report = RunReportOf(client, ticket);
    if (report.standing == RunStanding::Accepted || report.standing == RunStanding::Rejected) {
      break;
    }
    // Queued means the server did not take it; a busy server is waited
    // out while the time lasts.
    if (report.standing == RunStanding::Queued &&
        report.reason.find("answered 429") == std::string::npos &&
        report.reason.find("answered 503") == std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  StopOnline(client);
  switch (report.standing) {
    case RunStanding::Accepted:
      std::printf("accepted: run %lld on the %s board, score %lld",
                  static_cast<long long>(report.runId), report.kind.c_str(),
                  static_cast<long long>(report.score));
      // A rank of 0 or less is shown as the reason when one came with it, and otherwise as "rank
      // unknown".
      if (report.rank > 0) {
        std::printf(", rank %d\n", report.rank);
      } else {
        std::printf(" (%s)\n", report.reason.empty() ? "rank unknown" : report.reason.c_str());
      }
      return 0;
    case RunStanding::Rejected:
      std::printf("rejected: %s\n", report.reason.c_str());
      return 1;
    case RunStanding::Queued:
      std::printf("not sent: %s\n", report.reason.c_str());
      return 2;
    // Any other standing, such as Sending or Checking, means the deadline passed without a
    // verdict, which gives status 3.
    default:
      std::printf("no verdict within %.0f s: run %lld is %s\n", waitSeconds,
                  static_cast<long long>(report.runId), RunStandingName(report.standing));
      return 3;
  }
}

int DownloadRunReplay(OnlineConfig config, long long runId, const std::string& file,
                      double waitSeconds) {
  config.outboxPath.clear();
  config.sendOutboxAtStart = false;
  OnlineClient* client = StartOnline(config);
  const int ticket = RequestReplay(client, runId);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  std::string bytes;
  std::string error;
  FetchState state = FetchState::Waiting;
  // Polls every 20 ms. A state still Waiting at the deadline is reported as no answer in time; any
  // other failed state is reported with the client's error.
  while (state == FetchState::Waiting && std::chrono::steady_clock::now() < deadline) {
    state = ReplayResult(client, ticket, &bytes, &error);
    if (state == FetchState::Waiting) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  StopOnline(client);
  if (state != FetchState::Done) {
    std::fprintf(stderr, "korvane: --download-run: run %lld: %s\n", runId,
                 state == FetchState::Waiting ? "no answer in time" : error.c_str());
    return 2;
  }
  Replay replay;
  // The bytes are parsed before writing, so a damaged download is never written to FILE.
  if (!ParseReplay(bytes, &replay, &error)) {
    std::fprintf(stderr,
                 "korvane: --download-run: the server's replay of run %lld is damaged: %s\n", runId,
                 error.c_str());
    return 2;
  }
  const int failure = WriteFileAtomically(file, bytes);
  if (failure != 0) {
    std::fprintf(stderr, "korvane: --download-run: cannot write %s: %s\n", file.c_str(),
                 std::strerror(failure));
    return 2;
  }
  std::printf("run %lld: %zu bytes written to %s\n", runId, bytes.size(), file.c_str());
  return 0;
}
