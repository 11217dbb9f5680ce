// The player's ship: its per-frame step, the volleys by power level, the
// sword's cutting shot and where the options circle.
#pragma once

struct World;
struct Player;

// Once per Playing frame, before the stage events run.
void UpdatePlayer(World* world);
// The volley of the ship and its options, when the shot key is pressed or
// repeats and no swing is running.
void FirePlayerShots(World* world);
// The sword's cutting shot, in the frame a swing starts.
void AddSwordShot(World* world);
// x and y of each carried option (arrays of at least kMaxOptions entries).
void OptionPositions(const Player& player, int ox[], int oy[]);
