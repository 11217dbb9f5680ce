// Run timelines: a long run's samples thin out and keep their meaning, each
// stage and boss is marked once, and the stored form refuses what it did
// not write.
#include "run_timeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/globals.h"
#include "world/world.h"

using namespace korvane_server;

TEST(RunTimeline, LongRunsThinOutAndMarksComeOnce) {
  auto world = std::make_unique<World>();
  world->stageNumber = 1;
  RunTimeline t;
  // Nearly an hour of play, past the sample cap: the step doubles. The score is
  // the number of frames played; stage 2 begins at frame 1000 and its boss
  // fights at 2000 (leaving and coming back, as after a continue).
  const std::uint64_t frames = kGameFramesPerSecond * kMostTimelineScores * 3 / 2 * 11 / 10;
  for (std::uint64_t f = 0; f < frames; ++f) {
    world->stageNumber = f >= 1000 ? 2 : 1;
    BossActive = (f >= 2000 && f < 2100) || (f >= 2200 && f < 2300) ? 1 : 0;
    world->score = static_cast<int>(f + 1);
    RecordTimelineFrame(*world, f, &t);
  }
  BossActive = 0;
  EXPECT_LE(t.scores.size(), kMostTimelineScores);
  EXPECT_EQ(t.stepFrames, kGameFramesPerSecond * 2);
  for (std::size_t k = 0; k < t.scores.size(); k += 97) {
    EXPECT_EQ(t.scores[k], static_cast<std::int64_t>(k) * t.stepFrames) << k;
  }
  EXPECT_EQ(t.frames, static_cast<std::int64_t>(frames));
  ASSERT_EQ(t.stages.size(), 2u);
  EXPECT_EQ(t.stages[1].stage, 2);
  EXPECT_EQ(t.stages[1].frame, 1000);
  ASSERT_EQ(t.bosses.size(), 1u);
  EXPECT_EQ(t.bosses[0].frame, 2000);

  RunTimeline back;
  ASSERT_TRUE(ParseTimelineJson(TimelineJson(t), &back));
  EXPECT_EQ(back.scores, t.scores);
  EXPECT_EQ(back.stepFrames, t.stepFrames);
  EXPECT_EQ(back.bosses[0].frame, 2000);
}

TEST(RunTimeline, StoredFormRefusesWhatItDidNotWrite) {
  RunTimeline t;
  t.scores = {0, 10, 20};
  t.frames = 150;
  t.score = 25;
  t.stages.push_back({1, 0});
  const std::string good = TimelineJson(t);
  RunTimeline out;
  ASSERT_TRUE(ParseTimelineJson(good, &out));
  const std::string bad[] = {
      "",
      "[]",
      "{}",
      R"({"stepFrames":60,"frames":150,"score":25,"scores":[0,"x"],"stages":[],"bosses":[]})",
      // A step below a second, a mark past the run's end, a negative length.
      R"({"stepFrames":1,"frames":150,"score":25,"scores":[],"stages":[],"bosses":[]})",
      R"({"stepFrames":60,"frames":150,"score":25,"scores":[],"stages":[{"stage":1,"frame":151}],"bosses":[]})",
      R"({"stepFrames":60,"frames":-1,"score":25,"scores":[],"stages":[],"bosses":[]})",
  };
  for (const std::string& text : bad) {
    EXPECT_FALSE(ParseTimelineJson(text, &out)) << text;
  }
}
