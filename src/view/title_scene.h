// The title scene: the title picture and menu over drifting scenery, area
// select with each stage's ranking, and the fade into the chosen game.
#pragma once

#include "data/score_table.h"

struct TitleScene {
  int blinkTimer;          // frames since the last cursor move or choice
  int cursor;              // 0 start, 1 area select, 2 shut down; 3..5 area 1..3, 6 back
  int chosenItem;          // -1 while nothing is chosen, else the chosen cursor value
  int fadeOutCountdown;    // 90 at rest; falls by 1 per frame after a choice
  int fadeIn;              // 0 on entry; rises by 1 per frame up to 91
  int inAreaSelect;        // 0 main menu, 1 area-select list
  ScoreTable rankings[3];  // stages 1, 2, 3
};

// Menu cursor values.
constexpr int kTitleStart = 0;
constexpr int kTitleAreaSelect = 1;
constexpr int kTitleShutDown = 2;
constexpr int kTitleArea1 = 3;
constexpr int kTitleArea3 = 5;
constexpr int kTitleBack = 6;

// Every field at its rest value, all 21 scores empty.
void ConstructTitle(TitleScene* scene);
// Reloads the three rankings and returns the menu to its rest state.
void EnterTitle(TitleScene* scene);
void UpdateTitle(TitleScene* scene);
void DrawTitle(const TitleScene* scene);
// chosenItem once the fade-out is over; 2 as soon as shut down is chosen;
// otherwise -1.
int TitleChoice(const TitleScene* scene);

// Opacity of the blinking selection bar and arrows after t frames: 255 down
// to 0 and back over 240 frames.
int TitleBlink(int t);
// Opacity of the black overlay: fading in over the first 90 frames, out over
// the 90 frames after a choice (above 255 once the countdown runs negative).
int TitleOverlayOpacity(const TitleScene* scene);
// The scrolling scenery and the menu: mode 0 the main menu, 1 the area list
// (whose scenery previews the highlighted stage). Advances the shared title
// backdrop by one frame.
void DrawMenuScreen(int cursor, int t, int mode);
// The seven places of one stage's ranking, empty places left out.
void DrawTitleRanking(const ScoreTable* table);
