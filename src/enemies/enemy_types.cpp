// The per-type tables of the enemy roster. Every gun offset and hit circle
// here is matched by a muzzle or a piece on the generated pictures, so
// firing, collisions and drawing agree with what the player sees.
#include "enemies/enemy_types.h"

#include "enemies/enemy.h"

namespace {

// Guns of the ordinary enemies. A second volley repeats the first from its
// own muzzle in the same frame.
struct OrdinaryGun {
  int type;
  int aimedX, aimedY;  // first volley of an aimed (MULTI) slot
  int lineX, lineY;    // first volley of a line slot
  bool secondAimed;    // aimed slots fire again from (secondX, secondY)
  bool secondLine;     // line slots fire again from (secondX, secondY)
  int secondX, secondY;
};
constexpr OrdinaryGun kOrdinaryGuns[] = {
    {0, -60, -10, -60, -10, false, false, 0, 0},    // "RED"
    {1, 0, 0, 0, 0, false, false, 0, 0},            // "BLUE"
    {2, -40, -5, -40, -5, false, false, 0, 0},      // "SILVER"
    {3, -10, -5, -10, -5, false, false, 0, 0},      // "ENEMY4"
    {4, -60, -10, -60, -10, false, false, 0, 0},    // "ENEMY5"
    {5, -45, 12, -45, 12, true, true, -25, 25},     // "ENEMY6"
    {7, -48, -7, -60, -15, true, false, -75, -25},  // "ENEMY8"
    {8, -78, -5, -78, -5, true, true, -25, 15},     // "ENEMY10"
    {9, -5, -5, -5, -5, false, false, 0, 0},        // "ENEMY11"
};

// The ENEMY7 turret: its barrel by turret direction (animFrame 0..3), and
// the turn its line volleys take so they leave along the barrel.
struct TurretBarrel {
  int x, y;
  double lineRotation;
};
constexpr TurretBarrel kTurretBarrels[] = {
    {-65, -33, 22.05},
    {-15, -65, 69.05},
    {28, -65, 112.05},
    {80, -33, 159.05},
};
constexpr int kTurretType = 6;

constexpr BossGun kBossGuns[] = {
    // MIDBOSS1
    {111, 112, 0, 0, 0, 0, kPhaseAny, -1},
    {111, 113, -100, -30, -100, -30, kPhaseAny, -1},
    {111, 114, -100, 30, -100, 30, kPhaseAny, -1},
    // BOSS1: four guns sit on breakable pieces and fall silent with them.
    {101, 102, -100, 20, -100, 20, kPhaseAny, 0},
    {101, 103, -20, 35, -20, 45, kPhaseAny, 1},
    {101, 104, -40, 0, -40, 0, kPhaseAny, -1},
    {101, 105, -60, -70, -60, -70, kPhaseAny, 3},
    {101, 106, 20, 15, 20, 15, kPhaseAny, 4},
    {101, 107, 0, 0, 0, 0, kPhaseAny, -1},
    {101, 108, 20, -40, 20, -40, kPhaseAny, -1},
    {101, 109, -10, -50, -10, -50, kPhaseAny, -1},
    // MIDBOSS2: one gun, a key per phase.
    {141, 142, -67, -10, -67, -10, kPhaseHigh, -1},
    {141, 143, -67, -10, -67, -10, kPhaseMid, -1},
    {141, 144, -67, -10, -67, -10, kPhaseLow, -1},
    // BOSS2
    {121, 122, -140, -83, -140, -83, kPhaseAny, -1},
    {121, 123, -103, -7, -103, -7, kPhaseAny, -1},
    {121, 124, -60, 20, -60, 20, kPhaseAny, -1},
    {121, 125, -110, 21, -110, 21, kPhaseAny, -1},
    {121, 126, -63, 54, -63, 54, kPhaseAny, -1},
    {121, 127, 5, -43, 5, -43, kPhaseAny, -1},
    {121, 128, 57, -8, 57, -8, kPhaseAny, -1},
    {121, 129, 50, -137, 50, -137, kPhaseAny, -1},
    {121, 130, 150, -70, 150, -70, kPhaseAny, -1},
    {121, 131, 110, -59, 110, -59, kPhaseAny, -1},
    // MIDBOSS3
    {181, 182, 60, -5, 0, 0, kPhaseAny, -1},
    {181, 183, -68, 40, -68, 40, kPhaseAny, -1},
    {181, 184, -68, -50, -68, -50, kPhaseAny, -1},
    // BOSS3: guns A..H with a key per phase; gun B sits on the breakable piece.
    {151, 152, 70, -103, 70, -103, kPhaseHigh, -1},
    {151, 153, -180, -120, -180, -120, kPhaseHigh, 2},
    {151, 154, -32, -73, -32, -73, kPhaseHigh, -1},
    {151, 155, 12, -57, 12, -57, kPhaseHigh, -1},
    {151, 156, -27, -15, -27, -15, kPhaseHigh, -1},
    {151, 157, 50, 10, 50, 10, kPhaseHigh, -1},
    {151, 158, -10, 80, -10, 80, kPhaseHigh, -1},
    {151, 159, 75, 106, 75, 106, kPhaseHigh, -1},
    {151, 160, 70, -103, 70, -103, kPhaseMid, -1},
    {151, 161, -180, -120, -180, -120, kPhaseMid, 2},
    {151, 162, -32, -73, -32, -73, kPhaseMid, -1},
    {151, 163, 12, -57, 12, -57, kPhaseMid, -1},
    {151, 164, -27, -15, -27, -15, kPhaseMid, -1},
    {151, 165, 50, 10, 50, 10, kPhaseMid, -1},
    {151, 166, -10, 80, -10, 80, kPhaseMid, -1},
    {151, 167, 75, 106, 75, 106, kPhaseMid, -1},
    {151, 168, 70, -103, 70, -103, kPhaseLow, -1},
    {151, 169, -180, -120, -180, -120, kPhaseLow, 2},
    {151, 170, -32, -73, -32, -73, kPhaseLow, -1},
    {151, 171, 12, -57, 12, -57, kPhaseLow, -1},
    {151, 172, -27, -15, -27, -15, kPhaseLow, -1},
    {151, 173, 50, 10, 50, 10, kPhaseLow, -1},
    {151, 174, -10, 80, -10, 80, kPhaseLow, -1},
    {151, 175, 75, 106, 75, 106, kPhaseLow, -1},
};
constexpr int kBossGunCount = static_cast<int>(sizeof kBossGuns / sizeof kBossGuns[0]);

constexpr int kBoss1 = 101;
constexpr int kBoss2 = 121;
constexpr int kBoss3 = 151;
constexpr int kMidboss2 = 141;

// Hit circles of the multi-part bosses, as offsets from the centre. A
// breakable part keeps its circle while it has hit points or while its break
// sequence runs; `breakable` false means the circle never goes.
struct PartCircle {
  int dx, dy;
  int radius;
  bool breakable;
};
constexpr PartCircle kBoss1Parts[] = {
    {-100, 20, 50, true}, {70, 35, 50, true}, {-50, 0, 50, false},
    {-40, -50, 50, true}, {90, 15, 50, true},
};
constexpr PartCircle kBoss3Parts[] = {
    {50, -50, 100, false},
    {30, 100, 100, false},
    {-120, -105, 30, true},
};
constexpr PartCircle kMidboss2Parts[] = {{0, 0, 50, false}};

struct PartLayout {
  int type;
  const PartCircle* parts;
  int count;
};
constexpr PartLayout kPartLayouts[] = {
    {kBoss1, kBoss1Parts, 5},
    {kBoss3, kBoss3Parts, 3},
    {kMidboss2, kMidboss2Parts, 1},
};

const PartLayout* FindPartLayout(int type) {
  for (const PartLayout& layout : kPartLayouts) {
    if (layout.type == type) {
      return &layout;
    }
  }
  return nullptr;
}

// The rectangle a dying boss scatters its explosions over: its picture.
struct ExplosionRect {
  int type;
  int width, height;
};
constexpr ExplosionRect kExplosionAreas[] = {
    {kBoss1, 354, 200}, {kBoss2, 386, 341},   {kBoss3, 402, 461},
    {111, 197, 115},    {kMidboss2, 115, 80}, {181, 275, 187},
};

// Bodies that hurt on contact: the flying craft and MIDBOSS2, not the
// turrets, the heavy gunships or the big bosses.
constexpr int kContactTypes[] = {0, 1, 2, 3, 4, 5, 9, kMidboss2};

constexpr int kOrdinaryDeathFrames = 16;
constexpr int kMidbossDeathFrames = 120;
constexpr int kStageBossDeathFrames = 600;

bool GunGateHolds(const Enemy& e, const BossGun& gun) {
  if (gun.phase != kPhaseAny && BossPhase(e.type, e.hitPoints, e.maxHitPoints) != gun.phase) {
    return false;
  }
  if (gun.gatePart >= 0 && e.partHitPoints[gun.gatePart] <= 0) {
    return false;
  }
  return true;
}

}  // namespace

int BossGunCount() {
  return kBossGunCount;
}

const BossGun& BossGunAt(int i) {
  return kBossGuns[i];
}

const BossGun* FindBossGun(int bossType, int ownerPart) {
  for (const BossGun& gun : kBossGuns) {
    if (gun.bossType == bossType && gun.ownerPart == ownerPart) {
      return &gun;
    }
  }
  return nullptr;
}

int BossPhase(int type, int hitPoints, int maxHitPoints) {
  if (type != kMidboss2 && type != kBoss3) {
    return kPhaseAny;
  }
  const double hp = hitPoints;
  const double max = maxHitPoints;
  if (hp >= 0.5 * max) {
    return kPhaseHigh;
  }
  if (hp >= 0.2 * max) {
    return kPhaseMid;
  }
  return kPhaseLow;
}

int FireOrigin(const Enemy& e, const BulletDef& slot, VolleyOrigin out[2]) {
  if (slot.kind != kAimAtPoint && slot.kind != kAimAlongLine) {
    return 0;
  }
  const bool line = slot.kind == kAimAlongLine;
  if (IsBossClass(e.type)) {
    const BossGun* gun = FindBossGun(e.type, slot.ownerPart);
    if (gun == nullptr || !GunGateHolds(e, *gun)) {
      return 0;
    }
    out[0] = VolleyOrigin{e.x + (line ? gun->lineX : gun->aimedX),
                          e.y + (line ? gun->lineY : gun->aimedY), slot.kind, 0.0};
    return 1;
  }
  if (e.type == kTurretType) {
    if (e.animFrame < 0 || e.animFrame > 3) {
      return 0;
    }
    const TurretBarrel& barrel = kTurretBarrels[e.animFrame];
    out[0] =
        VolleyOrigin{e.x + barrel.x, e.y + barrel.y, slot.kind, line ? barrel.lineRotation : 0.0};
    return 1;
  }
  for (const OrdinaryGun& gun : kOrdinaryGuns) {
    if (gun.type != e.type) {
      continue;
    }
    out[0] = VolleyOrigin{e.x + (line ? gun.lineX : gun.aimedX),
                          e.y + (line ? gun.lineY : gun.aimedY), slot.kind, 0.0};
    if (line ? gun.secondLine : gun.secondAimed) {
      out[1] = VolleyOrigin{e.x + gun.secondX, e.y + gun.secondY, slot.kind, 0.0};
      return 2;
    }
    return 1;
  }
  // A type without a row fires from its centre.
  out[0] = VolleyOrigin{e.x, e.y, slot.kind, 0.0};
  return 1;
}

int GetPartCentres(const Enemy& e, int xs[], int ys[]) {
  const PartLayout* layout = FindPartLayout(e.type);
  if (layout == nullptr) {
    return 0;
  }
  for (int k = 0; k < layout->count; ++k) {
    // The sums are truncated, not the centre: (400.9, 200.5) puts BOSS1's
    // part 0 at (300, 220).
    xs[k] = static_cast<int>(e.x + layout->parts[k].dx);
    ys[k] = static_cast<int>(e.y + layout->parts[k].dy);
  }
  return layout->count;
}

int GetPartRadii(const Enemy& e, int radii[]) {
  const PartLayout* layout = FindPartLayout(e.type);
  if (layout == nullptr) {
    return 0;
  }
  for (int k = 0; k < layout->count; ++k) {
    const PartCircle& part = layout->parts[k];
    const bool present = !part.breakable || e.partHitPoints[k] > 0 || e.partTimers[k] > 0;
    radii[k] = present ? part.radius : 0;
  }
  return layout->count;
}

bool IsHitThroughParts(int type) {
  return type == kBoss1 || type == kBoss3;
}

bool IsStageBoss(int type) {
  return type == kBoss1 || type == kBoss2 || type == kBoss3;
}

int DeathSequenceFrames(int type) {
  if (IsStageBoss(type)) {
    return kStageBossDeathFrames;
  }
  if (IsBossClass(type)) {
    return kMidbossDeathFrames;
  }
  return kOrdinaryDeathFrames;
}

bool ExplosionArea(int type, int* width, int* height) {
  for (const ExplosionRect& area : kExplosionAreas) {
    if (area.type == type) {
      *width = area.width;
      *height = area.height;
      return true;
    }
  }
  return false;
}

bool BodyHurtsShip(int type) {
  for (int contact : kContactTypes) {
    if (contact == type) {
      return true;
    }
  }
  return false;
}
