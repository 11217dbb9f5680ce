// The pattern file through LoadPatternTable, then every identifier appended
// to one enemy until its program is full.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "data/edit_files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PatternTable* table = new PatternTable;
  static Enemy* enemy = new Enemy;
  ServeBytes(kPatternEditPath, data, data + size);
  LoadReport report;
  LoadPatternTable(table, size % 2 == 0 ? nullptr : &report);
  ConstructEnemy(enemy, 640, 240, 0);
  MovePoint point{640, 240};
  for (int id = -1; id <= kEditTableSize; ++id) {
    AppendPattern(*table, enemy, id, point);
    CheckRecord(*enemy);
  }
  return 0;
}
