/*
 * Holds the score server's request handlers; each takes the shared ServerContext, the parsed
 * request and the route's captures, and returns an ApiResponse. Handlers that need a player pass
 * through Authenticate, which hashes the bearer token and looks it up in storage. Errors go out as
 * a JSON object with one error field, and storage failures are logged and answered with a generic
 * 500. SubmitRun parses and digests a replay, answers a copy that is already stored with the
 * existing run, refuses when the pending queue is full, and otherwise stores the run and wakes the
 * verify pool.
 */
#include "handlers.h"

#include "web_files.h"

#include <sodium.h>
#include <strings.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "data/replay_file.h"
#include "names.h"
#include "online/protocol.h"
#include "page.h"
#include "readiness.h"
#include "verify_pool.h"

namespace korvane_server {
namespace {

using Json = nlohmann::json;

// The boards, as the game names them.
const auto& kKinds = api::kBoardKinds;

// dump(-1) gives compact output, and the replace handler substitutes invalid UTF-8 in strings
// instead of throwing while serialising.
ApiResponse JsonResponse(int status, const Json& body) {
  ApiResponse r;
  r.status = status;
  r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

}  // namespace

ApiResponse StorageFailure(const std::string& what, const std::string& error) {
  // The storage's sentence goes to the log, never to the client.
  std::fprintf(stderr, "korvane-server: storage: %s: %s\n", what.c_str(), error.c_str());
  return Error(500, "the server could not reach its database; try again later");
}

// A limit of 18 digits keeps value*10+digit below INT64_MAX, so the loop cannot overflow; signs,
// blanks and other non-digits are refused. "007" yields 7, and "0" writes 0 to *id but returns
// false.
bool ParseId(const std::string& text, std::int64_t* id) {
  if (text.empty() || text.size() > 18) {
    return false;
  }
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  *id = value;
  return value > 0;
}

namespace {

// sodium_bin2hex needs room for a terminating NUL, so the string is sized 2n+1 and the NUL is then
// popped; 32 bytes give 64 hex characters.
std::string Hex(const unsigned char* bytes, std::size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

// Storage only ever receives this hash of a token, never the token itself, as a 64-character hex
// string of the crypto_generichash_BYTES digest.
std::string TokenHash(const std::string& token) {
  unsigned char hash[crypto_generichash_BYTES];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return Hex(hash, sizeof hash);
}

Json RunJson(const RunRecord& run) {
  Json j = {{api::kRunId, run.id},
            {api::kPlayerId, run.playerId},
            {api::kName, run.playerName},
            {api::kKind, run.kind},
            {api::kStatus, RunStatusName(run.status)},
            {api::kReason, nullptr},
            {api::kScore, run.score},
            {api::kFrames, run.frames},
            {api::kSubmittedAt, IsoTime(run.submittedAtMs)}};
  // Only a rejected run gets its reason; every other run keeps the null set above, so the field is
  // always present.
  if (run.status == RunStatus::Rejected) {
    j[api::kReason] = run.reason;
  }
  // Null while pending, so every run's answer has the same fields.
  j[api::kEnding] = run.status == RunStatus::Pending ? Json(nullptr) : Json(run.ending);
  return j;
}

// The player a request's "Authorization: Bearer TOKEN" names, or an error.
bool Authenticate(ServerContext* context, const ApiRequest& request, PlayerRecord* player,
                  std::string* tokenHash, ApiResponse* refusal) {
  // The lookup uses the lower-case key "authorization", so request header names must already be
  // stored in lower case for it to match.
  const auto header = request.headers.find("authorization");
  // The scheme's name is case-insensitive (RFC 9110, 11.1).
  const std::string prefix = "bearer ";
  if (header == request.headers.end() || header->second.size() < prefix.size() ||
      strncasecmp(header->second.c_str(), prefix.c_str(), prefix.size()) != 0) {
    *refusal = Error(401, "send your token as \"Authorization: Bearer TOKEN\"");
    refusal->headers.emplace_back("WWW-Authenticate", "Bearer");
    return false;
  }
  // The token is everything after the seven-character prefix, including any trailing blanks, so
  // "Bearer  x" yields " x".
  const std::string token = header->second.substr(prefix.size());
  *tokenHash = TokenHash(token);
  bool found = false;
  std::string error;
  // Because || stops early, a token whose length is not 64 is refused without touching storage,
  // and error stays empty, which leads to the 401 below.
  if (token.size() != 64 ||
      !context->storage->FindPlayerByTokenHash(*tokenHash, player, &found, &error) || !found) {
    // A non-empty error means the lookup itself failed, giving a 500; an empty error with found
    // false means an unknown token, giving a 401.
    if (!error.empty()) {
      *refusal = StorageFailure("finding a token", error);
      return false;
    }
    *refusal = Error(401, "the token is not one this server gave out");
    refusal->headers.emplace_back("WWW-Authenticate", "Bearer");
    return false;
  }
  return true;
}

// The answer to bytes already stored: the run they made, as it stands.
ApiResponse ExistingRun(ServerContext* context, std::int64_t runId) {
  RunRecord existing;
  bool found = false;
  std::string error;
  // Called only with ids that storage has just returned, so a missing run is answered like a
  // failed read.
  if (!context->storage->GetRun(runId, &existing, &found, &error) || !found) {
    return StorageFailure("reading a run", error);
  }
  return JsonResponse(200, RunJson(existing));
}

bool KnownKind(const std::string& kind) {
  for (const char* k : kKinds) {
    if (kind == k) {
      return true;
    }
  }
  return false;
}

// Returns a pointer into request.query that stays valid as long as request does; it is null when
// the parameter is absent and points to "" when its value is empty.
const std::string* QueryValue(const ApiRequest& request, const char* name) {
  const auto found = request.query.find(name);
  return found == request.query.end() ? nullptr : &found->second;
}

// The name a registration or a rename asks for, as {"name": "..."}, under
// the name rules and in NFC; else the 400 that says why.
bool NameFromBody(const ApiRequest& request, std::string* name, ApiResponse* refusal) {
  // With exceptions turned off, malformed JSON yields a discarded value instead of throwing, which
  // is tested next.
  const Json body = Json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    *refusal = Error(400, "the body must be a JSON object such as {\"name\": \"Ann\"}");
    return false;
  }
  if (!body.contains("name") || !body["name"].is_string()) {
    *refusal = Error(400, "\"name\" must be a string");
    return false;
  }
  std::string problem;
  if (!NormaliseName(body["name"].get<std::string>(), name, &problem)) {
    *refusal = Error(400, problem);
    return false;
  }
  return true;
}

}  // namespace

ApiResponse Error(int status, const std::string& message) {
  return JsonResponse(status, Json{{api::kError, message}});
}

ApiResponse RetryLater(int status, int seconds, const std::string& message) {
  ApiResponse r = Error(status, message);
  // The header is clamped to at least one second, so a limiter wait of 0 still tells the client to
  // wait.
  r.headers.emplace_back("Retry-After", std::to_string(seconds < 1 ? 1 : seconds));
  return r;
}

ApiResponse RegisterPlayer(ServerContext* context, const ApiRequest& request, const Captures&) {
  std::string name;
  ApiResponse refusal;
  if (!NameFromBody(request, &name, &refusal)) {
    return refusal;
  }
  // 32 random bytes give the 64-hex-character token that Authenticate expects; only its hash is
  // stored, and the plain token reaches the client once, in the 201 body.
  unsigned char secret[32];
  randombytes_buf(secret, sizeof secret);
  const std::string token = Hex(secret, sizeof secret);
  sodium_memzero(secret, sizeof secret);
  std::int64_t playerId = 0;
  std::string error;
  if (!context->storage->AddPlayer(name, TokenHash(token), NowMs(*context), &playerId, &error)) {
    return StorageFailure("adding a player", error);
  }
  return JsonResponse(201, Json{{api::kPlayerId, playerId}, {api::kToken, token}});
}

ApiResponse SubmitRun(ServerContext* context, const ApiRequest& request, const Captures&) {
  PlayerRecord player;
  std::string tokenHash;
  ApiResponse refusal;
  if (!Authenticate(context, request, &player, &tokenHash, &refusal)) {
    return refusal;
  }
  int retry = 0;
  // The rate limit comes before any size check or parsing, so a flood sent under one token is cut
  // off cheaply; a null limiter disables it.
  if (context->tokenLimiter != nullptr &&
      !context->tokenLimiter->Allow(tokenHash, NowMs(*context), &retry)) {
    return RetryLater(429, retry, "too many runs sent with this token; wait and send again");
  }
  if (request.body.size() > context->limits.bodyCap) {
    return Error(413, "a replay is at most " + api::MaxReplaySize());
  }
  if (request.body.empty()) {
    return Error(400, "send the .kvr file as the body");
  }
  Replay replay;
  std::string error;
  if (!ParseReplay(request.body, &replay, &error)) {
    return Error(400, "the body is no replay Korvane can read: " + error);
  }
  // The SHA-256 of the exact body bytes identifies a run, so the same file sent again by any
  // player maps to the stored run.
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(request.body.data()),
                     request.body.size());
  const std::string digestHex = Hex(digest, sizeof digest);
  // A run already stored takes no place in the queue, so a full queue must
  // not turn away the same bytes sent again.
  std::int64_t existingId = 0;
  bool stored = false;
  if (!context->storage->FindRunByDigest(digestHex, &existingId, &stored, &error)) {
    return StorageFailure("finding a run", error);
  }
  if (stored) {
    return ExistingRun(context, existingId);
  }
  std::int64_t pending = 0;
  if (!context->storage->CountPending(&pending, &error)) {
    return StorageFailure("counting pending runs", error);
  }
  // Pending runs are counted only for new bytes, so a resend of a stored run is answered even when
  // the queue is full.
  if (pending >= context->limits.queueCap) {
    return RetryLater(503, 10, "the server has too many runs waiting to be verified");
  }
  NewRun run;
  run.playerId = player.id;
  // A practice replay goes to its stage's board, for example stage 2 gives "stage2"; any other
  // replay goes to "game", the names that KnownKind accepts.
  run.kind = replay.practice ? "stage" + std::to_string(replay.stage) : "game";
  run.digest = digestHex;
  run.replay = request.body;
  run.claimedScore = replay.finalScore;
  run.frames = static_cast<std::int64_t>(ReplayFrameCount(replay));
  run.submittedAtMs = NowMs(*context);
  std::int64_t runId = 0;
  bool created = false;
  if (!context->storage->AddRun(run, &runId, &created, &error)) {
    return StorageFailure("storing a run", error);
  }
  // created is false when AddRun finds the digest already stored; only a new row wakes the pool
  // and gets a 202.
  if (created) {
    WakeVerifyPool(context->verifyPool);
    return JsonResponse(202, Json{{api::kRunId, runId}, {api::kStatus, api::kPending}});
  }
  // Sent again by someone else between the look-up and the insert.
  return ExistingRun(context, runId);
}

ApiResponse ShowRun(ServerContext* context, const ApiRequest&, const Captures& captures) {
  std::int64_t id = 0;
  if (!ParseId(captures[0], &id)) {
    return Error(400, "a run id is a positive whole number");
  }
  RunRecord run;
  bool found = false;
  std::string error;
  if (!context->storage->GetRun(id, &run, &found, &error)) {
    return StorageFailure("reading a run", error);
  }
  if (!found) {
    return Error(404, "there is no run " + std::to_string(id));
  }
  return JsonResponse(200, RunJson(run));
}

// Shared by the handlers that serve only accepted runs; run is filled whenever the run is found,
// even when the run is then refused for its status.
bool FindAcceptedRun(ServerContext* context, const std::string& capture, const char* why,
                     RunRecord* run, ApiResponse* refusal) {
  std::int64_t id = 0;
  if (!ParseId(capture, &id)) {
    *refusal = Error(400, "a run id is a positive whole number");
    return false;
  }
  bool found = false;
  std::string error;
  if (!context->storage->GetRun(id, run, &found, &error)) {
    *refusal = StorageFailure("reading a run", error);
    return false;
  }
  if (!found) {
    *refusal = Error(404, "there is no run " + std::to_string(id));
    return false;
  }
  if (run->status != RunStatus::Accepted) {
    *refusal =
        Error(404, "run " + std::to_string(id) + " is " + RunStatusName(run->status) + ": " + why);
    return false;
  }
  return true;
}

ApiResponse DownloadReplay(ServerContext* context, const ApiRequest&, const Captures& captures) {
  // Only an accepted run's play is given out. A pending run's bytes, sent on
  // at once and verified first (its sender's turn may come before the
  // player's own), would take the place, and the true run would then be
  // rejected as the copy of its copy.
  RunRecord run;
  ApiResponse refusal;
  if (!FindAcceptedRun(context, captures[0], "only an accepted run's replay is given out", &run,
                       &refusal)) {
    return refusal;
  }
  const std::int64_t id = run.id;
  bool found = false;
  std::string error;
  ApiResponse r;
  if (!context->storage->GetReplay(id, &r.body, &found, &error)) {
    return StorageFailure("reading a replay", error);
  }
  if (!found) {
    return Error(404, "there is no run " + std::to_string(id));
  }
  // The attachment's name follows the id, so run 42 downloads as "run-42.kvr".
  r.contentType = "application/octet-stream";
  r.headers.emplace_back("Content-Disposition",
                         "attachment; filename=\"run-" + std::to_string(id) + ".kvr\"");
  return r;
}

ApiResponse ShowBoard(ServerContext* context, const ApiRequest& request, const Captures& captures) {
  BoardQuery query;
  query.kind = captures[0];
  if (!KnownKind(query.kind)) {
    return Error(404, "boards are game, stage1, stage2 and stage3");
  }
  // Without a period parameter the board is the all-time one, and any value other than "all" or
  // "week" is refused.
  std::string period = "all";
  if (const std::string* p = QueryValue(request, "period")) {
    period = *p;
  }
  if (period != "all" && period != "week") {
    return Error(400, "period is all or week");
  }
  query.weekOnly = period == "week";
  query.sinceMs = WeekStartMs(NowMs(*context));
  if (const std::string* l = QueryValue(request, "limit")) {
    std::int64_t limit = 0;
    // ParseId refuses 0 and anything that is not digits, and values above 100 are refused here, so
    // limit ends in 1..100; without the parameter BoardQuery's own limit stands.
    if (!ParseId(*l, &limit) || limit > 100) {
      return Error(400, "limit is a whole number from 1 to 100");
    }
    query.limit = static_cast<int>(limit);
  }
  if (const std::string* a = QueryValue(request, "around")) {
    if (!ParseId(*a, &query.aroundPlayer)) {
      return Error(400, "around is a player id");
    }
  }
  std::vector<BoardEntry> entries;
  std::string error;
  if (!context->storage->ReadBoard(query, &entries, &error)) {
    return StorageFailure("reading a board", error);
  }
  Json list = Json::array();
  for (const BoardEntry& e : entries) {
    list.push_back({{api::kRank, e.rank},
                    {api::kPlayerId, e.playerId},
                    {api::kName, e.name},
                    {api::kScore, e.score},
                    {api::kRunId, e.runId},
                    {api::kSubmittedAt, IsoTime(e.submittedAtMs)}});
  }
  return JsonResponse(
      200, Json{{api::kKind, query.kind}, {api::kPeriod, period}, {api::kEntries, list}});
}

// Liveness only: a database that fails is /readyz's to report, and must
// not get a live process restarted.
ApiResponse Health(ServerContext* context, const ApiRequest&, const Captures&) {
  // A failing count still answers 200, with a null pending, so the process reports itself alive.
  std::int64_t pending = 0;
  std::string error;
  if (!context->storage->CountPending(&pending, &error)) {
    return JsonResponse(200, Json{{"status", "ok"}, {"pending", nullptr}});
  }
  return JsonResponse(200, Json{{"status", "ok"}, {"pending", pending}});
}

ApiResponse ShowMetrics(ServerContext* context, const ApiRequest&, const Captures&) {
  std::int64_t pending = 0;
  std::int64_t counts[3] = {};
  std::string error;
  std::int64_t setAside = 0;
  // The calls stop at the first failure, so error holds that call's message alone.
  if (!context->storage->CountPending(&pending, &error) ||
      !context->storage->CountRunsByStatus(counts, &error) ||
      !context->storage->CountSetAside(&setAside, &error)) {
    return StorageFailure("reading metrics", error);
  }
  ApiResponse r;
  // This content type names the Prometheus text exposition format that scrapers expect.
  r.contentType = "text/plain; version=0.0.4";
  r.body = context->metrics.Render(pending, counts, setAside);
  return r;
}

ApiResponse BoardsPage(ServerContext* context, const ApiRequest&, const Captures&) {
  std::vector<PageBoard> boards;
  for (const char* kind : kKinds) {
    PageBoard board;
    board.kind = kind;
    BoardQuery query;
    query.kind = kind;
    // Reads the first 20 entries of each board in kKinds order; one failed read fails the whole
    // page.
    query.limit = 20;
    std::string error;
    if (!context->storage->ReadBoard(query, &board.entries, &error)) {
      return StorageFailure("reading a board", error);
    }
    boards.push_back(std::move(board));
  }
  ApiResponse r;
  r.contentType = "text/html; charset=utf-8";
  r.body = RenderBoardsPage(boards);
  return r;
}

ApiResponse WebRedirect(ServerContext*, const ApiRequest&, const Captures&) {
  ApiResponse r;
  // A permanent redirect to /play/, with an empty body.
  r.status = 301;
  r.contentType = "text/plain; charset=utf-8";
  r.headers.emplace_back("Location", "/play/");
  return r;
}

ApiResponse WebFile(ServerContext* context, const ApiRequest& request, const Captures& captures) {
  const auto accept = request.headers.find("accept-encoding");
  // The test is a plain substring search, so any Accept-Encoding value that contains "gzip"
  // selects the compressed file.
  const bool gzip =
      accept != request.headers.end() && accept->second.find("gzip") != std::string::npos;
  // A route without a capture asks for an empty name.
  return ServeWebFile(context->webFolder, captures.empty() ? std::string() : captures[0], gzip);
}

// A player's new name, under the rules a registration follows; only the
// player's own token may give it. The boards read names when they are
// asked, so every run of the player shows the new one from then on.
ApiResponse RenamePlayer(ServerContext* context, const ApiRequest& request,
                         const Captures& captures) {
  std::int64_t id = 0;
  // The id is checked before the token, so a malformed id gets a 400 even from a client with no
  // token.
  if (!ParseId(captures[0], &id)) {
    return Error(400, "a player id is a positive whole number");
  }
  PlayerRecord player;
  std::string tokenHash;
  ApiResponse refusal;
  if (!Authenticate(context, request, &player, &tokenHash, &refusal)) {
    return refusal;
  }
  // The ownership check comes before the body is parsed, so another player's id gets a 403
  // whatever name is sent.
  if (player.id != id) {
    return Error(403, "a token renames only its own player");
  }
  std::string name;
  if (!NameFromBody(request, &name, &refusal)) {
    return refusal;
  }
  bool found = false;
  std::string error;
  if (!context->storage->RenamePlayer(id, name, &found, &error)) {
    return StorageFailure("renaming a player", error);
  }
  // found can be false here only if the player's row is gone after Authenticate found it.
  if (!found) {
    return Error(404, "there is no player " + std::to_string(id));
  }
  return JsonResponse(200, Json{{api::kPlayerId, id}, {api::kName, name}});
}

}  // namespace korvane_server
