/*
 * Draws the replay overlays over the frame just drawn. DrawTheatre places the panel with
 * TheatrePanelBox, fills it dark, and writes the title, status, seek bar and hint on successive
 * rows. It then adds the key cells and the hit circle when the view asks for them. Every rectangle
 * goes through Fill, which restores the blend mode after itself.
 */
#include "view/theatre_draw.h"

#include <cmath>

#include "assets/image_bank.h"
#include "core/globals.h"
#include "platform/draw.h"
#include "platform/window.h"
#include "view/lettering.h"
#include "world/collisions.h"
#include "world/world.h"

namespace {

// The panel sits right of the HUD (which keeps 0..324 of the bottom rows).
constexpr int kPanelX = 328;
// The panel runs from x 328 to 4 px short of the screen's right edge.
constexpr int kPanelWidth = kScreenWidth - kPanelX - 4;
constexpr int kPad = 6;
// How far the ship's picture (and its sword) reaches around its centre.
constexpr int kShipReachX = 60;
constexpr int kShipReachY = 50;

void Fill(int x, int y, int width, int height, Pic picture, int alpha) {
  SetBlendMode(kBlendAlpha, alpha);
  DrawImageRect(x, y, 0, 0, width, height, ImageOf(TheImageBank, picture), 1, 0);
  SetBlendMode(kBlendNone, 0);
}

// Gives the x of a frame along the bar: frame 500 of 2000 on a 300 px bar lies 75 px in. A length
// of 0 puts every frame at the left end.
int BarX(const PanelBox& box, std::uint64_t frame, std::uint64_t length) {
  const int width = box.w - 2 * kPad;
  const double at = length == 0 ? 0.0 : static_cast<double>(frame) / static_cast<double>(length);
  return box.x + kPad + static_cast<int>(std::lround(at * width));
}

void DrawSeekBar(const PanelBox& box, int top, const TheatreView& view) {
  const int width = box.w - 2 * kPad;
  const int barTop = top + TextHeight(TextSize::Body);
  // A faint track, then the part already played at 170, both 6 px tall below the label line.
  Fill(box.x + kPad, barTop, width, 6, Pic::EtcWhite, 50);
  Fill(box.x + kPad, barTop, BarX(box, view.frame, view.length) - box.x - kPad, 6, Pic::EtcWhite,
       170);
  // Every mark gets its tick; a label that would run into the one before
  // is left out (a stage's mid-boss and boss may lie close).
  int labelsEnd = -1000;
  for (const TheatreMarkView& mark : view.marks) {
    const int x = BarX(box, mark.frame, view.length);
    Fill(x, barTop - 3, 2, 12, Pic::EtcWhite, mark.boss ? 150 : 240);
    const std::string label = mark.boss ? "B" : std::to_string(mark.stage);
    // Only boss labels are ever dropped; a stage label is drawn even when it overlaps. labelsEnd
    // moves only for drawn labels, to 2 px past their end.
    if (x + 3 < labelsEnd && mark.boss) {
      continue;
    }
    DrawText(x + 3, top, label, TextSize::Body, 230, mark.boss ? TextTone::Red : TextTone::Gold);
    labelsEnd = x + 3 + TextWidth(label, TextSize::Body) + 2;
  }
}

void DrawKeys(const PanelBox& box, const TheatreView& view) {
  static constexpr const char* kKeyLabels[7] = {"<", "^", ">", "v", "Z", "X", "E"};
  constexpr int kCell = 20;
  // Box y 4 is the top position, so the cells go just below the panel there and just above it
  // otherwise. They are right-aligned, with key 6 ending 2 px short of the panel's right edge.
  const int top = box.y == 4 ? box.y + box.h + 4 : box.y - kCell - 4;
  for (int k = 0; k < 7; ++k) {
    const int x = box.x + box.w - (7 - k) * (kCell + 2);
    // Held keys show white at 120 with gold lettering; the others are dark with dim lettering.
    const bool held = (view.keysHeld & (1u << k)) != 0;
    Fill(x, top, kCell, kCell, held ? Pic::EtcWhite : Pic::EtcBlack, held ? 120 : 150);
    DrawTextCentred(x + kCell / 2, top + 1, kKeyLabels[k], TextSize::Body, held ? 255 : 110,
                    held ? TextTone::Gold : TextTone::Plain);
  }
}

// A ring of dots on the hit circle, black under white so it reads on any
// backdrop, and its centre.
void DrawHitCircle(const World& world) {
  const double cx = std::trunc(world.player.x);
  const double cy = std::trunc(world.player.y - kShipCentreAbove);
  constexpr int kDots = 24;
  // Every black dot is drawn before any white one, so no dot's dark ground covers a neighbour's
  // white centre.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kDots; ++i) {
      const double angle = 2.0 * 3.14159265358979 * i / kDots;
      const int x = static_cast<int>(std::lround(cx + kShipHitRadius * std::cos(angle)));
      const int y = static_cast<int>(std::lround(cy + kShipHitRadius * std::sin(angle)));
      if (pass == 0) {
        Fill(x - 1, y - 1, 3, 3, Pic::EtcBlack, 200);
      } else {
        Fill(x, y, 1, 1, Pic::EtcWhite, 255);
      }
    }
  }
  Fill(static_cast<int>(cx) - 1, static_cast<int>(cy) - 1, 3, 3, Pic::EtcBlack, 200);
  Fill(static_cast<int>(cx), static_cast<int>(cy), 1, 1, Pic::EtcWhite, 255);
}

}  // namespace

// The height matches DrawTheatre's rows: four text lines plus 20 px of gaps and margin. The ship
// overlaps when its picture reaches right past the panel's left edge and down past its top, so any
// ship with x up to 268 keeps the panel at the bottom.
PanelBox TheatrePanelBox(double shipX, double shipY) {
  // Title, status, the marks' labels over the bar, the bar, the hint.
  const int height = 4 * TextHeight(TextSize::Body) + 20;
  PanelBox box{kPanelX, kScreenHeight - height - 4, kPanelWidth, height};
  const bool overlaps = shipX + kShipReachX > box.x && shipY + kShipReachY > box.y;
  if (overlaps) {
    box.y = 4;
  }
  return box;
}

void DrawTheatre(const World& world, const TheatreView& view) {
  // Nothing is drawn without loaded pictures.
  if (TheImageBank == nullptr) {
    return;
  }
  const PanelBox box = TheatrePanelBox(world.player.x, world.player.y);
  Fill(box.x, box.y, box.w, box.h, Pic::EtcBlack, 150);
  const int line = TextHeight(TextSize::Body);
  int y = box.y + 2;
  DrawText(box.x + kPad, y, view.title, TextSize::Body, 255, TextTone::Gold);
  y += line;
  DrawText(box.x + kPad, y, view.status, TextSize::Body);
  // Leaves 4 px more before the mark labels. The seek bar then takes a label line plus its 6 px
  // bar, hence line + 10 before the hint.
  y += line + 4;
  DrawSeekBar(box, y, view);
  y += line + 10;
  DrawText(box.x + kPad, y, view.hint, TextSize::Body, 200);
  if (view.showInput) {
    DrawKeys(box, view);
  }
  if (view.showHitCircle) {
    DrawHitCircle(world);
  }
}
