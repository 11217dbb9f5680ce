// Drawing of stage play: scenery, enemies, the ship, shots and bullets,
// effects, the HUD and the full-screen overlays. Reads the World, changes
// nothing in it.
#pragma once

struct World;
struct Projectile;

void DrawWorld(const World* world);
void DrawPlayer(const World* world);
// visible 1 draws at opacity 255, 0 at opacity 0.
void DrawShip(int x, int y, int cell, int hp, int pose, int visible);
void DrawSword(int x, int y, int cell, int hp, int visible);
void DrawProjectile(const Projectile& p);
void DrawPlayerShot(int x, int y, int shotType);
void DrawEnemyBullet(int x, int y, int image, int animFrame, double heading);
void DrawHudGauges(int hp, int hudAlpha, double scoreMultiplier);
void DrawScore(int score, int hudAlpha);
void DrawContinuePrompt(int fadeLevel, int continueBlink, int continueChoice);
