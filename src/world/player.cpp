// The player's ship: its per-frame step, the volleys by power level, the
// sword's cutting shot and where the options circle.
#include "world/player.h"

#include <cmath>

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "korvane_math.h"
#include "world/world.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The ship's position keeps its integer part inside these.
constexpr int kMinX = 45;
constexpr int kMaxX = 595;
constexpr int kMinY = 40;
constexpr int kMaxY = 440;

constexpr double kStep = 5.0;        // pixels per frame on each held axis
constexpr int kSwingFrames = 18;     // updates a swing lasts, its start included
constexpr int kSwordCooldown = 30;   // frames after a start before the next may start
constexpr int kShotRepeat = 10;      // a held shot key fires every this many frames
constexpr int kOptionRadius = 60;    // pixels from the ship
constexpr int kOptionSpacing = 120;  // degrees between neighbouring options
constexpr int kOptionShotDamage = 8;

// One shot of a volley: offset from the ship's whole-pixel position, flight
// angle in degrees (positive turns down the screen), kind and damage. The
// big and wave shots carry 1, which no hit reads: their hits deal fixed
// damage.
struct VolleyShot {
  int dx;
  int dy;
  int degrees;
  int shotType;
  int damage;
};

constexpr int kMaxVolley = 5;
struct Volley {
  int count;
  VolleyShot shots[kMaxVolley];
};

// The volley of each power level 1..6, in creation order.
constexpr Volley kVolleys[kMaxPowerLevel] = {
    // level 1
    {2, {{10, -12, 0, kShotStraight, 10}, {10, -4, 0, kShotStraight, 10}}},
    // level 2
    {3,
     {{10, -16, 0, kShotStraight, 8}, {13, -8, 0, kShotStraight, 8}, {10, 0, 0, kShotStraight, 8}}},
    // level 3
    {5,
     {{10, -16, 0, kShotStraight, 8},
      {13, -8, 0, kShotStraight, 8},
      {10, 0, 0, kShotStraight, 8},
      {10, -8, 30, kShotAngledDown30, 5},
      {10, -8, -30, kShotAngledUp30, 5}}},
    // level 4
    {3,
     {{10, -8, 0, kShotBig, 1},
      {10, -8, 30, kShotAngledDown30, 5},
      {10, -8, -30, kShotAngledUp30, 5}}},
    // level 5
    {5,
     {{10, -8, 0, kShotBig, 1},
      {10, -8, 30, kShotAngledDown30, 5},
      {10, -8, -30, kShotAngledUp30, 5},
      {10, -8, 15, kShotAngledDown15, 5},
      {10, -8, -15, kShotAngledUp15, 5}}},
    // level 6
    {5,
     {{10, -8, 0, kShotWave, 1},
      {10, -8, 30, kShotAngledDown30, 5},
      {10, -8, -30, kShotAngledUp30, 5},
      {10, -8, 15, kShotAngledDown15, 5},
      {10, -8, -15, kShotAngledUp15, 5}}},
};

double Radians(int degrees) {
  return degrees * kPi / 180.0;
}

Projectile NewShot(double x, double y, int degrees, int shotType, int damage) {
  Projectile shot = FreshProjectile();
  shot.owner = kOwnerPlayer;
  shot.x = x;
  shot.y = y;
  shot.dirX = korvane_cos(Radians(degrees));
  shot.dirY = korvane_sin(Radians(degrees));
  shot.shotType = shotType;
  shot.damage = damage;
  return shot;
}

bool InRange(double v, int lo, int hi) {
  // Compared as truncated doubles so that no position, however wild, is
  // converted to an int out of its range.
  const double whole = std::trunc(v);
  return whole >= lo && whole <= hi;
}

void StartSwing(Player* p) {
  p->pose = kPoseSword;
  p->swordStarted = 1;
  p->swordFrames = 0;
  PlayEffect(TheSoundBank, Sfx::Mecha06);
  p->swordCooldown = kSwordCooldown;
}

// Reads the arrows, moves the ship within its bounds and sets the pose.
void Move(Player* p) {
  const bool swinging = p->pose == kPoseSword;
  p->pose = kPoseNeutral;
  double dx = 0.0;
  double dy = 0.0;
  if (PadState.right > 0) {
    dx = kStep;
    p->pose = kPoseRight;
  }
  if (PadState.left > 0) {
    dx -= kStep;
    p->pose = kPoseLeft;
  }
  if (PadState.down > 0) {
    dy = kStep;
  }
  if (PadState.up > 0) {
    dy -= kStep;
  }

  // A diagonal is normalised as sqrt(dx^2 + dy^2) / sqrt(2), which is exactly
  // the 5-pixel step again: diagonals are not slowed, so each axis simply
  // takes its own step.
  const double nx = p->x + dx;
  const double ny = p->y + dy;
  // Each axis on its own, so the ship slides along an edge.
  if (InRange(nx, kMinX, kMaxX)) {
    p->x = nx;
  }
  if (InRange(ny, kMinY, kMaxY)) {
    p->y = ny;
  }
  if (swinging) {
    p->pose = kPoseSword;
  }
}

}  // namespace

void UpdatePlayer(World* world) {
  Player* p = &world->player;
  p->swordStarted = 0;
  if (p->invincible != 0) {
    p->invincibleTimer -= 1;
    if (p->invincibleTimer <= 0) {
      p->invincible = 0;
      p->invincibleTimer = kInvincibleFrames;
    }
  }
  if (p->swordLockout > 0) {
    p->swordLockout -= 1;
  }
  if (p->pose == kPoseSword) {
    p->swordFrames += 1;
    if (p->swordFrames == kSwingFrames) {
      p->pose = kPoseNeutral;
      p->swordLockout = 1;
    }
  }
  p->frameCount += 1;
  if (p->optionCount > 0) {
    p->optionAngle += 1;
    if (p->optionAngle > kFrameWrap) {
      p->optionAngle = 0;
    }
  }
  if (PadState.sword != 0 && p->pose != kPoseSword && p->swordLockout == 0 &&
      p->swordCooldown == 0) {
    // The ship holds still in the frame the blade comes out.
    StartSwing(p);
    return;
  }
  if (p->swordCooldown != 0) {
    p->swordCooldown -= 1;
  }
  Move(p);
}

void FirePlayerShots(World* world) {
  const Player& p = world->player;
  if (PadState.shot % kShotRepeat != 1 || p.pose == kPoseSword) {
    return;
  }
  const int x = static_cast<int>(p.x);
  const int y = static_cast<int>(p.y);
  // A level outside 1..6 has no volley of its own; the options still fire.
  if (p.powerLevel >= 1 && p.powerLevel <= kMaxPowerLevel) {
    const Volley& volley = kVolleys[p.powerLevel - 1];
    for (int i = 0; i < volley.count; ++i) {
      const VolleyShot& s = volley.shots[i];
      if (!AddPlayerShot(world, NewShot(x + s.dx, y + s.dy, s.degrees, s.shotType, s.damage))) {
        return;
      }
    }
  }
  int ox[kMaxOptions];
  int oy[kMaxOptions];
  OptionPositions(p, ox, oy);
  const int options = p.optionCount < kMaxOptions ? p.optionCount : kMaxOptions;
  for (int i = 0; i < options; ++i) {
    if (!AddPlayerShot(world, NewShot(ox[i], oy[i], 0, kShotStraight, kOptionShotDamage))) {
      return;
    }
  }
}

void AddSwordShot(World* world) {
  const Player& p = world->player;
  if (p.swordStarted != 1) {
    return;
  }
  Projectile sword = FreshProjectile();
  sword.owner = kOwnerPlayer;
  sword.shotType = kShotSword;
  sword.x = std::trunc(p.x + kSwordReachX);
  sword.y = std::trunc(p.y + kSwordReachY);
  AddPlayerShot(world, sword);
}

void OptionPositions(const Player& player, int ox[], int oy[]) {
  // Never more than the arrays are sized for.
  const int options = player.optionCount < kMaxOptions ? player.optionCount : kMaxOptions;
  for (int i = 0; i < options; ++i) {
    const double a = Radians(i * kOptionSpacing + (90 - player.optionAngle));
    ox[i] = static_cast<int>(korvane_cos(a) * kOptionRadius + player.x);
    oy[i] = static_cast<int>(korvane_sin(a) * kOptionRadius + player.y);
  }
}
