// Placeholder until this step is built: does nothing.
#include "enemies/enemy_types.h"

int FireOrigin(const Enemy&, const BulletDef&, VolleyOrigin[2]) {
  return 0;
}
int GetPartCentres(const Enemy&, int[], int[]) {
  return 0;
}
int GetPartRadii(const Enemy&, int[]) {
  return 0;
}
bool IsHitThroughParts(int) {
  return false;
}
bool IsStageBoss(int) {
  return false;
}
int DeathSequenceFrames(int) {
  return 16;
}
bool ExplosionArea(int, int*, int*) {
  return false;
}
bool BodyHurtsShip(int) {
  return false;
}
