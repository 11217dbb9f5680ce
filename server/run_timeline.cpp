/*
 * Records a run's timeline frame by frame as a PlayFrameObserver, and turns it to and from its
 * JSON form. RecordTimelineFrame keeps the last stage and boss state in the RunTimeline between
 * calls, marks each new stage and each stage's first boss fight, and samples the score on a step
 * that doubles when the sample list fills. TimelineJson writes the fields that ParseTimelineJson
 * reads back. The parser builds into a local timeline and moves it out only when every field and
 * mark passes, so a refused text leaves the caller's timeline as it was.
 */
#include "run_timeline.h"

#include <nlohmann/json.hpp>

#include "core/globals.h"
#include "online/protocol.h"
#include "world/world.h"

namespace korvane_server {
namespace {

// Marks beyond kMostTimelineMarks are dropped silently, the same cap ParseMarks enforces on read.
void Mark(std::vector<TimelineMark>* marks, int stage, std::uint64_t frame) {
  if (marks->size() < kMostTimelineMarks) {
    marks->push_back(TimelineMark{stage, static_cast<std::int64_t>(frame)});
  }
}

nlohmann::json MarksJson(const std::vector<TimelineMark>& marks) {
  nlohmann::json out = nlohmann::json::array();
  for (const TimelineMark& m : marks) {
    out.push_back({{api::kStage, m.stage}, {api::kFrame, m.frame}});
  }
  return out;
}

// Refuses a non-array, more than kMostTimelineMarks entries, an entry without integer stage and
// frame, or a frame outside 0..frames; `marks` may be left partly filled when it returns false.
bool ParseMarks(const nlohmann::json& in, std::int64_t frames, std::vector<TimelineMark>* marks) {
  if (!in.is_array() || in.size() > kMostTimelineMarks) {
    return false;
  }
  marks->clear();
  for (const nlohmann::json& m : in) {
    if (!m.is_object() || !m.contains(api::kStage) || !m[api::kStage].is_number_integer() ||
        !m.contains(api::kFrame) || !m[api::kFrame].is_number_integer()) {
      return false;
    }
    TimelineMark mark{m[api::kStage].get<int>(), m[api::kFrame].get<std::int64_t>()};
    if (mark.frame < 0 || mark.frame > frames) {
      return false;
    }
    marks->push_back(mark);
  }
  return true;
}

}  // namespace

void RecordTimelineFrame(const World& world, std::uint64_t frame, void* user) {
  RunTimeline* t = static_cast<RunTimeline*>(user);
  // A stage begins with its intro, when the world takes its number; the
  // first frame shows the stage a run (or a practice) starts on.
  if (world.stageNumber != t->lastStage) {
    Mark(&t->stages, world.stageNumber, frame);
    t->lastStage = world.stageNumber;
    // Clearing lastBoss lets a fight on the new stage open its mark even when BossActive stayed
    // nonzero across the change.
    t->lastBoss = 0;
  }
  // A boss's fight begins when its first update takes the stage clock; a
  // continue inside the fight does not begin another.
  if (BossActive != 0 && t->lastBoss == 0) {
    // One boss mark per stage number: a fight that stops and starts again on the same stage adds
    // nothing.
    bool seen = false;
    for (const TimelineMark& m : t->bosses) {
      seen = seen || m.stage == world.stageNumber;
    }
    if (!seen) {
      Mark(&t->bosses, world.stageNumber, frame);
    }
  }
  t->lastBoss = BossActive;
  // `frame` counts from 0, so after frame 59 sixty frames are played and 60 % 60 == 0 takes the
  // sample for 60 frames.
  const std::uint64_t played = frame + 1;
  t->frames = static_cast<std::int64_t>(played);
  t->score = world.score;
  if (t->scores.empty()) {
    t->scores.push_back(0);  // every run starts from nothing
  }
  if (played % static_cast<std::uint64_t>(t->stepFrames) != 0) {
    return;
  }
  // With stepFrames 60 the 2049th sample falls due at 122880 frames; keeping indices 0, 2, ...
  // leaves 1024 samples at 0, 120, ..., 122760, the step becomes 120, and 122880 is a multiple of
  // it, so the sample is still taken.
  if (t->scores.size() >= kMostTimelineScores) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < t->scores.size(); i += 2) {
      t->scores[kept++] = t->scores[i];
    }
    t->scores.resize(kept);
    t->stepFrames *= 2;
    if (played % static_cast<std::uint64_t>(t->stepFrames) != 0) {
      return;
    }
  }
  t->scores.push_back(world.score);
}

std::string TimelineJson(const RunTimeline& t) {
  const nlohmann::json out = {{api::kFramesPerSecond, kGameFramesPerSecond},
                              {api::kStepFrames, t.stepFrames},
                              {api::kFrames, t.frames},
                              {api::kScore, t.score},
                              {api::kScores, t.scores},
                              {api::kStages, MarksJson(t.stages)},
                              {api::kBosses, MarksJson(t.bosses)}};
  return out.dump();
}

bool ParseTimelineJson(const std::string& text, RunTimeline* timeline) {
  // With exceptions off, text that is not JSON parses to a discarded value, which fails the
  // is_object test below.
  const nlohmann::json in = nlohmann::json::parse(text, nullptr, false);
  if (!in.is_object() || !in.contains(api::kStepFrames) ||
      !in[api::kStepFrames].is_number_integer() || !in.contains(api::kFrames) ||
      !in[api::kFrames].is_number_integer() || !in.contains(api::kScore) ||
      !in[api::kScore].is_number_integer() || !in.contains(api::kScores) ||
      !in[api::kScores].is_array() || in[api::kScores].size() > kMostTimelineScores ||
      !in.contains(api::kStages) || !in.contains(api::kBosses)) {
    return false;
  }
  RunTimeline t;
  t.stepFrames = in[api::kStepFrames].get<int>();
  t.frames = in[api::kFrames].get<std::int64_t>();
  t.score = in[api::kScore].get<std::int64_t>();
  // The frames-per-second field is written but never read back; a step shorter than
  // kGameFramesPerSecond frames is refused.
  if (t.stepFrames < kGameFramesPerSecond || t.frames < 0) {
    return false;
  }
  for (const nlohmann::json& s : in[api::kScores]) {
    if (!s.is_number_integer()) {
      return false;
    }
    t.scores.push_back(s.get<std::int64_t>());
  }
  if (!ParseMarks(in[api::kStages], t.frames, &t.stages) ||
      !ParseMarks(in[api::kBosses], t.frames, &t.bosses)) {
    return false;
  }
  *timeline = std::move(t);
  return true;
}

}  // namespace korvane_server
