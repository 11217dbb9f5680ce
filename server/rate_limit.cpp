/*
 * Implements a token bucket per key. A new key starts with `burst` tokens, refills at `perSecond`
 * for each elapsed second up to `burst`, and each allowed call spends one token. One mutex guards
 * the map.
 */
#include "rate_limit.h"

#include <cmath>
#include <iterator>

namespace korvane_server {

bool RateLimiter::Allow(const std::string& key, std::int64_t nowMs, int* retryAfterSeconds) {
  if (perSecond_ <= 0.0) {
    return true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Many addresses come and go: full buckets say nothing and are dropped.
  if (buckets_.size() > 100000) {
    // A bucket that would already be refilled to `burst` behaves exactly like a new one, so
    // erasing it loses nothing.
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      const double refilled = it->second.tokens + (nowMs - it->second.lastMs) / 1000.0 * perSecond_;
      it = refilled >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, nowMs});
  Bucket& b = it->second;
  // If the clock has not advanced or has stepped back, the bucket is left as it was, with no
  // refill and no backdating.
  if (!fresh && nowMs > b.lastMs) {
    b.tokens = std::min(burst_, b.tokens + (nowMs - b.lastMs) / 1000.0 * perSecond_);
    b.lastMs = nowMs;
  }
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return true;
  }
  *retryAfterSeconds = static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond_));
  if (*retryAfterSeconds < 1) {
    *retryAfterSeconds = 1;
  }
  return false;
}

}  // namespace korvane_server
