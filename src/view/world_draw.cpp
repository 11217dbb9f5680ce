#include "view/world_draw.h"

#include <cmath>
#include <iterator>

#include "assets/image_bank.h"
#include "core/globals.h"
#include "korvane_math.h"
#include "platform/draw.h"
#include "view/backdrop.h"
#include "view/effect_draw.h"
#include "view/enemy_sprites.h"
#include "world/world.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Ship pictures by hit-point band (7..9, 4..6, 0..3) and pose, with the
// top-left offset of each pose from the ship's position.
struct PosePictures {
  Pic band[3];
  int dx;
  int dy;
};
constexpr PosePictures kMovingRight = {
    {Pic::PlayerPlayerF1, Pic::PlayerPlayerF2, Pic::PlayerPlayerF3}, -50, -33};
constexpr PosePictures kMovingLeft = {
    {Pic::PlayerPlayerB1, Pic::PlayerPlayerB2, Pic::PlayerPlayerB3}, -36, -36};
constexpr PosePictures kNeutral = {
    {Pic::PlayerPlayer1, Pic::PlayerPlayer2, Pic::PlayerPlayer3}, -45, -40};
constexpr Pic kSwordPictures[3] = {Pic::PlayerPlayerSword1, Pic::PlayerPlayerSword2,
                                   Pic::PlayerPlayerSword3};
constexpr int kSwordDx = -90;
constexpr int kSwordDy = -110;

constexpr int kShipCells = 4;
constexpr int kShipCellFrames = 2;
constexpr int kSwordCells = 6;
constexpr int kSwordCellFrames = 3;
// An invincible ship shows for this many frames, then hides for as many.
constexpr int kBlinkFrames = 3;

// Options circle the ship at this radius, a third of a turn apart.
constexpr double kOptionRadius = 60.0;
constexpr int kOptionSpacingDegrees = 120;
constexpr int kOptionCells = 30;
constexpr int kOptionDx = -17;
constexpr int kOptionDy = -19;

// Player shot pictures by shotType, with their top-left offsets.
struct ShotPicture {
  Pic picture;
  int dx;
  int dy;
};
constexpr ShotPicture kShotPictures[7] = {
    {Pic::PlayerBullet, 0, 0},
    {Pic::PlayerBullet15, -16, -6},
    {Pic::PlayerBulletMinus15, -16, -6},
    {Pic::PlayerBullet30, -15, -10},
    {Pic::PlayerBulletMinus30, -15, -10},
    {Pic::PlayerBulletbig, -40, -10},
    {Pic::PlayerBulletwave, -24, -21},
};

// The beam's picture centre trails the bullet along its heading.
constexpr double kBeamDivisor = 2.1;
constexpr double kBeamReachY = 276.0;
constexpr int kBeamDrop = 5;

// HUD placement.
constexpr int kGaugeX = 0;
constexpr int kGaugeY = 388;
constexpr int kMultiplierY = 438;
constexpr int kMultiplierOnesX = 50;
constexpr int kMultiplierSeparatorX = 62;
constexpr int kMultiplierTenthsX = 69;
constexpr int kMultiplierSeparatorCell = 10;
constexpr int kScoreFrameX = 210;
constexpr int kScoreFrameY = 443;
constexpr int kScoreDigitsX = 230;
constexpr int kScoreDigitsY = 458;
constexpr int kScoreDigitStep = 9;
constexpr int kScoreDigits = 9;
constexpr int kLargestScoreShown = 999999999;

// A cell that was never loaded has no handle: nothing is drawn for it.
void DrawPicture(int x, int y, Pic pic, int cell = 0) {
  const int handle = ImageOf(TheImageBank, pic, cell);
  if (handle != -1) {
    DrawImage(x, y, handle, 1);
  }
}

void DrawPictureRotated(int x, int y, double angle, Pic pic, int cell) {
  const int handle = ImageOf(TheImageBank, pic, cell);
  if (handle != -1) {
    DrawImageRotated(x, y, 1.0, angle, handle, 1, 0);
  }
}

// 0 for hit points 7..9, 1 for 4..6, 2 for 0..3; -1 outside 0..9.
int HpBand(int hp) {
  if (hp < 0 || hp > kMaxHp) {
    return -1;
  }
  return hp >= 7 ? 0 : (hp >= 4 ? 1 : 2);
}

void SetVisibility(int visible) {
  if (visible == 1) {
    SetBlendMode(kBlendAlpha, 255);
  } else if (visible == 0) {
    SetBlendMode(kBlendAlpha, 0);
  }
}

// Counts read from the World are kept within their pools, so a damaged count
// can never walk past the records.
template <typename T, int N>
int LiveCount(const Pool<T, N>&, int count) {
  return count < 0 ? 0 : (count > N ? N : count);
}

bool ShowsBlackFade(int flowState) {
  switch (flowState) {
    case GameOver:
    case AllClear:
    case StageIntro:
    case StageClear:
    case ToTitle:
    case PracticeClear1:
    case PracticeClear2:
    case PracticeClear3:
      return true;
    default:
      return false;
  }
}

void DrawEffects(const World* world) {
  const int count = LiveCount(world->effects, world->effectCount);
  // Pickups lie under every other effect, whenever they were created.
  for (int i = 0; i < count; ++i) {
    const Effect& effect = PoolAt(world->effects, i);
    if (IsPickup(effect.kind)) {
      DrawEffect(effect);
    }
  }
  for (int i = 0; i < count; ++i) {
    const Effect& effect = PoolAt(world->effects, i);
    if (!IsPickup(effect.kind)) {
      DrawEffect(effect);
    }
  }
}

}  // namespace

void DrawWorld(const World* world) {
  DrawPicture(world->backdrop.skyOffset, 0, Pic::EtcSky);
  DrawBackdropLayers(world->backdrop.layerOffsets, world->backdrop.stage);

  const int enemies = LiveCount(world->enemies, world->enemyCount);
  for (int i = 0; i < enemies; ++i) {
    DrawEnemy(PoolAt(world->enemies, i));
  }

  DrawPlayer(world);

  const int shots = LiveCount(world->playerShots, world->shotCount);
  for (int i = 0; i < shots; ++i) {
    DrawProjectile(PoolAt(world->playerShots, i));
  }
  const int bullets = LiveCount(world->enemyBullets, world->bulletCount);
  for (int i = 0; i < bullets; ++i) {
    DrawProjectile(PoolAt(world->enemyBullets, i));
  }

  DrawEffects(world);

  SetBlendMode(kBlendAlpha, 255 - world->warningAlpha);
  DrawPicture(0, 0, Pic::EtcWarning);
  SetBlendMode(kBlendNone, 0);

  DrawContinuePrompt(world->fadeLevel, world->continueBlink, world->continueChoice);

  DrawHudGauges(world->player.hp, world->hudAlpha, world->scoreMultiplier);

  SetBlendMode(kBlendAlpha, world->hudAlpha);
  DrawPicture(kScoreFrameX, kScoreFrameY, Pic::EtcHpScore);
  DrawScore(world->score, world->hudAlpha);
  SetBlendMode(kBlendNone, 0);

  SetBlendMode(kBlendAlpha, 255 - world->gameOverFade);
  DrawPicture(0, 0, Pic::GameoverGameover);
  SetBlendMode(kBlendNone, 0);

  if (ShowsBlackFade(world->flowState)) {
    const int timer =
        world->flowTimer < 0
            ? 0
            : (world->flowTimer > kFlowFadeFrames ? kFlowFadeFrames : world->flowTimer);
    const int shown = static_cast<int>(timer * (-255.0) / 90.0 + 255.0);
    SetBlendMode(kBlendAlpha, 255 - shown);
    DrawPicture(0, 0, Pic::EtcBlack);
    SetBlendMode(kBlendNone, 0);
  }
}

namespace {

// Set only while a paused frame is drawn: the blink's hidden half would
// otherwise freeze the ship out of sight for the whole pause.
bool shipAlwaysShown = false;

}  // namespace

void DrawPausedWorld(const World* world) {
  shipAlwaysShown = true;
  DrawWorld(world);
  shipAlwaysShown = false;
}

void DrawPlayer(const World* world) {
  const Player& p = world->player;
  const int x = static_cast<int>(p.x);
  const int y = static_cast<int>(p.y);
  const int visible =
      p.invincible != 0 && !shipAlwaysShown ? (p.invincibleTimer / kBlinkFrames) % 2 : 1;
  if (p.pose == kPoseSword) {
    DrawSword(x, y, (p.swordFrames / kSwordCellFrames) % kSwordCells, p.hp, visible);
  } else {
    DrawShip(x, y, (p.frameCount / kShipCellFrames) % kShipCells, p.hp, p.pose, visible);
  }

  // The options keep showing while the ship blinks.
  const int options =
      p.optionCount < 0 ? 0 : (p.optionCount > kMaxOptions ? kMaxOptions : p.optionCount);
  const int cell = (p.optionAngle / 2) % kOptionCells;
  for (int i = 0; i < options; ++i) {
    const double theta = (90 - p.optionAngle + kOptionSpacingDegrees * i) * kPi / 180;
    DrawPicture(static_cast<int>(korvane_cos(theta) * kOptionRadius + p.x) + kOptionDx,
                static_cast<int>(korvane_sin(theta) * kOptionRadius + p.y) + kOptionDy,
                Pic::PlayerOption, cell);
  }
}

void DrawShip(int x, int y, int cell, int hp, int pose, int visible) {
  SetVisibility(visible);
  const int band = HpBand(hp);
  if (band >= 0) {
    const PosePictures& set =
        pose == kPoseRight ? kMovingRight : (pose == kPoseLeft ? kMovingLeft : kNeutral);
    DrawPicture(x + set.dx, y + set.dy, set.band[band], cell);
  }
  SetBlendMode(kBlendNone, 0);
}

void DrawSword(int x, int y, int cell, int hp, int visible) {
  SetVisibility(visible);
  const int band = HpBand(hp);
  if (band >= 0) {
    DrawPicture(x + kSwordDx, y + kSwordDy, kSwordPictures[band], cell);
  }
  SetBlendMode(kBlendNone, 0);
}

void DrawProjectile(const Projectile& p) {
  if (p.shotType == kShotSword) {
    return;
  }
  const int x = static_cast<int>(p.x);
  const int y = static_cast<int>(p.y);
  if (p.owner == kOwnerPlayer) {
    DrawPlayerShot(x, y, p.shotType);
  } else if (p.owner == kOwnerEnemy) {
    DrawEnemyBullet(x, y, p.image, p.animFrame, p.heading);
  }
}

void DrawPlayerShot(int x, int y, int shotType) {
  if (shotType < 0 || shotType >= static_cast<int>(std::size(kShotPictures))) {
    return;
  }
  const ShotPicture& shot = kShotPictures[shotType];
  DrawPicture(x + shot.dx, y + shot.dy, shot.picture);
}

void DrawEnemyBullet(int x, int y, int image, int animFrame, double heading) {
  switch (image) {
    case kBulletSmall:
      DrawPicture(x, y, Pic::EnemyEbulletEbullet1);
      break;
    case 2:
      DrawPictureRotated(x, y, heading, Pic::EnemyEbulletEbullet2, 0);
      break;
    case kBulletMedium:
      DrawPictureRotated(x, y, heading, Pic::EnemyEbulletEbullet3, 0);
      break;
    case kBulletLarge:
      DrawPictureRotated(x, y, heading, Pic::EnemyEbulletEbullet4, animFrame);
      break;
    case kBeamFiring: {
      const int cx = static_cast<int>(x - korvane_cos(heading) * 560 / kBeamDivisor);
      const int cy = static_cast<int>(y - korvane_sin(heading) * kBeamReachY + kBeamDrop);
      SetBlendMode(kBlendAdd, 255);
      DrawPictureRotated(cx, cy, heading, Pic::EnemyEbulletEbullet5, animFrame);
      SetBlendMode(kBlendNone, 0);
      break;
    }
    case kBeamCharging:
      SetBlendMode(kBlendAdd, 255);
      DrawPictureRotated(x, y + kBeamDrop, heading, Pic::EffectEbullet5Charge, animFrame);
      SetBlendMode(kBlendNone, 0);
      break;
    default:
      break;
  }
}

void DrawHudGauges(int hp, int hudAlpha, double scoreMultiplier) {
  // Hit points outside 0..9 show the nearest gauge there is.
  const int gauge = hp < 0 ? 0 : (hp > kMaxHp ? kMaxHp : hp);
  SetBlendMode(kBlendAlpha, hudAlpha);
  DrawPicture(kGaugeX, kGaugeY, static_cast<Pic>(static_cast<int>(Pic::PlayerHpHp0) + gauge));
  SetBlendMode(kBlendNone, 0);

  // Tenths by truncation, as the multiplier is summed in tenths that may land
  // just below the intended value. Two digits hold at most 9.9; anything
  // beyond (or not a number) is held to the range the cells can show.
  const double tenths = scoreMultiplier * 10.0;
  int m = 0;
  if (tenths >= 99.0) {
    m = 99;
  } else if (tenths > 0.0) {
    m = static_cast<int>(tenths);
  }
  SetBlendMode(kBlendAdd, hudAlpha);
  DrawPicture(kMultiplierOnesX, kMultiplierY, Pic::PlayerHpScoreMul, m / 10);
  DrawPicture(kMultiplierSeparatorX, kMultiplierY, Pic::PlayerHpScoreMul, kMultiplierSeparatorCell);
  DrawPicture(kMultiplierTenthsX, kMultiplierY, Pic::PlayerHpScoreMul, m % 10);
  SetBlendMode(kBlendNone, 0);
}

void DrawScore(int score, int hudAlpha) {
  // Nine cells of one digit each: negatives read as 0, larger values as the
  // largest nine-digit number, so no digit ever leaves the sheet.
  int value = score < 0 ? 0 : (score > kLargestScoreShown ? kLargestScoreShown : score);
  SetBlendMode(kBlendAdd, hudAlpha);
  int divisor = 100000000;
  for (int k = 0; k < kScoreDigits; ++k) {
    const int digit = value / divisor;
    DrawPicture(kScoreDigitsX + kScoreDigitStep * k, kScoreDigitsY, Pic::EtcHpScoreNum, digit);
    value -= digit * divisor;
    divisor /= 10;
  }
  SetBlendMode(kBlendNone, 0);
}

void DrawContinuePrompt(int fadeLevel, int continueBlink, int continueChoice) {
  SetBlendMode(kBlendAlpha, 255 - fadeLevel);
  DrawPicture(0, 158, Pic::GameoverContinue1);
  DrawPicture(217, 177, Pic::GameoverContinue2);
  DrawPicture(283, 225, Pic::GameoverYes);
  DrawPicture(293, 273, Pic::GameoverNo);
  if (fadeLevel <= 0) {
    SetBlendMode(kBlendAlpha, continueBlink);
    if (continueChoice == 0) {
      DrawPicture(0, 217, Pic::TitleBlack1);
    } else if (continueChoice == 1) {
      DrawPicture(0, 265, Pic::TitleBlack1);
    }
  }
  SetBlendMode(kBlendNone, 0);
}
