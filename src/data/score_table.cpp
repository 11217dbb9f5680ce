// Placeholder until the ranking files land: every ranking reads empty.
#include "data/score_table.h"

int LoadScoreTable(ScoreTable* table, int) {
  for (int& score : table->scores) {
    score = -1;
  }
  return 0;
}

void RegisterScore(int, int) {}
