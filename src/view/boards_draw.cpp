/*
 * Draws the boards screen back to front: the stage scenery under a dark veil, the heading with the
 * board's name and period choice, one body chosen by the page, and the key hint at the foot. The
 * body is the replays list; or the My runs table with the chosen run's detail; or the status text
 * when a board has no rows; or the ranked rows with the player's own-place line. Drawing reads the
 * scene only, except that each draw also moves the title backdrop on one step. BoardsFooterHint
 * reads the key and pad bindings to name the keys.
 */
#include <algorithm>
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
#include "view/list_draw.h"
#include "view/replays_scene.h"

namespace {

// Indexed by scene->board, so the titles are in page order.
constexpr const char* kBoardTitles[kBoardsPageCount] = {"Whole game", "Stage 1", "Stage 2",
                                                        "Stage 3",    "My runs", "Replays"};
// Indexed by scene->period, in the same order as kBoardPeriodParams.
constexpr const char* kPeriodTitles[kBoardPeriods] = {"All time", "This week"};

// Rows: rank right-aligned, name, score right-aligned, date.
constexpr int kRankRight = 92;
// Pixel positions of the row columns; kNameWidest is the width Fitted cuts names to.
constexpr int kNameX = 112;
constexpr int kNameWidest = 250;
constexpr int kScoreRight = 478;
constexpr int kDateX = 504;
constexpr int kRowsTop = 104;
constexpr int kRowStep = kListRowStep;
// The extra height a "..." gap marker adds above a row.
constexpr int kGapStep = 12;
constexpr int kFooterY = 452;
constexpr int kDimAlpha = 150;

// The scenery behind the screen previews the board's stage, as the title's
// area list does, under a dark veil the lettering reads over.
void DrawScenery(const BoardsScene* scene) {
  // With no image bank the scenery is skipped, but the veil is still drawn.
  Backdrop* backdrop = TheImageBank != nullptr ? TheImageBank->titleBackdrop : nullptr;
  if (backdrop != nullptr) {
    // Advanced once per drawn frame, so the scenery scrolls while the screen is shown.
    AdvanceBackdrop(backdrop);
    // Stage boards 1 to 3 show their own stage; every other page shows stage 1.
    backdrop->stage = scene->board >= 1 && scene->board <= 3 ? scene->board : 1;
    DrawBackdrop(backdrop);
  }
  SetBlendMode(kBlendAlpha, 170);
  DrawImage(0, 0, ImageOf(TheImageBank, Pic::EtcBlack), 1);
  SetBlendMode(kBlendNone, 0);
}

// A name cut to fit its column, marked as cut.
std::string Fitted(const std::string& name) {
  if (TextWidth(name, TextSize::Body) <= kNameWidest) {
    return name;
  }
  std::string cut = name;
  // Drops one character at a time from the end until the cut plus "..." fits; if nothing fits,
  // only "..." is drawn.
  while (!cut.empty() && TextWidth(cut + "...", TextSize::Body) > kNameWidest) {
    cut.pop_back();
  }
  return cut + "...";
}

void DrawHeading(const BoardsScene* scene) {
  DrawTextCentred(kScreenWidth / 2, 6, kBoardTitles[scene->board], TextSize::Caption);
  const int half = TextWidth(kBoardTitles[scene->board], TextSize::Caption) / 2;
  const int blink = Blink(scene->frames);
  // The arrows sit 30 px outside each end of the title, so they follow the title's width.
  DrawTextCentred(kScreenWidth / 2 - half - 30, 6, "<", TextSize::Caption, blink);
  DrawTextCentred(kScreenWidth / 2 + half + 30, 6, ">", TextSize::Caption, blink);
  // The loop condition ends the loop at once off a board page, so the period choices appear only
  // on board pages; the chosen one is gold.
  for (int p = 0; p < kBoardPeriods && OnBoardPage(*scene); ++p) {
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
    // A row after a gap in ranks gets a "..." marker 8 px above it and is pushed down by kGapStep.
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
    // Only the first ten characters of submittedAt are drawn.
    DrawText(kDateX, y, e.submittedAt.substr(0, 10), TextSize::Body, kDimAlpha, tone);
    y += kRowStep;
  }
  return y;
}

// My runs: date, board, score and standing, a window of rows that follows
// the cursor, and below them the chosen run's standing in full.
constexpr int kMyDateX = 30;
constexpr int kMyBoardX = 190;
constexpr int kMyScoreRight = 400;
constexpr int kMyStateX = 420;
constexpr int kMyStateWidest = 200;

void DrawMyRuns(const BoardsScene* scene) {
  DrawText(kMyDateX, 78, "Date (UTC)", TextSize::Body, kDimAlpha);
  DrawText(kMyBoardX, 78, "Board", TextSize::Body, kDimAlpha);
  DrawRight(kMyScoreRight, 78, "Score", kDimAlpha, TextTone::Plain);
  DrawText(kMyStateX, 78, "Standing", TextSize::Body, kDimAlpha);
  const int count = static_cast<int>(scene->myRuns.size());
  // Picks the first visible row so the cursor is the last row shown, but never starts past count -
  // kMyRunsShown or before 0. With a window of 10 and 25 runs: cursor 3 gives 0, cursor 15 gives
  // 6, cursor 24 gives 15.
  const int first = std::max(0, std::min(scene->cursor - kMyRunsShown + 1, count - kMyRunsShown));
  int y = kRowsTop;
  for (int i = first; i < count && i < first + kMyRunsShown; ++i) {
    const LoggedRun& run = scene->myRuns[static_cast<std::size_t>(i)];
    if (i == scene->cursor) {
      Band(20, y - 1, kScreenWidth - 40, kRowStep, Pic::EtcWhite, Blink(scene->frames) / 4);
    }
    // Accepted runs are gold, rejected runs red, and every other standing is plain.
    const TextTone tone = run.standing == RunStanding::Accepted   ? TextTone::Gold
                          : run.standing == RunStanding::Rejected ? TextTone::Red
                                                                  : TextTone::Plain;
    DrawText(kMyDateX, y, run.date, TextSize::Body, kDimAlpha);
    DrawText(kMyBoardX, y, BoardTitle(run.kind), TextSize::Body, 255);
    DrawRight(kMyScoreRight, y, std::to_string(run.score), 255, TextTone::Plain);
    DrawText(kMyStateX, y, FitHint({{MyRunState(run), 0}}, kMyStateWidest), TextSize::Body, 255,
             tone);
    y += kRowStep;
  }
  // This guard skips the detail when there are no runs (cursor 0, count 0).
  if (scene->cursor < count) {
    std::vector<std::string> lines = Wrap(
        MyRunDetail(scene->myRuns[static_cast<std::size_t>(scene->cursor)]), 580, TextSize::Body);
    // Long detail is cut to kMyRunDetailLines, and the last kept line is marked with " ..." and
    // fitted to the width.
    if (static_cast<int>(lines.size()) > kMyRunDetailLines) {
      lines.resize(kMyRunDetailLines);
      lines.back() = FitHint({{lines.back() + " ...", 0}}, 580);
    }
    DrawLines(lines, kRowsTop + kMyRunsShown * kRowStep + 6, 255, TextTone::Plain);
  }
}

std::string KeyLabel(int code) {
  const char* name = KeyName(code);
  // A code with no name is shown as "?".
  return name != nullptr ? name : "?";
}

void DrawFooter(const BoardsScene* scene) {
  DrawTextCentred(kScreenWidth / 2, kFooterY, BoardsFooterHint(*scene), TextSize::Body, kDimAlpha);
}

}  // namespace

// Names pad buttons when a pad is present and keys otherwise. The parts offered depend on the
// case, checked in order: the Replays page (which works offline), offline, a failed read, My runs,
// then a board.
std::string BoardsFooterHint(const BoardsScene& scene) {
  // With a pad in use its buttons are named, marked as the pad's: its B is
  // not the keyboard's.
  const bool pad = padPresent == 1;
  const std::string lead = pad ? "Pad: " : "";
  const HintPart back = {pad ? "B back" : "Esc back", 0};
  const std::string shot = pad ? PadButtonName(padBindings.shot) : KeyLabel(keyBindings.shot);
  const std::string sword = pad ? PadButtonName(padBindings.sword) : KeyLabel(keyBindings.sword);
  const BoardPage& page = CurrentPage(scene);
  const std::string sides = pad ? std::string("Left/Right")
                                : KeyLabel(keyBindings.left) + "/" + KeyLabel(keyBindings.right);
  const std::string upDown =
      pad ? std::string("Up/Down") : KeyLabel(keyBindings.up) + "/" + KeyLabel(keyBindings.down);
  if (scene.board == kReplaysPage) {
    return FitHint({{lead + sides + " page", 0},
                    {upDown + " replay", 2},
                    {shot + " play", scene.replays.list.empty() ? 3 : 0},
                    back},
                   kHintWidth);
  }
  // Offline, only paging and going back are offered.
  if (!scene.online) {
    return FitHint({{lead + sides + " page", 0}, back}, kHintWidth);
  }
  // After a failed read, the shot key reads the page again.
  if (page.load == BoardLoad::Failed) {
    return FitHint({{lead + shot + " read again", 0}, back}, kHintWidth);
  }
  if (scene.board == kMyRunsPage) {
    return FitHint({{lead + sides + " board", 0}, {upDown + " run", 2}, {shot + " watch", 1}, back},
                   kHintWidth);
  }
  return FitHint({{lead + sides + " board", 0},
                  {upDown + " entry", 2},
                  {shot + " watch", 0},
                  {sword + " week/all", 1},
                  back},
                 kHintWidth);
}

// The status line is worked out once; where it appears depends on the page.
void DrawBoards(const BoardsScene* scene) {
  DrawScenery(scene);
  DrawHeading(scene);
  const BoardPage& page = CurrentPage(*scene);
  const std::string status = BoardsStatusLine(*scene);
  if (scene->board == kReplaysPage) {
    DrawReplays(&scene->replays, scene->frames);
    // With no replays listed, the status is the body itself, and it is red when the folder has a
    // problem.
    if (scene->replays.list.empty()) {
      DrawLines(Wrap(status, 560, TextSize::Body), 200, 255,
                scene->replays.folderProblem.empty() ? TextTone::Plain : TextTone::Red);
    } else if (!status.empty()) {
      DrawMessageBox(status, true);
    }
  } else if (scene->board == kMyRunsPage && !scene->myRuns.empty()) {
    DrawMyRuns(scene);
    if (!status.empty()) {
      DrawMessageBox(status, scene->replayTicket == 0);
    }
  } else if (page.rows.empty()) {
    const bool trouble = !scene->online || page.load == BoardLoad::Failed;
    DrawLines(Wrap(status, 560, TextSize::Body), 200, 255,
              trouble ? TextTone::Red : TextTone::Plain);
  } else {
    DrawColumnHeads();
    const int below = DrawRows(scene, page);
    // The own-place line goes just below the last row, when there is one.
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
