// /readyz: whether this server can do its work now, for a balancer that
// should send players elsewhere when it cannot. /healthz only says the
// process answers.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace korvane_server {

struct ApiRequest;
struct ApiResponse;
struct ServerContext;

// The last answer, reused for a second so that a balancer polling hard
// (or anyone else) costs one database write a second at most.
struct ReadinessCache {
  std::mutex mutex;
  std::int64_t checkedAtMs = 0;
  bool checked = false;
  int status = 0;
  std::string body;
};

// 200 when the database takes a write, the verification workers run and
// the oldest pending run is younger than the limit; else 503 naming every
// reason.
ApiResponse Ready(ServerContext* context, const ApiRequest& request,
                  const std::vector<std::string>& captures);

}  // namespace korvane_server
