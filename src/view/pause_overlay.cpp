/*
 * Draws a frozen, paused field dimmed by a black picture, then the caption and a hint line built
 * from the current key and pad bindings.
 */
#include "view/pause_overlay.h"

#include <string>
#include <vector>

#include "core/input.h"

#include "assets/image_bank.h"
#include "core/globals.h"
#include "platform/draw.h"
#include "platform/window.h"
#include "view/lettering.h"

// The header writes the field height as a number; this ties that number to the screen height, so
// the caption stays centred on the field.
static_assert(kPauseCaptionTop == (kScreenHeight - 37) / 2,
              "the caption is centred on the field by its line height");

void DrawPauseOverlay() {
  const int black = ImageOf(TheImageBank, Pic::EtcBlack);
  SetBlendMode(kBlendAlpha, kPauseDimOpacity);
  DrawImage(0, 0, black, 1);
  // Put back so that what is drawn after the overlay is not drawn at the dim opacity.
  SetBlendMode(kBlendNone, 0);

  DrawTextCentred(kScreenWidth / 2, kPauseCaptionTop, kPauseCaption, TextSize::Caption);

  DrawTextCentred(kScreenWidth / 2, kPauseHintTop, PauseHint(), TextSize::Body);
}

std::string PauseHint() {
  // The keys that go on from here, as the player has bound them; the pad's
  // buttons apart from the keys.
  const char* pauseKey = KeyName(keyBindings.pause);
  std::vector<HintPart> parts = {
      {std::string(pauseKey != nullptr ? pauseKey : "?") + ": resume", 0},
      {"Tab: options", 0},
  };
  if (padPresent == 1) {
    parts.push_back(
        {std::string("Pad: ") + PadButtonName(padBindings.pause) + " resume, Back options", 1});
  }
  return FitHint(parts, kHintWidth);
}
