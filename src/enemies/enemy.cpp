// Enemy records: type facts, construction, reset, bullet slots and the
// preparation of a spawn.
#include "enemies/enemy.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "core/globals.h"

namespace {

// Sprite sizes. Types missing here (the big bosses, parts and phases) have no
// size; an edge spawn of one of them lands exactly on the edge coordinate.
struct TypeSizeRow {
  int type;
  int width;
  int height;
};
constexpr TypeSizeRow kTypeSizes[] = {
    {0, 122, 53},  {1, 149, 50},  {2, 120, 40}, {3, 70, 49}, {4, 180, 120},   {5, 100, 88},
    {6, 180, 130}, {7, 140, 115}, {8, 183, 88}, {9, 81, 81}, {111, 197, 115}, {181, 275, 187},
};

constexpr int kBossClassTypes[] = {101, 111, 121, 141, 151, 181};

// Part and phase types, as ranges, with the boss type their events address.
struct PartRange {
  int first;
  int last;
  int boss;
};
constexpr PartRange kPartRanges[] = {
    {102, 109, 101},  // "BOSSA1".."BOSSH1"
    {112, 114, 111},  // "MIDBOSSA1".."MIDBOSSC1"
    {122, 131, 121},  // "BOSSA2".."BOSSJ2"
    {142, 144, 141},  // "MIDBOSS2HIGH", "MIDBOSS2MID", "MIDBOSS2LOW"
    {152, 175, 151},  // "BOSSA3_HIGH".."BOSSH3_LOW"
    {182, 184, 181},  // "MIDBOSSA3".."MIDBOSSC3"
};

// Part events that set one part's hit points on the boss.
struct PartHitPointRow {
  int type;
  int part;
};
constexpr PartHitPointRow kPartHitPointRows[] = {
    {102, 0}, {103, 1}, {104, 2}, {161, 2}, {105, 3}, {106, 4},
};

// A double truncated toward zero, kept inside the int range so that a wild
// value cannot overflow the conversion.
int TruncateToInt(double v) {
  if (!(v == v)) {
    return 0;
  }
  if (v >= 2147483647.0) {
    return 2147483647;
  }
  if (v <= -2147483648.0) {
    return -2147483647 - 1;
  }
  return static_cast<int>(v);
}

int ClampedSlotCount(const Enemy& e) {
  if (e.bulletSlotCount < 0) {
    return 0;
  }
  return e.bulletSlotCount > kMaxBulletSlots ? kMaxBulletSlots : e.bulletSlotCount;
}

}  // namespace

int StepWords(int code) {
  switch (code) {
    case kStepWait:
      return 2;
    case kStepEnd:
      return 1;
    case kStepLine:
      return 4;
    case kStepAccelerate:
    case kStepCurve:
      return 5;
    case kStepLoop:
      return 1;
    default:
      return 0;
  }
}

bool IsBossClass(int type) {
  for (int boss : kBossClassTypes) {
    if (boss == type) {
      return true;
    }
  }
  return false;
}

int OwningBossType(int type) {
  for (const PartRange& range : kPartRanges) {
    if (type >= range.first && type <= range.last) {
      return range.boss;
    }
  }
  return -1;
}

bool IsPartType(int type) {
  return OwningBossType(type) != -1;
}

bool TypeSize(int type, int* width, int* height) {
  for (const TypeSizeRow& row : kTypeSizes) {
    if (row.type == type) {
      *width = row.width;
      *height = row.height;
      return true;
    }
  }
  return false;
}

void ConstructEnemy(Enemy* e, int x, int y, int type) {
  // Slots past the first are never read before they are written, so they are
  // left alone: the World's 1,124 records then cost resident memory only for
  // the slots play actually fills, not 40 KB each.
  char* bytes = reinterpret_cast<char*>(e);
  const size_t firstSlotEnd = offsetof(Enemy, bulletSlots) + sizeof(BulletDef);
  const size_t afterSlots = offsetof(Enemy, swordHit);
  std::memset(bytes, 0, firstSlotEnd);
  std::memset(bytes + afterSlots, 0, sizeof(Enemy) - afterSlots);
  e->inUse = 0;
  e->hitPoints = kDefaultHitPoints;
  e->stepState = kStepNotStarted;
  e->aimX = 0.0;
  e->aimY = 0.0;
  e->hitRadius = kDefaultHitRadius;
  e->moveLength = 0;
  e->moveIndex = 0;
  e->moveProgram[0] = kStepEnd;
  e->active = 1;
  e->type = type;
  e->dropItem = kNoDrop;
  TypeSize(type, &e->width, &e->height);

  if (x == 640) {
    e->x = e->width + 640;
  } else if (x == 0) {
    e->x = -e->width;
  } else {
    e->x = x;
  }
  if (y == 480) {
    e->y = e->height + 480;
  } else if (y == 0) {
    e->y = -e->height;
  } else {
    e->y = y;
  }
}

Enemy* NewEnemy(int x, int y, int type) {
  Enemy* e = new (std::nothrow) Enemy;
  if (e != nullptr) {
    ConstructEnemy(e, x, y, type);
  }
  return e;
}

void DiscardEnemyRecord(const Enemy& e) {
  if (BossActive == 1 && IsBossClass(e.type)) {
    BossActive = 0;
  }
}

void FreeEnemy(Enemy* e) {
  if (e == nullptr) {
    return;
  }
  DiscardEnemyRecord(*e);
  delete e;
}

void ResetEnemy(Enemy* e) {
  e->stepState = kStepNotStarted;
  e->inUse = 0;
  e->hitFlashTimer = 0;
  e->aimX = 0.0;
  e->aimY = 0.0;
  e->deathTimer = 0;
  e->killHandled = 0;
  e->hitFlash = 0;
  e->hitRadius = kDefaultHitRadius;
  e->hitPoints = kDefaultHitPoints;
  e->moveLength = 0;
  e->bulletSlotCount = 0;
  e->moveIndex = 0;
  e->moveProgram[0] = kStepEnd;
  e->animCounter = 0;
  e->active = 1;
  e->animFrame = 0;
  e->swordHit = 0;
  TypeSize(e->type, &e->width, &e->height);
}

void CopyEnemy(Enemy* dst, const Enemy& src) {
  // Everything before the slots, the used slots, everything after them: a
  // prototype with three slots costs a few hundred bytes, not 40 KB.
  const char* from = reinterpret_cast<const char*>(&src);
  char* to = reinterpret_cast<char*>(dst);
  const size_t slotsAt = offsetof(Enemy, bulletSlots);
  const size_t afterSlots = offsetof(Enemy, swordHit);
  std::memcpy(to, from, slotsAt);
  std::memcpy(to + slotsAt, from + slotsAt, sizeof(BulletDef) * ClampedSlotCount(src));
  std::memcpy(to + afterSlots, from + afterSlots, sizeof(Enemy) - afterSlots);
}

bool AddBulletDef(Enemy* e, const BulletDef& def) {
  if (e->bulletSlotCount < 0 || e->bulletSlotCount >= kMaxBulletSlots) {
    return false;
  }
  BulletDef& slot = e->bulletSlots[e->bulletSlotCount];
  slot = def;
  slot.elapsedFrames = 0;
  slot.burstCounter = 0;
  slot.burstLeft = def.burstFrames;
  slot.pauseLeft = 0;
  e->bulletSlotCount += 1;
  return true;
}

BulletDef GetBulletSlot(const Enemy& e, int i) {
  const int count = ClampedSlotCount(e);
  if (i >= count) {
    i = count - 1;
  }
  if (i < 0) {
    i = 0;
  }
  return e.bulletSlots[i];
}

Enemy* PrepareSpawn(const Enemy& event) {
  if (EnemyHolder == nullptr) {
    DiscardEnemyRecord(event);
    return nullptr;
  }
  // The old scratch record is discarded and a fresh one built in its place;
  // reusing the cell keeps spawning free of heap allocations.
  Enemy* s = EnemyHolder->enemy;
  if (s == nullptr) {
    s = NewEnemy(0, 0, 0);
    EnemyHolder->enemy = s;
  } else {
    DiscardEnemyRecord(*s);
    ConstructEnemy(s, 0, 0, 0);
  }
  if (s != nullptr) {
    s->type = event.type;
    s->x = TruncateToInt(event.x);
    s->y = TruncateToInt(event.y);
    s->hitPoints = event.hitPoints;
    s->maxHitPoints = event.hitPoints;
    const int radius = TruncateToInt(event.hitRadius);
    if (radius != 0) {
      s->hitRadius = radius;
    }
    int n = event.moveLength;
    if (n < 0) {
      n = 0;
    }
    if (n > kMoveProgramWords - 1) {
      n = kMoveProgramWords - 1;
    }
    std::memcpy(s->moveProgram, event.moveProgram, sizeof(int) * n);
    s->moveLength = n;
    s->moveProgram[n] = kStepEnd;
    s->scoreValue = event.scoreValue;
    s->dropItem = event.dropItem;
    const int slots = ClampedSlotCount(event);
    for (int i = 0; i < slots; ++i) {
      AddBulletDef(s, GetBulletSlot(event, i));
    }
  }
  // The event copy goes out of use here.
  DiscardEnemyRecord(event);
  return s;
}

void ApplyBossEvent(Enemy* boss, const Enemy& event) {
  for (const PartHitPointRow& row : kPartHitPointRows) {
    if (row.type == event.type) {
      boss->partHitPoints[row.part] = event.hitPoints;
    }
  }
  const int slots = ClampedSlotCount(event);
  for (int i = 0; i < slots; ++i) {
    BulletDef slot = GetBulletSlot(event, i);
    slot.ownerPart = event.type;
    AddBulletDef(boss, slot);
  }
}
