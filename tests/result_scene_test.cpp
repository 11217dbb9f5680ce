// The result scene: the credits roll with its music, the ranking board's
// sliding rows and exit fade, driven frame by frame, and what it draws where.
#include "view/result_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/sound.h"
#include "scene_test_support.h"
#include "view/lettering.h"

namespace {

using scenetest::DrawnPictures;
using scenetest::DrawsOf;
using scenetest::Named;
using scenetest::PlaysOf;
using scenetest::SetPad;

// The handle the recorded sound calls carry for the ending music: the music base handle plus the
// track's index in Music.
constexpr int kEndingHandle = scenetest::kMusicBase + static_cast<int>(Music::Ending);

class ResultSceneTest : public scenetest::SceneTest {
 protected:
  void SetUp() override {
    ConstructResult(&result_);
    SceneTest::SetUp();
  }

  // Sets the pad's shot count for this frame and runs one update. A count of 0 means not pressed;
  // any other count means held.
  void Frame(int shot) {
    SetPad(shot);
    UpdateResult(&result_);
  }
  // The board as OpenResult leaves it, without touching any file.
  void OpenBoard(int mode, ScoreTable scores, int latest, int highlight) {
    // ConstructResult first brings every field back to its starting value, including phase -1, the
    // board. Only the four fields a test gives are then set, so nothing from an earlier board or
    // credits run carries over.
    ConstructResult(&result_);
    result_.mode = mode;
    result_.scores = scores;
    result_.latestScore = latest;
    result_.highlightRow = highlight;
  }

  // Counts only the Stop calls for one handle among all sound calls recorded since the fixture
  // began. PlaysOf gives the matching count for Play calls.
  int StopsOf(int handle) const {
    int count = 0;
    for (const SoundCall& call : RecordedSoundCalls()) {
      if (call.kind == SoundCallKind::Stop && call.handle == handle) {
        ++count;
      }
    }
    return count;
  }

  ResultScene result_{};
};

TEST_F(ResultSceneTest, ConstructionRestsWithRowsOffScreen) {
  EXPECT_EQ(result_.phase, -1);
  EXPECT_EQ(result_.mode, 0);
  EXPECT_EQ(result_.creditScroll, -300);
  EXPECT_EQ(result_.boardTimer, 0);
  EXPECT_EQ(result_.fadeIn, 0);
  EXPECT_EQ(result_.fadeOut, 0);
  EXPECT_EQ(result_.latestScore, 0);
  EXPECT_EQ(result_.highlightRow, -1);
  // Each row starts exactly 640 px right of its resting place 49·i: 640 for row 0, up to 640 +
  // 49·6 = 934 for row 6.
  const int startX[7] = {640, 689, 738, 787, 836, 885, 934};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(result_.rowX[i], startX[i]);
    EXPECT_EQ(result_.rowAngle[i], 0.0);
  }
}

TEST_F(ResultSceneTest, CreditsWithShotHeldEndAfter178FramesAndTheBoardIsAskedAtOnce) {
  // Phase 1 is the credits roll. Mode 4 is the whole-game board that follows them.
  result_.phase = 1;
  result_.mode = 4;
  int musicStartedAt = -1;
  int creditsEndedAt = -1;
  for (int frame = 1; frame <= 200 && creditsEndedAt < 0; ++frame) {
    // The frame number doubles as the shot count, so shot is held on every frame of the loop.
    Frame(frame);
    if (musicStartedAt < 0 && PlaysOf(kEndingHandle) > 0) {
      musicStartedAt = frame;
      EXPECT_EQ(banks_.sounds().musicPlaying[static_cast<int>(Music::Ending)], 1);
    }
    if (result_.phase != 1) {
      creditsEndedAt = frame;
    }
    // The press on frame 1 is taken at once: fadeOut leaves 0 and one cursor sound plays. The fade
    // itself does not move on yet.
    if (frame == 1) {
      EXPECT_EQ(result_.fadeOut, 1);
      EXPECT_EQ(PlaysOf(Sfx::Cursor08), 1);
    }
    if (frame < 90) {
      EXPECT_EQ(result_.fadeOut, 1) << "the fade-out waits for the fade-in";
    }
  }
  // The ending music starts on frame 90, and the credits give way on frame 178. The board comes
  // next, with fadeIn and fadeOut back at 0 and creditScroll having risen by one per frame: -300 +
  // 178 = -122.
  EXPECT_EQ(musicStartedAt, 90);
  EXPECT_EQ(creditsEndedAt, 178);
  EXPECT_EQ(result_.phase, -1);
  EXPECT_EQ(result_.fadeIn, 0);
  EXPECT_EQ(result_.fadeOut, 0);
  EXPECT_EQ(result_.creditScroll, -300 + 178);
  EXPECT_EQ(banks_.sounds().musicPlaying[static_cast<int>(Music::Ending)], 0);
  EXPECT_EQ(StopsOf(kEndingHandle), 1);
  EXPECT_EQ(PlaysOf(kEndingHandle), 1);
  // The single Play of the ending music asks for looping, so the track repeats for as long as the
  // credits run.
  for (const SoundCall& call : RecordedSoundCalls()) {
    if (call.handle == kEndingHandle && call.kind == SoundCallKind::Play) {
      EXPECT_EQ(call.playType, kPlayLoop);
    }
  }

  Frame(179);  // still held: the board is left at once as well
  EXPECT_EQ(result_.fadeOut, 1);
  // The board takes the held shot on its first frame. Its fade-in has begun (fadeIn 1), and a
  // second cursor sound plays.
  EXPECT_EQ(result_.fadeIn, 1);
  EXPECT_EQ(PlaysOf(Sfx::Cursor08), 2);
}

TEST_F(ResultSceneTest, UntouchedCreditsRollToTheirEndAndStay) {
  result_.phase = 1;
  // creditScroll climbs one per frame from -300 and stops at 3360, which it reaches on frame 3660.
  // The last 40 frames check that it stays there.
  for (int frame = 1; frame <= 3700; ++frame) {
    Frame(0);
    ASSERT_EQ(result_.creditScroll, std::min(-300 + frame, 3360)) << frame;
  }
  EXPECT_EQ(result_.phase, 1);
  EXPECT_EQ(result_.fadeIn, 90);
  EXPECT_EQ(result_.boardTimer, 0);
  // rowX[0] still at 640 and boardTimer still at 0 show that the credits phase leaves the board's
  // slide untouched.
  EXPECT_EQ(result_.rowX[0], 640);  // the rows wait for the board
  EXPECT_EQ(PlaysOf(kEndingHandle), 1);
  EXPECT_EQ(StopsOf(kEndingHandle), 0);
}

TEST_F(ResultSceneTest, RowsSlideInOneAfterAnotherIntoAStaircase) {
  int arrivedAt[7] = {-1, -1, -1, -1, -1, -1, -1};
  int previous[7];
  // 160 frames are enough for row 6, the last row, to arrive on frame 141, with margin to spare.
  for (int frame = 1; frame <= 160; ++frame) {
    for (int i = 0; i < 7; ++i) {
      previous[i] = result_.rowX[i];
    }
    Frame(0);
    for (int i = 0; i < 7; ++i) {
      // Rows only ever move left and never past their resting place at 49·i.
      EXPECT_LE(result_.rowX[i], previous[i]) << "row " << i << " frame " << frame;
      EXPECT_GE(result_.rowX[i], 49 * i);
      if (i > 0 && result_.rowAngle[i] > 0.0) {
        // A row starts only once the row above stands exactly at its place.
        EXPECT_EQ(result_.rowX[i - 1], 49 * (i - 1)) << "row " << i << " frame " << frame;
      }
      if (arrivedAt[i] < 0 && result_.rowX[i] == 49 * i) {
        arrivedAt[i] = frame;
      }
    }
    // x = start − sin(angle)·640, with the angle rising 4.5° per step. By frame 10 nine steps have
    // been taken, so the angle is 40.5°.
    if (frame == 10) {
      EXPECT_EQ(result_.rowX[0],
                static_cast<int>(640 - std::sin(40.5 * 3.141592653589793 / 180) * 640));
    }
  }
  for (int i = 0; i < 7; ++i) {
    // Each row takes 20 steps of 4.5° to reach 90°, where x = start − 640 = 49·i. Row 0 arrives on
    // frame 21, and each later row starts after the one above arrives, so row i arrives on frame
    // 21 + 20·i.
    EXPECT_EQ(arrivedAt[i], 21 + 20 * i) << "row " << i;
    EXPECT_EQ(result_.rowX[i], 49 * i);
    EXPECT_EQ(result_.rowAngle[i], 90.0);
  }
  EXPECT_EQ(result_.boardTimer, 160);
}

TEST_F(ResultSceneTest, ShotDuringTheFadeInLeavesOnlyAfterTheFadeIn) {
  // On the board, phase -1, a press during the fade-in is taken at once, but the fade-out only
  // advances once the fade-in is done.
  Frame(1);
  EXPECT_EQ(result_.fadeOut, 1);
  EXPECT_EQ(PlaysOf(Sfx::Cursor08), 1);
  int finishedAt = -1;
  for (int frame = 2; frame <= 250 && finishedAt < 0; ++frame) {
    // The counts 0, 1 and 2 alternate. The presses after the first add no more cursor sounds and
    // do not restart the fade.
    Frame(frame % 3);  // further presses change nothing
    if (result_.phase == 0) {
      finishedAt = frame;
    }
  }
  // Phase 0 means the board has finished. fadeOut has reached its top of 90 by then.
  EXPECT_EQ(finishedAt, 179);
  EXPECT_EQ(result_.fadeOut, 90);
  EXPECT_EQ(PlaysOf(Sfx::Cursor08), 1);
}

TEST_F(ResultSceneTest, ShotAfterTheFadeInCountsWhileHeld) {
  for (int frame = 1; frame <= 99; ++frame) {
    Frame(0);
  }
  // After 99 idle frames the fade-in has long since reached 90, so a press now starts the fade-out
  // without waiting.
  EXPECT_EQ(result_.fadeIn, 90);
  EXPECT_EQ(result_.fadeOut, 0);
  Frame(37);  // any held count asks to leave
  EXPECT_EQ(result_.fadeOut, 1);
  int frames = 0;
  while (result_.phase != 0 && frames < 200) {
    Frame(0);
    ++frames;
  }
  // fadeOut climbs from 1 to 90 in 89 frames, and phase 0 comes with the last of them.
  EXPECT_EQ(frames, 89);
  // Held back by the main loop, the finished board keeps running harmlessly.
  Frame(0);
  EXPECT_EQ(result_.phase, 0);
}

TEST_F(ResultSceneTest, BoardTimerWrapsAfterTheCommonPeriod) {
  // 720720 is a multiple of every number from 1 to 16. One update from this value brings the timer
  // back to 0 instead of on to 720721.
  result_.boardTimer = 720720;
  Frame(0);
  EXPECT_EQ(result_.boardTimer, 0);
}

// --- Opening a ranking -------------------------------------------------------

class ResultOpenTest : public ResultSceneTest {
 protected:
  // Each test gets its own folder, so the ranking files written with WriteSave do not leak between
  // tests. OpenResult reads and creates them under its save folder.
  scenetest::ScratchDir dir_;
};

TEST_F(ResultOpenTest, HighlightsTheLastPlaceHoldingTheNewScore) {
  struct Case {
    int mode;
    const char* file;
    std::string text;
    int phase;
    int latest;
    int highlight;
    int first;
  };
  // Each file holds seven lines of place,score, with -1 for an empty place, then new_score. The
  // highlight is the last place whose score equals the new score. In mode 2, the two 500s sit at
  // indexes 1 and 2, so index 2 is chosen. In mode 3, a new score of 100 matches no place, so the
  // highlight is -1. Only mode 4 opens on the credits, phase 1.
  const Case cases[] = {
      {1, "stage1_score.dat", "1,900\n2,800\n3,700\n4,-1\n5,-1\n6,-1\n7,-1\nnew_score,800\n", -1,
       800, 1, 900},
      {2, "stage2_score.dat", "1,900\n2,500\n3,500\n4,100\n5,-1\n6,-1\n7,-1\nnew_score,500\n", -1,
       500, 2, 900},
      {3, "stage3_score.dat",
       "1,1000\n2,1000\n3,1000\n4,1000\n5,1000\n6,1000\n7,1000\nnew_score,100\n", -1, 100, -1,
       1000},
      {4, "stageall_score.dat", "1,4000\n2,-1\n3,-1\n4,-1\n5,-1\n6,-1\n7,-1\nnew_score,4000\n", 1,
       4000, 0, 4000},
  };
  for (const Case& c : cases) {
    dir_.WriteSave(c.file, c.text);
    // Left-overs of an earlier display must not survive.
    result_.fadeOut = 50;
    result_.fadeIn = 90;
    result_.boardTimer = 77;
    result_.creditScroll = 900;
    result_.rowX[0] = 0;
    result_.rowAngle[0] = 90.0;
    // The same ResultScene is reused through all four cases after these fields are set by hand.
    // The checks below show that OpenResult resets them.
    OpenResult(&result_, c.mode);
    EXPECT_EQ(result_.mode, c.mode);
    EXPECT_EQ(result_.phase, c.phase) << c.mode;
    EXPECT_EQ(result_.latestScore, c.latest) << c.mode;
    EXPECT_EQ(result_.highlightRow, c.highlight) << c.mode;
    EXPECT_EQ(result_.scores.scores[0], c.first) << c.mode;
    EXPECT_EQ(result_.fadeIn, 0);
    EXPECT_EQ(result_.fadeOut, 0);
    EXPECT_EQ(result_.boardTimer, 0);
    EXPECT_EQ(result_.creditScroll, -300);
    EXPECT_EQ(result_.rowX[0], 640);
    EXPECT_EQ(result_.rowAngle[0], 0.0);
  }
}

TEST_F(ResultOpenTest, MissingOrBrokenRankingShowsEmptyPlacesAndDrawsSafely) {
  // The inputs are binary bytes, a file cut off after one line, a number too large for an int, a
  // negative score and a semicolon in place of a comma.
  dir_.WriteSave("stage2_score.dat", std::string("\x01\xff garbage;;;,,\n-5x\n", 19));
  dir_.WriteSave("stage3_score.dat", "1,12");
  dir_.WriteSave("stageall_score.dat", "1,99999999999\n2,-77\n3;2147483647\nnew_score,-77\n");
  // Modes 0, 9 and -1 name no ranking file. Like the broken files, each must leave the highlight
  // within -1..6 and never draw a nameless picture over 200 frames.
  for (int mode : {1, 2, 3, 4, 0, 9, -1}) {
    OpenResult(&result_, mode);
    EXPECT_GE(result_.highlightRow, -1);
    EXPECT_LT(result_.highlightRow, 7);
    for (int frame = 0; frame < 200; ++frame) {
      Frame(0);
      SetDrawCallRecording(true);
      DrawResult(&result_);
      for (const auto& d : DrawnPictures()) {
        EXPECT_FALSE(d.name.empty()) << "mode " << mode << ": a draw with no picture";
      }
      SetDrawCallRecording(false);
    }
  }
  // The missing ranking was created with seven empty places.
  OpenResult(&result_, 1);
  // stage1_score.dat was never written, so OpenResult makes it, with all seven places at -1 and a
  // latest score of 0.
  for (int score : result_.scores.scores) {
    EXPECT_EQ(score, -1);
  }
  EXPECT_EQ(result_.latestScore, 0);
  EXPECT_EQ(result_.highlightRow, -1);
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "save" / "stage1_score.dat"));
}

// --- Formulas ----------------------------------------------------------------

TEST(ResultFormulas, CreditsRestRollAndStop) {
  // The cases fit y = −(scroll·6/7) cut toward zero, for example 1680·6/7 = 1440. y is held at 0
  // for scrolls below 1 and at -2880 from scroll 3360 onward.
  const int cases[][2] = {{-300, 0},     {-1, 0},       {0, 0},        {1, 0},       {2, -1},
                          {1680, -1440}, {3359, -2879}, {3360, -2880}, {5000, -2880}};
  for (const auto& c : cases) {
    EXPECT_EQ(CreditsY(c[0]), c[1]) << c[0];
  }
}

TEST(ResultFormulas, HighlightPulsesOverEightyFiveAndAThirdFrames) {
  // The cases fit |128 − (3·t mod 256)|, a triangle wave that repeats every 256/3 frames. For t =
  // 86: 258 mod 256 = 2, and 128 − 2 = 126.
  const int cases[][2] = {{0, 128}, {1, 125}, {42, 2}, {43, 1}, {85, 127}, {86, 126}, {128, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(HighlightIntensity(c[0]), c[1]) << c[0];
  }
}

TEST(ResultFormulas, OverlayFadesInThenOut) {
  struct Case {
    int fadeIn, fadeOut, opacity;
  };
  // While fading in, the cases fit 255·(90 − fadeIn)/90; while fading out, 255·fadeOut/90; both
  // round up. For fadeIn 1: 255·89/90 = 252.17, giving 253. In the last case, both formulas give
  // 170.
  const Case cases[] = {{0, 0, 255}, {1, 0, 253},   {45, 0, 128},  {89, 0, 3},    {90, 0, 0},
                        {90, 1, 3},  {90, 45, 128}, {90, 89, 253}, {90, 90, 255}, {30, 60, 170}};
  for (const Case& c : cases) {
    ResultScene scene{};
    ConstructResult(&scene);
    scene.fadeIn = c.fadeIn;
    scene.fadeOut = c.fadeOut;
    EXPECT_EQ(ResultOverlayOpacity(&scene), c.opacity) << c.fadeIn << " " << c.fadeOut;
  }
}

// --- Drawing -------------------------------------------------------------------

class ResultDrawTest : public ResultSceneTest {
 protected:
  // Recording is on only around DrawResult, so the list holds just this scene's draws, in draw
  // order.
  std::vector<scenetest::Drawn> Draw() {
    SetDrawCallRecording(true);
    DrawResult(&result_);
    std::vector<scenetest::Drawn> drawn = DrawnPictures();
    SetDrawCallRecording(false);
    return drawn;
  }
};

TEST_F(ResultDrawTest, RowsCarryPlateLabelAndDigitsAtTheirSlidePosition) {
  // Four filled places, with a tie at 500. The latest score of 500 highlights index 2, the later
  // of the two 500s.
  OpenBoard(2, ScoreTable{{900, 500, 500, 100, -1, -1, -1}}, 500, 2);
  // Rows 0–2 are at rest, row 3 is mid-slide, and rows 4–6 have not started.
  const int rowX[7] = {0, 49, 98, 400, 836, 885, 934};
  for (int i = 0; i < 7; ++i) {
    result_.rowX[i] = rowX[i];
  }
  result_.boardTimer = 1;
  const auto drawn = Draw();

  // Empty places, score -1, draw no plate, so only the four filled rows appear.
  const auto plates = DrawsOf(drawn, "image/gameclear/result3.dat");
  ASSERT_EQ(plates.size(), 4u);
  // Tied scores share a rank, and the place after a tie skips ahead: 1st, 2nd, 2nd, 4th.
  const char* labels[4] = {"image/title/rank/1st.dat", "image/title/rank/2nd.dat",
                           "image/title/rank/2nd.dat", "image/title/rank/4th.dat"};
  std::vector<scenetest::Drawn> rankLabels;
  for (const auto& d : drawn) {
    if (d.name.rfind("image/title/rank/", 0) == 0) {
      rankLabels.push_back(d);
    }
  }
  ASSERT_EQ(rankLabels.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(plates[i].x, rowX[i]);
    EXPECT_EQ(plates[i].y, 106 + 55 * i);
    EXPECT_EQ(plates[i].blendMode, kBlendNone);
    EXPECT_EQ(rankLabels[i].name, Named(labels[i]));
    EXPECT_EQ(rankLabels[i].x, rowX[i]);
    EXPECT_EQ(rankLabels[i].y, 113 + 55 * i);
    EXPECT_EQ(rankLabels[i].blendMode, kBlendAdd);
    EXPECT_EQ(rankLabels[i].blendParam, 255);
  }
  // The latest score first, then nine digits per row from rowX + 97.
  const auto digits = DrawsOf(drawn, "image/title/number.dat");
  // Nine digits each for the latest score and the four filled rows give 45 digit draws. Leading
  // places are drawn too, so 500 is written as 000000500.
  ASSERT_EQ(digits.size(), 9u * 5);
  EXPECT_EQ(digits[0].x, 320);
  EXPECT_EQ(digits[0].y, 37);
  // Named(picture, n) is frame n of the number picture. Digit index 6 of 000000500 is the 5.
  EXPECT_EQ(digits[6].name, Named("image/title/number.dat", 5));
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(digits[9 + 9 * row].x, rowX[row] + 97);
    EXPECT_EQ(digits[9 + 9 * row].y, 113 + 55 * row);
  }
  // Row 3's score of 100 is written as 000000100, whose digit index 6 is the 1.
  EXPECT_EQ(digits[9 + 9 * 3 + 6].name, Named("image/title/number.dat", 1));

  const auto glow = DrawsOf(drawn, "image/gameclear/result2_m.dat");
  ASSERT_EQ(glow.size(), 1u);
  // The glow sits on row 2's plate: x 98 is rowX[2] and y 216 is 106 + 55·2.
  EXPECT_EQ(glow[0].x, 98);
  EXPECT_EQ(glow[0].y, 216);
  EXPECT_EQ(glow[0].blendMode, kBlendAdd);
  // With boardTimer 1, the glow's strength is HighlightIntensity(1) = 125.
  EXPECT_EQ(glow[0].blendParam, 125);
  // Drawn after the rows, before the overlay.
  EXPECT_EQ(drawn[drawn.size() - 2].name, Named("image/gameclear/result2_m.dat"));
  EXPECT_EQ(drawn.back().name, Named("image/etc/black.dat"));
  EXPECT_EQ(drawn.back().blendParam, 255);
}

TEST_F(ResultDrawTest, NoHighlightWithoutAHighlightRow) {
  // With highlightRow -1, no glow is drawn, even though the latest score of 5 and the filled first
  // place are on the board.
  OpenBoard(1, ScoreTable{{900, -1, -1, -1, -1, -1, -1}}, 5, -1);
  EXPECT_TRUE(DrawsOf(Draw(), "image/gameclear/result2_m.dat").empty());
}

TEST_F(ResultDrawTest, HeaderAndSceneryFollowTheMode) {
  struct Case {
    int mode;
    const char* header;
    int headerX;
    int stage;
  };
  // Modes 1–3 show their own area header and scenery. Mode 4 uses the whole-game header, further
  // right at 510, over stage 1's scenery.
  const Case cases[] = {{1, "image/title/area1.dat", 460, 1},
                        {2, "image/title/area2.dat", 460, 2},
                        {3, "image/title/area3.dat", 460, 3},
                        {4, "image/gameclear/all.dat", 510, 1}};
  for (const Case& c : cases) {
    OpenBoard(c.mode, ScoreTable{{-1, -1, -1, -1, -1, -1, -1}}, 0, -1);
    // The backdrop starts on stage 1 with offsets reset, so any stage and offset seen afterwards
    // come from this one draw.
    banks_.backdrop().stage = 1;
    ResetBackdrop(&banks_.backdrop());
    const auto drawn = Draw();
    const auto header = DrawsOf(drawn, c.header);
    ASSERT_EQ(header.size(), 1u) << c.mode;
    EXPECT_EQ(header[0].x, c.headerX);
    EXPECT_EQ(header[0].y, 106);
    EXPECT_EQ(banks_.backdrop().stage, c.stage);
    // Set first, then advanced once: stage 2's city moves 5 px a frame too.
    EXPECT_EQ(banks_.backdrop().layerOffsets[0], c.stage == 3 ? 8 : 5);
    const auto heading = DrawsOf(drawn, "image/gameclear/result1.dat");
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0].x, 95);
    EXPECT_EQ(heading[0].y, 30);
    EXPECT_TRUE(DrawsOf(drawn, "image/gameclear/result3.dat").empty());
  }
}

TEST_F(ResultDrawTest, CreditsShowOnlyTheRollingPictureUnderTheOverlay) {
  // In phase 1, only the credits picture and the overlay are drawn. The board's plates, header and
  // glow are skipped despite the filled places.
  OpenBoard(4, ScoreTable{{10, 9, -1, -1, -1, -1, -1}}, 10, 0);
  result_.phase = 1;
  result_.creditScroll = 1680;
  result_.fadeIn = 90;
  const auto drawn = Draw();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].name, Named("image/gameclear/credit.dat"));
  EXPECT_EQ(drawn[0].x, 0);
  // CreditsY(1680) = -1440. With fadeIn at 90 and no fade-out, the overlay's alpha is 0.
  EXPECT_EQ(drawn[0].y, -1440);
  EXPECT_EQ(drawn[1].name, Named("image/etc/black.dat"));
  EXPECT_EQ(drawn[1].blendMode, kBlendAlpha);
  EXPECT_EQ(drawn[1].blendParam, 0);
  EXPECT_EQ(banks_.backdrop().layerOffsets[0], 0);  // no scenery behind the credits
}

// --- Pixels of the real pictures ---------------------------------------------

TEST(ResultPixels, BoardShowsPlatesAndAPulsingHighlightOverTheScenery) {
  // This test draws the real pictures into the headless target and reads back pixels. It is
  // skipped when the game folder has none.
  scenetest::HeadlessGame game;
  if (game.app == nullptr) {
    GTEST_SKIP() << "no pictures in " << KORVANE_GAME_DIR;
  }
  game.dir().WriteSave("stage1_score.dat",
                       "1,700\n2,600\n3,-1\n4,-1\n5,-1\n6,-1\n7,-1\nnew_score,700\n");
  ResultScene& result = *game.app->result;
  OpenResult(&result, 1);
  ASSERT_EQ(result.highlightRow, 0);
  ClearDrawTarget();
  DrawResult(&result);  // the first frame of the fade-in is black
  // With fadeIn at 0, the overlay is fully opaque, so the centre pixel is at most 4 in every
  // channel.
  EXPECT_LE(scenetest::BrightestChannel(320, 240), 4);

  // All rows are placed at rest and the fade-in is finished, so every plate shows clearly with no
  // overlay.
  for (int i = 0; i < 7; ++i) {
    result.rowX[i] = 49 * i;
  }
  result.fadeIn = 90;
  // Sets the highlight and the number of filled places, keeping places 0 and 1 as loaded. It then
  // rewinds the scenery and timer so that each render differs from the others only in these two
  // settings.
  auto render = [&](int highlight, int places) {
    result.highlightRow = highlight;
    for (int i = 2; i < 7; ++i) {
      result.scores.scores[i] = i < places ? 100 : -1;
    }
    scenetest::RewindTitleBackdrop();
    result.boardTimer = 0;  // the glow at half strength
    ClearDrawTarget();
    DrawResult(&result);
  };
  render(0, 2);
  // The first box covers row 0's plate, where the glow is. The second covers row 2's place, which
  // is still empty in this render.
  const long long glowing = scenetest::Brightness(0, 106, 300, 45);
  const long long thirdRowEmpty = scenetest::Brightness(98, 216, 300, 45);
  render(-1, 2);
  // The same box drawn without the highlight must be darker. This shows the glow's added light.
  EXPECT_GT(glowing, scenetest::Brightness(0, 106, 300, 45));
  render(-1, 3);  // a third place brings its plate, label and digits
  EXPECT_NE(thirdRowEmpty, scenetest::Brightness(98, 216, 300, 45));
}

TEST(ResultOnlineLine, EachStandingIsSaidInWordsThatFitBesideTheLamps) {
  // Builds a report that differs only in standing, run kind, reason and rank.
  const auto report = [](RunStanding standing, const char* kind, const char* reason, int rank) {
    RunReport r;
    r.standing = standing;
    r.kind = kind;
    r.reason = reason;
    r.rank = rank;
    return r;
  };
  const struct {
    RunReport report;
    std::string line;
  } cases[] = {
      {report(RunStanding::None, "game", "", 0), ""},
      {report(RunStanding::Sending, "game", "", 0), "Sending the run..."},
      {report(RunStanding::Checking, "stage1", "", 0), "The server is playing the run again..."},
      {report(RunStanding::Accepted, "stage2", "", 12), "Accepted: place 12 on the stage 2 board"},
      {report(RunStanding::Accepted, "game", "", 0), "Accepted"},
      {report(RunStanding::Rejected, "game", "the score differs", 0),
       "Rejected: the score differs"},
      {report(RunStanding::Rejected, "game", "", 0), "Rejected: no reason given"},
      {report(RunStanding::Queued, "game", "the server cannot be reached", 0),
       "Kept to send: the server cannot be reached"},
  };
  for (const auto& c : cases) {
    // 600 px is enough room for every line here, so none is cut.
    EXPECT_EQ(OnlineStatusLine(c.report, 600), c.line);
  }

  // A long reason is cut to the room there is, on a whole character.
  const RunReport longReason =
      report(RunStanding::Rejected, "game",
             "the replay ends in frame 900 but its header says 12000 \xc3\xa9t\xc3\xa9", 0);
  // As the room shrinks, the line is cut shorter. It still starts with "Rejected: " and ends with
  // "...".
  for (const int room : {460, 200, 120}) {
    const std::string line = OnlineStatusLine(longReason, room);
    EXPECT_LE(TextWidth(line, TextSize::Body), room) << line;
    EXPECT_EQ(line.rfind("Rejected: ", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 3), "...");
    const unsigned char beforeDots = static_cast<unsigned char>(line[line.size() - 4]);
    // A byte with its top two bits set starts a multi-byte UTF-8 character. If one sat just before
    // the dots, the character é would have been split.
    EXPECT_NE(beforeDots & 0xC0, 0xC0) << "a cut UTF-8 lead byte";
  }
}

// Beside the lamps the cause comes first and a long reason takes a second
// line rather than being cut before it is said.
TEST(ResultOnlineLine, ALongReasonKeepsItsCauseOverTwoLines) {
  constexpr int kRoom = kOnlineLineWidth;
  const struct {
    RunStanding standing;
    const char* reason;
    const char* firstLineHas;
    bool whole;
  } cases[] = {
      {RunStanding::Queued,
       "127.0.0.1:8080 cannot be reached: Failed to connect to 127.0.0.1 port 8080 after 0 ms: "
       "Couldn't connect to server",
       "127.0.0.1:8080 cannot be reached", false},
      {RunStanding::Rejected,
       "The replay was recorded with stage data this server does not serve (the edit files "
       "differ).",
       "Rejected: The replay was recorded", true},
      {RunStanding::Rejected, "the score differs", "Rejected: the score differs", true},
  };
  for (const auto& c : cases) {
    RunReport report;
    report.standing = c.standing;
    report.reason = c.reason;
    // The reason is wrapped into at most kOnlineStatusLines lines, each no wider than
    // kOnlineLineWidth.
    const std::vector<std::string> lines = OnlineStatusLines(report, kRoom, kOnlineStatusLines);
    ASSERT_FALSE(lines.empty());
    ASSERT_LE(lines.size(), static_cast<std::size_t>(kOnlineStatusLines));
    EXPECT_NE(lines[0].find(c.firstLineHas), std::string::npos) << lines[0];
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(TextWidth(line, TextSize::Body), kRoom) << line;
      // The lines are joined with single spaces, so a reason split at spaces can be found whole
      // again.
      joined += (joined.empty() ? "" : " ") + line;
    }
    // The unreachable-server reason is too long for the lines there are, so only its cause is
    // checked. The shorter reasons must appear in full.
    if (c.whole) {
      EXPECT_NE(joined.find(c.reason), std::string::npos) << joined;
    }
  }
}

}  // namespace
