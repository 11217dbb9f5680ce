#include "view/pause_overlay.h"

#include <string>

#include "core/input.h"

#include "assets/image_bank.h"
#include "core/globals.h"
#include "platform/draw.h"
#include "platform/window.h"
#include "view/lettering.h"

static_assert(kPauseCaptionTop == (kScreenHeight - 37) / 2,
              "the caption is centred on the field by its line height");

void DrawPauseOverlay() {
  const int black = ImageOf(TheImageBank, Pic::EtcBlack);
  SetBlendMode(kBlendAlpha, kPauseDimOpacity);
  DrawImage(0, 0, black, 1);
  SetBlendMode(kBlendNone, 0);

  DrawTextCentred(kScreenWidth / 2, kPauseCaptionTop, kPauseCaption, TextSize::Caption);

  // The keys that go on from here, as the player has bound them.
  const char* pauseKey = KeyName(keyBindings.pause);
  std::string hint = std::string(pauseKey != nullptr ? pauseKey : "?") + ": resume";
  if (padPresent == 1) {
    hint += std::string(" (pad ") + PadButtonName(padBindings.pause) + ")";
  }
  hint += "    Tab / Back: options";
  DrawTextCentred(kScreenWidth / 2, kPauseHintTop, hint, TextSize::Body);
}
