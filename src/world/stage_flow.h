// The stage flow: intro, play, clear, continue and game over, the event
// runner on the stage clock, the warning sign and the clear countdown.
#pragma once

struct World;

// Flow-state steps, run by UpdateWorld in this order.
void GameOverStep(World* world);
void ContinueStep(World* world);
void IntroStep(World* world);
void ClearStep(World* world);

// Play-frame steps 1, 2 and 6.
void ClearCountdownStep(World* world);
void WarningStep(World* world);
void RunStageEvents(World* world);
