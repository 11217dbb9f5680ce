// One frame of one live enemy: timers, animation, the boss's hold on the
// stage clock, the death countdown and one step of its move program.
#pragma once

struct Enemy;

void UpdateEnemy(Enemy* e);
