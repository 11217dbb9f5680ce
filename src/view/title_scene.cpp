/*
 * Runs the title screen: a three-item main menu and an area list of three areas plus back, both
 * driven by one cursor whose range tells them apart. UpdateTitle counts the fade-in and the blink
 * each frame, then takes a decision or a cursor move. A decision sets chosenItem and starts a
 * 90-frame countdown, and TitleChoice reports the choice once the countdown runs out. DrawTitle
 * draws the current menu, the highlighted area's ranking and a black overlay for the fades, while
 * EnterTitle reloads the three stage rankings on each entry.
 */
#include "view/title_scene.h"

#include <cstdlib>

#include "assets/image_bank.h"
#include "assets/sound_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "platform/draw.h"
#include "view/backdrop.h"
#include "view/digits.h"

namespace {

constexpr int kFadeFrames = 90;
// fadeOutCountdown rests at 90 until a choice is made, then counts down; at 0 TitleChoice reports
// the choice.
constexpr int kRestCountdown = 90;
// The area list needs the whole fade-in before it takes a choice or a "back".
constexpr int kFadeInDone = 90;
// A held direction repeats every this many frames.
constexpr int kRepeatFrames = 10;

// Main menu selection bar rows, by cursor 0..2.
constexpr int kMenuBarY[3] = {327, 376, 425};

// The area list, by cursor 3..6: entry picture and row.
struct AreaEntry {
  Pic picture;
  int y;
};
// Indexed by cursor minus kTitleArea1; the last entry is back.
constexpr AreaEntry kAreaEntries[4] = {
    {Pic::TitleArea1, 200},
    {Pic::TitleArea2, 260},
    {Pic::TitleArea3, 320},
    {Pic::TitleBack, 380},
};
// Unselected entries sit at x 460. The selected one steps left to 370, with blinking arrows above
// and below it.
constexpr int kAreaEntryX = 460;
constexpr int kAreaSelectedX = 370;
constexpr int kArrowX = 380;
constexpr int kArrowUpOffset = -32;
constexpr int kArrowDownOffset = 59;

// Ranking rows: label at x 23, digits from x 117, one row every 55 px.
constexpr int kRankingTop = 97;
constexpr int kRankingRowStep = 55;
constexpr int kRankLabelX = 23;
constexpr int kRankDigitsX = 117;

// Puts the cursor on start with no choice made, sets the countdown at rest, restarts the fade-in
// and shows the main menu.
void SetRestState(TitleScene* scene) {
  scene->blinkTimer = 0;
  scene->cursor = kTitleStart;
  scene->chosenItem = -1;
  scene->fadeOutCountdown = kRestCountdown;
  scene->fadeIn = 0;
  scene->inAreaSelect = 0;
}

void MoveSound() {
  PlayEffect(TheSoundBank, Sfx::Pi38);
}

// Decisions need the key to go down in this frame. True when one was taken.
bool Decide(TitleScene* scene) {
  // A value of 1 is the first frame the key is down; a key held longer counts higher and decides
  // nothing.
  const int shot = PadState.shot;
  if (shot != 1) {
    return false;
  }
  if (scene->cursor == kTitleAreaSelect) {
    // Opening the list works already during the fade-in.
    PlayDecideSound(TheSoundBank);
    scene->cursor = kTitleArea1;
    scene->inAreaSelect = 1;
    return true;
  }
  // Every other choice waits for the whole fade-in.
  if (scene->fadeIn < kFadeInDone) {
    return false;
  }
  if (scene->cursor == kTitleBack) {
    PlayDecideSound(TheSoundBank);
    scene->cursor = kTitleAreaSelect;
    scene->inAreaSelect = 0;
    return true;
  }
  // Shut down is taken without the decide sound.
  if (scene->cursor != kTitleShutDown) {
    PlayDecideSound(TheSoundBank);
  }
  // Covers start, shut down or an area; from here UpdateTitle only runs the countdown.
  scene->chosenItem = scene->cursor;
  scene->blinkTimer = 0;
  return true;
}

void Move(TitleScene* scene) {
  // A move fires on the first frame held (count 1) and then on counts 11, 21 and so on, once every
  // 10 frames.
  const bool up = PadState.up % kRepeatFrames == 1;
  const bool down = PadState.down % kRepeatFrames == 1;
  if (scene->inAreaSelect == 0) {
    if (up) {
      MoveSound();
      scene->blinkTimer = 0;
      // The main menu wraps around. The area list below stops at its ends, though the move sound
      // still plays there.
      scene->cursor = scene->cursor == kTitleStart ? kTitleShutDown : scene->cursor - 1;
    }
    if (down) {
      MoveSound();
      scene->blinkTimer = 0;
      scene->cursor = scene->cursor == kTitleShutDown ? kTitleStart : scene->cursor + 1;
    }
  } else {
    if (up) {
      MoveSound();
      scene->blinkTimer = 0;
      if (scene->cursor > kTitleArea1) {
        --scene->cursor;
      }
    }
    if (down) {
      MoveSound();
      scene->blinkTimer = 0;
      if (scene->cursor < kTitleBack) {
        ++scene->cursor;
      }
    }
  }
}

void DrawMainMenu(int cursor, int blink) {
  Backdrop* backdrop = TheImageBank != nullptr ? TheImageBank->titleBackdrop : nullptr;
  if (backdrop != nullptr) {
    backdrop->stage = 1;
    DrawBackdrop(backdrop);
  }
  DrawImage(0, 95, ImageOf(TheImageBank, Pic::Title1), 1);
  // Only the selection bar blinks.
  SetBlendMode(kBlendAlpha, blink);
  if (cursor >= kTitleStart && cursor <= kTitleShutDown) {
    DrawImage(0, kMenuBarY[cursor], ImageOf(TheImageBank, Pic::TitleBlack1), 1);
  }
  SetBlendMode(kBlendNone, 0);
  DrawImage(0, 316, ImageOf(TheImageBank, Pic::TitleBlack2), 1);
  DrawImage(183, 382, ImageOf(TheImageBank, Pic::TitleAreaselect), 1);
  DrawImage(207, 431, ImageOf(TheImageBank, Pic::TitleShutdown), 1);
  DrawImage(261, 333, ImageOf(TheImageBank, Pic::TitleStart), 1);
}

void DrawAreaList(int cursor, int blink) {
  Backdrop* backdrop = TheImageBank != nullptr ? TheImageBank->titleBackdrop : nullptr;
  if (backdrop != nullptr) {
    // The highlighted area previews its own scenery.
    backdrop->stage = cursor == 4 ? 2 : (cursor == 5 ? 3 : 1);
    DrawBackdrop(backdrop);
  }
  for (int i = 0; i < 4; ++i) {
    const AreaEntry& entry = kAreaEntries[i];
    const int entryCursor = kTitleArea1 + i;
    if (entryCursor != cursor) {
      DrawImage(kAreaEntryX, entry.y, ImageOf(TheImageBank, entry.picture), 1);
      continue;
    }
    DrawImage(kAreaSelectedX, entry.y, ImageOf(TheImageBank, entry.picture), 1);
    SetBlendMode(kBlendAlpha, blink);
    // There is no up arrow on the first entry and no down arrow on back, matching Move's stops.
    if (entryCursor != kTitleArea1) {
      DrawImage(kArrowX, entry.y + kArrowUpOffset, ImageOf(TheImageBank, Pic::TitleUp), 1);
    }
    if (entryCursor != kTitleBack) {
      DrawImage(kArrowX, entry.y + kArrowDownOffset, ImageOf(TheImageBank, Pic::TitleDown), 1);
    }
    SetBlendMode(kBlendNone, 0);
  }
  DrawImage(20, 90, ImageOf(TheImageBank, Pic::TitleScore1), 1);
  DrawImage(20, 25, ImageOf(TheImageBank, Pic::TitleScore2), 1);
}

}  // namespace

// Scores of -1 are empty places, which DrawTitleRanking skips until EnterTitle loads the tables.
void ConstructTitle(TitleScene* scene) {
  SetRestState(scene);
  for (ScoreTable& table : scene->rankings) {
    for (int& score : table.scores) {
      score = -1;
    }
  }
}

void EnterTitle(TitleScene* scene) {
  for (int i = 0; i < 3; ++i) {
    // rankings[i] holds the table for stage i + 1.
    LoadScoreTable(&scene->rankings[i], i + 1);
  }
  SetRestState(scene);
}

void UpdateTitle(TitleScene* scene) {
  ++scene->blinkTimer;
  // fadeIn stops at 91, one past kFadeFrames.
  if (scene->fadeIn <= kFadeFrames) {
    ++scene->fadeIn;
  }
  if (scene->blinkTimer > kFrameWrap) {
    scene->blinkTimer = 0;
  }
  // The title runs the stage clock at double speed.
  ++FrameCounter;

  // After a choice, only the countdown runs and no key is read again.
  if (scene->chosenItem != -1) {
    --scene->fadeOutCountdown;
    return;
  }
  if (scene->fadeOutCountdown < kRestCountdown) {
    return;
  }
  if (Decide(scene)) {
    return;
  }
  Move(scene);
}

// A choice counts once 90 frames have passed, except shut down, which is reported at once.
int TitleChoice(const TitleScene* scene) {
  if (scene->fadeOutCountdown <= 0) {
    return scene->chosenItem;
  }
  return scene->chosenItem == kTitleShutDown ? kTitleShutDown : -1;
}

// A triangle wave from 255 down to 0 and back over 240 frames: t 0 gives 255, t 60 gives 128, t
// 120 gives 0, and t 240 gives 255 again.
int TitleBlink(int t) {
  return std::abs(255 - (t * 255 / 120) % 510);
}

// During the fade-in, fadeIn 0 gives 255 and 45 gives 128. Afterwards the countdown takes over: 90
// gives 0, rising to 255 as it reaches 0.
int TitleOverlayOpacity(const TitleScene* scene) {
  const int a = scene->fadeIn < kFadeFrames ? scene->fadeIn : scene->fadeOutCountdown;
  return 255 - static_cast<int>(a * 255.0 / 90.0);
}

void DrawMenuScreen(int cursor, int t, int mode) {
  Backdrop* backdrop = TheImageBank != nullptr ? TheImageBank->titleBackdrop : nullptr;
  if (backdrop != nullptr) {
    // The backdrop is advanced once per draw, before either menu picks its stage.
    AdvanceBackdrop(backdrop);
  }
  const int blink = TitleBlink(t);
  if (mode == 0) {
    DrawMainMenu(cursor, blink);
  } else {
    DrawAreaList(cursor, blink);
  }
}

void DrawTitleRanking(const ScoreTable* table) {
  int places[kRankingPlaces];
  ShownPlaces(*table, places);
  for (int k = 0; k < kRankingPlaces; ++k) {
    const int score = table->scores[k];
    if (score == -1) {
      continue;
    }
    const int y = kRankingTop + kRankingRowStep * k;
    SetBlendMode(kBlendAdd, 255);
    DrawImage(kRankLabelX, y, ImageOf(TheImageBank, PlacePicture(places[k])), 1);
    SetBlendMode(kBlendNone, 0);
    DrawNineDigits(kRankDigitsX, y, score);
  }
}

void DrawTitle(const TitleScene* scene) {
  if (scene->inAreaSelect == 0) {
    DrawMenuScreen(scene->cursor, scene->blinkTimer, 0);
  } else {
    DrawMenuScreen(scene->cursor, scene->blinkTimer, 1);
    // Back shows no ranking.
    if (scene->cursor >= kTitleArea1 && scene->cursor <= kTitleArea3) {
      DrawTitleRanking(&scene->rankings[scene->cursor - kTitleArea1]);
    }
  }
  SetBlendMode(kBlendAlpha, TitleOverlayOpacity(scene));
  DrawImage(0, 0, ImageOf(TheImageBank, Pic::EtcBlack), 1);
  SetBlendMode(kBlendNone, 0);
}
