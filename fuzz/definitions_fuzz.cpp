// Bullet and enemy files through LoadEnemyDefinitions. Input: the bullet
// file, a zero byte, the enemy file.
#include <cstddef>
#include <cstdint>

#include "data/edit_files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Enemy* prototypes = [] {
    Enemy* p = new Enemy[kEnemyPrototypeCount];
    for (int i = 0; i < kEnemyPrototypeCount; ++i) {
      ConstructEnemy(&p[i], 0, 0, 0);
    }
    return p;
  }();
  const uint8_t* second = nullptr;
  const uint8_t* firstEnd = SplitAtZero(data, size, &second);
  ServeBytes(kBulletEditPath, data, firstEnd);
  ServeBytes(kEnemyEditPath, second, data + size);
  for (int i = 0; i < kEnemyPrototypeCount; ++i) {
    ResetEnemy(&prototypes[i]);
  }
  // Odd sizes also exercise the diagnostics korvane-check collects.
  LoadReport report;
  LoadEnemyDefinitions(prototypes, size % 2 == 0 ? nullptr : &report);
  for (int i = 0; i < kEnemyPrototypeCount; ++i) {
    CheckRecord(prototypes[i]);
  }
  return 0;
}
