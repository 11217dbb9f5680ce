// Placeholder until this step is built: does nothing.
#include "enemies/damage.h"

int TakeDamage(Enemy*, int, int) {
  return 0;
}
