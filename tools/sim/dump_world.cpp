// State dump of stage play: every scalar World field, the ship, and with
// --dump-lists every live enemy, shot, bullet and effect, under the game's
// own field names.
#include "core/backdrop.h"
#include "enemies/enemy_types.h"
#include "state_dump.h"
#include "world/world.h"

namespace {

// Writes a nested object, so the caller writes the "backdrop" key first. Because of the loop
// condition, a layerCount of zero or below gives an empty layerOffsets array.
void DumpBackdrop(JsonWriter& json, const Backdrop& backdrop) {
  json.BeginObject();
  json.Field("stage", backdrop.stage);
  json.Field("skyOffset", backdrop.skyOffset);
  json.Field("layerCount", backdrop.layerCount);
  json.Key("layerOffsets");
  json.BeginArray();
  // Never writes more than 100 offsets, however large layerCount is, while the "layerCount" field
  // above still shows the full count.
  for (int i = 0; i < backdrop.layerCount && i < 100; ++i) {
    json.Int(backdrop.layerOffsets[i]);
  }
  json.EndArray();
  json.EndObject();
}

// Writes a nested object under the "player" key that the caller has written. Positions go through
// FieldDouble, and every other field goes through Field unchanged.
void DumpPlayer(JsonWriter& json, const Player& p) {
  json.BeginObject();
  json.Field("frameCount", p.frameCount);
  json.Field("hp", p.hp);
  json.Field("powerLevel", p.powerLevel);
  json.FieldDouble("x", p.x);
  json.FieldDouble("y", p.y);
  json.Field("pose", p.pose);
  json.Field("swordFrames", p.swordFrames);
  json.Field("swordCooldown", p.swordCooldown);
  json.Field("swordStarted", p.swordStarted);
  json.Field("dead", p.dead);
  json.Field("invincible", p.invincible);
  json.Field("invincibleTimer", p.invincibleTimer);
  json.Field("swordLockout", p.swordLockout);
  json.Field("optionCount", p.optionCount);
  json.Field("optionAngle", p.optionAngle);
  json.EndObject();
}

// Writes one object for each enemy with all of its fields, boss part arrays included. The order of
// the lines here is the order of the keys in the JSON output.
void DumpEnemy(JsonWriter& json, const Enemy& e) {
  json.BeginObject();
  json.FieldDouble("x", e.x);
  json.FieldDouble("y", e.y);
  json.FieldDouble("stepState", e.stepState);
  json.FieldDouble("stepStartX", e.stepStartX);
  json.FieldDouble("stepStartY", e.stepStartY);
  json.FieldDouble("stepSpeed", e.stepSpeed);
  json.Field("inUse", e.inUse);
  json.Field("scoreValue", e.scoreValue);
  json.Field("hitPoints", e.hitPoints);
  json.Field("waitCounter", e.waitCounter);
  json.Field("width", e.width);
  json.Field("height", e.height);
  json.FieldDouble("aimX", e.aimX);
  json.FieldDouble("aimY", e.aimY);
  json.Field("type", e.type);
  json.Field("spawnFrame", e.spawnFrame);
  json.Field("animCounter", e.animCounter);
  json.Field("moveLength", e.moveLength);
  json.Field("moveIndex", e.moveIndex);
  json.Field("animFrame", e.animFrame);
  json.Field("defeated", e.defeated);
  json.Field("deathTimer", e.deathTimer);
  json.Field("active", e.active);
  json.Field("killHandled", e.killHandled);
  json.Field("hitFlash", e.hitFlash);
  json.Field("hitFlashTimer", e.hitFlashTimer);
  json.FieldDouble("hitRadius", e.hitRadius);
  json.Field("swordHit", e.swordHit);
  json.Field("bulletSlotCount", e.bulletSlotCount);
  json.Field("dropItem", e.dropItem);
  // Only the first few part entries are ever used; the rest stay 0.
  json.FieldInts("partHitPoints", e.partHitPoints, kMaxBossParts);
  // Writes each part array at its full kMaxBossParts length, so every enemy's three part lists
  // have the same length whatever its type.
  json.FieldInts("partTimers", e.partTimers, kMaxBossParts);
  json.FieldInts("partFlash", e.partFlash, kMaxBossParts);
  json.Field("maxHitPoints", e.maxHitPoints);
  json.EndObject();
}

// Serves both player shots and enemy bullets, since both pools hold Projectile, so the two dumped
// lists have exactly the same fields.
void DumpProjectile(JsonWriter& json, const Projectile& p) {
  json.BeginObject();
  json.Field("alive", p.alive);
  json.Field("age", p.age);
  json.Field("image", p.image);
  json.Field("owner", p.owner);
  json.Field("shotType", p.shotType);
  json.Field("beamCycles", p.beamCycles);
  json.FieldDouble("x", p.x);
  json.FieldDouble("y", p.y);
  json.FieldDouble("dirX", p.dirX);
  json.FieldDouble("dirY", p.dirY);
  json.FieldDouble("targetX", p.targetX);
  json.FieldDouble("targetY", p.targetY);
  json.Field("damage", p.damage);
  json.Field("moved", p.moved);
  json.Field("speed", p.speed);
  json.Field("animFrame", p.animFrame);
  json.FieldDouble("heading", p.heading);
  json.Field("homingInterval", p.homingInterval);
  json.Field("homingTurnDegrees", p.homingTurnDegrees);
  json.EndObject();
}

void DumpEffect(JsonWriter& json, const Effect& e) {
  json.BeginObject();
  json.Field("age", e.age);
  json.Field("kind", e.kind);
  json.FieldDouble("x", e.x);
  json.FieldDouble("y", e.y);
  json.FieldDouble("driftX", e.driftX);
  json.FieldDouble("spin", e.spin);
  json.Field("alive", e.alive);
  json.EndObject();
}

// Writes `key` and then an array of the pool's first slots, read through PoolAt. A zero or
// negative count gives an empty array.
template <typename T, int N, typename Dump>
void DumpList(JsonWriter& json, const char* key, const Pool<T, N>& pool, int count, Dump dump) {
  json.Key(key);
  json.BeginArray();
  // Stops at the pool's capacity N as well, so a count larger than the pool never indexes past its
  // last slot.
  for (int i = 0; i < count && i < N; ++i) {
    dump(json, PoolAt(pool, i));
  }
  json.EndArray();
}

}  // namespace

// Writes the World's scalar fields into the object the caller opened, then the backdrop and the
// player as nested objects. The lists are left to DumpWorldLists so that a caller can leave them
// out.
void DumpWorldFields(JsonWriter& json, const World& world) {
  json.Field("flowState", world.flowState);
  json.Field("flowTimer", world.flowTimer);
  json.Field("stageNumber", world.stageNumber);
  json.Field("practice", world.practice);
  json.Key("backdrop");
  DumpBackdrop(json, world.backdrop);
  json.Field("stageLoaded", world.stageLoaded);
  json.Field("score", world.score);
  json.FieldDouble("scoreMultiplier", world.scoreMultiplier);
  json.Field("multiplierTimer", world.multiplierTimer);
  json.Field("stageScore", world.stageScore);
  json.Field("warningStartFrame", world.warningStartFrame);
  json.Field("warningAlpha", world.warningAlpha);
  json.Field("warningBlinks", world.warningBlinks);
  json.Field("fadeLevel", world.fadeLevel);
  json.Field("continueChoice", world.continueChoice);
  json.Field("continueBlink", world.continueBlink);
  json.Field("continueFrames", world.continueFrames);
  json.Field("gameOverFrames", world.gameOverFrames);
  json.Field("gameOverFade", world.gameOverFade);
  // Writes the counts here even when lists are not dumped, so each dump shows how many slots
  // DumpWorldLists would print.
  json.Field("enemyCount", world.enemyCount);
  json.Field("shotCount", world.shotCount);
  json.Field("bulletCount", world.bulletCount);
  json.Field("effectCount", world.effectCount);
  json.Field("eventCount", world.eventCount);
  json.Field("lastEventIndex", world.lastEventIndex);
  json.Field("bossPending", world.bossPending);
  json.Field("clearCountdown", world.clearCountdown);
  json.Field("hudAlpha", world.hudAlpha);
  json.Field("savedFrameCounter", world.savedFrameCounter);
  json.Key("player");
  DumpPlayer(json, world.player);
}

// Pairs each pool with its own count field. Enemies use enemyCount, shots use shotCount, bullets
// use bulletCount and effects use effectCount.
void DumpWorldLists(JsonWriter& json, const World& world) {
  DumpList(json, "enemies", world.enemies, world.enemyCount, DumpEnemy);
  DumpList(json, "playerShots", world.playerShots, world.shotCount, DumpProjectile);
  DumpList(json, "enemyBullets", world.enemyBullets, world.bulletCount, DumpProjectile);
  DumpList(json, "effects", world.effects, world.effectCount, DumpEffect);
}
