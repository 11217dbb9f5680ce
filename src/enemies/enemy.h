// The Enemy record: one type for enemy prototypes, stage events, the scratch
// spawn record and live enemies. Also the per-type facts every enemy
// operation shares (sizes, boss classes, which boss a part event addresses)
// and the operations that build, reset and spawn records.
#pragma once

#include <cstdint>

#include "enemies/bullet_def.h"

constexpr int kMaxBulletSlots = 512;    // bullet slots per enemy
constexpr int kMoveProgramWords = 100;  // move-program words, End marker included
constexpr int kPartSlots = 100;         // per-part arrays of multi-part bosses
constexpr int kEnemyPrototypeCount = 512;
constexpr int kStageEventCount = 512;
constexpr int kMaxLiveEnemies = 100;

// Move-program step codes, each followed by its operands:
//   Wait 0 frames | End 1 | Line 2 x y speed | Accelerate 3 x y accel mode |
//   Curve 4 x y speed bend | Loop 9999
constexpr int kStepWait = 0;
constexpr int kStepEnd = 1;
constexpr int kStepLine = 2;
constexpr int kStepAccelerate = 3;
constexpr int kStepCurve = 4;
constexpr int kStepLoop = 9999;

// Words a step occupies in a move program, its code included; 0 for a word
// that is no step.
int StepWords(int code);

// Accelerate modes (word 4 of an Accelerate step).
constexpr int kAccelAll = 0;
constexpr int kAccelBefore = 1;
constexpr int kAccelAfter = 2;

// `stepState` while the current move step has not started.
constexpr double kStepNotStarted = 999999.0;

constexpr double kDefaultHitRadius = 30.0;
constexpr int kDefaultHitPoints = 100;
constexpr int kNoDrop = -1;

// Field order matters: records are dumped and compared in this order.
struct Enemy {
  double x;            // centre
  double y;            //
  double stepState;    // kStepNotStarted, or the Curve parameter
  double stepStartX;   // where the current Accelerate/Curve step started
  double stepStartY;   //
  double stepSpeed;    // current Accelerate speed, pixels per frame
  std::uint8_t inUse;  // holds a loaded prototype or stage event
  int scoreValue;      // points when destroyed
  int hitPoints;       // remaining body hit points
  int waitCounter;     // frames counted in the current Wait step
  int width;           // sprite size by type
  int height;          //
  double aimX;         // point an ENEMY7 turret turns towards
  double aimY;         //
  int type;            // enemy type number
  int spawnFrame;      // stage events: the stage frame the event falls due
  int animCounter;     // sprite animation frame counter
  int moveProgram[kMoveProgramWords];
  int moveLength;            // words in use; moveProgram[moveLength] is kStepEnd
  int moveIndex;             // word where the current step starts
  int animFrame;             // sprite cell or turret direction
  std::uint8_t defeated;     // hit points reached 0
  int deathTimer;            // frames of the death sequence left; 0 while alive
  std::uint8_t active;       // 0: the World frees the live enemy
  std::uint8_t killHandled;  // the kill has been awarded
  std::uint8_t hitFlash;     // drawn white
  int hitFlashTimer;         // frames of white flash left
  double hitRadius;          // radius of the circular hit area
  BulletDef bulletSlots[kMaxBulletSlots];
  std::uint8_t swordHit;          // the current sword swing already hit this enemy
  int bulletSlotCount;            // slots in use
  int dropItem;                   // kNoDrop, or pickup kind 10..12
  int partHitPoints[kPartSlots];  // multi-part bosses: hit points per part
  int partTimers[kPartSlots];     // frames of a part's break sequence left
  int partFlash[kPartSlots];      // frames of a part's white flash left
  int maxHitPoints;               // starting hit points
};

// --- Type facts -------------------------------------------------------------

// Boss-class types: while one lives the stage clock stands still.
bool IsBossClass(int type);
// Part and phase types: their events hand hit points and slots to a live boss.
bool IsPartType(int type);
// The boss type a part or phase event addresses, or -1 for any other type.
int OwningBossType(int type);
// Sprite size of a type; false (and the outputs untouched) for types
// without a size (the big bosses, parts and phases).
bool TypeSize(int type, int* width, int* height);

// --- Construction and lifetime ------------------------------------------------

// Construction defaults; an x of 640 or 0 (y of 480 or 0) places the enemy
// just beyond that screen edge. Fields the game writes before reading
// (scoreValue, waitCounter, step start and speed, spawnFrame) start at 0.
void ConstructEnemy(Enemy* e, int x, int y, int type);
// Heap record built by ConstructEnemy; nullptr when memory runs out.
Enemy* NewEnemy(int x, int y, int type);
// Frees a heap record, clearing BossActive when it is a boss-class record
// (the lifetime rule every discarded Enemy follows). Accepts nullptr.
void FreeEnemy(Enemy* e);
// The lifetime rule alone, for a record that is discarded without being
// freed (a copy going out of use).
void DiscardEnemyRecord(const Enemy& e);

// Back to construction defaults, keeping position, type and loaded values.
void ResetEnemy(Enemy* e);

// Copies `src` into `dst` as a whole record; slots beyond the source's
// bulletSlotCount are not copied (nothing reads them).
void CopyEnemy(Enemy* dst, const Enemy& src);

// --- Bullet slots ---------------------------------------------------------------

// Appends a copy of `def` with fresh run-time counters. An enemy that already
// holds kMaxBulletSlots ignores the new slot and false is returned.
bool AddBulletDef(Enemy* e, const BulletDef& def);
// A copy of slot i: below 0 gives slot 0, past the end the last slot. An
// enemy without slots gives slot 0's content.
BulletDef GetBulletSlot(const Enemy& e, int i);

// --- Spawning -------------------------------------------------------------------

// Rebuilds the scratch record in EnemyHolder from a stage event and returns
// it; nullptr when there is no holder or no memory.
Enemy* PrepareSpawn(const Enemy& event);
// A part or phase event applied to a live boss: part hit points and slots
// (each slot tagged with the event's type as its ownerPart).
void ApplyBossEvent(Enemy* boss, const Enemy& event);
