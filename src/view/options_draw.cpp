// The options screen's drawing and the lines of text it shows from the
// bindings; what the screen does is options_screen.cpp's.
#include <iterator>
#include <string>
#include <vector>

#include "assets/image_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "view/lettering.h"
#include "view/options_screen.h"
#include "view/pause_overlay.h"

namespace {

// Layout: the caption, then the rows shown in their groups between a line
// saying more rows lie above and one saying more lie below, then one line at
// the foot.
constexpr int kCaptionY = 8;
constexpr int kMoreAboveY = 47;
constexpr int kFirstRowY = 70;
constexpr int kRowPitch = 18;
constexpr int kGroupGap = 5;
constexpr int kLabelX = 70;
constexpr int kValueX = 300;
constexpr int kValueRight = 628;
constexpr int kFootY = 452;
constexpr int kPanelOpacity = 170;
// Over a paused stage the field is busy with enemies, bullets and the HP
// panel: the rows need a darker ground than the pause's own dimming.
constexpr int kPausedPanelOpacity = 232;
static_assert(kPausedPanelOpacity > kPauseDimOpacity, "the rows read over the paused field");

// The rows that open a group, with a small gap above them.
constexpr OptionsRow kGroupStarts[] = {OptionsRow::KeyReplayStart, OptionsRow::PadShot,
                                       OptionsRow::MusicVolume,    OptionsRow::WindowScale,
                                       OptionsRow::Online,         OptionsRow::Back};

// Where `row` is drawn with `first` at the top of the list.
int RowY(int first, int row) {
  int y = kFirstRowY + (row - first) * kRowPitch;
  for (const OptionsRow start : kGroupStarts) {
    y += static_cast<int>(start) > first && static_cast<int>(start) <= row ? kGroupGap : 0;
  }
  return y;
}

// The "more below" line stays put: under the last row as low as it can be,
// when every group gap falls inside the list (the tests check it clears
// the foot).
constexpr int kMoreBelowY = kFirstRowY + (kOptionsRowsShown - 1) * kRowPitch +
                            static_cast<int>(std::size(kGroupStarts)) * kGroupGap + kRowPitch + 2;
constexpr int kMoreTextAlpha = 170;

// The end of `text` that fits `width`, with "..." before it when cut.
std::string FitTail(const std::string& text, int width) {
  if (TextWidth(text, TextSize::Body) <= width) {
    return text;
  }
  std::string tail = text;
  while (!tail.empty() && TextWidth("..." + tail, TextSize::Body) > width) {
    tail.erase(0, 1);
  }
  return "..." + tail;
}

bool HasPad(const OptionsScreen& screen) {
  return screen.values.padGuid[0] != '\0';
}

std::string KeyLabel(int code) {
  const char* name = KeyName(code);
  return name != nullptr ? name : "?";
}

// The pad's confirm buttons: A always, and the bound shot button.
std::string PadConfirmLabel(const OptionsScreen& screen) {
  const int shot = screen.values.pad.shot;
  return shot == kPadButtonA ? std::string("A") : std::string("A/") + PadButtonName(shot);
}

// What the text field's keys do. With a pad in use its buttons take turns
// with the keys every three seconds: the two do not fit one line.
std::string EditHint(const OptionsScreen& screen) {
  constexpr int kTurnFrames = 180;
  if (HasPad(screen) && (screen.frames / kTurnFrames) % 2 == 1) {
    return FitHint({{"Pad: Up/Down/Right spell", 0},
                    {"B erases", 2},
                    {PadConfirmLabel(screen) + " keeps", 0},
                    {"Back cancels", 1}},
                   kHintWidth);
  }
  return "Type the text; Backspace erases, Enter keeps, Tab cancels";
}

}  // namespace

void DrawOptions(const OptionsScreen* screen) {
  SetBlendMode(kBlendAlpha, screen->fromPause ? kPausedPanelOpacity : kPanelOpacity);
  DrawImage(0, 0, ImageOf(TheImageBank, Pic::EtcBlack), 1);
  SetBlendMode(kBlendNone, 0);
  DrawTextCentred(kScreenWidth / 2, kCaptionY, "OPTIONS", TextSize::Caption);

  const bool blinkOn = (screen->frames / 20) % 2 == 0;
  const int first = screen->firstShown;
  const int end = first + kOptionsRowsShown;
  if (first > 0) {
    DrawTextCentred(kScreenWidth / 2, kMoreAboveY, "more rows above", TextSize::Body,
                    kMoreTextAlpha);
  }
  if (end < kOptionsRowCount) {
    DrawTextCentred(kScreenWidth / 2, kMoreBelowY, "more rows below", TextSize::Body,
                    kMoreTextAlpha);
  }
  for (int row = first; row < end && row < kOptionsRowCount; ++row) {
    const OptionsRow id = static_cast<OptionsRow>(row);
    const int y = RowY(first, row);
    const bool here = screen->cursor == row;
    const TextTone tone = here ? TextTone::Gold : TextTone::Plain;
    if (here) {
      DrawText(kLabelX - 22, y, ">", TextSize::Body, 255, TextTone::Gold);
    }
    DrawText(kLabelX, y, OptionsRowLabel(id), TextSize::Body, 255, tone);
    std::string value = OptionsValueText(screen, id);
    const bool waiting = here && screen->mode != OptionsMode::Browse;
    if (waiting && screen->mode == OptionsMode::EditText) {
      value = FitTail(value + (blinkOn ? "_" : " "), kValueRight - kValueX);
    } else {
      value = FitTail(value, kValueRight - kValueX);
    }
    const bool conflict = OptionsRowConflicts(screen->values, id);
    const int alpha = waiting && screen->mode != OptionsMode::EditText && !blinkOn ? 110 : 255;
    DrawText(kValueX, y, value, TextSize::Body, alpha, conflict ? TextTone::Red : tone);
  }

  DrawTextCentred(kScreenWidth / 2, kFootY, OptionsFootLine(screen), TextSize::Body, 255,
                  screen->messageIsWarning ? TextTone::Red : TextTone::Plain);
}

std::string OptionsFootLine(const OptionsScreen* screen) {
  if (!screen->message.empty()) {
    return FitHint({{screen->message, 0}}, kHintWidth);
  }
  if (screen->mode == OptionsMode::EditText) {
    return FitHint({{EditHint(*screen), 0}}, kHintWidth);
  }
  if (screen->mode != OptionsMode::Browse) {
    return "";
  }
  const KeyBindings& keys = screen->values.keys;
  std::vector<HintPart> parts = {
      {"Up/Down choose", 3},
      {"Left/Right change", 2},
      {"Enter/" + KeyLabel(keys.shot) + " set", 0},
      {"Tab/" + KeyLabel(keys.sword) + " back", 0},
  };
  if (HasPad(*screen)) {
    parts.push_back({"Pad: " + PadConfirmLabel(*screen) + " set, B back", 1});
  }
  return FitHint(parts, kHintWidth);
}

std::string TitleOptionsHint() {
  return padPresent == 1 ? "Tab (pad Back): options" : "Tab: options";
}

std::string TitleBoardsHint() {
  return padPresent == 1 ? "B (pad Y): boards" : "B: boards";
}

void DrawTitleKeyHint(int alpha) {
  DrawText(8, 6, TitleOptionsHint(), TextSize::Body, alpha);
  const std::string boards = TitleBoardsHint();
  DrawText(kScreenWidth - 8 - TextWidth(boards, TextSize::Body), 6, boards, TextSize::Body, alpha);
}
