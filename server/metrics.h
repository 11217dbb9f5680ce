// The counters /metrics shows, in Prometheus's text format: requests by
// route and status, verification times and faults, the queue.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace korvane_server {

// Counters for /metrics.
class Metrics {
 public:
  void CountRequest(const std::string& route, int status);
  void ObserveVerification(double seconds);
  void CountVerifyFault();
  std::string Render(std::int64_t queueDepth, const std::int64_t runsByStatus[3],
                     std::int64_t setAside);

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::int64_t> requests_;
  static constexpr int kBuckets = 8;
  std::int64_t verifyBuckets_[kBuckets] = {};
  std::int64_t verifyCount_ = 0;
  double verifySum_ = 0.0;
  std::int64_t verifyFaults_ = 0;
};

}  // namespace korvane_server
