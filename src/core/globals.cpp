#include "core/globals.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

int FrameCounter = 0;
int BossActive = 0;
int bossHoldFrame = 0;
EnemyCell* EnemyHolder = nullptr;
ImageBank* TheImageBank = nullptr;
SoundBank* TheSoundBank = nullptr;

namespace {
bool seedFixed = false;
unsigned lastSeed = 0;
}  // namespace

double VectorLength(double dx, double dy) {
  const double squared = dx * dx + dy * dy;
  if (squared == 0.0) {
    return -1.0;
  }
  return std::sqrt(squared);
}

void SeedSharedRandomFromClock() {
  if (!seedFixed) {
    lastSeed = static_cast<unsigned>(std::time(nullptr));
    std::srand(lastSeed);
  }
}

void FixSharedRandomSeed(unsigned seed) {
  seedFixed = true;
  lastSeed = seed;
  std::srand(seed);
}

unsigned SharedRandomSeed() {
  return lastSeed;
}

int SharedRandom() {
  return std::rand();
}
