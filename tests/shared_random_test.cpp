// The shared random generator draws the same numbers in every build: it is
// glibc's rand() written out, so the browser build (whose C library is musl)
// plays a replay as the desktop does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/globals.h"

namespace {

TEST(SharedRandom, FirstDrawsAreGlibcsForSeedOne) {
  FixSharedRandomSeed(1);
  const int expected[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
  for (int value : expected) {
    EXPECT_EQ(SharedRandom(), value);
  }
}

#if defined(__GLIBC__)
TEST(SharedRandom, DrawsAsGlibcsRandForEverySeed) {
  const unsigned seeds[] = {0u, 1u, 7u, 12345u, 0x7fffffffu, 0x80000000u, 0xffffffffu, 1797215191u};
  for (unsigned seed : seeds) {
    std::srand(seed);
    FixSharedRandomSeed(seed);
    for (int i = 0; i < 5000; ++i) {
      const int want = std::rand();
      ASSERT_EQ(SharedRandom(), want) << "seed " << seed << ", draw " << i;
    }
  }
}
#endif

}  // namespace
