#include "assets/image_bank.h"
#include "core/globals.h"
#include "platform/draw.h"
#include "view/backdrop.h"
#include "view/boards_scene.h"

namespace {

// The scenery behind the screen previews the board's stage, as the title's
// area list does.
void DrawScenery(const BoardsScene* scene) {
  Backdrop* backdrop = TheImageBank != nullptr ? TheImageBank->titleBackdrop : nullptr;
  if (backdrop == nullptr) {
    return;
  }
  AdvanceBackdrop(backdrop);
  backdrop->stage = scene->board == 0 ? 1 : scene->board;
  DrawBackdrop(backdrop);
}

}  // namespace

void DrawBoards(const BoardsScene* scene) {
  DrawScenery(scene);
  // A dark panel under the lettering, so it reads over any scenery.
  SetBlendMode(kBlendAlpha, 170);
  DrawImage(0, 0, ImageOf(TheImageBank, Pic::EtcBlack), 1);
  SetBlendMode(kBlendNone, 0);
}
