// The title scene: the menu's state machine driven frame by frame through
// the input counters, and what each screen draws where.
#include "view/title_scene.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/window.h"
#include "scene_test_support.h"
#include "view/digits.h"

namespace {

using scenetest::DrawnPictures;
using scenetest::DrawsOf;
using scenetest::Named;
using scenetest::PlaysOf;
using scenetest::SetPad;

// Each test builds its own TitleScene and drives it only through the pad counters and UpdateTitle.
// FrameCounter is a global stage clock that the title steps every frame, so SetUp saves it and
// TearDown restores it, keeping later tests independent of how many frames ran here.
class TitleSceneTest : public scenetest::SceneTest {
 protected:
  void SetUp() override {
    savedClock_ = FrameCounter;
    ConstructTitle(&title_);
    SceneTest::SetUp();
  }
  void TearDown() override {
    FrameCounter = savedClock_;
    SceneTest::TearDown();
  }

  // One frame with the given counters.
  void Frame(int shot, int up = 0, int down = 0) {
    // The counters are held-frame counts: 1 means the key went down this frame, larger numbers
    // mean it has been held that long, and 0 means released.
    SetPad(shot, up, down);
    UpdateTitle(&title_);
  }
  // Idle frames until the fade-in is over.
  void FinishFadeIn() {
    // Stops as soon as fadeIn reaches 90, the value at which the overlay is fully clear (opacity 0
    // in the formula test below). One further frame takes it to its resting value of 91.
    while (title_.fadeIn < 90) {
      Frame(0);
    }
  }

  TitleScene title_{};
  int savedClock_ = 0;
};

TEST_F(TitleSceneTest, StartsAtRestAndFadesInToNinetyOne) {
  EXPECT_EQ(title_.blinkTimer, 0);
  EXPECT_EQ(title_.cursor, 0);
  EXPECT_EQ(title_.chosenItem, -1);
  EXPECT_EQ(title_.fadeOutCountdown, 90);
  EXPECT_EQ(title_.fadeIn, 0);
  EXPECT_EQ(title_.inAreaSelect, 0);
  for (const ScoreTable& table : title_.rankings) {
    for (int score : table.scores) {
      EXPECT_EQ(score, -1);
    }
  }
  // Starting the clock at a known value makes the title's own stepping visible: 120 frames from
  // 100 must end at 220.
  FrameCounter = 100;
  for (int i = 0; i < 120; ++i) {
    Frame(0);
  }
  EXPECT_EQ(title_.fadeIn, 91);
  EXPECT_EQ(title_.blinkTimer, 120);
  // The title steps the stage clock once more per frame on its own.
  EXPECT_EQ(FrameCounter, 220);
  EXPECT_EQ(TitleChoice(&title_), -1);
}

// The timer runs from 0 to 720720 inclusive. 720719 still steps up to 720720, and only a frame
// taken at 720720 wraps it back to 0.
TEST_F(TitleSceneTest, BlinkTimerWrapsAfterTheCommonPeriod) {
  title_.blinkTimer = 720720;
  Frame(0);
  EXPECT_EQ(title_.blinkTimer, 0);
  title_.blinkTimer = 720719;
  Frame(0);
  EXPECT_EQ(title_.blinkTimer, 720720);
}

// The shot counter starts at 1 on the first frame, while the fade-in is still running, and then
// climbs as a held key. The press is refused during the fade-in and is never fresh again
// afterwards, so nothing is chosen and no decide sound plays.
TEST_F(TitleSceneTest, HeldShotThroughTheFadeInDecidesNothing) {
  for (int held = 1; held <= 150; ++held) {
    Frame(held);
  }
  EXPECT_EQ(title_.chosenItem, -1);
  EXPECT_EQ(title_.fadeOutCountdown, 90);
  EXPECT_EQ(PlaysOf(Sfx::Cursor08), 0);
}

// decideSounds is how many Cursor08 sounds the decision should play.
struct ChoiceCase {
  int cursor;
  int decideSounds;  // shut down is silent
};

class TitleChoiceTest : public TitleSceneTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(TitleChoiceTest, ChoiceFadesOutThenHandsOverTheCursor) {
  const ChoiceCase c = GetParam();
  FinishFadeIn();
  title_.cursor = c.cursor;
  // Cursors 3 and above are entries of the area list, so the flag is set to match the chosen
  // cursor.
  title_.inAreaSelect = c.cursor >= 3 ? 1 : 0;
  Frame(17);  // a held key is no decision
  EXPECT_EQ(title_.chosenItem, -1);
  Frame(1);
  EXPECT_EQ(title_.chosenItem, c.cursor);
  EXPECT_EQ(title_.blinkTimer, 0);
  EXPECT_EQ(PlaysOf(Sfx::Cursor08), c.decideSounds);
  // Shut down (cursor 2) is reported by TitleChoice as soon as it is chosen. Every other item
  // reports -1 until the fade-out has run out.
  EXPECT_EQ(TitleChoice(&title_), c.cursor == 2 ? 2 : -1);

  // Input is ignored while fading out; the countdown falls one per frame.
  for (int i = 1; i <= 89; ++i) {
    // Alternating shot presses together with held up and down show that no input is acted on while
    // the countdown runs.
    Frame(i % 2, 1, 1);
    EXPECT_EQ(title_.fadeOutCountdown, 90 - i);
    EXPECT_EQ(TitleChoice(&title_), c.cursor == 2 ? 2 : -1);
  }
  EXPECT_EQ(title_.cursor, c.cursor);
  EXPECT_EQ(PlaysOf(Sfx::Pi38), 0);
  Frame(0);
  EXPECT_EQ(title_.fadeOutCountdown, 0);
  // The choice is handed over once the countdown reaches 0. The countdown keeps falling below zero
  // afterwards, and the choice stays the same.
  EXPECT_EQ(TitleChoice(&title_), c.cursor);
  Frame(0);
  EXPECT_EQ(title_.fadeOutCountdown, -1);
  EXPECT_EQ(TitleChoice(&title_), c.cursor);
}

// Cursor 1 and cursor 6 are left out because they open and close the area list rather than end the
// title; each is covered by its own test.
INSTANTIATE_TEST_SUITE_P(EveryItem, TitleChoiceTest,
                         ::testing::Values(ChoiceCase{0, 1}, ChoiceCase{2, 0}, ChoiceCase{3, 1},
                                           ChoiceCase{4, 1}, ChoiceCase{5, 1}));

// Index 0 is unused. A held count of 1 moves the cursor up from 0 and wraps it to 2, then the move
// repeats at held counts 11 and 21. That makes three moves, each with a Pi38 sound.
TEST_F(TitleSceneTest, HeldUpRepeatsEveryTenFramesAndWraps) {
  FinishFadeIn();
  const int expected[26] = {0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1,
                            1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
  for (int held = 1; held <= 25; ++held) {
    Frame(0, held);
    EXPECT_EQ(title_.cursor, expected[held]) << "held " << held;
  }
  EXPECT_EQ(PlaysOf(Sfx::Pi38), 3);
  // The move at held count 21 restarted the blinking.
  EXPECT_EQ(title_.blinkTimer, 4);
}

// From cursor 2, Down wraps to 0. Pressing Up and Down together on the same fresh frame applies
// both moves and plays two sounds, so the total becomes 1 + 2 = 3.
TEST_F(TitleSceneTest, DownWrapsAndUpThenDownInOneFrameBothMove) {
  FinishFadeIn();
  title_.cursor = 2;
  Frame(0, 0, 1);
  EXPECT_EQ(title_.cursor, 0);
  title_.cursor = 1;
  Frame(0, 1, 1);  // up to 0, then down back to 1
  EXPECT_EQ(title_.cursor, 1);
  EXPECT_EQ(PlaysOf(Sfx::Pi38), 3);
  Frame(0, 2, 2);  // still held: no repeat yet
  EXPECT_EQ(title_.cursor, 1);
  EXPECT_EQ(PlaysOf(Sfx::Pi38), 3);
}

// Cursor moves are not held back by the fade-in, which is only one frame along here.
TEST_F(TitleSceneTest, CursorMovesDuringTheFadeIn) {
  Frame(0, 0, 1);
  EXPECT_EQ(title_.fadeIn, 1);
  EXPECT_EQ(title_.cursor, 1);
}

// Each Down is followed by a released frame so that the next press arrives with a counter of 1.
// There are five sounds in all: one for the refused Up at area 1, three for the moves to 4, 5 and
// 6, and one for the refused Down at 6. The last move resets the blink timer to 0 and the released
// frame adds 1.
TEST_F(TitleSceneTest, AreaListClampsAtBothEnds) {
  FinishFadeIn();
  title_.cursor = 1;
  Frame(1);
  ASSERT_EQ(title_.inAreaSelect, 1);
  ASSERT_EQ(title_.cursor, 3);
  Frame(0, 1);
  EXPECT_EQ(title_.cursor, 3);  // up on area 1 stays
  for (int expected : {4, 5, 6, 6}) {
    Frame(0, 0, 1);
    Frame(0, 0, 0);
    EXPECT_EQ(title_.cursor, expected);
  }
  // A blocked move still sounds and restarts the blinking.
  EXPECT_EQ(PlaysOf(Sfx::Pi38), 5);
  EXPECT_EQ(title_.blinkTimer, 1);
}

// Opening the area list is allowed during the fade-in, but choosing an area and going back both
// wait until it is over.
TEST_F(TitleSceneTest, AreaSelectOpensDuringTheFadeInButBackAndAreasWait) {
  title_.cursor = 1;
  Frame(1);
  EXPECT_EQ(title_.fadeIn, 1);
  EXPECT_EQ(title_.inAreaSelect, 1);
  EXPECT_EQ(title_.cursor, 3);
  EXPECT_EQ(PlaysOf(Sfx::Cursor08), 1);

  Frame(0);
  Frame(1);  // area 1 during the fade-in: no choice
  EXPECT_EQ(title_.chosenItem, -1);

  title_.cursor = 6;
  Frame(0);
  // With back refused, the same frame's fresh Up is still applied, moving the cursor from 6 to 5
  // without a decide sound.
  Frame(1, 1);  // back refused; the frame moves the cursor instead
  EXPECT_EQ(title_.inAreaSelect, 1);
  EXPECT_EQ(title_.cursor, 5);
  EXPECT_EQ(PlaysOf(Sfx::Cursor08), 1);

  FinishFadeIn();
  title_.cursor = 6;
  // Once back is accepted, the frame ends there. The cursor returns to the area select item, 1,
  // and the Up pressed in the same frame is not applied.
  Frame(1, 1);  // back taken: the decision ends the frame, no move
  EXPECT_EQ(title_.inAreaSelect, 0);
  EXPECT_EQ(title_.cursor, 1);
  EXPECT_EQ(title_.chosenItem, -1);
  EXPECT_EQ(PlaysOf(Sfx::Cursor08), 2);
}

// The save file for stage 2 lands in rankings[1]; each line holds a place and a score.
TEST_F(TitleSceneTest, EnterTitleReloadsRankingsAndResetsTheMenu) {
  scenetest::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  dir.WriteSave("stage2_score.dat", "1,900\n2,800\n3,-1\n4,-1\n5,-1\n6,-1\n7,-1\n");
  title_.cursor = 5;
  title_.inAreaSelect = 1;
  title_.chosenItem = 5;
  title_.fadeOutCountdown = -3;
  title_.fadeIn = 91;
  title_.blinkTimer = 44;
  EnterTitle(&title_);
  EXPECT_EQ(title_.blinkTimer, 0);
  EXPECT_EQ(title_.cursor, 0);
  EXPECT_EQ(title_.chosenItem, -1);
  EXPECT_EQ(title_.fadeOutCountdown, 90);
  EXPECT_EQ(title_.fadeIn, 0);
  EXPECT_EQ(title_.inAreaSelect, 0);
  EXPECT_EQ(title_.rankings[1].scores[0], 900);
  EXPECT_EQ(title_.rankings[1].scores[1], 800);
  EXPECT_EQ(title_.rankings[1].scores[2], -1);
  // Missing rankings read as empty places.
  for (int score : title_.rankings[0].scores) {
    EXPECT_EQ(score, -1);
  }
}

// Every value in the table matches 255 minus floor(255·t/120) on the way down and
// floor(255·(t−120)/120) on the way up. For example, t 60 gives 255 − 127 = 128. Since 720720 is a
// multiple of 240, it lands at the start of the swing, 255.
TEST(TitleFormulas, BlinkSwingsDownAndBackOverTwoHundredFortyFrames) {
  const int cases[][2] = {{0, 255}, {1, 253},   {60, 128},  {119, 3},   {120, 0},
                          {121, 2}, {180, 127}, {239, 252}, {240, 255}, {720720, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(TitleBlink(c[0]), c[1]) << "t " << c[0];
  }
}

// While fading in, opacity is 255 − 255·fadeIn/90. Once faded in, it is 255 − 255·countdown/90,
// using truncating integer division. So a countdown of 45 gives 255 − 127 = 128, and a countdown
// of -9 gives 255 + 25 = 280, past the 255 maximum.
TEST(TitleFormulas, OverlayFadesInThenOutAndOvershootsWhenHeldBack) {
  struct Case {
    int fadeIn, countdown, opacity;
  };
  const Case cases[] = {{0, 90, 255}, {1, 90, 253},  {45, 90, 128}, {89, 90, 3},  {90, 90, 0},
                        {91, 90, 0},  {91, 45, 128}, {91, 1, 253},  {91, 0, 255}, {91, -9, 280}};
  for (const Case& c : cases) {
    TitleScene scene{};
    ConstructTitle(&scene);
    scene.fadeIn = c.fadeIn;
    scene.fadeOutCountdown = c.countdown;
    EXPECT_EQ(TitleOverlayOpacity(&scene), c.opacity) << c.fadeIn << " " << c.countdown;
  }
}

// --- Drawing -------------------------------------------------------------

class TitleDrawTest : public TitleSceneTest {
 protected:
  // Recording is turned on only around DrawTitle, so the pictures returned are exactly what this
  // one call drew.
  std::vector<scenetest::Drawn> Draw() {
    SetDrawCallRecording(true);
    DrawTitle(&title_);
    std::vector<scenetest::Drawn> drawn = DrawnPictures();
    SetDrawCallRecording(false);
    return drawn;
  }
};

TEST_F(TitleDrawTest, MainMenuPlacesItsPicturesAndBlinksTheBarOfTheCursor) {
  title_.fadeIn = 91;
  title_.blinkTimer = 60;
  // The bars sit 49 pixels apart. At a blink timer of 60 their strength, 128, is TitleBlink(60).
  const int barY[3] = {327, 376, 425};
  for (int cursor = 0; cursor < 3; ++cursor) {
    title_.cursor = cursor;
    const auto drawn = Draw();
    const auto bars = DrawsOf(drawn, "image/title/black1.dat");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].x, 0);
    EXPECT_EQ(bars[0].y, barY[cursor]);
    EXPECT_EQ(bars[0].blendMode, kBlendAlpha);
    EXPECT_EQ(bars[0].blendParam, 128);
  }
  const auto drawn = Draw();
  struct Placed {
    const char* path;
    int x, y;
  };
  for (const Placed& p :
       {Placed{"image/title/1.dat", 0, 95}, Placed{"image/title/black2.dat", 0, 316},
        Placed{"image/title/areaselect.dat", 183, 382},
        Placed{"image/title/shutdown.dat", 207, 431}, Placed{"image/title/start.dat", 261, 333},
        Placed{"image/etc/sky.dat", 0, 0}}) {
    const auto found = DrawsOf(drawn, p.path);
    ASSERT_EQ(found.size(), 1u) << p.path;
    EXPECT_EQ(found[0].x, p.x) << p.path;
    EXPECT_EQ(found[0].y, p.y) << p.path;
    EXPECT_EQ(found[0].blendMode, kBlendNone) << p.path;
  }
  // Stage 1 clouds behind the menu; no ranking on the main menu.
  EXPECT_FALSE(DrawsOf(drawn, "image/etc/cloud.dat").empty());
  EXPECT_TRUE(DrawsOf(drawn, "image/title/number.dat").empty());
  // The overlay comes last, fully clear once faded in.
  ASSERT_FALSE(drawn.empty());
  // With fadeIn 91 and the countdown still at 90, the overlay's opacity is 0.
  EXPECT_EQ(drawn.back().name, Named("image/etc/black.dat"));
  EXPECT_EQ(drawn.back().blendMode, kBlendAlpha);
  EXPECT_EQ(drawn.back().blendParam, 0);
}

// The backdrop lives in the shared banks, and each DrawTitle moves its first layer on by 5. Any
// test comparing two draws must therefore rewind it first.
TEST_F(TitleDrawTest, EachDrawAdvancesTheSharedBackdropOnce) {
  banks_.backdrop().layerOffsets[0] = 100;
  Draw();
  EXPECT_EQ(banks_.backdrop().layerOffsets[0], 105);
  Draw();
  EXPECT_EQ(banks_.backdrop().layerOffsets[0], 110);
}

TEST_F(TitleDrawTest, AreaListPreviewsTheSceneryOfTheHighlightedStage) {
  struct Case {
    int cursor;
    int stage;
    const char* layer;
  };
  // Back (cursor 6) previews stage 1 scenery.
  const Case cases[] = {{3, 1, "image/etc/cloud.dat"},
                        {4, 2, "image/etc/city.dat"},
                        {5, 3, "image/etc/stage3_1.dat"},
                        {6, 1, "image/etc/cloud.dat"}};
  title_.inAreaSelect = 1;
  for (const Case& c : cases) {
    title_.cursor = c.cursor;
    const auto drawn = Draw();
    EXPECT_EQ(banks_.backdrop().stage, c.stage) << c.cursor;
    EXPECT_FALSE(DrawsOf(drawn, c.layer).empty()) << c.cursor;
    if (c.stage != 2) {
      EXPECT_TRUE(DrawsOf(drawn, "image/etc/city.dat").empty()) << c.cursor;
    }
  }
}

TEST_F(TitleDrawTest, AreaListPullsTheHighlightedEntryOutWithItsArrows) {
  const char* entries[4] = {"image/title/area1.dat", "image/title/area2.dat",
                            "image/title/area3.dat", "image/title/back.dat"};
  const int rows[4] = {200, 260, 320, 380};
  title_.inAreaSelect = 1;
  // A blink timer of 120 puts TitleBlink at 0, so the arrows are drawn at alpha 0.
  title_.blinkTimer = 120;  // the blink is at 0 here
  for (int cursor = 3; cursor <= 6; ++cursor) {
    title_.cursor = cursor;
    const auto drawn = Draw();
    for (int i = 0; i < 4; ++i) {
      const auto found = DrawsOf(drawn, entries[i]);
      ASSERT_EQ(found.size(), 1u) << entries[i];
      // Only the highlighted entry is pulled left, to x 370; every other entry stays at 460.
      EXPECT_EQ(found[0].x, i + 3 == cursor ? 370 : 460) << entries[i];
      EXPECT_EQ(found[0].y, rows[i]) << entries[i];
    }
    const int row = rows[cursor - 3];
    const auto ups = DrawsOf(drawn, "image/title/up.dat");
    const auto downs = DrawsOf(drawn, "image/title/down.dat");
    // There is no up arrow on the first entry and no down arrow on back, the last.
    ASSERT_EQ(ups.size(), cursor == 3 ? 0u : 1u);
    ASSERT_EQ(downs.size(), cursor == 6 ? 0u : 1u);
    if (!ups.empty()) {
      EXPECT_EQ(ups[0].x, 380);
      EXPECT_EQ(ups[0].y, row - 32);
      EXPECT_EQ(ups[0].blendMode, kBlendAlpha);
      EXPECT_EQ(ups[0].blendParam, 0);
    }
    if (!downs.empty()) {
      EXPECT_EQ(downs[0].x, 380);
      EXPECT_EQ(downs[0].y, row + 59);
    }
    const auto frame = DrawsOf(drawn, "image/title/score1.dat");
    const auto heading = DrawsOf(drawn, "image/title/score2.dat");
    ASSERT_EQ(frame.size(), 1u);
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(frame[0].x, 20);
    EXPECT_EQ(frame[0].y, 90);
    EXPECT_EQ(heading[0].y, 25);
  }
}

// Rank labels drawn, as (picture, y).
std::vector<std::pair<std::string, int>> RankLabels(const std::vector<scenetest::Drawn>& drawn) {
  // Finds every rank picture by its path prefix and checks that each is drawn at x 23, additively,
  // at full strength.
  std::vector<std::pair<std::string, int>> labels;
  for (const auto& d : drawn) {
    if (d.name.rfind("image/title/rank/", 0) == 0) {
      labels.emplace_back(d.name, d.y);
      EXPECT_EQ(d.x, 23);
      EXPECT_EQ(d.blendMode, kBlendAdd);
      EXPECT_EQ(d.blendParam, 255);
    }
  }
  return labels;
}

TEST_F(TitleDrawTest, RankingSharesPlacesBetweenEqualScoresAndSkipsEmptyOnes) {
  title_.inAreaSelect = 1;
  title_.cursor = 4;
  title_.rankings[1] = ScoreTable{{300, 300, 200, 200, 200, 100, -1}};
  const auto drawn = Draw();
  // The places follow ShownPlaces: the two 300s share 1st, the three 200s share 3rd, 100 is 6th,
  // and the -1 entry is not drawn. Rows are 55 pixels apart, starting from y 97.
  const std::vector<std::pair<std::string, int>> expected = {
      {Named("image/title/rank/1st.dat"), 97},  {Named("image/title/rank/1st.dat"), 152},
      {Named("image/title/rank/3rd.dat"), 207}, {Named("image/title/rank/3rd.dat"), 262},
      {Named("image/title/rank/3rd.dat"), 317}, {Named("image/title/rank/6th.dat"), 372}};
  EXPECT_EQ(RankLabels(drawn), expected);
  // Nine digits per drawn place, from x 117.
  const auto digits = DrawsOf(drawn, "image/title/number.dat");
  // Six drawn places times nine digits gives 54. Digit 8 sits at 117 + 8·25 = 317. Digit 6 is the
  // 3 of 000000300, and digit 51 is the 1 of the last place's 000000100.
  ASSERT_EQ(digits.size(), 54u);
  EXPECT_EQ(digits[0].x, 117);
  EXPECT_EQ(digits[8].x, 317);
  EXPECT_EQ(digits[8].name, Named("image/title/number.dat", 0));
  EXPECT_EQ(digits[6].name, Named("image/title/number.dat", 3));
  EXPECT_EQ(digits[53].y, 372);
  EXPECT_EQ(digits[53].name, Named("image/title/number.dat", 0));
  EXPECT_EQ(digits[51].name, Named("image/title/number.dat", 1));
}

TEST_F(TitleDrawTest, RankingOfTheHighlightedStageOnlyAndNoneOnBack) {
  title_.inAreaSelect = 1;
  title_.rankings[0] = ScoreTable{{111, -1, -1, -1, -1, -1, -1}};
  title_.rankings[1] = ScoreTable{{500, 500, 500, -1, -1, -1, -1}};
  title_.rankings[2] = ScoreTable{{-1, -1, -1, -1, -1, -1, -1}};
  title_.cursor = 3;
  // Cursor 3 shows stage 1, which has a single score. Cursor 5 shows stage 3, whose places are all
  // empty, and back shows no ranking at all.
  EXPECT_EQ(RankLabels(Draw()).size(), 1u);
  title_.cursor = 4;
  const auto labels = RankLabels(Draw());
  ASSERT_EQ(labels.size(), 3u);
  for (const auto& label : labels) {
    EXPECT_EQ(label.first, Named("image/title/rank/1st.dat"));
  }
  title_.cursor = 5;
  EXPECT_TRUE(DrawsOf(Draw(), "image/title/number.dat").empty());
  title_.cursor = 6;
  EXPECT_TRUE(DrawsOf(Draw(), "image/title/number.dat").empty());
}

TEST_F(TitleDrawTest, OverlayFollowsTheFade) {
  title_.fadeIn = 30;
  // 255 − 255·30/90 = 170, whether counting the fade-in or the fade-out. A countdown of -20 would
  // give 311, so the drawn value is clamped to 255.
  EXPECT_EQ(Draw().back().blendParam, 170);
  title_.fadeIn = 91;
  title_.fadeOutCountdown = 30;
  EXPECT_EQ(Draw().back().blendParam, 170);
  title_.fadeOutCountdown = -20;  // clamped by the platform
  EXPECT_EQ(Draw().back().blendParam, 255);
}

TEST(NineDigits, DrawsEachDigitAdditivelyAndGuardsValuesItCannotShow) {
  scenetest::FakeBanks banks;
  struct Case {
    int value;
    const char* digits;
  };
  // Values below zero are drawn as all zeros, and values above 999999999 as all nines, so INT_MIN
  // and INT_MAX stay within the nine places.
  const Case cases[] = {{-1, "000000000"},      {0, "000000000"},         {123456789, "123456789"},
                        {1000, "000001000"},    {999999999, "999999999"}, {1000000000, "999999999"},
                        {INT_MAX, "999999999"}, {-2, "000000000"},        {INT_MIN, "000000000"}};
  for (const Case& c : cases) {
    SetDrawCallRecording(true);
    DrawNineDigits(40, 70, c.value);
    const auto drawn = DrawnPictures();
    const auto& calls = RecordedDrawCalls();
    ASSERT_EQ(drawn.size(), 9u) << c.value;
    for (int k = 0; k < 9; ++k) {
      EXPECT_EQ(drawn[k].name, Named("image/title/number.dat", c.digits[k] - '0')) << c.value;
      EXPECT_EQ(drawn[k].x, 40 + 25 * k);
      EXPECT_EQ(drawn[k].y, 70);
      EXPECT_EQ(drawn[k].blendMode, kBlendAdd);
      EXPECT_EQ(drawn[k].blendParam, 255);
    }
    ASSERT_FALSE(calls.empty());
    // After the digits, the last recorded call puts the blend mode back to none, so the additive
    // blend does not carry over to later draws.
    EXPECT_EQ(calls.back().kind, DrawCallKind::Blend);
    EXPECT_EQ(calls.back().blendMode, kBlendNone);
    SetDrawCallRecording(false);
  }
}

TEST(ShownPlaces, EqualScoresShareThePlaceOfTheFirst) {
  struct Case {
    ScoreTable table;
    int places[7];
  };
  // Each place is the index of the first score equal to it, so equal scores share it. Empty -1
  // entries share a place the same way, as the first case shows.
  const Case cases[] = {
      {{{300, 300, 200, -1, -1, -1, -1}}, {0, 0, 2, 3, 3, 3, 3}},
      {{{900, 800, 700, 600, 500, 400, 300}}, {0, 1, 2, 3, 4, 5, 6}},
      {{{5, 5, 5, 5, 5, 5, 5}}, {0, 0, 0, 0, 0, 0, 0}},
      {{{9, 8, 8, 7, 7, 7, 1}}, {0, 1, 1, 3, 3, 3, 6}},
  };
  for (const Case& c : cases) {
    int places[7];
    ShownPlaces(c.table, places);
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(places[k], c.places[k]) << "place " << k;
    }
  }
  // PlacePicture clamps its index to the 1st to 7th pictures.
  EXPECT_EQ(PlacePicture(-3), Pic::TitleRank1st);
  EXPECT_EQ(PlacePicture(6), Pic::TitleRank7th);
  EXPECT_EQ(PlacePicture(40), Pic::TitleRank7th);
}

// --- Pixels of the real pictures ---------------------------------------------

TEST(TitlePixels, FadesInFromBlackOverTheSceneryAndLightsTheRankingDigits) {
  scenetest::HeadlessGame game;
  // HeadlessGame yields no app when the game's pictures are absent, and the test is then skipped
  // rather than failed.
  if (game.app == nullptr) {
    GTEST_SKIP() << "no pictures in " << KORVANE_GAME_DIR;
  }
  App* app = game.app;
  ASSERT_TRUE(RunFrame(app));
  ASSERT_EQ(app->title->fadeIn, 1);
  // On the first frame the overlay is fully opaque, so the corners and the centre are near black.
  for (const auto& [x, y] : {std::pair{5, 5}, std::pair{320, 240}, std::pair{634, 474}}) {
    EXPECT_LE(scenetest::BrightestChannel(x, y), 4) << x << "," << y;
  }
  for (int i = 0; i < 95; ++i) {
    ASSERT_TRUE(RunFrame(app));
  }
  // Daylight sky above the logo once the overlay has cleared.
  EXPECT_GT(scenetest::Brightness(0, 0, 640, 90), 640LL * 90 * 60);

  // The same frame twice, with and without a ranking: only the additive
  // labels and digits of place 1 tell them apart.
  TitleScene& title = *app->title;
  title.inAreaSelect = 1;
  title.cursor = 3;
  title.rankings[0] = ScoreTable{{888888888, -1, -1, -1, -1, -1, -1}};
  // Rewinding the backdrop before each draw makes both frames show the same scenery, since every
  // draw moves the backdrop on.
  scenetest::RewindTitleBackdrop();
  ClearDrawTarget();
  DrawTitle(&title);
  // The digit strip spans 225 = 9·25 pixels from x 117 on place 1's row, and the label sits at x
  // 23 on the same row.
  const long long digitsLit = scenetest::Brightness(117, 97, 225, 31);
  const long long labelLit = scenetest::Brightness(23, 97, 90, 31);
  const long long secondRowLit = scenetest::Brightness(117, 152, 225, 31);
  title.rankings[0] = ScoreTable{{-1, -1, -1, -1, -1, -1, -1}};
  scenetest::RewindTitleBackdrop();
  ClearDrawTarget();
  DrawTitle(&title);
  EXPECT_GT(digitsLit, scenetest::Brightness(117, 97, 225, 31));
  EXPECT_GT(labelLit, scenetest::Brightness(23, 97, 90, 31));
  // Place 2 is empty in both frames, so its row must match exactly.
  EXPECT_EQ(secondRowLit, scenetest::Brightness(117, 152, 225, 31));
}

}  // namespace
