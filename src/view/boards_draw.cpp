#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/image_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "platform/draw.h"
#include "platform/window.h"
#include "view/backdrop.h"
#include "view/boards_scene.h"
#include "view/lettering.h"

namespace {

constexpr const char* kBoardTitles[api::kBoardCount] = {"Whole game", "Stage 1", "Stage 2",
                                                        "Stage 3"};
constexpr const char* kPeriodTitles[kBoardPeriods] = {"All time", "This week"};

// Rows: rank right-aligned, name, score right-aligned, date.
constexpr int kRankRight = 92;
constexpr int kNameX = 112;
constexpr int kNameWidest = 250;
constexpr int kScoreRight = 478;
constexpr int kDateX = 504;
constexpr int kRowsTop = 104;
constexpr int kRowStep = 21;
constexpr int kGapStep = 12;
constexpr int kFooterY = 452;
constexpr int kDimAlpha = 150;

int Blink(int frames) {
  // 255 down to 95 and back over 80 frames: a cursor that breathes.
  return 95 + std::abs(160 - (frames * 4) % 320);
}

// The scenery behind the screen previews the board's stage, as the title's
// area list does, under a dark veil the lettering reads over.
void DrawScenery(const BoardsScene* scene) {
  Backdrop* backdrop = TheImageBank != nullptr ? TheImageBank->titleBackdrop : nullptr;
  if (backdrop != nullptr) {
    AdvanceBackdrop(backdrop);
    backdrop->stage = scene->board == 0 ? 1 : scene->board;
    DrawBackdrop(backdrop);
  }
  SetBlendMode(kBlendAlpha, 170);
  DrawImage(0, 0, ImageOf(TheImageBank, Pic::EtcBlack), 1);
  SetBlendMode(kBlendNone, 0);
}

void Band(int x, int y, int width, int height, Pic picture, int alpha) {
  SetBlendMode(kBlendAlpha, alpha);
  DrawImageRect(x, y, 0, 0, width, height, ImageOf(TheImageBank, picture), 1, 0);
  SetBlendMode(kBlendNone, 0);
}

// Words broken into lines no wider than `width`; a word wider than that
// stands on a line of its own.
std::vector<std::string> Wrap(const std::string& text, int width, TextSize size) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string word = text.substr(at, end - at);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && TextWidth(longer, size) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    at = end + 1;
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

// A name cut to fit its column, marked as cut.
std::string Fitted(const std::string& name) {
  if (TextWidth(name, TextSize::Body) <= kNameWidest) {
    return name;
  }
  std::string cut = name;
  while (!cut.empty() && TextWidth(cut + "...", TextSize::Body) > kNameWidest) {
    cut.pop_back();
  }
  return cut + "...";
}

void DrawRight(int right, int y, const std::string& text, int alpha, TextTone tone) {
  DrawText(right - TextWidth(text, TextSize::Body), y, text, TextSize::Body, alpha, tone);
}

void DrawHeading(const BoardsScene* scene) {
  DrawTextCentred(kScreenWidth / 2, 6, kBoardTitles[scene->board], TextSize::Caption);
  const int half = TextWidth(kBoardTitles[scene->board], TextSize::Caption) / 2;
  const int blink = Blink(scene->frames);
  DrawTextCentred(kScreenWidth / 2 - half - 30, 6, "<", TextSize::Caption, blink);
  DrawTextCentred(kScreenWidth / 2 + half + 30, 6, ">", TextSize::Caption, blink);
  for (int p = 0; p < kBoardPeriods; ++p) {
    const bool shown = p == scene->period;
    DrawTextCentred(kScreenWidth / 2 + (p == 0 ? -80 : 80), 48, kPeriodTitles[p], TextSize::Body,
                    shown ? 255 : 110, shown ? TextTone::Gold : TextTone::Plain);
  }
}

void DrawColumnHeads() {
  DrawRight(kRankRight, 78, "Rank", kDimAlpha, TextTone::Plain);
  DrawText(kNameX, 78, "Name", TextSize::Body, kDimAlpha);
  DrawRight(kScoreRight, 78, "Score", kDimAlpha, TextTone::Plain);
  DrawText(kDateX, 78, "Date", TextSize::Body, kDimAlpha);
}

// The rows; returns the y below the last.
int DrawRows(const BoardsScene* scene, const BoardPage& page) {
  int y = kRowsTop;
  for (std::size_t i = 0; i < page.rows.size(); ++i) {
    const BoardRow& row = page.rows[i];
    if (row.afterGap) {
      DrawText(kNameX, y - 8, "...", TextSize::Body, kDimAlpha);
      y += kGapStep;
    }
    if (static_cast<int>(i) == scene->cursor) {
      Band(20, y - 1, kScreenWidth - 40, kRowStep, Pic::EtcWhite, Blink(scene->frames) / 4);
    }
    const TextTone tone = row.own ? TextTone::Gold : TextTone::Plain;
    const BoardEntry& e = row.entry;
    DrawRight(kRankRight, y, std::to_string(e.rank), 255, tone);
    DrawText(kNameX, y, Fitted(e.name), TextSize::Body, 255, tone);
    DrawRight(kScoreRight, y, std::to_string(e.score), 255, tone);
    DrawText(kDateX, y, e.submittedAt.substr(0, 10), TextSize::Body, kDimAlpha, tone);
    y += kRowStep;
  }
  return y;
}

void DrawLines(const std::vector<std::string>& lines, int y, int alpha, TextTone tone) {
  for (const std::string& line : lines) {
    DrawTextCentred(kScreenWidth / 2, y, line, TextSize::Body, alpha, tone);
    y += kRowStep + 2;
  }
}

// A message over the rows: a download under way, or why a choice came to
// nothing.
void DrawMessageBox(const std::string& text, bool trouble) {
  const std::vector<std::string> lines = Wrap(text, 520, TextSize::Body);
  const int height = static_cast<int>(lines.size()) * (kRowStep + 2) + 28;
  const int top = 240 - height / 2;
  Band(40, top, kScreenWidth - 80, height, Pic::EtcBlack, 235);
  Band(40, top, kScreenWidth - 80, 2, Pic::EtcWhite, 120);
  Band(40, top + height - 2, kScreenWidth - 80, 2, Pic::EtcWhite, 120);
  DrawLines(lines, top + 14, 255, trouble ? TextTone::Red : TextTone::Plain);
}

std::string KeyLabel(int code) {
  const char* name = KeyName(code);
  return name != nullptr ? name : "?";
}

void DrawFooter(const BoardsScene* scene) {
  std::string hint;
  if (padPresent == 1) {
    hint = std::string("Left/Right board  Up/Down entry  ") + PadButtonName(padBindings.shot) +
           " watch  " + PadButtonName(padBindings.sword) + " week/all  B back";
  } else {
    hint = KeyLabel(keyBindings.left) + "/" + KeyLabel(keyBindings.right) + " board  " +
           KeyLabel(keyBindings.up) + "/" + KeyLabel(keyBindings.down) + " entry  " +
           KeyLabel(keyBindings.shot) + " watch  " + KeyLabel(keyBindings.sword) +
           " week/all  Esc back";
  }
  const BoardPage& page = CurrentPage(*scene);
  if (!scene->online) {
    hint = padPresent == 1 ? "B back" : "Esc back";
  } else if (page.load == BoardLoad::Failed) {
    hint = (padPresent == 1 ? PadButtonName(padBindings.shot) : KeyLabel(keyBindings.shot)) +
           " read again  " + (padPresent == 1 ? "B back" : "Esc back");
  }
  DrawTextCentred(kScreenWidth / 2, kFooterY, hint, TextSize::Body, kDimAlpha);
}

}  // namespace

void DrawBoards(const BoardsScene* scene) {
  DrawScenery(scene);
  DrawHeading(scene);
  const BoardPage& page = CurrentPage(*scene);
  const std::string status = BoardsStatusLine(*scene);
  if (page.rows.empty()) {
    const bool trouble = !scene->online || page.load == BoardLoad::Failed;
    DrawLines(Wrap(status, 560, TextSize::Body), 200, 255,
              trouble ? TextTone::Red : TextTone::Plain);
  } else {
    DrawColumnHeads();
    const int below = DrawRows(scene, page);
    const std::string own = OwnPlaceLine(*scene);
    if (!own.empty()) {
      DrawLines(Wrap(own, 560, TextSize::Body), below + 6, kDimAlpha, TextTone::Plain);
    }
    if (!status.empty()) {
      DrawMessageBox(status, scene->replayTicket == 0);
    }
  }
  DrawFooter(scene);
}
