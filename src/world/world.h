// The World: the whole state of stage play. One World exists for the whole
// run; it is allocated once on the heap and never copied.
#pragma once

#include <cstdint>

#include "core/backdrop.h"
#include "core/pool.h"
#include "enemies/enemy.h"
#include "enemies/projectile.h"
#include "world/play_records.h"

enum FlowState : int {
  Playing = -1,
  GameOver = 0,
  AllClear = 1,
  StageIntro = 2,
  StageClear = 3,
  Continue = 4,
  ToTitle = 5,
  PracticeClear1 = 6,
  PracticeClear2 = 7,
  PracticeClear3 = 8,
};

constexpr int kMaxPlayerShots = 1000;
constexpr int kMaxEnemyBullets = 1000;
constexpr int kMaxEffects = 100;

// Multiplier bounds and how long a raise keeps it.
constexpr double kMinMultiplier = 1.0;
constexpr double kMaxMultiplier = 9.9;
constexpr int kMultiplierFrames = 120;

// The stage clock's value after every World reset.
constexpr int kStageClockStart = -90;
// Intro and clear fades last this many frames.
constexpr int kFlowFadeFrames = 90;

// Fields in the documented order. The four lists are pools of records held
// by value (see core/pool.h); their counts are the fields after `backdrop`.
struct World {
  Player player;
  Enemy enemyPrototypes[kEnemyPrototypeCount];
  Enemy stageEvents[kStageEventCount];
  Pool<Enemy, kMaxLiveEnemies> enemies;
  Pool<Projectile, kMaxPlayerShots> playerShots;
  Pool<Projectile, kMaxEnemyBullets> enemyBullets;
  Pool<Effect, kMaxEffects> effects;
  std::uint8_t stageLoaded;  // the current stage's edit files have been read
  int score;                 // total score of the game
  double scoreMultiplier;    // 1.0 .. 9.9
  int multiplierTimer;       // frames before the multiplier falls back to 1.0
  int stageScore;            // score of the current stage
  int warningStartFrame;     // the last event's spawn frame minus 300
  int warningAlpha;          // 0..255, 255 when the warning is hidden
  int warningBlinks;         // completed warning blinks, at most 3
  int fadeLevel;             // 0..255 fade of the continue and game-over screens
  int continueChoice;        // 0 yes, 1 no
  int continueBlink;         // 0..255 blink of the continue prompt
  int continueFrames;        // frames since the continue question appeared
  int gameOverFrames;        // frames since game over began
  int gameOverFade;          // 255, minus 5 per game-over frame
  Backdrop backdrop;         // the stage's scrolling scenery
  int enemyCount;            // live entries of `enemies`
  int shotCount;             // live entries of `playerShots`
  int bulletCount;           // live entries of `enemyBullets`
  int effectCount;           // live entries of `effects`
  int eventCount;            // stage events read
  int flowState;             // FlowState
  int lastEventIndex;        // the stage event with the greatest spawn frame
  std::uint8_t bossPending;  // 1 until the last event has come and the screen emptied
  int clearCountdown;        // frames of empty screen still needed for a clear
  int flowTimer;             // intro, clear and game-over fades, 0..90
  int hudAlpha;              // 64..255 opacity of the HUD
  int stageNumber;           // current stage, 1..3
  std::uint8_t practice;     // a single stage chosen from the title
  int savedFrameCounter;     // the stage clock when the continue question came
};

// --- Lifecycle ------------------------------------------------------------------

// Allocates and constructs the one World: FrameCounter -90, the shared random
// generator seeded from the clock. nullptr when the allocation fails.
World* CreateWorld();
// CreateWorld in two halves. The first is the slow one (a thousand enemy
// records, each faulting in its own pages) and touches nothing but its own
// block, so start-up runs it on another thread while the window opens; the
// second sets the stage-start state and the globals that go with it, and
// takes nullptr through.
World* AllocateWorld();
World* FinishWorld(World* block);
// Frees every live record (clearing BossActive for a boss) and the World.
void DestroyWorld(World* world);

// Back to a fresh game.
void ResetWorld(World* world);
// Prepares the next stage of a full game: keeps the score, the options and
// the sword cooldown; full hit points and power level 1.
void EnterNextStage(World* world);
// Reads the edit files of stage 1..3 unless `stageLoaded` is set.
void LoadStage(World* world, int stage);
// ResetWorld, then stage `stage` loaded, as a practice game.
void StartPractice(World* world, int stage);

// --- Lists --------------------------------------------------------------------------

// A new live enemy from `source` (the scratch record PrepareSpawn built);
// nothing when 100 are alive.
void AddEnemy(World* world, const Enemy& source);
// Frees live enemy `index` (the BossActive rule) and closes the gap.
void RemoveEnemy(World* world, int index);
// Appends a copy of `shot` to the player shots; false when the pool is full.
bool AddPlayerShot(World* world, const Projectile& shot);
// Appends the first n buffer records to the enemy bullets as fresh bullets.
void AddEnemyBullets(World* world, const Projectile* buffer, int n);

Enemy& LiveEnemy(World* world, int index);
const Enemy& LiveEnemy(const World* world, int index);
Projectile& PlayerShot(World* world, int index);
const Projectile& PlayerShot(const World* world, int index);
Projectile& EnemyBullet(World* world, int index);
const Projectile& EnemyBullet(const World* world, int index);
Effect& WorldEffect(World* world, int index);
const Effect& WorldEffect(const World* world, int index);

// --- The frame ------------------------------------------------------------------------

// One frame of stage play: the flow-state steps, then the play frame.
void UpdateWorld(World* world);
// End of every Play frame, after drawing: `moved` flags cleared, the sword
// shot removed and the enemies' sword marks cleared once the swing is over.
void FinishWorldFrame(World* world);
