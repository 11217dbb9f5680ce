// One frame of one live enemy: its timers, its sprite animation, the boss's
// hold on the stage clock, the death countdown and one step of its move
// program. Every program word is read through a bounds check, so a broken
// program can end an enemy early but never read outside its record.
#include "enemies/movement.h"

#include <cmath>

#include "core/globals.h"
#include "enemies/enemy.h"
#include "korvane_math.h"

namespace {

constexpr double kPi = 3.141592653589793;
// 3π/2: the chord angle of a Curve straight up, or of one with no length.
constexpr double kChordStraightUp = 4.71238898038469;

// Types with their own animation rule.
constexpr int kTypeBlue = 1;
constexpr int kTypeEnemy4 = 3;
constexpr int kTypeEnemy6 = 5;
constexpr int kTypeEnemy7 = 6;
constexpr int kTypeEnemy8 = 7;
constexpr int kTypeEnemy10 = 8;
constexpr int kTypeBoss1 = 101;
constexpr int kTypeMidboss2 = 141;
constexpr int kTypeBoss3 = 151;

constexpr int kEnemy4Cells = 5;
constexpr int kEnemy4FramesPerCell = 5;
constexpr int kMidboss2Cells = 4;
constexpr int kTurretDirections = 4;
constexpr double kTurretDegreesPerCell = 45.0;
constexpr int kBlueCells = 7;  // cell k follows a path sloped about k × 30 degrees

// A dying MIDBOSS2 sinks back to the right: one pixel every this many frames.
constexpr int kMidboss2DriftFrames = 4;

// Parts whose white flash a boss counts down.
constexpr int kBoss1Parts = 5;
constexpr int kBoss3Parts = 3;

// The animation counter runs for the whole life of the enemy; it restarts
// at kFrameWrap, where every cell rhythm lines up again.
void TickAnimation(Enemy* e) {
  if (e->animCounter == kFrameWrap) {
    e->animCounter = 0;
  }
  e->animCounter += 1;
}

void ToggleCell(Enemy* e) {
  e->animFrame = e->animFrame == 0 ? 1 : 0;
}

// The turret's barrel points at the aim point, in four 45-degree sectors
// from the left (cell 0) over the top to the right (cell 3). A target level
// with or below the turret leaves the barrel on the left.
void AimTurret(Enemy* e) {
  const double rise = e->y - e->aimY;
  if (!(rise > 0.0)) {
    e->animFrame = 0;
    return;
  }
  const double run = e->x - e->aimX;
  double degrees = 90.0;  // straight above
  if (run != 0.0) {
    degrees = std::atan(rise / run) * 180.0 / kPi;
    if (degrees < 0.0) {
      degrees += 180.0;
    }
  }
  int cell = static_cast<int>(degrees / kTurretDegreesPerCell);
  if (cell < 0) {
    cell = 0;
  }
  if (cell > kTurretDirections - 1) {
    cell = kTurretDirections - 1;
  }
  e->animFrame = cell;
}

void Animate(Enemy* e) {
  switch (e->type) {
    case kTypeEnemy4:
      TickAnimation(e);
      if (e->animCounter % kEnemy4FramesPerCell == 0) {
        e->animFrame += 1;
        if (e->animFrame >= kEnemy4Cells) {
          e->animFrame = 0;
        }
      }
      break;
    case kTypeEnemy6:
    case kTypeEnemy8:
      TickAnimation(e);
      if (e->animCounter % 2 == 0) {
        ToggleCell(e);
      }
      break;
    case kTypeEnemy7:
      AimTurret(e);
      break;
    case kTypeEnemy10:
      TickAnimation(e);
      ToggleCell(e);
      break;
    case kTypeMidboss2:
      TickAnimation(e);
      if (e->animCounter % 2 == 0) {
        e->animFrame += 1;
        if (e->animFrame >= kMidboss2Cells) {
          e->animFrame = 0;
        }
      }
      break;
    default:
      // BLUE turns its sprite in the Curve step; the rest have one cell.
      break;
  }
}

void FinishStep(Enemy* e, int words) {
  e->moveIndex += words;
  e->stepState = kStepNotStarted;
}

void RunWait(Enemy* e, const int* step) {
  const int frames = step[1];
  if (e->stepState == kStepNotStarted) {
    e->waitCounter = 0;
    e->stepState = 0.0;
  }
  if (e->waitCounter < frames) {
    e->waitCounter += 1;
  } else {
    e->waitCounter = 0;
    FinishStep(e, StepWords(kStepWait));
  }
}

// The arrival frame still makes its full move from the target, so the
// enemy overshoots by one frame's travel and the next step starts there.
void RunLine(Enemy* e, const int* step) {
  const double tx = step[1];
  const double ty = step[2];
  const double speed = step[3];
  const double dx = e->x - tx;
  const double dy = e->y - ty;
  if (tx - speed <= e->x && e->x <= tx + speed && ty - speed <= e->y && e->y <= ty + speed) {
    e->x = tx;
    e->y = ty;
    e->moveIndex += StepWords(kStepLine);
  }
  const double d = VectorLength(dx, dy);
  e->x -= dx * speed / d;
  e->y -= dy * speed / d;
}

// Peak speed of an Accelerate step: the frames a run from rest needs to
// cover half the step, the first frame counting -1. Searched from a
// closed-form estimate so that a long step with a tiny acceleration costs
// the same as a short one; the result is the first n of the plain count.
double PeakSpeed(double a, double half) {
  if (!(half > 0.0)) {
    return -a;
  }
  const auto reached = [a, half](double n) { return a * n * (n - 1) / 2 - 1 >= half; };
  double n = std::ceil((1.0 + std::sqrt(1.0 + 8.0 * (half + 1.0) / a)) / 2.0);
  if (!(n >= 1.0)) {
    n = 1.0;
  }
  while (n > 1.0 && reached(n - 1.0)) {
    n -= 1.0;
  }
  while (!reached(n)) {
    n += 1.0;
  }
  return (n - 1.0) * a;
}

void RunAccelerate(Enemy* e, const int* step) {
  const double tx = step[1];
  const double ty = step[2];
  const int mode = step[4];
  if (e->stepState == kStepNotStarted) {
    e->stepStartX = e->x;
    e->stepStartY = e->y;
    e->stepSpeed = 0.0;
    e->stepState = 0.0;
  }
  const double a = step[3] / 60.0;
  if (!(a > 0.0)) {
    // Without acceleration the enemy would never get under way (and the
    // peak-speed count would never end): the step ends where it stands.
    FinishStep(e, StepWords(kStepAccelerate));
    return;
  }
  const double whole = VectorLength(e->stepStartX - tx, e->stepStartY - ty);
  const double left = VectorLength(e->x - tx, e->y - ty);
  const double half = whole * 0.5;
  const double dx = e->x - tx;
  const double dy = e->y - ty;
  const double peak = PeakSpeed(a, half);

  if (left > half) {
    e->stepSpeed = mode == kAccelAfter ? peak : e->stepSpeed + a;
  } else if (left < half) {
    e->stepSpeed = mode == kAccelBefore ? peak : e->stepSpeed - a;
  }
  e->x -= e->stepSpeed * dx / left;
  e->y -= e->stepSpeed * dy / left;

  // Close enough once within one peak-speed move of the target.
  const double ox = std::fabs(peak * dx / left);
  const double oy = std::fabs(peak * dy / left);
  if (tx - ox <= e->x && e->x <= tx + ox && ty - oy <= e->y && e->y <= ty + oy) {
    e->x = tx;
    e->y = ty;
    FinishStep(e, StepWords(kStepAccelerate));
  }
}

struct CurveFrame {
  double cx, cy;     // chord midpoint
  double cosTheta;   // chord direction
  double sinTheta;   //
  double halfChord;  // P
  double bend;       // K, the apex's distance from the chord
};

void CurvePoint(const CurveFrame& c, double t, double* x, double* y) {
  const double p = c.halfChord;
  const double f = -c.bend / (p * p) * t * t + c.bend;
  *x = c.cosTheta * t - c.sinTheta * f + c.cx;
  *y = c.sinTheta * t + c.cosTheta * f + c.cy;
}

// BLUE banks along its path: one of seven cells by the slope of the next
// stretch of the curve.
void TurnBlueAlongCurve(Enemy* e, const CurveFrame& c, double t) {
  double x1 = 0.0;
  double y1 = 0.0;
  CurvePoint(c, t + 1.0, &x1, &y1);
  const double run = x1 - e->x;
  if (run == 0.0) {
    return;
  }
  double angle = -std::atan((y1 - e->y) / run);
  if (angle < 0.0) {
    angle += kPi;
  }
  int cell = static_cast<int>(angle * 6.0 / kPi);
  if (cell < 0) {
    cell = 0;
  }
  if (cell > kBlueCells - 1) {
    cell = kBlueCells - 1;
  }
  e->animFrame = cell;
}

// Returns true when the step arrived: that update ends with the step.
bool RunCurve(Enemy* e, const int* step) {
  const double tx = step[1];
  const double ty = step[2];
  const bool starting = e->stepState == kStepNotStarted;
  if (starting) {
    e->stepStartX = e->x;
    e->stepStartY = e->y;
  }
  CurveFrame c;
  c.cx = (e->stepStartX + tx) * 0.5;
  c.cy = (e->stepStartY + ty) * 0.5;
  c.halfChord = VectorLength(c.cx - tx, c.cy - ty);
  c.bend = step[4];
  if (starting) {
    e->stepState = -c.halfChord;
  }
  const double t = e->stepState;
  const double p = c.halfChord;
  if ((t >= p && p > 0.0) || (t <= p && p < 0.0)) {
    e->x = tx;
    e->y = ty;
    FinishStep(e, StepWords(kStepCurve));
    return true;
  }

  double theta = 0.0;
  if (tx - e->stepStartX == 0.0) {
    theta = ty - e->stepStartY > 0.0 ? kPi / 2.0 : kChordStraightUp;
  } else {
    theta = korvane_atan2(ty - e->stepStartY, tx - e->stepStartX);
  }
  c.cosTheta = korvane_cos(theta);
  c.sinTheta = korvane_sin(theta);
  CurvePoint(c, t, &e->x, &e->y);
  if (e->type == kTypeBlue) {
    TurnBlueAlongCurve(e, c, t);
  }
  // Two pixels along the chord per frame, whatever the step's speed word.
  e->stepState = p > 0.0 ? t + 2.0 : t - 2.0;
  return false;
}

// Walks the program's steps from word 0, counting Loop markers. Stops at an
// End word, at a word that is no step, or past `limit` (and the program).
struct LoopScan {
  int markers;
  int lastMarker;
  int firstMarker;
};

LoopScan ScanLoopMarkers(const Enemy& e, int limit) {
  LoopScan scan{0, -1, -1};
  int j = 0;
  while (j <= limit && j < kMoveProgramWords) {
    const int code = e.moveProgram[j];
    const int words = StepWords(code);
    if (code == kStepEnd || words == 0) {
      break;
    }
    if (code == kStepLoop) {
      if (scan.markers == 0) {
        scan.firstMarker = j;
      }
      scan.markers += 1;
      scan.lastMarker = j;
    }
    j += words;
  }
  return scan;
}

// A single marker restarts the whole program; with two or more, the first
// run ends at the first marker and the part between the first and the last
// repeats for ever (markers in between are stepped over).
void RunLoop(Enemy* e) {
  const LoopScan all = ScanLoopMarkers(*e, e->moveLength);
  if (all.markers < 2) {
    e->moveIndex = 0;
  } else if (e->moveIndex != all.lastMarker) {
    e->moveIndex += 1;
  }
  if (e->moveIndex == all.lastMarker) {
    const LoopScan first = ScanLoopMarkers(*e, e->moveLength - 1);
    e->moveIndex = first.firstMarker >= 0 ? first.firstMarker + 1 : 0;
  }
}

// One frame of the current step. Returns true when the update ends here
// (the arrival frame of a Curve).
bool RunMoveStep(Enemy* e) {
  const int index = e->moveIndex;
  if (index < 0 || index >= kMoveProgramWords) {
    e->active = 0;
    return false;
  }
  const int* step = &e->moveProgram[index];
  const int words = StepWords(step[0]);
  // A word that is no step, or a step cut off by the end of the program,
  // ends the program like its End marker.
  if (words == 0 || index + words > kMoveProgramWords) {
    e->active = 0;
    return false;
  }
  switch (step[0]) {
    case kStepWait:
      RunWait(e, step);
      break;
    case kStepLine:
      RunLine(e, step);
      break;
    case kStepAccelerate:
      RunAccelerate(e, step);
      break;
    case kStepCurve:
      return RunCurve(e, step);
    case kStepLoop:
      RunLoop(e);
      break;
    default:  // kStepEnd: the World removes the enemy in its next pass
      e->active = 0;
      break;
  }
  return false;
}

void CountDownPartFlashes(Enemy* e) {
  int parts = 0;
  if (e->type == kTypeBoss1) {
    parts = kBoss1Parts;
  } else if (e->type == kTypeBoss3) {
    parts = kBoss3Parts;
  }
  for (int k = 0; k < parts; ++k) {
    if (e->partFlash[k] > 0) {
      e->partFlash[k] -= 1;
    }
  }
}

// The first boss update takes hold of the stage clock; from then on every
// living enemy's update sets it back, undoing the main loop's increment.
void HoldStageClock(const Enemy& e) {
  if (BossActive == 0 && IsBossClass(e.type)) {
    bossHoldFrame = FrameCounter;
    BossActive = 1;
  } else if (BossActive == 1) {
    FrameCounter = bossHoldFrame;
  }
}

}  // namespace

void UpdateEnemy(Enemy* e) {
  for (int& timer : e->partTimers) {
    if (timer > 0) {
      timer -= 1;
    }
  }

  if (e->deathTimer > 0) {
    if (e->type == kTypeMidboss2 && e->deathTimer % kMidboss2DriftFrames == 0) {
      e->x += 1.0;
    }
    e->deathTimer -= 1;
    e->hitFlash = 0;
    if (e->deathTimer == 0) {
      e->active = 0;
    }
    return;
  }

  if (e->hitFlash == 1 && e->hitFlashTimer > 0) {
    e->hitFlashTimer -= 1;
    if (e->hitFlashTimer == 0) {
      e->hitFlash = 0;
    }
  }
  CountDownPartFlashes(e);
  HoldStageClock(*e);
  Animate(e);

  if (RunMoveStep(e)) {
    return;
  }
  // A record loaded with no hit points has nothing to destroy: it goes.
  if (e->hitPoints <= 0) {
    e->active = 0;
  }
}
