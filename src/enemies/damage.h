// Damage to an enemy's body and boss parts: hit flashes, part breaks, the
// MIDBOSS2 phase cue and the start of the death sequence.
#pragma once

struct Enemy;

// Applies `damage` to the body and, when `part` is not -1, to that part;
// returns the body's new hit points.
int TakeDamage(Enemy* e, int damage, int part);
