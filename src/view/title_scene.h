// The title scene: the title picture and menu over drifting scenery, area
// select with each stage's ranking, and the fade into the chosen game.
#pragma once

#include "data/score_table.h"

struct TitleScene {
  int blinkTimer;        // frames since the last cursor move or choice
  int cursor;            // 0 start, 1 area select, 2 shut down; 3..5 area 1..3, 6 back
  int chosenItem;        // -1 while nothing is chosen, else the chosen cursor value
  int fadeOutCountdown;  // 90 at rest; falls by 1 per frame after a choice
  int fadeIn;            // 0 on entry; rises by 1 per frame up to 91
  int inAreaSelect;      // 0 main menu, 1 area-select list
  ScoreTable rankings[3];  // stages 1, 2, 3
};

// Every field at its rest value, all 21 scores empty.
void ConstructTitle(TitleScene* scene);
// Reloads the three rankings and returns the menu to its rest state.
void EnterTitle(TitleScene* scene);
void UpdateTitle(TitleScene* scene);
void DrawTitle(const TitleScene* scene);
// chosenItem once the fade-out is over; 2 as soon as shut down is chosen;
// otherwise -1.
int TitleChoice(const TitleScene* scene);
