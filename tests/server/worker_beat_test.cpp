// /readyz counts a verification worker as working only while it keeps the
// promise of its last beat: a thread stuck in a call that never returns is
// as gone as one that ended.
#include <gtest/gtest.h>

#include <memory>

#include "verify.h"
#include "verify_pool.h"

using namespace korvane_server;

namespace {

constexpr std::int64_t kNow = 1'000'000'000;

TEST(WorkerBeat, LiveWorkersCountsOnlyThoseWithinTheirPromise) {
  const std::int64_t verifying = kNow - 5000 + VerifyWallLimitMs(60);
  struct Case {
    const char* what;
    std::int64_t dueMs;
    bool ended;
    bool answers;
  };
  const Case cases[] = {
      {"napping, due in a second", kNow + 1000, false, true},
      {"late within the grace a database call may take", kNow - kWorkerGraceMs, false, true},
      {"silent past the grace", kNow - kWorkerGraceMs - 1, false, false},
      {"verifying a run the wall-clock limit allows", verifying, false, true},
      {"ended its loop", kNow + 1000, true, false},
  };
  VerifyPool pool;
  pool.beatCount = static_cast<int>(std::size(cases));
  pool.beats = std::make_unique<WorkerBeat[]>(std::size(cases));
  int expected = 0;
  for (int i = 0; i < pool.beatCount; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(WorkerAnswers(c.dueMs, c.ended, kNow), c.answers) << c.what;
    pool.beats[i].dueMs = c.dueMs;
    pool.beats[i].ended = c.ended;
    expected += c.answers ? 1 : 0;
  }
  EXPECT_EQ(LiveWorkers(&pool, kNow), expected);
  EXPECT_EQ(LiveWorkers(nullptr, kNow), 0) << "a server that started no pool has no workers";
}

}  // namespace
