// The score server's HTTP side, without the network: a request in, a
// response out. The HTTP library only carries bytes to HandleRequest and
// back, so the fuzzer and the tests can call every handler directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "metrics.h"
#include "online/protocol.h"
#include "rate_limit.h"
#include "readiness.h"
#include "storage.h"

namespace korvane_server {

struct VerifyPool;

struct ApiRequest {
  std::string method;
  std::string path;  // without the query
  std::multimap<std::string, std::string> query;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string remoteAddress;
};

struct ApiResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct ServerLimits {
  std::size_t bodyCap = api::kMaxReplayBytes;
  std::int64_t queueCap = 1000;    // pending runs at most
  double addressPerSecond = 50.0;  // API requests per address
  double tokenPerMinute = 30.0;    // submissions per token
  // /readyz answers 503 once the oldest pending run has waited longer.
  std::int64_t oldestPendingMaxAgeMs = 10 * 60 * 1000;
};

// What every handler shares. The storage and the clock are the server's.
struct ServerContext {
  Storage* storage = nullptr;
  ServerLimits limits;
  std::int64_t clockOffsetMs = 0;  // tests shift the server's clock
  std::string webFolder;           // the browser build served at /play/ ("" serves none)
  Metrics metrics;
  RateLimiter* addressLimiter = nullptr;
  RateLimiter* tokenLimiter = nullptr;
  VerifyPool* verifyPool = nullptr;  // woken when a run was stored; null without workers
  // Verification workers this server was started with; /readyz compares
  // it with the workers that still answer (LiveWorkers).
  int workersConfigured = 0;
  ReadinessCache readiness;
};

std::int64_t NowMs(const ServerContext& context);

// Routes and answers one request. Never throws; any bytes give a response.
ApiResponse HandleRequest(ServerContext* context, const ApiRequest& request);

// "2026-12-14T01:57:33.120Z"
std::string IsoTime(std::int64_t ms);

}  // namespace korvane_server
