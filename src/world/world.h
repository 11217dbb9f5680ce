// The World: the whole state of stage play. One World exists for the whole
// run; it is allocated once on the heap and never copied.
//
// This record grows as stage play is built; for now it carries what the main
// loop and the scene switch rely on.
#pragma once

#include "core/backdrop.h"

enum FlowState : int {
  Playing = -1,
  GameOver = 0,
  AllClear = 1,
  StageIntro = 2,
  StageClear = 3,
  Continue = 4,
  ToTitle = 5,
  PracticeClear1 = 6,
  PracticeClear2 = 7,
  PracticeClear3 = 8,
};

struct World {
  int flowState;    // FlowState
  int flowTimer;    // intro, clear and game-over fades, 0..90
  int stageNumber;  // current stage, 1..3
  int practice;     // a single stage chosen from the title is being played
  Backdrop backdrop;
};

// Allocates and constructs the one World: FrameCounter -90, the shared random
// generator seeded from the clock. nullptr when the allocation fails.
World* CreateWorld();
void DestroyWorld(World* world);

void ResetWorld(World* world);
void StartPractice(World* world, int stage);
void UpdateWorld(World* world);
void DrawWorld(const World* world);
void FinishWorldFrame(World* world);
