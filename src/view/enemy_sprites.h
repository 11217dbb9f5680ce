// Enemy sprites: animation cells, hit flashes, death fades, boss pieces, the
// white-out and the giant explosion of the stage bosses.
#pragma once

struct Enemy;

void DrawEnemy(const Enemy& e);
// One sprite by its image type (an enemy type, a boss piece or a damage
// stage); flashSprite 255 shows the white picture.
void DrawEnemySprite(int x, int y, int imageType, int cell, int flashSprite, int opacity);
