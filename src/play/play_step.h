// The Play scene's frame without its drawing, and the frame clock: the part
// of a frame of stage play that decides what happens. The game's frame loop,
// the bots, `korvane-sim --replay` and the score server's verification all
// step stage play through these functions, so a run re-played anywhere is
// the run that was played.
#pragma once

struct World;

// Where a frame of stage play leaves the Play scene.
enum class PlayExit : int { Stay, ToTitle, PracticeClear, AllClear };

// Scene changes are checked only while the latch is clear. It is set after
// every check and cleared on a frame whose Enter counter is 0 (after the
// input snapshot), so a held Enter holds back every transition while the
// scene keeps running.
void ReleaseTransitionLatch(bool* latch);

// Stage play's update: stage 1's music kept going, then the World's step.
// The caller draws the World (or not) after it, then calls FinishPlayFrame.
void UpdatePlayFrame(World* world);
// The rest of the frame once drawn: FinishWorldFrame, then, unless the latch
// holds, where the stage flow leads. Going back to the title resets the
// World here; a practice clear or the whole game cleared leaves it as it
// ended (the result scene reads its flow state).
PlayExit FinishPlayFrame(World* world, bool* latch);

// The frame clock moves on once per frame, after the scene's step.
void StepFrameClock();
