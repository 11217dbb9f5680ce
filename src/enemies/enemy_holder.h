// The scratch enemy cell every spawn passes through.
#pragma once

#include "core/globals.h"

// Allocates the cell and one ConstructEnemy(0, 0, 0) record in it. nullptr
// when the cell cannot be allocated; a cell whose enemy could not be
// allocated holds nullptr.
EnemyCell* CreateEnemyHolder();
// Frees the enemy (clearing BossActive when it is a boss-class record), then
// the cell. Accepts nullptr.
void DestroyEnemyHolder(EnemyCell* cell);
