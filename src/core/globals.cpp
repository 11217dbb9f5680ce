#include "core/globals.h"

#include <cmath>
#include <cstdint>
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

// The shared generator is glibc's rand() written out (its additive feedback
// generator, r[i] = r[i-31] + r[i-3]): the C library's own rand() is another
// generator in the browser build (musl's), and every build must draw the
// same numbers. Being glibc's, it keeps the desktop's runs as they were.
struct Generator {
  std::uint32_t ring[34];  // the last 34 values, r[i-34] .. r[i-1]
  int next = 0;            // where r[i] goes
};
Generator generator;
bool generatorSeeded = false;

void SeedGenerator(unsigned seed);

std::uint32_t NextValue() {
  if (!generatorSeeded) {
    SeedGenerator(1);  // as rand() before any srand()
  }
  Generator& g = generator;
  const std::uint32_t value = g.ring[(g.next + 34 - 31) % 34] + g.ring[(g.next + 34 - 3) % 34];
  g.ring[g.next] = value;
  g.next = (g.next + 1) % 34;
  return value;
}

void SeedGenerator(unsigned seed) {
  Generator& g = generator;
  generatorSeeded = true;
  std::int32_t word = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
  g.ring[0] = static_cast<std::uint32_t>(word);
  for (int i = 1; i < 31; ++i) {
    const long hi = word / 127773;
    const long lo = word % 127773;
    long next = 16807 * lo - 2836 * hi;
    if (next < 0) {
      next += 2147483647;
    }
    word = static_cast<std::int32_t>(next);
    g.ring[i] = static_cast<std::uint32_t>(word);
  }
  for (int i = 31; i < 34; ++i) {
    g.ring[i] = g.ring[i - 31];
  }
  g.next = 0;
  // rand()'s first number is r[344]: r[34] .. r[343] are thrown away.
  for (int i = 34; i < 344; ++i) {
    NextValue();
  }
}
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
    SeedGenerator(lastSeed);
  }
}

void FixSharedRandomSeed(unsigned seed) {
  seedFixed = true;
  lastSeed = seed;
  SeedGenerator(seed);
}

unsigned SharedRandomSeed() {
  return lastSeed;
}

int SharedRandom() {
  return static_cast<int>(NextValue() >> 1);
}

SharedRandomState SaveSharedRandom() {
  SharedRandomState state{};
  for (int i = 0; i < 34; ++i) {
    state.ring[i] = generator.ring[i];
  }
  state.next = generator.next;
  state.seeded = generatorSeeded;
  state.seedFixed = seedFixed;
  state.lastSeed = lastSeed;
  return state;
}

void RestoreSharedRandom(const SharedRandomState& state) {
  for (int i = 0; i < 34; ++i) {
    generator.ring[i] = state.ring[i];
  }
  generator.next = state.next;
  generatorSeeded = state.seeded;
  seedFixed = state.seedFixed;
  lastSeed = state.lastSeed;
}
