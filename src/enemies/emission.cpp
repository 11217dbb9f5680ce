// Placeholder until this step is built: does nothing.
#include "enemies/emission.h"

int FireBulletSlots(Enemy*, double, double, Projectile*) {
  return 0;
}
int EmitVolley(Projectile*, int, int, double, double, int, double, double, double, double, int, int,
               int, int, int) {
  return 0;
}
