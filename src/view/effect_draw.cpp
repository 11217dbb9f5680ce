#include "view/effect_draw.h"

#include "assets/image_bank.h"
#include "core/globals.h"
#include "platform/draw.h"
#include "world/play_records.h"

namespace {

// The three explosion sheets are handed out in turn, one per Explosion drawn,
// so explosions on screen together never share a sheet.
constexpr Pic kExplosionSheets[3] = {Pic::EffectExplosion11, Pic::EffectExplosion12,
                                     Pic::EffectExplosion13};
constexpr int kSheetCount = 3;

constexpr Pic kPickupPictures[3] = {Pic::EnemyPower1, Pic::EnemyPower2, Pic::EnemyPower3};

// Sheet cells and how many frames each is shown.
constexpr int kSparkCells = 6;
constexpr int kExplosionCells = 16;
constexpr int kSlashCells = 11;
constexpr int kPickupCells = 11;
constexpr int kSparkCellFrames = 2;
constexpr int kExplosionCellFrames = 2;
constexpr int kPickupCellFrames = 5;

// A cell that was never loaded has no handle: nothing is drawn for it.
void DrawPicture(int x, int y, Pic pic, int cell) {
  const int handle = ImageOf(TheImageBank, pic, cell);
  if (handle != -1) {
    DrawImage(x, y, handle, 1);
  }
}

// The sheet for this Explosion, moving the shared turn on. A turn left out of
// range restarts at the first sheet.
Pic TakeExplosionSheet() {
  if (TheImageBank == nullptr) {
    return kExplosionSheets[0];
  }
  int sheet = TheImageBank->explosionSheet;
  if (sheet < 0 || sheet >= kSheetCount) {
    sheet = 0;
  }
  TheImageBank->explosionSheet = sheet + 1 < kSheetCount ? sheet + 1 : 0;
  return kExplosionSheets[sheet];
}

}  // namespace

void DrawEffect(const Effect& effect) {
  const int x = static_cast<int>(effect.x);
  const int y = static_cast<int>(effect.y);
  const int age = effect.age;
  switch (effect.kind) {
    case kEffectHitSpark:
      SetBlendMode(kBlendAdd, 255);
      DrawPicture(x - 44, y - 16, Pic::EffectHit, (age / kSparkCellFrames) % kSparkCells);
      SetBlendMode(kBlendNone, 0);
      break;
    case kEffectExplosion:
      DrawPicture(x - 96, y - 96, TakeExplosionSheet(),
                  (age / kExplosionCellFrames) % kExplosionCells);
      break;
    case kEffectLargeExplosion:
      DrawPicture(x - 110, y - 110, Pic::EffectExplosion2,
                  (age / kExplosionCellFrames) % kExplosionCells);
      break;
    case kEffectSwordSlash: {
      const int handle = ImageOf(TheImageBank, Pic::EffectSwordEff, age % kSlashCells);
      if (handle != -1) {
        DrawImageRotated(x + 10, y + 5, 1.0, effect.spin, handle, 1, 0);
      }
      break;
    }
    case kPickupPower:
    case kPickupOption:
    case kPickupHeal:
      DrawPicture(x - 14, y - 17, kPickupPictures[effect.kind - kPickupPower],
                  (age / kPickupCellFrames) % kPickupCells);
      break;
    default:
      break;
  }
}
