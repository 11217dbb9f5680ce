// What a run page's chart is drawn from: the course of a run's score and
// where each stage and each boss began, recorded while the server re-plays
// the run and kept with an accepted run.
//
// The score is sampled every `stepFrames` frames of play (a second to begin
// with), from before the first frame; a run longer than kMostTimelineScores
// samples keeps every other one and doubles the step, as the copy rule's
// trace does, so a timeline stays small however long the run. The run's
// final score and frame count close the curve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct World;

namespace korvane_server {

inline constexpr int kGameFramesPerSecond = 60;
inline constexpr std::size_t kMostTimelineScores = 2048;
// A full game has three stages and three bosses; continues do not add any.
inline constexpr std::size_t kMostTimelineMarks = 16;

struct TimelineMark {
  int stage = 0;
  std::int64_t frame = 0;  // the index (from 0) of the first frame of the stage or fight
};

struct RunTimeline {
  int stepFrames = kGameFramesPerSecond;
  std::vector<std::int64_t> scores;  // the score after 0, step, 2 step, ... frames
  // Marks count the frames played before the stage or fight began.
  std::vector<TimelineMark> stages;
  std::vector<TimelineMark> bosses;
  std::int64_t frames = 0;
  std::int64_t score = 0;
  // The recorder's view of the frame before.
  int lastStage = 0;
  int lastBoss = 0;
};

// A PlayFrameObserver (play/playback.h) adding to the RunTimeline `user`
// points at.
void RecordTimelineFrame(const World& world, std::uint64_t frame, void* user);

// The stored and served form: a JSON object with the field names of
// online/protocol.h. Parse refuses anything else.
std::string TimelineJson(const RunTimeline& timeline);
bool ParseTimelineJson(const std::string& text, RunTimeline* timeline);

}  // namespace korvane_server
