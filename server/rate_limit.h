// Rate limiting: a token bucket per key (a client address, a token's hash),
// shared by the HTTP threads.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace korvane_server {

// A token bucket per key (an address, a token's hash): `perSecond` refills,
// `burst` at most. A rate of 0 turns the limit off.
class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}
  // True when `key` may go on at `nowMs`; false with the whole seconds
  // until it may.
  bool Allow(const std::string& key, std::int64_t nowMs, int* retryAfterSeconds);

 private:
  struct Bucket {
    double tokens;
    std::int64_t lastMs;
  };
  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::map<std::string, Bucket> buckets_;
};

}  // namespace korvane_server
