// Drawing of stage play: scenery, enemies, the ship, shots and bullets,
// effects, the HUD and the full-screen overlays. Reads the World, changes
// nothing in it.
#pragma once

struct World;
struct Projectile;

void DrawWorld(const World* world);
// The same frame with the ship shown even in the hidden half of its
// invincibility blink, for a paused field that must not hide the ship.
void DrawPausedWorld(const World* world);
void DrawPlayer(const World* world);
// visible 1 draws at opacity 255, 0 at opacity 0; any other value draws with
// the blend already in force. An hp outside 0..9 draws nothing.
void DrawShip(int x, int y, int cell, int hp, int pose, int visible);
void DrawSword(int x, int y, int cell, int hp, int visible);
void DrawProjectile(const Projectile& p);
void DrawPlayerShot(int x, int y, int shotType);
void DrawEnemyBullet(int x, int y, int image, int animFrame, double heading);
// An hp outside 0..9 shows the nearest gauge; the multiplier shows within
// 0.0..9.9.
void DrawHudGauges(int hp, int hudAlpha, double scoreMultiplier);
// Nine digits: a negative score reads 000000000, one beyond nine digits
// 999999999.
void DrawScore(int score, int hudAlpha);
void DrawContinuePrompt(int fadeLevel, int continueBlink, int continueChoice);
