// The game's side of the scoreboard. All network work runs on one worker
// thread; the frame thread only hands in requests and reads results, each
// call taking a lock for a copy and nothing more, so a slow or unreachable
// server never costs a frame.
//
// Runs: SubmitRun first keeps the replay in the outbox (save/outbox/), then
// the worker registers the player if it has no token yet, sends the run,
// follows the server's check and reads the run's place on its board. A run
// the server did not take stays in the outbox and goes again at the next
// start and every few minutes. A 429 or 503 makes the worker wait as long
// as Retry-After says; a token the server does not know is dropped and the
// player registered again. Every failure is named on stderr; the token
// never is.
#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include "online/records.h"
#include "online/run_log.h"

struct OnlineConfig {
  std::string server;      // "http://host:port", no trailing slash needed
  std::string name;        // the player's name on the boards
  std::string tokenPath;   // where the token is kept (mode 0600)
  std::string outboxPath;  // the outbox folder; "" keeps nothing (korvane --submit)
  std::string runLogPath;  // the list of recent runs (online/run_log.h); "" keeps none
  double connectSeconds = 5.0;
  double requestSeconds = 20.0;
  double checkSeconds = 120.0;  // how long a run's check is followed
  double retrySeconds = 180.0;  // outbox retries while the game runs
  bool sendOutboxAtStart = true;
};

struct OnlineClient;

// Starts the worker; it sends what waits in the outbox at once.
OnlineClient* StartOnline(const OnlineConfig& config);
// Cuts any exchange short and joins the worker. Runs not yet taken by the
// server stay in the outbox.
void StopOnline(OnlineClient* client);

// Hands in a replay's bytes. Returns a ticket for RunReportOf, or 0 when the
// run could not even be kept (named on stderr).
int SubmitRun(OnlineClient* client, const std::string& replayBytes);
RunReport RunReportOf(OnlineClient* client, int ticket);

// Board and replay downloads: a ticket, then a poll until it is no longer
// Waiting.
enum class FetchState : int { Waiting = 0, Done, Failed };
int RequestBoard(OnlineClient* client, const std::string& kind, const std::string& period,
                 int limit, bool aroundMe);
FetchState BoardResult(OnlineClient* client, int ticket, Board* board, std::string* error);
int RequestReplay(OnlineClient* client, std::int64_t runId);
FetchState ReplayResult(OnlineClient* client, int ticket, std::string* bytes, std::string* error);
// The answer of a fetch is kept until this is called; a fetch still under
// way is answered into nothing. A forgotten ticket reads as Failed.
void ForgetFetch(OnlineClient* client, int ticket);
// Seconds left before the worker asks the server anything again, after it
// answered 429 or 503 (Retry-After); 0 when it is not waiting.
double OnlineBusySeconds(OnlineClient* client);

// Why the server kept the player's old name when the game asked for the
// one the settings give now (the rename is asked once the token is first
// needed, and at the start); "" when the names agree or nothing was refused.
std::string OnlineNameProblem(OnlineClient* client);

// The player's id on this server, 0 before registration.
std::int64_t OnlinePlayerId(OnlineClient* client);
// Nothing waits or runs on the worker: every run is settled or back in the
// outbox.
bool OnlineSettled(OnlineClient* client);
// The last runs this game sent or holds, newest first, each as it stands
// now: the log the client keeps in `runLogPath`, read at the start and
// brought up to date as the server answers. A run whose check was still
// under way when the game last stopped is followed again at the start.
std::vector<LoggedRun> RecentRuns(OnlineClient* client);

// Runs in the outbox right now (the worker's count, for the screens).
int OutboxCount(OnlineClient* client);

// A server's address as messages name it: without "http://" and a trailing
// "/" ("127.0.0.1:8080", "https://scores.example.org").
std::string ShortServerName(const std::string& server);
