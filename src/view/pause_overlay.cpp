#include "view/pause_overlay.h"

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
}
