/*
 * Draws the replays page: a heading row, then a window of listing rows that follows the cursor,
 * then the wrapped detail of the listing under the cursor. Rows this game refuses are dimmed, with
 * their ending column in red.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/window.h"
#include "view/lettering.h"
#include "view/list_draw.h"
#include "view/replays_scene.h"

namespace {

// Date, kind, score and ending; the rows sit where the boards' rows do, so
// the page reads as one of them.
constexpr int kDateX = 24;
constexpr int kKindX = 218;
constexpr int kScoreRight = 440;
constexpr int kStateX = 460;
constexpr int kStateWidest = 616 - kStateX;
constexpr int kHeadY = 78;
constexpr int kRowsTop = 104;
constexpr int kDetailWidth = 580;
constexpr int kDimAlpha = 150;

}  // namespace

void DrawReplays(const ReplaysScene* scene, int frames) {
  const int count = static_cast<int>(scene->list.size());
  // An empty list draws nothing at all, not even the headings.
  if (count == 0) {
    return;
  }
  DrawText(kDateX, kHeadY, "Date (UTC)", TextSize::Body, kDimAlpha);
  DrawText(kKindX, kHeadY, "Kind", TextSize::Body, kDimAlpha);
  DrawRight(kScoreRight, kHeadY, "Score", kDimAlpha, TextTone::Plain);
  DrawText(kStateX, kHeadY, "Ending", TextSize::Body, kDimAlpha);
  // A window of rows that follows the cursor.
  const int first = std::max(0, std::min(scene->cursor - kReplaysShown + 1, count - kReplaysShown));
  int y = kRowsTop;
  for (int i = first; i < count && i < first + kReplaysShown; ++i) {
    const ReplayListing& replay = scene->list[static_cast<std::size_t>(i)];
    if (i == scene->cursor) {
      DrawCursorBand(y, frames);
    }
    const bool playable = replay.refusal.empty();
    DrawText(kDateX, y, ReplayDateText(replay.when), TextSize::Body, kDimAlpha);
    DrawText(kKindX, y, ReplayKindTitle(replay), TextSize::Body, playable ? 255 : kDimAlpha);
    // Only a file that parsed has a score; an unread file's score column stays blank.
    if (replay.read) {
      DrawRight(kScoreRight, y, std::to_string(replay.score), playable ? 255 : kDimAlpha,
                TextTone::Plain);
    }
    DrawText(kStateX, y, FitHint({{ReplayRowState(replay), 0}}, kStateWidest), TextSize::Body, 255,
             playable ? TextTone::Plain : TextTone::Red);
    y += kListRowStep;
  }
  if (scene->cursor < count) {
    std::vector<std::string> lines =
        Wrap(ReplayDetail(scene->list[static_cast<std::size_t>(scene->cursor)]), kDetailWidth,
             TextSize::Body);
    if (scene->unlisted > 0) {
      lines.push_back(std::to_string(scene->unlisted) + " older files are not listed.");
    }
    // Cut to the detail's line limit, and the last kept line gets " ..." and is fitted to the
    // width again, so it shows that more was cut.
    if (static_cast<int>(lines.size()) > kReplayDetailLines) {
      lines.resize(kReplayDetailLines);
      lines.back() = FitHint({{lines.back() + " ...", 0}}, kDetailWidth);
    }
    DrawLines(lines, kRowsTop + kReplaysShown * kListRowStep + 6, 255, TextTone::Plain);
  }
}
