// A ranking file through LoadScoreTable. The file is served from memory,
// so the reader never falls back to creating one on disk.
#include <cstddef>
#include <cstdint>

#include "data/score_table.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ServeBytes("save/stage1_score.dat", data, data + size);
  ScoreTable table;
  for (int& score : table.scores) {
    score = -7;
  }
  LoadScoreTable(&table, 1);
  return 0;
}
