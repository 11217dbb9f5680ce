// Enemy sprites: one table row per picture an enemy can show, and the
// per-type rules that choose rows, flashes and fades from the enemy's state.
#include "view/enemy_sprites.h"

#include <cstdlib>

#include "assets/image_bank.h"
#include "core/globals.h"
#include "enemies/enemy.h"
#include "platform/draw.h"

namespace {

// Enemy types whose drawing has rules of its own.
constexpr int kTypeBurstCraft = 8;  // ENEMY10, with its two engine glows
constexpr int kTypeBoss1 = 101;
constexpr int kTypeMidboss1 = 111;
constexpr int kTypeBoss2 = 121;
constexpr int kTypeMidboss2 = 141;
constexpr int kTypeBoss3 = 151;
constexpr int kTypeMidboss3 = 181;

// Image types that are not enemy types: boss pieces and damage stages.
constexpr int kBoss1FirstPiece = 102;  // pieces 0..4 are pictures 102..106
constexpr int kBoss1CorePiece = 2;
constexpr int kMidboss2Intact = 142;
constexpr int kMidboss2Damaged = 143;
constexpr int kMidboss2Wrecked = 144;
constexpr int kMidboss2Dying = 145;
constexpr int kBoss3Body = 176;
constexpr int kBoss3Piece = 177;
constexpr int kBoss3PieceSlot = 2;  // the detachable piece's part slot

constexpr int kFlashOn = 255;
constexpr int kOpaque = 255;
// White drawn over an overlay sprite while it flashes.
constexpr int kOverlayFlashOpacity = 128;

// Death sequence lengths the fade-out spreads over.
constexpr double kOrdinaryDeathFrames = 16.0;
constexpr double kMidbossDeathFrames = 120.0;
constexpr double kBossDeathFrames = 600.0;
// A destroyed boss piece fades out over this many frames.
constexpr double kPieceFadeFrames = 60.0;
// The boss's last 180 frames: white-out, giant explosion, body gone at 90.
constexpr int kFinaleFrames = 180;
constexpr int kBodyGoneAfter = 90;
constexpr int kGiantExplosionLastCell = 41;
constexpr double kGiantExplosionScale = 3.0;
constexpr double kGiantExplosionShift = 110.0;

enum class SpriteKind {
  Plain,    // the white picture replaces the normal one while flashing
  Overlay,  // the white picture goes over the normal one at half opacity
};

// One row per image type. Columns: image type, kind, normal picture, white
// picture, whether the pictures are strips cut by animation cell, whether a
// white picture exists, top-left offset from the enemy's centre.
struct SpriteRow {
  int imageType;
  SpriteKind kind;
  Pic normal;
  Pic white;
  bool animated;
  bool hasWhite;
  int dx;
  int dy;
};

constexpr SpriteKind P = SpriteKind::Plain;
constexpr SpriteKind O = SpriteKind::Overlay;

// clang-format off
constexpr SpriteRow kSprites[] = {
    {0,   P, Pic::EnemyEnemy1,             Pic::EnemyEnemy1M,             false, true,  -61,  -26},
    {1,   P, Pic::EnemyEnemy2,             Pic::EnemyEnemy2M,             true,  true,  -74,  -25},
    {2,   P, Pic::EnemyEnemy3,             Pic::EnemyEnemy3M,             true,  true,  -60,  -20},
    {3,   P, Pic::EnemyEnemy4,             Pic::EnemyEnemy4M,             true,  true,  -35,  -24},
    {4,   P, Pic::EnemyEnemy5,             Pic::EnemyEnemy5M,             false, true,  -90,  -60},
    {5,   P, Pic::EnemyEnemy6,             Pic::EnemyEnemy6M,             true,  true,  -50,  -44},
    {6,   P, Pic::EnemyEnemy7,             Pic::EnemyEnemy7M,             true,  true,  -90,  -65},
    {7,   P, Pic::EnemyEnemy8,             Pic::EnemyEnemy8M,             true,  true,  -70,  -57},
    {8,   P, Pic::EnemyEnemy10,            Pic::EnemyEnemy10M,            false, true,  -91,  -44},
    {9,   P, Pic::EnemyEnemy11,            Pic::EnemyEnemy11M,            false, true,  -40,  -40},
    {111, P, Pic::EnemyMidboss1,           Pic::EnemyMidboss1M,           false, true,  -98,  -57},
    {142, P, Pic::EnemyMidboss2Midboss21,  Pic::EnemyMidboss2Midboss21M,  true,  true,  -57,  -40},
    {143, P, Pic::EnemyMidboss2Midboss22,  Pic::EnemyMidboss2Midboss22M,  true,  true,  -57,  -40},
    {144, P, Pic::EnemyMidboss2Midboss23,  Pic::EnemyMidboss2Midboss23M,  true,  true,  -57,  -40},
    {145, P, Pic::EnemyMidboss2Midboss24,  Pic::EnemyMidboss2Midboss24,   false, false, -57,  -40},
    {181, P, Pic::EnemyEnemy9,             Pic::EnemyEnemy9M,             false, true,  -137, -93},
    {102, O, Pic::EnemyBossBoss14,         Pic::EnemyBossBoss1M4,         false, true,  -177, -100},
    {103, O, Pic::EnemyBossBoss12,         Pic::EnemyBossBoss1M2,         false, true,  -177, -100},
    {104, O, Pic::EnemyBossBoss11,         Pic::EnemyBossBoss1M1,         false, true,  -177, -100},
    {105, O, Pic::EnemyBossBoss15,         Pic::EnemyBossBoss1M5,         false, true,  -177, -100},
    {106, O, Pic::EnemyBossBoss13,         Pic::EnemyBossBoss1M3,         false, true,  -177, -100},
    {121, O, Pic::EnemyBoss2,              Pic::EnemyBoss2M,              false, true,  -193, -170},
    {176, O, Pic::EnemyBoss3Boss32,        Pic::EnemyBoss3Boss32M,        false, true,  -201, -230},
    {177, O, Pic::EnemyBoss3Boss33,        Pic::EnemyBoss3Boss33M,        false, true,  -201, -230},
};
// clang-format on

// Glow of ENEMY10's engines: picture offsets of its two bursts.
constexpr int kBurstOffsets[2][2] = {{-75, -70}, {-15, -45}};

const SpriteRow* FindSprite(int imageType) {
  for (const SpriteRow& row : kSprites) {
    if (row.imageType == imageType) {
      return &row;
    }
  }
  return nullptr;
}

// A cell that was never loaded has no handle: nothing is drawn for it.
void DrawPicture(int x, int y, Pic pic, int cell) {
  const int handle = ImageOf(TheImageBank, pic, cell);
  if (handle != -1) {
    DrawImage(x, y, handle, 1);
  }
}

bool IsStageBoss(int type) {
  return type == kTypeBoss1 || type == kTypeBoss2 || type == kTypeBoss3;
}

double DeathFrames(int type) {
  switch (type) {
    case kTypeMidboss1:
    case kTypeMidboss2:
      return kMidbossDeathFrames;
    case kTypeBoss1:
    case kTypeBoss2:
    case kTypeBoss3:
    case kTypeMidboss3:
      return kBossDeathFrames;
    default:
      return kOrdinaryDeathFrames;
  }
}

int DeathFadeOpacity(const Enemy& e) {
  return static_cast<int>(e.deathTimer / DeathFrames(e.type) * 255.0);
}

int PieceFadeOpacity(int timer) {
  return static_cast<int>(timer / kPieceFadeFrames * 255.0);
}

// After the kill is awarded the body fades; until then a hit shows white.
void DrawBody(const Enemy& e, int x, int y, int flash) {
  if (e.killHandled == 1) {
    DrawEnemySprite(x, y, e.type, e.animFrame, kFlashOn, DeathFadeOpacity(e));
  } else {
    DrawEnemySprite(x, y, e.type, e.animFrame, flash, kOpaque);
  }
}

void DrawMidboss2(const Enemy& e, int x, int y) {
  if (e.killHandled == 1) {
    DrawEnemySprite(x, y, kMidboss2Dying, e.animFrame, 0, DeathFadeOpacity(e));
    return;
  }
  int stage = kMidboss2Intact;
  if (e.hitPoints < e.maxHitPoints / 5) {
    stage = kMidboss2Wrecked;
  } else if (e.hitPoints < e.maxHitPoints / 2) {
    stage = kMidboss2Damaged;
  }
  DrawEnemySprite(x, y, stage, e.animFrame, e.hitFlash != 0 ? kFlashOn : 0, kOpaque);
}

// Boss 1's pieces back to front; the core (piece 2) never breaks off.
constexpr int kBoss1DrawOrder[5] = {4, 3, 2, 1, 0};

void DrawBoss1(const Enemy& e, int x, int y) {
  for (int k : kBoss1DrawOrder) {
    const int t = e.partTimers[k];
    if (k != kBoss1CorePiece && e.partHitPoints[k] == 0 && t > 0) {
      DrawEnemySprite(x, y, kBoss1FirstPiece + k, e.animFrame, 0, PieceFadeOpacity(t));
    }
  }
  const bool fading = e.killHandled == 1;
  for (int k : kBoss1DrawOrder) {
    if (k != kBoss1CorePiece && e.partHitPoints[k] <= 0) {
      continue;
    }
    if (fading) {
      DrawEnemySprite(x, y, kBoss1FirstPiece + k, e.animFrame, 0, DeathFadeOpacity(e));
    } else {
      const int flash = e.partFlash[k] > 0 ? kFlashOn : 0;
      DrawEnemySprite(x, y, kBoss1FirstPiece + k, e.animFrame, flash, kOpaque);
    }
  }
}

void DrawBoss3(const Enemy& e, int x, int y) {
  const int pieceHp = e.partHitPoints[kBoss3PieceSlot];
  const int pieceTimer = e.partTimers[kBoss3PieceSlot];
  if (pieceHp == 0 && pieceTimer > 0) {
    DrawEnemySprite(x, y, kBoss3Piece, e.animFrame, 0, PieceFadeOpacity(pieceTimer));
  }
  if (e.killHandled == 1) {
    const int opacity = DeathFadeOpacity(e);
    if (pieceHp > 0) {
      DrawEnemySprite(x, y, kBoss3Piece, e.animFrame, 0, opacity);
    }
    DrawEnemySprite(x, y, kBoss3Body, e.animFrame, 0, opacity);
    return;
  }
  const bool twoPartsFlash = e.partFlash[0] > 0 || e.partFlash[1] > 0;
  const bool anyPartFlashes = twoPartsFlash || e.partFlash[kBoss3PieceSlot] > 0;
  if (pieceHp > 0) {
    DrawEnemySprite(x, y, kBoss3Piece, e.animFrame, anyPartFlashes ? kFlashOn : 0, kOpaque);
  }
  // In its middle phase the body answers only hits on parts 0 and 1.
  const bool middlePhase =
      0.2 * e.maxHitPoints <= e.hitPoints && e.hitPoints < 0.5 * e.maxHitPoints;
  const bool bodyFlashes = middlePhase ? twoPartsFlash : anyPartFlashes;
  DrawEnemySprite(x, y, kBoss3Body, e.animFrame, bodyFlashes ? kFlashOn : 0, kOpaque);
}

}  // namespace

void DrawEnemySprite(int x, int y, int imageType, int cell, int flashSprite, int opacity) {
  const SpriteRow* row = FindSprite(imageType);
  if (row == nullptr) {
    return;
  }
  if (imageType == kTypeBurstCraft && cell == 0) {
    SetBlendMode(kBlendAdd, 255);
    for (const auto& offset : kBurstOffsets) {
      DrawPicture(x + offset[0], y + offset[1], Pic::EnemyEnemy10Burst, 0);
    }
    SetBlendMode(kBlendNone, 0);
  }
  const int pictureCell = row->animated ? cell : 0;
  const bool flashing = flashSprite == kFlashOn;
  SetBlendMode(kBlendAlpha, opacity);
  if (row->kind == SpriteKind::Plain) {
    if (!flashing) {
      DrawPicture(x + row->dx, y + row->dy, row->normal, pictureCell);
    } else if (row->hasWhite) {
      DrawPicture(x + row->dx, y + row->dy, row->white, pictureCell);
    }
  } else {
    DrawPicture(x + row->dx, y + row->dy, row->normal, pictureCell);
    if (flashing) {
      SetBlendMode(kBlendAlpha, kOverlayFlashOpacity);
      DrawPicture(x + row->dx, y + row->dy, row->white, pictureCell);
    }
  }
  SetBlendMode(kBlendNone, 0);
}

void DrawEnemy(const Enemy& e) {
  const int x = static_cast<int>(e.x);
  const int y = static_cast<int>(e.y);
  const int a = kFinaleFrames - e.deathTimer;
  const int flash = e.hitFlash == 1 ? kFlashOn : 0;
  const bool stageBoss = IsStageBoss(e.type);

  if (stageBoss && a > 0) {
    const long long v = (a * 510LL) / kFinaleFrames;
    const long long opacity = 255 - std::llabs(255 - v);
    SetBlendMode(kBlendAlpha, opacity < 0 ? 0 : static_cast<int>(opacity));
    DrawPicture(0, 0, Pic::EtcWhite, 0);
    SetBlendMode(kBlendNone, 0);
  }

  // Once the white-out has peaked a defeated boss's body is gone.
  const bool bodyGone = a > kBodyGoneAfter && e.defeated != 0;
  switch (e.type) {
    case kTypeMidboss1:
    case kTypeMidboss3:
      DrawBody(e, x, y, flash);
      break;
    case kTypeBoss2:
      if (!bodyGone) {
        DrawBody(e, x, y, flash);
      }
      break;
    case kTypeMidboss2:
      DrawMidboss2(e, x, y);
      break;
    case kTypeBoss1:
      if (!bodyGone) {
        DrawBoss1(e, x, y);
      }
      break;
    case kTypeBoss3:
      if (!bodyGone) {
        DrawBoss3(e, x, y);
      }
      break;
    default:
      DrawBody(e, x, y, flash);
      break;
  }

  if (stageBoss && a > 0) {
    const long long c = std::llabs((a * 255LL) / kFinaleFrames);
    if (c <= kGiantExplosionLastCell) {
      const int handle = ImageOf(TheImageBank, Pic::EffectExplosion3, static_cast<int>(c));
      if (handle != -1) {
        DrawImageRotated(static_cast<int>(e.x + kGiantExplosionShift) - 110,
                         static_cast<int>(e.y + kGiantExplosionShift) - 110, kGiantExplosionScale,
                         0.0, handle, 1, 0);
      }
    }
  }
}
