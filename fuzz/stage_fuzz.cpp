// A stage script through LoadStageScript. Input: the pattern file, a zero
// byte, the stage file. The definitions are a small fixed set.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "data/edit_files.h"
#include "fuzz_support.h"

namespace {

// Builds the fixed definitions once: one bullet row and three enemy rows are served from memory
// and loaded into freshly constructed prototypes, so each input varies only the pattern and stage
// files.
Enemy* MakePrototypes() {
  const std::string bullets = "h\n1,MULTI,10,3,15,0,4,0,60,0,1,0,0,EBullet1\n";
  const std::string enemies = "h\n1,RED,100,20,10,1\n2,BOSS1,1,0,900,1\\1\n3,BOSSB1,0,0,40,1\n";
  SetMemoryDataFile(kBulletEditPath, std::vector<unsigned char>(bullets.begin(), bullets.end()));
  SetMemoryDataFile(kEnemyEditPath, std::vector<unsigned char>(enemies.begin(), enemies.end()));
  Enemy* p = new Enemy[kEnemyPrototypeCount];
  for (int i = 0; i < kEnemyPrototypeCount; ++i) {
    ConstructEnemy(&p[i], 0, 0, 0);
  }
  LoadEnemyDefinitions(p);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so the prototypes and event slots are built on the first input only and reused by
  // every later one.
  static Enemy* prototypes = MakePrototypes();
  static Enemy* events = [] {
    Enemy* e = new Enemy[kStageEventCount];
    for (int i = 0; i < kStageEventCount; ++i) {
      ConstructEnemy(&e[i], 0, 0, 0);
    }
    return e;
  }();
  const uint8_t* second = nullptr;
  const uint8_t* firstEnd = SplitAtZero(data, size, &second);
  ServeBytes(kPatternEditPath, data, firstEnd);
  ServeBytes("edit/stage1_edit.dat", second, data + size);
  LoadReport report;
  // Odd input sizes pass a report, so the code that collects diagnostics is exercised as well.
  const int n = LoadStageScript(1, prototypes, events, size % 2 == 0 ? nullptr : &report);
  // n must lie in 0..kMaxEditRows, and each of the first n events must be in use and keep the
  // record bounds.
  if (n < 0 || n > kMaxEditRows) {
    std::abort();
  }
  for (int i = 0; i < n; ++i) {
    CheckRecord(events[i]);
    if (events[i].inUse != 1) {
      std::abort();
    }
  }
  return 0;
}
