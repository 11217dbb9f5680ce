// Placeholder until this step is built: does nothing.
#include "world/stage_flow.h"

void GameOverStep(World*) {}
void ContinueStep(World*) {}
void IntroStep(World*) {}
void ClearStep(World*) {}
void ClearCountdownStep(World*) {}
void WarningStep(World*) {}
void RunStageEvents(World*) {}
