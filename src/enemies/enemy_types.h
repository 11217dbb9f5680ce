// What makes one enemy type differ from another, in one place: gun positions
// and their gates, boss part circles, death-sequence lengths, explosion areas
// and which bodies hurt the ship. Firing, collisions, drawing and the tools
// all read these tables, so a gun, a hit circle and a picture cannot drift
// apart.
#pragma once

#include "enemies/bullet_def.h"

struct Enemy;

// Volley aim modes: a slot's `kind`.
constexpr int kAimAtPoint = 0;    // "MULTI": towards the aim point
constexpr int kAimAlongLine = 1;  // "LINE": along (-1, 0) turned by the rotation

// One volley of a firing slot: where it starts, how it aims, and the turn
// added to the slot's rotation (the ENEMY7 turret's line volleys only).
struct VolleyOrigin {
  double x;
  double y;
  int aimMode;
  double extraRotation;
};

// The volleys `slot` of enemy `e` fires now: 0 (silent: a gate is shut, the
// slot belongs to no gun, or its kind is neither MULTI nor LINE), 1 or 2.
int FireOrigin(const Enemy& e, const BulletDef& slot, VolleyOrigin out[2]);

// Hit-point phases of the bosses whose guns change with their hit points.
constexpr int kPhaseAny = 0;
constexpr int kPhaseHigh = 1;  // hp >= 0.5 max
constexpr int kPhaseMid = 2;   // 0.2 max <= hp < 0.5 max
constexpr int kPhaseLow = 3;   // hp < 0.2 max

// One boss gun: the part or phase key whose event attaches its slots, where
// its volleys start, and what must hold for it to fire.
struct BossGun {
  int bossType;
  int ownerPart;  // the part or phase type of the event that attaches the slots
  int aimedX;     // offset from the boss's centre for aimed (MULTI) volleys
  int aimedY;
  int lineX;  // offset for line volleys
  int lineY;
  int phase;     // kPhaseAny, or the hit-point phase the gun fires in
  int gatePart;  // part that must still have hit points, or -1
};
// Every boss gun, for the tools; FindBossGun for one (nullptr: the slot
// belongs to no gun of that boss and never fires).
int BossGunCount();
const BossGun& BossGunAt(int i);
const BossGun* FindBossGun(int bossType, int ownerPart);
// The phase a boss of `type` with these hit points is in (kPhaseAny for a
// boss without phases).
int BossPhase(int type, int hitPoints, int maxHitPoints);

// Hit circles of a multi-part boss (5 for BOSS1, 3 for BOSS3, 1 for
// MIDBOSS2); both return how many parts they filled and leave the arrays
// untouched (returning 0) for every other type. A radius of 0: the part is
// gone.
constexpr int kMaxBossParts = 5;
int GetPartCentres(const Enemy& e, int xs[], int ys[]);
int GetPartRadii(const Enemy& e, int radii[]);

// BOSS1 and BOSS3 are hit only through their part circles.
bool IsHitThroughParts(int type);
// The stage bosses (BOSS1, BOSS2, BOSS3): boss music, 600-frame death,
// white-out and giant explosion.
bool IsStageBoss(int type);
// Frames of `deathTimer` when the enemy is destroyed: 16, 120 or 600.
int DeathSequenceFrames(int type);
// The rectangle a dying boss-class enemy scatters its explosions over;
// false for other types.
bool ExplosionArea(int type, int* width, int* height);
// Types whose bodies hurt the ship on contact.
bool BodyHurtsShip(int type);
