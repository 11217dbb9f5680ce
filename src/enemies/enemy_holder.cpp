// Placeholder until the Enemy record lands: the cell holds no record yet.
#include "enemies/enemy_holder.h"

#include <new>

EnemyCell* CreateEnemyHolder() {
  EnemyCell* cell = new (std::nothrow) EnemyCell{};
  return cell;
}

void DestroyEnemyHolder(EnemyCell* cell) { delete cell; }
