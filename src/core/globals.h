// Values shared across the whole game: the stage clock, the boss flag, the
// scratch enemy cell, the two asset banks and the shared random generator.
#pragma once

struct Enemy;
struct ImageBank;
struct SoundBank;

// Counters that could run for ever wrap here (the least common multiple of
// 1 to 16, so every "every n frames" rhythm survives the wrap).
constexpr int kFrameWrap = 720720;

// The stage clock: +1 per main-loop frame, wrapped by remainder at kFrameWrap
// (so negative values stay negative). -90 after every World reset.
extern int FrameCounter;
// 1 while a boss-class enemy is alive; it freezes the stage clock.
extern int BossActive;
// The stage clock as it stood when the living boss took hold of it; every
// enemy update writes it back while BossActive is 1.
extern int bossHoldFrame;

// The heap cell through which every spawn passes; it owns one Enemy.
struct EnemyCell {
  Enemy* enemy;
};
extern EnemyCell* EnemyHolder;

extern ImageBank* TheImageBank;
extern SoundBank* TheSoundBank;

// sqrt(dx^2 + dy^2) in double precision, but -1 for an exact zero vector: a
// division by a zero distance then divides by -1, and an exact overlap counts
// as a distance below every radius.
double VectorLength(double dx, double dy);

// The one pseudo-random generator every random draw shares. The World seeds
// it from the clock; a scripted run may fix the seed beforehand, and then the
// clock seeding is skipped.
void SeedSharedRandomFromClock();
void FixSharedRandomSeed(unsigned seed);
int SharedRandom();
// The seed the generator was last seeded with, from the clock or fixed.
unsigned SharedRandomSeed();

// The generator's whole state, for a snapshot of a moment of play that must
// go on drawing the very numbers it would have drawn.
struct SharedRandomState {
  unsigned ring[34];
  int next;
  bool seeded;
  bool seedFixed;
  unsigned lastSeed;
};
SharedRandomState SaveSharedRandom();
void RestoreSharedRandom(const SharedRandomState& state);
