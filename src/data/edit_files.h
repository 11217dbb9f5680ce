// Readers of the edit files: bullet patterns, enemy definitions, movement
// patterns and stage scripts. They run at every stage load; every table they
// fill is a fixed array, and nothing outside a table is ever written,
// whatever the files hold.
#pragma once

#include <cstdint>

#include "data/load_report.h"
#include "enemies/bullet_def.h"

struct Enemy;

constexpr const char* kBulletEditPath = "edit/bullet_edit.dat";
constexpr const char* kEnemyEditPath = "edit/enemy_edit.dat";
constexpr const char* kPatternEditPath = "edit/enemy_pattern_edit.dat";
// Stage files, by stage number 1..3.
const char* StageEditPath(int stage);

// Each reader takes at most this many rows after the header.
constexpr int kMaxEditRows = 511;
// Row identifiers index tables of this size.
constexpr int kEditTableSize = 512;

// Drop codes of a stage row's drop column.
constexpr int kDropPower1 = 10;
constexpr int kDropPower2 = 11;
constexpr int kDropPower3 = 12;

// --- Key tables -----------------------------------------------------------------

// Enemy type of a key column ("RED", "MIDBOSS2HIGH", ...): the first of the
// 67 keys, in their test order, found as a substring. -1 when none is.
int EnemyTypeOfKey(const char* text);
// Number of enemy keys and key i in test order (for tools and tests).
int EnemyKeyCount();
const char* EnemyKey(int i);
int EnemyKeyType(int i);

// --- Bullet definitions ----------------------------------------------------------

// Reads "edit/bullet_edit.dat" into `table` (kBulletTableSize entries). The
// table is not cleared first: rows overwrite the entries they name.
void LoadBulletTable(BulletDef* table, LoadReport* report = nullptr);

// --- Enemy definitions -----------------------------------------------------------

// Reads the bullet file into a local zero-filled table, then
// "edit/enemy_edit.dat" into `prototypes` (kEditTableSize records).
void LoadEnemyDefinitions(Enemy* prototypes, LoadReport* report = nullptr);
// The enemy-file half alone, with a given bullet table.
void LoadEnemyFile(Enemy* prototypes, const BulletDef* bullets, LoadReport* report = nullptr);

// --- Movement patterns -----------------------------------------------------------

// One step of "edit/enemy_pattern_edit.dat": word 0 is the step code, then
// its operands (the move-program layout; unused words stay as they were).
struct PatternDef {
  int words[5];
};

// The pattern table of one stage load, with the flags that mark a target
// coordinate as relative to the running point.
struct PatternTable {
  PatternDef defs[kEditTableSize];
  std::uint8_t relativeX[kEditTableSize];
  std::uint8_t relativeY[kEditTableSize];
};

// The point a relative target is resolved against; it moves on to every
// Line, Accelerate or Curve target appended.
struct MovePoint {
  int x;
  int y;
};

// Zero-fills `table`, then reads the pattern file into it.
void LoadPatternTable(PatternTable* table, LoadReport* report = nullptr);

// Appends the steps of pattern `patternId` to the move program of `e`,
// resolving relative targets against `point` and moving it on. Returns the
// number of words appended (0 for an identifier outside the table or a
// step code that appends nothing), or kAppendRefused when the step and the
// End marker would not fit into the program's words: then nothing changes.
constexpr int kAppendRefused = -1;
int AppendPattern(const PatternTable& patterns, Enemy* e, int patternId, MovePoint& point);

// --- Stage scripts ---------------------------------------------------------------

// Reads the pattern file, then the script of stage 1..3, into `events`
// (kStageEventCount records) and returns the number of events made. Rows
// whose enemy identifier lies outside 1..511 make no event but still set
// the time the next row counts from. Another stage number reads nothing
// and returns 0.
int LoadStageScript(int stage, const Enemy* prototypes, Enemy* events,
                    LoadReport* report = nullptr);
// The stage-file half alone, with a given pattern table.
int LoadStageFile(int stage, const PatternTable& patterns, const Enemy* prototypes, Enemy* events,
                  LoadReport* report = nullptr);

// The time slots (minutes, seconds, frames) a stage row's time column leaves
// behind, given the previous row's slots; returns the spawn frame. The
// results stay inside the int range however large the numbers written.
int ApplyRowTime(const char* text, bool firstRow, int slots[3]);
