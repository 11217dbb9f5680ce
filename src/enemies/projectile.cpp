// Placeholder until this step is built: does nothing.
#include "enemies/projectile.h"

Projectile FreshProjectile() {
  Projectile p{};
  p.alive = 1;
  return p;
}

void UpdateProjectile(Projectile*) {}
