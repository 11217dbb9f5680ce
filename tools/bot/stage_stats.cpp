#include "stage_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "world/play_records.h"
#include "world/world.h"

namespace {

// The clock the first play frame of a stage sees, and the frames of empty
// screen a stage needs after its last event.
constexpr int kFirstPlayClock = 90;
constexpr int kClearCountdown = 300;
// Each sword cancel raises the multiplier by this much.
constexpr double kCancelStep = 0.1;

int NewSwordSlashes(const World& world) {
  // Effects are aged once in the frame that creates them.
  int n = 0;
  for (int i = 0; i < world.effectCount; ++i) {
    const Effect& fx = WorldEffect(&world, i);
    if (fx.kind == kEffectSwordSlash && fx.age == 1) {
      n += 1;
    }
  }
  return n;
}

}  // namespace

long long StageLengthFrames(const World& world) {
  if (world.lastEventIndex < 0 || world.lastEventIndex >= world.eventCount) {
    return kClearCountdown;
  }
  const int last = world.stageEvents[world.lastEventIndex].spawnFrame;
  return std::max(0, last - kFirstPlayClock + 1) + kClearCountdown;
}

int CancelsInFrame(double multiplierBefore, int timerBefore, double multiplierAfter,
                   int newSlashes) {
  // The frame's timer step drops a multiplier whose timer had run out before
  // any cancel of the frame can raise it.
  const double base = timerBefore > 0 ? multiplierBefore : kMinMultiplier;
  const int raises =
      std::max(0, static_cast<int>(std::lround((multiplierAfter - base) / kCancelStep)));
  return std::max(raises, newSlashes);
}

bool TrackFrame(StageTracker* tracker, const World& world, int pickupsThisFrame) {
  const int flow = world.flowState;
  bool finished = false;
  if (!tracker->inStage && flow == Playing) {
    tracker->inStage = true;
    tracker->report = StageReport{};
    tracker->report.stage = world.stageNumber;
    tracker->report.limitFrames = StageLengthFrames(world) + kStageGraceFrames;
    // This frame's own play step ran from the state the intro left: full
    // hit points and no multiplier.
    tracker->lastFlow = StageIntro;
    tracker->lastHp = world.player.hp;
    tracker->lastMultiplier = kMinMultiplier;
    tracker->lastMultiplierTimer = 0;
  }
  if (tracker->inStage) {
    StageReport& r = tracker->report;
    r.frames += 1;
    const bool playFrameRan = tracker->lastFlow == Playing || flow == Playing;
    if (tracker->lastFlow == Continue && flow == Playing) {
      r.continues += 1;
    }
    if (world.player.hp < tracker->lastHp) {
      r.hits += 1;
    }
    if (playFrameRan) {
      r.bulletsCancelled += CancelsInFrame(tracker->lastMultiplier, tracker->lastMultiplierTimer,
                                           world.scoreMultiplier, NewSwordSlashes(world));
    }
    r.pickups += pickupsThisFrame;
    r.multiplierPeak = std::max(r.multiplierPeak, world.scoreMultiplier);
    r.stageScore = world.stageScore;
    r.score = world.score;
    if (flow == StageClear) {
      r.cleared = true;
      tracker->inStage = false;
      finished = true;
    }
  }
  tracker->lastFlow = flow;
  tracker->lastHp = world.player.hp;
  tracker->lastMultiplier = world.scoreMultiplier;
  tracker->lastMultiplierTimer = world.multiplierTimer;
  return finished;
}

JsonWriter StageReportJson(const StageReport& r, const char* bot, unsigned seed) {
  JsonWriter json;
  json.BeginObject();
  json.FieldStr("bot", bot);
  json.Field("seed", seed);
  json.Field("stage", r.stage);
  json.FieldBool("cleared", r.cleared);
  json.Field("frames", r.frames);
  json.Field("limitFrames", r.limitFrames);
  json.Field("continues", r.continues);
  json.Field("hits", r.hits);
  json.Field("stageScore", r.stageScore);
  json.Field("score", r.score);
  // As the HUD shows it, to one decimal.
  json.FieldFixed("multiplierPeak", r.multiplierPeak, 1);
  json.Field("pickups", r.pickups);
  json.Field("bulletsCancelled", r.bulletsCancelled);
  json.EndObject();
  return json;
}
