// Per-stage figures of a bot run, counted from what the World shows after
// each frame: frames from the stage's first play frame to its clear,
// continues answered yes, hits taken, score, the multiplier's peak, pickups
// collected and bullets the sword cancelled.
#pragma once

#include <string>

#include "json_writer.h"

struct World;

// Frames a stage may take beyond its script: two minutes.
constexpr long long kStageGraceFrames = 2 * 60 * 60;

struct StageReport {
  int stage = 0;
  bool cleared = false;
  long long frames = 0;       // from the first play frame to the clear, both counted
  long long limitFrames = 0;  // the stage's length plus the grace
  int continues = 0;          // continue questions answered yes
  int hits = 0;               // frames in which the hit points fell
  int stageScore = 0;
  int score = 0;  // the game's total
  double multiplierPeak = 1.0;
  int pickups = 0;
  int bulletsCancelled = 0;
};

struct StageTracker {
  bool inStage = false;
  StageReport report;
  // The World as the previous frame left it.
  int lastFlow = 0;
  int lastHp = 0;
  double lastMultiplier = 1.0;
  int lastMultiplierTimer = 0;
};

// The stage's length in frames: from its first play frame (which sees the
// clock at 90) to the earliest possible clear, its last event's frame plus
// the empty-screen countdown. A boss fight holds the clock and so adds to it.
long long StageLengthFrames(const World& world);

// Takes the World as it stands after one frame of the Play scene, with the
// number of pickups collected in that frame. True when the frame finished a
// stage: `report` then holds its figures, until the next stage starts.
bool TrackFrame(StageTracker* tracker, const World& world, int pickupsThisFrame);

// Bullets the sword cancelled in one play frame: each cancel raises the
// multiplier by a tenth and leaves a slash; the slashes still count once
// the multiplier stands at its cap, the raises once the effect pool is full.
int CancelsInFrame(double multiplierBefore, int timerBefore, double multiplierAfter,
                   int newSlashes);

// One JSON object (no line break) with the bot, the seed and the figures.
JsonWriter StageReportJson(const StageReport& report, const char* bot, unsigned seed);
