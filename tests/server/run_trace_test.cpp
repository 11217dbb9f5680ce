// Play traces: their stored form, how a long run's trace stays small, and
// where the line between a copy and a run of one's own falls.
#include "run_trace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "world/world.h"

using namespace korvane_server;

namespace {

// A trace of `count` samples at `step` whose ship jumps about the field, so
// that no shift in time brings one sample near another by chance.
RunTrace Line(std::size_t count, int step = kTraceStepFrames, int scoreStep = 100) {
  RunTrace t;
  t.step = step;
  for (std::size_t i = 0; i < count; ++i) {
    TraceSample s;
    // Mixes the index so that positions scatter: x falls in 45..594 and y in 40..439, and scores
    // rise by scoreStep per sample.
    std::uint64_t h = (i + 1) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    s.x = static_cast<std::int16_t>(45 + h % 550);
    s.y = static_cast<std::int16_t>(40 + (h >> 20) % 400);
    s.score = static_cast<std::int32_t>(i) * scoreStep;
    t.samples.push_back(s);
  }
  return t;
}

}  // namespace

TEST(RunTrace, StoredFormRoundTripsAndRefusesDamage) {
  RunTrace t = Line(300, kTraceStepFrames * 4);
  // A negative x and a negative score check that signed values survive encoding.
  t.samples[7].x = -5;
  t.samples[8].score = -1;
  RunTrace back;
  ASSERT_TRUE(DecodeTrace(EncodeTrace(t), &back));
  EXPECT_EQ(back.step, t.step);
  ASSERT_EQ(back.samples.size(), t.samples.size());
  EXPECT_EQ(back.samples[7].x, -5);
  EXPECT_EQ(back.samples[8].score, -1);
  EXPECT_EQ(back.samples[299].y, t.samples[299].y);

  const std::string good = EncodeTrace(Line(10));
  std::string badMagic = good;
  // The damaged copies poke the header EncodeTrace writes: byte 3 lies in the magic, byte 4 holds
  // the step, and byte 8 the sample count, which is 10 for Line(10).
  badMagic[3] = '2';
  std::string oddStep = good;
  oddStep[4] = 24;  // not the recording step doubled
  std::string tooMany = good;
  tooMany[8] = 11;  // claims one sample more than it holds
  const struct {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"empty", ""},
      {"header only, cut", good.substr(0, 8)},
      {"other magic", badMagic},
      {"step that is no doubling", oddStep},
      {"count beyond the bytes", tooMany},
      {"a byte too many", good + "x"},
  };
  for (const auto& d : damaged) {
    RunTrace out;
    EXPECT_FALSE(DecodeTrace(d.bytes, &out)) << d.what;
  }
}

TEST(RunTrace, LongRunsKeepEveryOtherSampleAndDoubleTheStep) {
  auto world = std::make_unique<World>();
  RunTrace t;
  // Three times the cap in recording steps. At step*2 there would still be 1.5 times the cap, so
  // the step doubles again to step*4, leaving 3/4 of the cap.
  const std::uint64_t frames = static_cast<std::uint64_t>(kTraceStepFrames) * kMostTraceSamples * 3;
  for (std::uint64_t f = 0; f < frames; ++f) {
    world->player.x = static_cast<double>(f % 600);
    // The score equals the frame number, so a sample's score tells which frame it came from.
    world->score = static_cast<int>(f);
    RecordTraceFrame(*world, f, &t);
  }
  EXPECT_LE(t.samples.size(), kMostTraceSamples);
  EXPECT_EQ(t.step, kTraceStepFrames * 4);
  // Sample i is the frame i * step, whatever thinning it went through.
  for (std::size_t i = 0; i < t.samples.size(); i += 997) {
    EXPECT_EQ(t.samples[i].score, static_cast<int>(i) * t.step) << i;
  }
  // With 3 * cap recording steps at step*4, exactly 3/4 of the cap remain.
  EXPECT_EQ(t.samples.size(), frames / static_cast<std::uint64_t>(t.step));
}

TEST(RunTrace, WhereACopyEndsAndAnOwnRunBegins) {
  const RunTrace lead = Line(1000);
  auto changed = [&](auto edit) {
    RunTrace t = lead;
    edit(&t);
    return t;
  };
  const struct {
    const char* what;
    RunTrace later;
    bool follows;
  } cases[] = {
      {"the same play", lead, true},
      {"the ship a few pixels off throughout", changed([](RunTrace* t) {
         for (TraceSample& s : t->samples) {
           // An offset of exactly kPositionTolerance still counts as a copy; one pixel more, in
           // the case below, does not.
           s.x += kPositionTolerance;
           s.y -= kPositionTolerance;
         }
       }),
       true},
      {"nudged away for a moment", changed([](RunTrace* t) {
         // Only 20 of the 1000 samples leave the path, so the share that follows stays high.
         for (int i = 300; i < 320; ++i) {
           t->samples[i].y += 100;
         }
       }),
       true},
      {"a continue answered 40 samples later shifts the rest", changed([](RunTrace* t) {
         // Forty copies of sample 500 push the second half 40 samples late, then the trace is cut
         // back to 1000. A shift of 40 is accepted, while kMostDriftSamples + 10 below is not.
         std::vector<TraceSample> held(40, t->samples[500]);
         t->samples.insert(t->samples.begin() + 500, held.begin(), held.end());
         t->samples.resize(1000);
       }),
       true},
      {"the same path at another step", changed([](RunTrace* t) {
         RunTrace coarse;
         coarse.step = t->step * 2;
         // Keeping the even samples at a doubled step puts sample i at the same frame i * 2 * step
         // as the leader's sample 2i.
         for (std::size_t i = 0; i < t->samples.size(); i += 2) {
           coarse.samples.push_back(t->samples[i]);
         }
         *t = coarse;
       }),
       true},
      {"the ship just beyond the tolerance", changed([](RunTrace* t) {
         for (TraceSample& s : t->samples) {
           s.x += kPositionTolerance + 1;
         }
       }),
       false},
      {"the same opening, then a play of its own", changed([](RunTrace* t) {
         // The last 400 of 1000 samples go their own way, and that is enough to stop it counting
         // as a copy.
         for (std::size_t i = 600; i < t->samples.size(); ++i) {
           t->samples[i].y = 10;
         }
       }),
       false},
      {"the same path, a score of its own", changed([](RunTrace* t) {
         for (TraceSample& s : t->samples) {
           // The path is the same but every score is 3/4 of the leader's, and that alone makes it
           // a run of its own.
           s.score = s.score * 3 / 4;
         }
       }),
       false},
      {"the leader's first half only", changed([](RunTrace* t) { t->samples.resize(500); }), false},
      {"a shift beyond the drift allowed", changed([](RunTrace* t) {
         std::vector<TraceSample> held(kMostDriftSamples + 10, t->samples[0]);
         t->samples.insert(t->samples.begin(), held.begin(), held.end());
       }),
       false},
  };
  for (const auto& c : cases) {
    // The failure message prints FollowSharePercent, to show how close a case came to the other
    // answer.
    EXPECT_EQ(Follows(lead, c.later), c.follows)
        << c.what << ": " << FollowSharePercent(lead, c.later) << " %";
  }
}
