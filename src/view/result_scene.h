// The result scene: the credits roll after a full clear, then the ranking
// board with the new score highlighted.
#pragma once

#include "data/score_table.h"

struct ResultScene {
  int phase;          // 1 credits roll, -1 ranking board, 0 finished
  int mode;           // 1..3 ranking of stage 1..3; 4 the whole game
  int creditScroll;   // -300 at the start, +1 per frame, at most 3360
  int boardTimer;     // frames of the ranking board
  int fadeIn;         // 0..90
  int fadeOut;        // 0 at rest; 1 once leaving is asked, then counting to 90
  ScoreTable scores;
  int latestScore;    // the ranking file's "new_score", 0 when it has none
  int highlightRow;   // -1, or the place 0..6 holding latestScore
  int rowX[7];        // x of each place's row
  double rowAngle[7]; // slide-in angle of each row, degrees 0..90
};

void ConstructResult(ResultScene* scene);
void OpenResult(ResultScene* scene, int mode);
void UpdateResult(ResultScene* scene);
void DrawResult(const ResultScene* scene);
