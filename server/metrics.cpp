#include "metrics.h"

#include <cstdio>

#include "storage.h"

namespace korvane_server {

void Metrics::CountRequest(const std::string& route, int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_[{route, status}] += 1;
}

namespace {
const double kVerifyBounds[] = {0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0};
}

void Metrics::ObserveVerification(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int i = 0; i < kBuckets; ++i) {
    if (seconds <= kVerifyBounds[i]) {
      verifyBuckets_[i] += 1;
    }
  }
  verifyCount_ += 1;
  verifySum_ += seconds;
}

void Metrics::CountVerifyFault() {
  std::lock_guard<std::mutex> lock(mutex_);
  verifyFaults_ += 1;
}

std::string Metrics::Render(std::int64_t queueDepth, const std::int64_t runsByStatus[3],
                            std::int64_t setAside) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  char line[256];
  out += "# HELP korvane_http_requests_total Requests answered, by route and status.\n";
  out += "# TYPE korvane_http_requests_total counter\n";
  for (const auto& [key, count] : requests_) {
    std::snprintf(line, sizeof line,
                  "korvane_http_requests_total{route=\"%s\",status=\"%d\"} %lld\n",
                  key.first.c_str(), key.second, static_cast<long long>(count));
    out += line;
  }
  out += "# HELP korvane_verify_queue_depth Runs waiting to be verified.\n";
  out += "# TYPE korvane_verify_queue_depth gauge\n";
  out += "korvane_verify_queue_depth " + std::to_string(queueDepth) + "\n";
  out += "# HELP korvane_verification_seconds Time to re-play one run, child process included.\n";
  out += "# TYPE korvane_verification_seconds histogram\n";
  for (int i = 0; i < kBuckets; ++i) {
    std::snprintf(line, sizeof line, "korvane_verification_seconds_bucket{le=\"%g\"} %lld\n",
                  kVerifyBounds[i], static_cast<long long>(verifyBuckets_[i]));
    out += line;
  }
  std::snprintf(line, sizeof line,
                "korvane_verification_seconds_bucket{le=\"+Inf\"} %lld\n"
                "korvane_verification_seconds_sum %.6f\n"
                "korvane_verification_seconds_count %lld\n",
                static_cast<long long>(verifyCount_), verifySum_,
                static_cast<long long>(verifyCount_));
  out += line;
  out += "# HELP korvane_runs Runs stored, by status.\n";
  out += "# TYPE korvane_runs gauge\n";
  for (RunStatus s : {RunStatus::Pending, RunStatus::Accepted, RunStatus::Rejected}) {
    out += std::string("korvane_runs{status=\"") + RunStatusName(s) + "\"} " +
           std::to_string(runsByStatus[static_cast<int>(s)]) + "\n";
  }
  out +=
      "# HELP korvane_verify_faults_total Verifications that failed by the server's own fault "
      "(the run stays pending and is tried again).\n";
  out += "# TYPE korvane_verify_faults_total counter\n";
  out += "korvane_verify_faults_total " + std::to_string(verifyFaults_) + "\n";
  out +=
      "# HELP korvane_runs_set_aside Pending runs the verifier failed on too often, left for "
      "the operator.\n";
  out += "# TYPE korvane_runs_set_aside gauge\n";
  out += "korvane_runs_set_aside " + std::to_string(setAside) + "\n";
  return out;
}

}  // namespace korvane_server
