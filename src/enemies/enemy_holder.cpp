// The scratch enemy cell every spawn passes through.
#include "enemies/enemy_holder.h"

#include <new>

#include "enemies/enemy.h"

EnemyCell* CreateEnemyHolder() {
  EnemyCell* cell = new (std::nothrow) EnemyCell{};
  if (cell != nullptr) {
    cell->enemy = NewEnemy(0, 0, 0);
  }
  return cell;
}

void DestroyEnemyHolder(EnemyCell* cell) {
  if (cell == nullptr) {
    return;
  }
  FreeEnemy(cell->enemy);
  cell->enemy = nullptr;
  delete cell;
}
