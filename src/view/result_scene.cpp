/*
 * Runs the result scene in two phases: an optional credits roll for mode 4 and the ranking board.
 * Each phase has a 90-frame fade-in of a black overlay and a fade-out asked for by the shot key.
 * OpenResult loads the ranking and picks the first phase and the highlighted row. UpdateResult
 * advances the current phase once per frame, from credits to board and from board to
 * kResultFinished, and DrawResult draws that phase with the overlay over it. The online status
 * strip and its word wrapping live here too and are drawn as part of the board.
 */
#include "view/result_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assets/image_bank.h"
#include "assets/sound_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "korvane_math.h"
#include "platform/draw.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "view/backdrop.h"
#include "view/digits.h"
#include "view/lettering.h"

namespace {

// Both fades last this long: fadeIn and fadeOut count up to it, and ResultOverlayOpacity divides
// by the same 90.
constexpr int kFadeFrames = 90;
constexpr int kCreditStart = -300;        // the credits rest this many frames first
constexpr int kCreditEnd = 3360;          // frames of the roll
// Spread over kCreditEnd frames, this is 2880 / 3360, or 6/7 px per frame.
constexpr double kCreditTravel = 2880.0;  // picture height 3360 minus the screen

// Rows of the board: place i ends at x = 49 i, its plate at y = 106 + 55 i.
constexpr int kRowStep = 49;
// Each row starts 640 px right of its place, so row i enters from x = 640 + 49 i.
constexpr int kRowStartX = 640;
constexpr int kPlateTop = 106;
constexpr int kRowPitch = 55;
constexpr int kLabelDrop = 7;  // label and digits sit 7 px below the plate
constexpr int kDigitsIndent = 97;
constexpr double kSlideStep = 4.5;  // degrees per frame: 21 steps to arrive
constexpr double kSlideDone = 90.0;
constexpr double kPi = 3.141592653589793;

// Puts every row back at its start with angle 0, so SlideRows brings them all in again, beginning
// with row 0.
void ResetRows(ResultScene* scene) {
  for (int i = 0; i < kRankingPlaces; ++i) {
    scene->rowX[i] = kRowStartX + kRowStep * i;
    scene->rowAngle[i] = 0.0;
  }
}

// One frame of the credits phase. A held shot key asks to leave at any time, but the fade-out only
// counts once the fade-in is complete, so a press during the fade-in waits for it.
void UpdateCredits(ResultScene* scene) {
  if (scene->fadeIn < kFadeFrames) {
    ++scene->fadeIn;
    if (scene->fadeIn == kFadeFrames) {
      // The ending music starts on the frame the fade-in completes and loops until the fade-out
      // hands over to the board.
      StartMusic(TheSoundBank, Music::Ending, kPlayLoop);
    }
  }
  ++scene->creditScroll;
  // Returning here skips the clamp below for this frame; CreditsY treats any value at or past
  // kCreditEnd as the end.
  if (PadState.shot > 0 && scene->fadeOut == 0) {
    PlayDecideSound(TheSoundBank);
    scene->fadeOut = 1;
    return;
  }
  // Counting from 1 to 90 takes 89 frames, during which the overlay darkens (see
  // ResultOverlayOpacity).
  if (scene->fadeOut > 0 && scene->fadeIn == kFadeFrames) {
    ++scene->fadeOut;
    if (scene->fadeOut >= kFadeFrames) {
      // The board follows with a fade-in of its own.
      scene->fadeOut = 0;
      scene->fadeIn = 0;
      scene->phase = kResultBoard;
      StopMusic(TheSoundBank);
    }
  }
  // Clamped so the roll rests at its end.
  if (scene->creditScroll > kCreditEnd) {
    scene->creditScroll = kCreditEnd;
  }
}

// One row after the other: a row starts once the row above stands exactly at
// its place, and eases in decelerating.
void SlideRows(ResultScene* scene) {
  for (int i = 0; i < kRankingPlaces; ++i) {
    // Row 0 moves until it reaches x 0. Row i moves only while row i-1 stands at exactly 49 (i-1)
    // and row i has not reached 49 i. Because these comparisons are exact, each row must land
    // exactly on its place.
    const bool moving =
        i == 0 ? scene->rowX[0] != 0
               : scene->rowX[i - 1] == kRowStep * (i - 1) && scene->rowX[i] != kRowStep * i;
    if (!moving) {
      continue;
    }
    // x = 640 - sin(angle) * 640 + 49 i, using the angle before this frame's step. Angle 0 leaves
    // the row at its start, 45 gives about 187 + 49 i, and 90 gives 49 i, which stops the row.
    scene->rowX[i] = static_cast<int>(
        kRowStartX - korvane_sin(scene->rowAngle[i] * kPi / 180) * kRowStartX + kRowStep * i);
    scene->rowAngle[i] += kSlideStep;
    // Clamped at 90 so any later frame still computes the end place.
    if (scene->rowAngle[i] > kSlideDone) {
      scene->rowAngle[i] = kSlideDone;
    }
  }
}

// One frame of the board phase. The rows keep sliding every frame, also during either fade.
void UpdateBoard(ResultScene* scene) {
  ++scene->boardTimer;
  SlideRows(scene);
  // Once the fade-out runs, nothing else is counted: the fade-in, the timer wrap and the shot key
  // are all skipped. At 90 the phase becomes kResultFinished.
  if (scene->fadeOut > 0 && scene->fadeIn == kFadeFrames) {
    ++scene->fadeOut;
    if (scene->fadeOut >= kFadeFrames) {
      scene->phase = kResultFinished;
    }
    return;
  }
  if (scene->fadeIn < kFadeFrames) {
    ++scene->fadeIn;
  }
  if (scene->boardTimer > kFrameWrap) {
    scene->boardTimer = 0;
  }
  // Any held shot key asks to leave, also during the fade-in.
  if (PadState.shot > 0 && scene->fadeOut == 0) {
    // Only the held state is checked, so a shot still held when the credits hand over to the board
    // asks to leave again at once.
    PlayDecideSound(TheSoundBank);
    scene->fadeOut = 1;
  }
}

// Modes 1 and 2 get their own heading; every other mode gets area 3's. The board only asks for
// modes 1..3.
Pic AreaHeading(int mode) {
  switch (mode) {
    case 1:
      return Pic::TitleArea1;
    case 2:
      return Pic::TitleArea2;
    default:
      return Pic::TitleArea3;
  }
}

}  // namespace

// A score of -1 marks an empty place, and drawing skips such rows, so a freshly constructed scene
// shows no rows.
void ConstructResult(ResultScene* scene) {
  scene->phase = kResultBoard;
  scene->mode = 0;
  scene->creditScroll = kCreditStart;
  scene->boardTimer = 0;
  scene->fadeIn = 0;
  scene->fadeOut = 0;
  for (int& score : scene->scores.scores) {
    score = -1;
  }
  scene->latestScore = 0;
  scene->highlightRow = -1;
  ResetRows(scene);
}

// The note is cleared on every open, so a caller that wants one must set it after opening.
void OpenResult(ResultScene* scene, int mode) {
  scene->note.clear();
  scene->phase = kResultBoard;
  scene->creditScroll = kCreditStart;
  scene->mode = mode;
  scene->boardTimer = 0;
  scene->fadeIn = 0;
  scene->fadeOut = 0;
  scene->latestScore = 0;
  scene->highlightRow = -1;
  if (mode >= 1 && mode <= 4) {
    // LoadScoreTable fills the places and returns the score just registered. For mode 4 the
    // credits come first, and the board afterwards shows this same table.
    scene->latestScore = LoadScoreTable(&scene->scores, mode);
    if (mode == 4) {
      scene->phase = kResultCredits;
    }
  }
  // With equal scores the lowest of them is the one just registered.
  for (int i = 0; i < kRankingPlaces; ++i) {
    // A latestScore of 0 (no new score) still highlights the lowest place that holds 0. With no
    // match, highlightRow stays -1.
    if (scene->scores.scores[i] == scene->latestScore) {
      scene->highlightRow = i;
    }
  }
  ResetRows(scene);
}

// The credits phase runs until it hands over. Any other phase value, kResultFinished included,
// runs the board update.
void UpdateResult(ResultScene* scene) {
  if (scene->phase == kResultCredits) {
    UpdateCredits(scene);
  } else {
    UpdateBoard(scene);
  }
}

// Example: creditScroll 1680 gives -(1680 / 3360 * 2880) = -1440, halfway up. Negative values are
// the rest before the roll begins.
int CreditsY(int creditScroll) {
  if (creditScroll < 0) {
    return 0;
  }
  if (creditScroll >= kCreditEnd) {
    return -static_cast<int>(kCreditTravel);
  }
  return static_cast<int>(-(creditScroll / 3360.0 * kCreditTravel));
}

// While fading in, the overlay goes from 255 at fadeIn 0 down to 3 at 89. Afterwards it follows
// the fade-out: fadeOut 0 gives 0, 45 gives 255 - int(127.5) = 128, and 90 gives 255. A fade-out
// asked for during the fade-in therefore shows nothing until the fade-in is done.
int ResultOverlayOpacity(const ResultScene* scene) {
  if (scene->fadeIn < kFadeFrames) {
    return 255 - static_cast<int>(scene->fadeIn * 255.0 / 90.0);
  }
  return 255 - static_cast<int>(scene->fadeOut * (-255.0) / 90.0 + 255.0);
}

// A triangle wave between 0 and 128 that repeats about every 85 frames: t 0 gives 128, t 43 gives
// |128 - 129| = 1, and t 85 gives 127.
int HighlightIntensity(int boardTimer) {
  return std::abs(128 - (3 * boardTimer) % 256);
}

void DrawRankingBoard(const ResultScene* scene) {
  Backdrop* backdrop = TheImageBank != nullptr ? TheImageBank->titleBackdrop : nullptr;
  if (backdrop != nullptr) {
    // The backdrop shows the mode's stage scenery, and stage 1 for the whole game.
    backdrop->stage = scene->mode >= 1 && scene->mode <= 3 ? scene->mode : 1;
    AdvanceBackdrop(backdrop);
    DrawBackdrop(backdrop);
  }
  DrawImage(95, 30, ImageOf(TheImageBank, Pic::GameclearResult1), 1);
  if (scene->mode >= 1 && scene->mode <= 3) {
    DrawImage(460, 106, ImageOf(TheImageBank, AreaHeading(scene->mode)), 1);
  } else {
    DrawImage(510, 106, ImageOf(TheImageBank, Pic::GameclearAll), 1);
  }
  DrawNineDigits(320, 37, scene->latestScore);

  int places[kRankingPlaces];
  // ShownPlaces gives the place picture each row shows.
  ShownPlaces(scene->scores, places);
  for (int i = 0; i < kRankingPlaces; ++i) {
    const int score = scene->scores.scores[i];
    if (score == -1) {
      continue;
    }
    const int x = scene->rowX[i];
    // y is the line of the label and digits; the plate goes 7 px higher, at 106 + 55 i, and all
    // three follow the row's sliding x.
    const int y = kPlateTop + kLabelDrop + kRowPitch * i;
    DrawImage(x, y - kLabelDrop, ImageOf(TheImageBank, Pic::GameclearResult3), 1);
    // The place label is drawn additively over the plate.
    SetBlendMode(kBlendAdd, 255);
    DrawImage(x, y, ImageOf(TheImageBank, PlacePicture(places[i])), 1);
    SetBlendMode(kBlendNone, 0);
    DrawNineDigits(x + kDigitsIndent, y, score);
  }

  DrawOnlineStatus(scene->online, scene->boardTimer);

  const int h = scene->highlightRow;
  // The highlight uses its row's x, so it slides in with the row, and it pulses additively with
  // HighlightIntensity.
  if (h >= 0 && h < kRankingPlaces) {
    SetBlendMode(kBlendAdd, HighlightIntensity(scene->boardTimer));
    DrawImage(scene->rowX[h], kPlateTop + kRowPitch * h,
              ImageOf(TheImageBank, Pic::GameclearResult2M), 1);
    SetBlendMode(kBlendNone, 0);
  }
}

// Returns the lamp index in the strip's order. Any other standing gives -1, and DrawOnlineStatus
// then draws nothing.
int OnlineLampOf(RunStanding standing) {
  switch (standing) {
    case RunStanding::Sending:
      return 0;
    case RunStanding::Checking:
      return 1;
    case RunStanding::Accepted:
      return 2;
    case RunStanding::Rejected:
      return 3;
    case RunStanding::Queued:
      return 4;
    default:
      return -1;
  }
}

namespace {

// "stage2" is shown as "stage 2", as the boards screen names it.
std::string BoardName(const std::string& kind) {
  // Only "stage" followed by exactly one character is split, so "stage10" stays as it is. An empty
  // kind reads "on the its board".
  if (kind.size() == 6 && kind.compare(0, 5, "stage") == 0) {
    return "stage " + kind.substr(5);
  }
  return kind.empty() ? std::string("its") : kind;
}

}  // namespace

namespace {

// Accepted with rank 3 on "stage2" reads "Accepted: place 3 on the stage 2 board", while a rank of
// 0 or less reads just "Accepted". A standing not listed here gives "", which means there is
// nothing to show.
std::string StandingWords(const RunReport& report) {
  switch (report.standing) {
    case RunStanding::Sending:
      return "Sending the run...";
    case RunStanding::Checking:
      return "The server is playing the run again...";
    case RunStanding::Accepted:
      return report.rank > 0 ? "Accepted: place " + std::to_string(report.rank) + " on the " +
                                   BoardName(report.kind) + " board"
                             : std::string("Accepted");
    case RunStanding::Rejected:
      return "Rejected: " +
             (report.reason.empty() ? std::string("no reason given") : report.reason);
    case RunStanding::Queued:
      return "Kept to send" +
             (report.reason.empty() ? std::string(" later") : ": " + report.reason);
    default:
      return "";
  }
}

// `text` cut with "..." to `maxWidth`, never inside a UTF-8 character.
std::string CutToWidth(std::string text, int maxWidth) {
  // Text that already fits is kept whole, without "...".
  if (TextWidth(text, TextSize::Body) <= maxWidth) {
    return text;
  }
  // Each pass drops the last byte, then any continuation bytes (10xxxxxx) and the lead byte
  // (11xxxxxx) left at the end, so the string ends between characters. Empty text yields just
  // "...".
  while (!text.empty() && TextWidth(text + "...", TextSize::Body) > maxWidth) {
    text.pop_back();
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
      text.pop_back();
    }
    if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0xC0) {
      text.pop_back();
    }
  }
  return text + "...";
}

}  // namespace

// Returns no lines for empty words. Otherwise it always returns at least one line, and with
// maxLines of 1 or less the whole text is cut onto that one line.
std::vector<std::string> OnlineStatusLines(const RunReport& report, int maxWidth, int maxLines) {
  const std::string words = StandingWords(report);
  if (words.empty()) {
    return {};
  }
  // Whole words to a line; the last line takes the rest, cut if need be.
  // A long reason from the server is never drawn off the screen; the whole
  // sentence is on stderr and on the boards' My runs page.
  std::vector<std::string> lines;
  std::size_t at = 0;
  // The + 1 keeps room for the last line: with maxLines 3, at most two lines are broken off here.
  while (at < words.size() && static_cast<int>(lines.size()) + 1 < maxLines) {
    std::size_t end = at;
    std::size_t fits = std::string::npos;
    // Greedy search: the candidate grows word by word, from `at` to the next space or the end of
    // the text, and `fits` keeps the longest one that fits.
    while (end != std::string::npos) {
      const std::size_t next = words.find(' ', end + 1);
      const std::size_t stop = next == std::string::npos ? words.size() : next;
      if (TextWidth(words.substr(at, stop - at), TextSize::Body) > maxWidth) {
        break;
      }
      fits = stop;
      end = next;
    }
    // Either the first word alone is too wide, or the rest fits whole. Both cases leave the rest
    // to the last line, where CutToWidth shortens it if needed.
    if (fits == std::string::npos || fits == words.size()) {
      break;
    }
    lines.push_back(words.substr(at, fits - at));
    // Skips the single space the line broke at.
    at = fits + 1;
  }
  lines.push_back(CutToWidth(words.substr(at), maxWidth));
  return lines;
}

std::string OnlineStatusLine(const RunReport& report, int maxWidth) {
  const std::vector<std::string> lines = OnlineStatusLines(report, maxWidth, 1);
  return lines.empty() ? std::string() : lines.front();
}

void DrawOnlineStatus(const RunReport& report, int boardTimer) {
  const int lit = OnlineLampOf(report.standing);
  if (lit < 0) {
    return;
  }
  // A row of lamps at the foot of the board, in the order a run goes
  // through them, and the standing in words beside them.
  constexpr int kLampLeft = 20;
  constexpr int kLampTop = 452;
  constexpr int kLampWidth = 22;
  constexpr int kLampHeight = 10;
  constexpr int kLampPitch = 26;
  // The words start 8 px past the fifth lamp, at 20 + 26 * 5 + 8 = 158, and end at 636.
  constexpr int kLineLeft = kLampLeft + kLampPitch * kOnlineLamps + 8;
  constexpr int kLineRight = kLineLeft + kOnlineLineWidth;
  static_assert(kLineRight <= kScreenWidth - 4, "the words stay on the screen");
  const int white = ImageOf(TheImageBank, Pic::EtcWhite);
  const int black = ImageOf(TheImageBank, Pic::EtcBlack);
  for (int i = 0; i < kOnlineLamps; ++i) {
    const int x = kLampLeft + kLampPitch * i;
    SetBlendMode(kBlendAlpha, 160);
    // Each lamp sits on a dark frame 2 px wider on every side.
    DrawImageRect(x - 2, kLampTop - 2, 0, 0, kLampWidth + 4, kLampHeight + 4, black, 1, 0);
    // A lamp still in progress pulses; a verdict stays lit.
    const bool moving = i == 0 || i == 1;
    // Unlit lamps glow at 50. Sending and checking (lamps 0 and 1) pulse from 96 to 224, and
    // accepted, rejected and queued stay at 255.
    const int glow = i != lit ? 50 : (moving ? 96 + HighlightIntensity(boardTimer) : 255);
    SetBlendMode(kBlendAlpha, glow);
    DrawImageRect(x, kLampTop, 0, 0, kLampWidth, kLampHeight, white, 1, 0);
  }
  SetBlendMode(kBlendNone, 0);
  const std::vector<std::string> lines =
      OnlineStatusLines(report, kOnlineLineWidth, kOnlineStatusLines);
  const TextTone tone = report.standing == RunStanding::Accepted   ? TextTone::Gold
                        : report.standing == RunStanding::Rejected ? TextTone::Red
                                                                   : TextTone::Plain;
  // One line beside the lamps; a long reason takes more lines above it,
  // on a dark ground of their own so the ranking plates behind do not show
  // through the words.
  const int lineHeight = TextHeight(TextSize::Body);
  const int count = static_cast<int>(lines.size());
  // The last line is centred on the lamps' row, and earlier lines stack above it. The min keeps
  // every line above the screen's bottom.
  int y = kLampTop + kLampHeight / 2 - lineHeight / 2 - lineHeight * (count - 1);
  y = std::min(y, kScreenHeight - lineHeight * count);
  if (count > 1) {
    SetBlendMode(kBlendAlpha, 190);
    DrawImageRect(kLineLeft - 4, y - 2, 0, 0, kOnlineLineWidth + 8, lineHeight * count + 4, black,
                  1, 0);
    SetBlendMode(kBlendNone, 0);
  }
  for (const std::string& line : lines) {
    DrawText(kLineLeft, y, line, TextSize::Body, 255, tone);
    y += lineHeight;
  }
}

// Draws either the credits picture or the board, then the black overlay over it. The note is drawn
// at y 452, the same row as the lamps.
void DrawResult(const ResultScene* scene) {
  if (scene->phase == kResultCredits) {
    DrawImage(0, CreditsY(scene->creditScroll), ImageOf(TheImageBank, Pic::GameclearCredit), 1);
  } else {
    DrawRankingBoard(scene);
    if (!scene->note.empty()) {
      DrawTextCentred(kScreenWidth / 2, 452, scene->note, TextSize::Body, 255, TextTone::Gold);
    }
  }
  // The overlay is drawn every frame and is fully transparent (0) once the fade-in is complete.
  SetBlendMode(kBlendAlpha, ResultOverlayOpacity(scene));
  DrawImage(0, 0, ImageOf(TheImageBank, Pic::EtcBlack), 1);
  SetBlendMode(kBlendNone, 0);
}
