// Placeholder until this step is built: does nothing.
#include "view/world_draw.h"

void DrawWorld(const World*) {}
void DrawPlayer(const World*) {}
void DrawShip(int, int, int, int, int, int) {}
void DrawSword(int, int, int, int, int) {}
void DrawProjectile(const Projectile&) {}
void DrawPlayerShot(int, int, int) {}
void DrawEnemyBullet(int, int, int, int, double) {}
void DrawHudGauges(int, int, double) {}
void DrawScore(int, int) {}
void DrawContinuePrompt(int, int, int) {}
