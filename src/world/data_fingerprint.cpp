#include "world/data_fingerprint.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "data/edit_files.h"
#include "enemies/enemy.h"
#include "platform/datafile.h"

namespace {

// FNV-1a over the fields one by one, each as little-endian bytes of a fixed
// width: never a record's raw memory (padding bytes hold whatever they
// hold) and never a size_t or pointer, so every build, 32-bit WebAssembly
// included, gets the same value for the same tables.
struct Fingerprint {
  std::uint64_t hash = 0xCBF29CE484222325ull;

  void Byte(std::uint8_t b) { hash = (hash ^ b) * 0x100000001B3ull; }
  void Fixed(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      Byte(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu));
    }
  }
  void Int(int value) { Fixed(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), 4); }
  void Double(double value) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    Fixed(bits, 8);
  }
  void Ints(const int* values, int count) {
    for (int i = 0; i < count; ++i) {
      Int(values[i]);
    }
  }
};

void AddBullet(Fingerprint* f, const BulletDef& b) {
  f->Int(b.kind);
  f->Int(b.bulletsPerVolley);
  f->Double(b.spreadDegrees);
  f->Int(b.volleyInterval);
  f->Int(b.startDelay);
  f->Int(b.bulletSpeed);
  f->Int(b.rotationDegrees);
  f->Int(b.burstFrames);
  f->Int(b.pauseFrames);
  f->Int(b.damage);
  f->Int(b.homingInterval);
  f->Int(b.homingTurnDegrees);
  f->Int(b.image);
  f->Int(b.elapsedFrames);
  f->Int(b.burstCounter);
  f->Int(b.burstLeft);
  f->Int(b.pauseLeft);
  f->Int(b.ownerPart);
}

// Every field, in declaration order; of the bullet slots only those in use
// (nothing reads the others, and they are not even copied with a record).
void AddEnemy(Fingerprint* f, const Enemy& e) {
  f->Double(e.x);
  f->Double(e.y);
  f->Double(e.stepState);
  f->Double(e.stepStartX);
  f->Double(e.stepStartY);
  f->Double(e.stepSpeed);
  f->Byte(e.inUse);
  f->Int(e.scoreValue);
  f->Int(e.hitPoints);
  f->Int(e.waitCounter);
  f->Int(e.width);
  f->Int(e.height);
  f->Double(e.aimX);
  f->Double(e.aimY);
  f->Int(e.type);
  f->Int(e.spawnFrame);
  f->Int(e.animCounter);
  f->Ints(e.moveProgram, kMoveProgramWords);
  f->Int(e.moveLength);
  f->Int(e.moveIndex);
  f->Int(e.animFrame);
  f->Byte(e.defeated);
  f->Int(e.deathTimer);
  f->Byte(e.active);
  f->Byte(e.killHandled);
  f->Byte(e.hitFlash);
  f->Int(e.hitFlashTimer);
  f->Double(e.hitRadius);
  f->Byte(e.swordHit);
  f->Int(e.bulletSlotCount);
  const int slots =
      e.bulletSlotCount < 0
          ? 0
          : (e.bulletSlotCount > kMaxBulletSlots ? kMaxBulletSlots : e.bulletSlotCount);
  for (int i = 0; i < slots; ++i) {
    AddBullet(f, e.bulletSlots[i]);
  }
  f->Int(e.dropItem);
  f->Ints(e.partHitPoints, kPartSlots);
  f->Ints(e.partTimers, kPartSlots);
  f->Ints(e.partFlash, kPartSlots);
  f->Int(e.maxHitPoints);
}

// Records as the World holds them before a stage load. Zero pages from
// calloc: only the parts a load writes become resident (a record is 40 KB,
// nearly all of it bullet slots that stay unused).
Enemy* NewRecords(int count) {
  auto* records = static_cast<Enemy*>(std::calloc(static_cast<std::size_t>(count), sizeof(Enemy)));
  if (records != nullptr) {
    for (int i = 0; i < count; ++i) {
      ConstructEnemy(&records[i], 0, 0, 0);
    }
  }
  return records;
}

}  // namespace

const char* GameVersion() {
  return KORVANE_VERSION;
}

namespace {

std::uint64_t FingerprintOfTables() {
  // The tables a stage load fills, read by the same readers: what play
  // reads, so that anything the readers pass over (a comment, a blank line,
  // CRLF line ends, a key spelt another way) leaves the value alone.
  Fingerprint f;
  auto* bullets = static_cast<BulletDef*>(std::calloc(kBulletTableSize, sizeof(BulletDef)));
  auto* patterns = static_cast<PatternTable*>(std::calloc(1, sizeof(PatternTable)));
  Enemy* prototypes = NewRecords(kEnemyPrototypeCount);
  // Every event a stage file makes is a whole copy of its prototype, so
  // the events need no construction first (and cost no page for each).
  auto* events = static_cast<Enemy*>(std::calloc(kStageEventCount, sizeof(Enemy)));
  if (bullets == nullptr || patterns == nullptr || prototypes == nullptr || events == nullptr) {
    std::free(bullets);
    std::free(patterns);
    std::free(prototypes);
    std::free(events);
    return 0;  // no memory: matches no replay ever recorded
  }

  LoadBulletTable(bullets);
  for (int i = 0; i < kBulletTableSize; ++i) {
    AddBullet(&f, bullets[i]);
  }
  // The enemy reader takes its own zero-filled bullet table, as a stage
  // load does.
  LoadEnemyDefinitions(prototypes);
  for (int i = 0; i < kEnemyPrototypeCount; ++i) {
    AddEnemy(&f, prototypes[i]);
  }
  LoadPatternTable(patterns);
  for (int i = 0; i < kEditTableSize; ++i) {
    f.Ints(patterns->defs[i].words, 5);
    f.Byte(patterns->relativeX[i]);
    f.Byte(patterns->relativeY[i]);
  }
  for (int stage = 1; stage <= 3; ++stage) {
    int count = LoadStageFile(stage, *patterns, prototypes, events);
    count = count < 0 ? 0 : (count > kStageEventCount ? kStageEventCount : count);
    f.Int(stage);
    f.Int(count);
    for (int i = 0; i < count; ++i) {
      AddEnemy(&f, events[i]);
    }
  }

  // These records were never live: freeing them must not touch the boss
  // flag of a stage being played (DiscardEnemyRecord would).
  std::free(bullets);
  std::free(patterns);
  std::free(prototypes);
  std::free(events);
  return f.hash;
}

// The files' bytes as they were when the fingerprint was last worked out.
struct Remembered {
  bool valid = false;
  std::vector<unsigned char> bytes[6];
  bool found[6] = {};
  std::uint64_t fingerprint = 0;
};

}  // namespace

std::uint64_t EditDataFingerprint() {
  // Loading the tables costs a stage load; the files' bytes cost little.
  // While they stay as they were, so does the fingerprint (a server
  // judging replay after replay, every run of a session).
  const char* paths[6] = {kBulletEditPath,  kEnemyEditPath,   kPatternEditPath,
                          StageEditPath(1), StageEditPath(2), StageEditPath(3)};
  thread_local Remembered last;
  Remembered now;
  for (int i = 0; i < 6; ++i) {
    now.found[i] = ReadDataFileBytes(paths[i], &now.bytes[i]);
  }
  if (last.valid) {
    bool same = true;
    for (int i = 0; i < 6 && same; ++i) {
      same = now.found[i] == last.found[i] && now.bytes[i] == last.bytes[i];
    }
    if (same) {
      return last.fingerprint;
    }
  }
  now.fingerprint = FingerprintOfTables();
  now.valid = now.fingerprint != 0;  // 0: out of memory, try again next time
  last = std::move(now);
  return last.fingerprint;
}
