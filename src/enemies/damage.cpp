// What a hit does to an enemy: its body and boss parts lose hit points, they
// flash white, MIDBOSS2 cues its phase changes, and the last blow starts the
// death sequence. Points and drops are the collision step's business.
#include "enemies/damage.h"

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "enemies/enemy.h"
#include "enemies/enemy_types.h"

namespace {

constexpr int kBoss1 = 101;
constexpr int kBoss3 = 151;
constexpr int kMidboss2 = 141;

// BOSS1's part 2 is its core: hits on it lower the body alone.
constexpr int kBoss1Core = 2;
// The one BOSS3 part with hit points of its own.
constexpr int kBoss3Breakable = 2;
// Parts whose flashes the dying stage bosses put out (their body flash is
// left to the sprite, which fades anyway).
constexpr int kBoss1Parts = 5;
constexpr int kBoss3Parts = 3;

// Frames a hit keeps the body or a part white.
constexpr int kFlashFrames = 4;
// A part that runs out of hit points breaks for this long: two explosions,
// then its circle is gone.
constexpr int kPartBreakFrames = 60;
// MIDBOSS2's phase cue borrows its part 0 timer for one explosion (at 29).
constexpr int kPhaseCueFrames = 30;

void BreakPartOnDamage(Enemy* e, int part, int damage) {
  e->partHitPoints[part] -= damage;
  if (e->partHitPoints[part] <= 0) {
    e->partTimers[part] = kPartBreakFrames;
  }
}

// The blow that crosses 50 % or 20 % of MIDBOSS2's hit points cues once,
// however many thresholds it crosses.
bool CrossesMidboss2Phase(const Enemy& e, double old) {
  const double hp = e.hitPoints;
  const double half = 0.5 * e.maxHitPoints;
  const double fifth = 0.2 * e.maxHitPoints;
  return (hp < half && old >= half) || (hp < fifth && old >= fifth);
}

void DamagePart(Enemy* e, int damage, int part) {
  e->partFlash[part] = kFlashFrames;
  switch (e->type) {
    case kBoss1:
      if (part != kBoss1Core && e->partHitPoints[part] > 0) {
        BreakPartOnDamage(e, part, damage);
      }
      break;
    case kBoss3:
      // Its breakable part is armoured except while the boss is in its
      // middle phase (judged on the already lowered hit points).
      if (part == kBoss3Breakable &&
          BossPhase(e->type, e->hitPoints, e->maxHitPoints) == kPhaseMid &&
          e->partHitPoints[part] > 0) {
        BreakPartOnDamage(e, part, damage);
      }
      break;
    default:
      BreakPartOnDamage(e, part, damage);
      break;
  }
}

void StartDeathSequence(Enemy* e) {
  e->defeated = 1;
  if (IsStageBoss(e->type)) {
    StopMusic(TheSoundBank);
  }
  e->deathTimer = DeathSequenceFrames(e->type);
  switch (e->type) {
    case kBoss1:
      for (int k = 0; k < kBoss1Parts; ++k) {
        e->partFlash[k] = 0;
      }
      break;
    case kBoss3:
      for (int k = 0; k < kBoss3Parts; ++k) {
        e->partFlash[k] = 0;
      }
      break;
    default:
      e->hitFlash = 0;
      break;
  }
}

}  // namespace

int TakeDamage(Enemy* e, int damage, int part) {
  e->hitPoints -= damage;
  const double old = static_cast<double>(e->hitPoints) + damage;

  if (e->type == kMidboss2 && CrossesMidboss2Phase(*e, old)) {
    PlayEffect(TheSoundBank, Sfx::Crash16C);
    e->partTimers[0] = kPhaseCueFrames;
  }

  // A part index the per-part arrays do not hold is no part at all.
  if (part >= 0 && part < kPartSlots) {
    DamagePart(e, damage, part);
  }

  if (e->hitPoints >= 0) {
    e->hitFlash = 1;
    e->hitFlashTimer = kFlashFrames;
  }
  if (e->hitPoints > 0) {
    return e->hitPoints;
  }
  StartDeathSequence(e);
  return e->hitPoints;
}
