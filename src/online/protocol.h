// The scoreboard's protocol as both ends name it: the paths under /api/v1,
// the JSON fields, the board kinds and the limits a request must keep. The server's route table and
// the game's client take them from here, so a renamed field cannot leave one side talking past the
// other. Keep them stable: players' clients and outside checks rely on them.
#pragma once

#include <cstdint>
#include <string>

namespace api {

// Paths. A "{...}" segment stands for one id or kind.
inline constexpr const char* kPlayersPath = "/api/v1/players";
// PATCH with {"name": ...} and the player's own token: a new name, shown on
// every board for all of that player's runs.
inline constexpr const char* kPlayerPattern = "/api/v1/players/{id}";
inline constexpr const char* kRunsPath = "/api/v1/runs";
inline constexpr const char* kRunPattern = "/api/v1/runs/{id}";
inline constexpr const char* kRunReplayPattern = "/api/v1/runs/{id}/replay";
// An accepted run's course: its score over time, where its stages and bosses began.
inline constexpr const char* kRunTimelinePattern = "/api/v1/runs/{id}/timeline";
inline constexpr const char* kBoardPattern = "/api/v1/boards/{kind}";
inline constexpr const char* kHealthPath = "/healthz";  // liveness: the process answers
inline constexpr const char* kReadyPath = "/readyz";    // readiness: it can take runs now
inline constexpr const char* kMetricsPath = "/metrics";

inline std::string PlayerPath(std::int64_t playerId) {
  return std::string(kPlayersPath) + "/" + std::to_string(playerId);
}
inline std::string RunPath(std::int64_t runId) {
  return std::string(kRunsPath) + "/" + std::to_string(runId);
}
inline std::string RunReplayPath(std::int64_t runId) {
  return RunPath(runId) + "/replay";
}
inline std::string RunTimelinePath(std::int64_t runId) {
  return RunPath(runId) + "/timeline";
}
// The HTML pages: a run with its chart, and the browser build watching a run.
inline constexpr const char* kRunPagesPath = "/runs";
inline constexpr const char* kRunPagePattern = "/runs/{id}";
inline constexpr const char* kWatchParam = "watch";
inline std::string RunPagePath(std::int64_t runId) {
  return std::string(kRunPagesPath) + "/" + std::to_string(runId);
}
inline std::string WatchPath(std::int64_t runId) {
  return std::string("/play/?") + kWatchParam + "=" + std::to_string(runId);
}

// JSON fields.
inline constexpr const char* kName = "name";
inline constexpr const char* kPlayerId = "playerId";
inline constexpr const char* kToken = "token";
inline constexpr const char* kRunId = "runId";
inline constexpr const char* kStatus = "status";
inline constexpr const char* kReason = "reason";
inline constexpr const char* kKind = "kind";
inline constexpr const char* kScore = "score";
inline constexpr const char* kFrames = "frames";
inline constexpr const char* kEnding = "ending";
inline constexpr const char* kSubmittedAt = "submittedAt";
inline constexpr const char* kPeriod = "period";
inline constexpr const char* kEntries = "entries";
inline constexpr const char* kRank = "rank";
inline constexpr const char* kError = "error";
// /readyz's answer, beside kStatus ("ready" or "not ready") and kReason.
inline constexpr const char* kWorkersAlive = "workersAlive";
inline constexpr const char* kOldestPendingAgeMs = "oldestPendingAgeMs";
// A run's timeline, beside kRunId, kKind, kScore (final) and kFrames.
inline constexpr const char* kFramesPerSecond = "framesPerSecond";
inline constexpr const char* kStepFrames = "stepFrames";  // frames between two of kScores
inline constexpr const char* kScores = "scores";  // the score after 0, step, 2 step... frames
inline constexpr const char* kStages = "stages";  // [{kStage, kFrame}], where each began
inline constexpr const char* kBosses = "bosses";  // [{kStage, kFrame}], each boss's first frame
inline constexpr const char* kStage = "stage";
inline constexpr const char* kFrame = "frame";

// Query parameters of a board.
inline constexpr const char* kPeriodParam = "period";
inline constexpr const char* kLimitParam = "limit";
inline constexpr const char* kAroundParam = "around";
inline constexpr const char* kPeriodAll = "all";
inline constexpr const char* kPeriodWeek = "week";

// A run's status.
inline constexpr const char* kPending = "pending";
inline constexpr const char* kAccepted = "accepted";
inline constexpr const char* kRejected = "rejected";

// The boards: the whole game, and each stage played as a practice.
inline constexpr int kBoardCount = 4;
inline constexpr const char* kBoardKinds[kBoardCount] = {"game", "stage1", "stage2", "stage3"};

inline std::string BoardPath(const std::string& kind, const std::string& period, int limit,
                             std::int64_t aroundPlayer) {
  std::string path = "/api/v1/boards/" + kind + "?" + kPeriodParam + "=" + period;
  if (limit > 0) {
    path += std::string("&") + kLimitParam + "=" + std::to_string(limit);
  }
  if (aroundPlayer > 0) {
    path += std::string("&") + kAroundParam + "=" + std::to_string(aroundPlayer);
  }
  return path;
}

// A player's name: at most this many Unicode code points, counted after NFC
// normalisation (the server stores names in NFC).
inline constexpr int kMaxNameCodePoints = 16;

// The body size the server takes at most, and how messages say it.
inline constexpr std::size_t kMaxReplayBytes = 256 * 1024;
inline std::string MaxReplaySize() {
  return std::to_string(kMaxReplayBytes / 1024) + " KiB";
}

}  // namespace api
