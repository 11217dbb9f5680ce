/*
 * Answers /readyz by running three checks: a probe write, the count of live verification workers
 * against the number configured, and the age of the oldest pending run. Every failed check adds
 * one sentence, and the sentences are joined into the reason field. Ready keeps the last status
 * and body in the context's ReadinessCache and re-runs the checks only once kReuseMs has passed.
 */
#include "readiness.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "online/protocol.h"
#include "routes.h"
#include "verify_pool.h"

namespace korvane_server {
namespace {

constexpr std::int64_t kReuseMs = 1000;

ApiResponse Check(ServerContext* context, std::int64_t nowMs) {
  std::vector<std::string> reasons;
  std::string error;
  // The storage error goes only to stderr; the response carries a fixed sentence.
  if (!context->storage->ProbeWrite(nowMs, &error)) {
    std::fprintf(stderr, "korvane-server: storage: readiness write: %s\n", error.c_str());
    reasons.push_back("the database cannot be written");
  }
  const int alive = LiveWorkers(context->verifyPool, nowMs);
  if (alive < context->workersConfigured) {
    reasons.push_back(std::to_string(alive) + " of " + std::to_string(context->workersConfigured) +
                      " verification workers are running");
  }
  std::int64_t oldest = 0;
  bool any = false;
  // This stays JSON null when the read fails or nothing is pending, so clients can tell "no
  // pending run" apart from an age of 0.
  nlohmann::json age = nullptr;
  if (!context->storage->OldestPending(&oldest, &any, &error)) {
    std::fprintf(stderr, "korvane-server: storage: readiness read: %s\n", error.c_str());
    reasons.push_back("the database cannot be read");
  } else if (any) {
    age = nowMs - oldest;
    if (nowMs - oldest > context->limits.oldestPendingMaxAgeMs) {
      // The message uses whole seconds by integer division: 725000 ms against a 600000 ms limit
      // reads "725 s, more than 600 s".
      reasons.push_back("the oldest pending run has waited " +
                        std::to_string((nowMs - oldest) / 1000) + " s, more than " +
                        std::to_string(context->limits.oldestPendingMaxAgeMs / 1000) + " s");
    }
  }
  std::string reason;
  for (const std::string& r : reasons) {
    // Reasons are joined with "; " and no leading separator, e.g. "the database cannot be written;
    // 1 of 2 verification workers are running".
    reason += (reason.empty() ? "" : "; ") + r;
  }
  const nlohmann::json body = {
      {api::kStatus, reasons.empty() ? "ready" : "not ready"},
      {api::kReason, reasons.empty() ? nlohmann::json(nullptr) : nlohmann::json(reason)},
      {api::kWorkersAlive, alive},
      {api::kOldestPendingAgeMs, age}};
  ApiResponse r;
  // Any reason at all makes the answer 503, including a worker shortfall or a slow queue while the
  // database works.
  r.status = reasons.empty() ? 200 : 503;
  r.body = body.dump();
  return r;
}

}  // namespace

ApiResponse Ready(ServerContext* context, const ApiRequest&, const std::vector<std::string>&) {
  const std::int64_t now = NowMs(*context);
  ReadinessCache& cache = context->readiness;
  std::lock_guard<std::mutex> lock(cache.mutex);
  // The checks re-run when nothing is cached yet, when the cache is at least kReuseMs old, or when
  // the clock now reads earlier than the check time (for example after clockOffsetMs moved back).
  // The lock stays held during Check, so concurrent callers wait for one probe instead of each
  // writing their own.
  if (!cache.checked || now - cache.checkedAtMs >= kReuseMs || now < cache.checkedAtMs) {
    const ApiResponse fresh = Check(context, now);
    cache.status = fresh.status;
    cache.body = fresh.body;
    cache.checkedAtMs = now;
    cache.checked = true;
  }
  ApiResponse r;
  r.status = cache.status;
  r.body = cache.body;
  return r;
}

}  // namespace korvane_server
