// Painter functions of the sprite pictures, one file per family; the table
// that names them by catalogue path is in paint_sprites.cpp.
#pragma once

#include <cairo.h>

namespace sprites {

using PaintFn = void (*)(cairo_t* cr, int cell, int cells, int w, int h);

// Ship, sword swing, options, shots, hit-point gauge, multiplier digits.
void PaintShip(cairo_t* cr, int pose, int band, int cell);  // pose 0 right, 1 neutral, 2 left
void PaintSword(cairo_t* cr, int band, int cell);
void PaintOption(cairo_t* cr, int cell, int cells, int w, int h);
void PaintShot(cairo_t* cr, int shotType);
void PaintHpGauge(cairo_t* cr, int hp);
void PaintScoreMul(cairo_t* cr, int cell, int cells, int w, int h);

// Enemies and mid-bosses.
void PaintEnemy1(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEnemy2(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEnemy3(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEnemy4(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEnemy5(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEnemy6(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEnemy7(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEnemy8(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEnemy9(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEnemy10(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEnemy10Burst(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEnemy11(cairo_t* cr, int cell, int cells, int w, int h);
void PaintMidboss1(cairo_t* cr, int cell, int cells, int w, int h);
void PaintMidboss2(cairo_t* cr, int damage, int cell);  // damage 0 intact .. 2 wrecked, 3 dying

// Bosses: full canvases, one piece each for boss 1.
void PaintBoss1Piece(cairo_t* cr, int piece);  // 0..4 as the hit parts are numbered
void PaintBoss2(cairo_t* cr, int cell, int cells, int w, int h);
void PaintBoss3Body(cairo_t* cr, int cell, int cells, int w, int h);
void PaintBoss3Arm(cairo_t* cr, int cell, int cells, int w, int h);

// Enemy bullets, effects, pickups.
void PaintEBullet1(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEBullet2(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEBullet3(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEBullet4(cairo_t* cr, int cell, int cells, int w, int h);
void PaintEBullet5(cairo_t* cr, int cell, int cells, int w, int h);
void PaintBeamCharge(cairo_t* cr, int cell, int cells, int w, int h);
void PaintHit(cairo_t* cr, int cell, int cells, int w, int h);
void PaintExplosion(cairo_t* cr, int variant, int cell, int cells, int w, int h);
void PaintSwordEffect(cairo_t* cr, int cell, int cells, int w, int h);
void PaintPickup(cairo_t* cr, int kind, int cell, int cells, int w, int h);

}  // namespace sprites
