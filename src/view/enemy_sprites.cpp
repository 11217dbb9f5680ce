// Placeholder until this step is built: does nothing.
#include "view/enemy_sprites.h"

void DrawEnemy(const Enemy&) {}
void DrawEnemySprite(int, int, int, int, int, int) {}
