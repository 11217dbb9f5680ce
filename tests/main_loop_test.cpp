// The frame loop: Escape, the scene switch with its transition latch, the
// joypad decision at start-up and the stage clock.
#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "core/globals.h"
#include "core/input.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window.h"
#include "test_support.h"
#include "view/result_scene.h"
#include "view/title_scene.h"
#include "world/world.h"

namespace {

class MainLoop : public ::testing::Test {
 protected:
  void SetUp() override { StartWithPads(0); }
  void TearDown() override { Stop(); }

  // The order of steps matters. The previous app is shut down and input reset before new options
  // are set. Pads are set before StartUp because the pad decision is made there, and
  // OnlyExactlyOnePadIsRead reads padPresent right after this call. All keys are released after
  // start-up so that no key pressed earlier reaches the first frame.
  void StartWithPads(int pads) {
    Stop();
    ResetInputState();
    PlatformOptions options;
    options.headless = true;
    SetPlatformOptions(options);
    HeadlessSetPads(pads, 0);
    app_ = StartUp();
    HeadlessReleaseAllKeys();
  }

  void Stop() {
    if (app_ != nullptr) {
      ShutDown(app_);
      app_ = nullptr;
    }
  }

  ScopedTempDir dir_{"korvane-main-loop"};
  App* app_ = nullptr;
};

// RunRecord returns true while the loop should go on. In the frame where Escape reads as down it
// returns false and clears app_->running, and every later call also returns false.
TEST_F(MainLoop, EscapeEndsTheLoopInTheFrameItGoesDown) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(RunFrame(app_));
  }
  HeadlessSetKey(kKeyEscape, true);
  EXPECT_FALSE(RunFrame(app_));
  EXPECT_FALSE(app_->running);
  EXPECT_FALSE(RunFrame(app_)) << "an ended loop stays ended";
}

// Escape set before any frame has run still ends the loop in frame one.
TEST_F(MainLoop, EscapeHeldAtStartEndsTheFirstFrame) {
  HeadlessSetKey(kKeyEscape, true);
  EXPECT_FALSE(RunFrame(app_));
}

// The app is restarted for each scene so that each scene is checked from a fresh start. One
// ordinary frame runs before Escape is pressed.
TEST_F(MainLoop, EscapeEndsTheLoopFromEveryScene) {
  for (SceneId scene : {SceneId::Title, SceneId::Play, SceneId::Result}) {
    StartWithPads(0);
    app_->scene = scene;
    ASSERT_TRUE(RunFrame(app_));
    HeadlessSetKey(kKeyEscape, true);
    EXPECT_FALSE(RunFrame(app_)) << "scene " << static_cast<int>(scene);
  }
}

// padPresent is 1 only for exactly one pad. Zero, two and three pads all leave it 0.
TEST_F(MainLoop, OnlyExactlyOnePadIsRead) {
  const int expected[] = {0, 1, 0, 0};
  for (int pads = 0; pads < 4; ++pads) {
    StartWithPads(pads);
    EXPECT_EQ(padPresent, expected[pads]) << pads << " pads";
  }
}

// Right after start-up the scene is Title, the clock reads -90, no boss is active, and the world,
// both banks and the enemy holder exist.
TEST_F(MainLoop, StartUpBuildsTheWorldWithTheClockAtMinus90) {
  EXPECT_EQ(app_->scene, SceneId::Title);
  ASSERT_NE(app_->world, nullptr);
  EXPECT_EQ(FrameCounter, -90);
  EXPECT_EQ(BossActive, 0);
  EXPECT_NE(TheImageBank, nullptr);
  EXPECT_NE(TheSoundBank, nullptr);
  EXPECT_NE(EnemyHolder, nullptr);
}

// For each case, the flow state is put on the world in the Play scene and one frame is run. The
// four clear states open the result scene with modes 1 to 4, ToTitle goes back to the title, and
// Playing stays in Play.
TEST_F(MainLoop, PlayFlowStatesLeadToTheirScenes) {
  struct Case {
    int flowState;
    SceneId scene;
    int resultMode;  // 0: no result scene opened
  };
  const Case cases[] = {
      {PracticeClear1, SceneId::Result, 1}, {PracticeClear2, SceneId::Result, 2},
      {PracticeClear3, SceneId::Result, 3}, {AllClear, SceneId::Result, 4},
      {ToTitle, SceneId::Title, 0},         {Playing, SceneId::Play, 0},
  };
  for (const Case& c : cases) {
    StartWithPads(0);
    app_->scene = SceneId::Play;
    app_->world->flowState = c.flowState;
    ASSERT_TRUE(RunFrame(app_));
    EXPECT_EQ(app_->scene, c.scene) << "flow state " << c.flowState;
    if (c.resultMode != 0) {
      EXPECT_EQ(app_->result->mode, c.resultMode) << "flow state " << c.flowState;
    }
  }
}

// While Enter is held, the switch that PracticeClear2 asks for is held back for five frames. The
// first frame after release switches to the result scene in mode 2.
TEST_F(MainLoop, HoldingEnterHoldsBackTransitionsUntilReleased) {
  app_->scene = SceneId::Play;
  app_->world->flowState = Playing;
  ASSERT_TRUE(RunFrame(app_));  // every check sets the latch
  app_->world->flowState = PracticeClear2;
  HeadlessSetKey(kKeyEnter, true);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(RunFrame(app_));
    EXPECT_EQ(app_->scene, SceneId::Play) << "frame " << i;
  }
  HeadlessSetKey(kKeyEnter, false);
  ASSERT_TRUE(RunFrame(app_));
  EXPECT_EQ(app_->scene, SceneId::Result);
  EXPECT_EQ(app_->result->mode, 2);
}

// A result scene at phase 0 counts as finished, so one frame takes it back to the title.
TEST_F(MainLoop, ResultSceneReturnsToTheTitleWhenFinished) {
  app_->scene = SceneId::Result;
  app_->result->phase = 0;
  ASSERT_TRUE(RunFrame(app_));
  EXPECT_EQ(app_->scene, SceneId::Title);
}

// Choosing menu item 2 on the title ends the loop in the same frame. fadeOutCountdown is still
// above 0, which shows the loop did not wait for the fade.
TEST_F(MainLoop, ChoosingShutDownEndsTheLoopWithoutWaitingForTheFade) {
  ASSERT_TRUE(RunFrame(app_));
  app_->title->chosenItem = 2;
  EXPECT_FALSE(RunFrame(app_));
  EXPECT_GT(app_->title->fadeOutCountdown, 0) << "the fade-out had barely begun";
}

// kFrameWrap - 1 advances to kFrameWrap, and the remainder turns that into 0. -5 advances to -4,
// and the remainder leaves it there because a C++ remainder keeps the sign of a negative count.
TEST_F(MainLoop, TheClockWrapsByRemainderKeepingItsSign) {
  app_->scene = SceneId::Play;
  app_->world->flowState = Playing;
  FrameCounter = kFrameWrap - 1;
  ASSERT_TRUE(RunFrame(app_));
  EXPECT_EQ(FrameCounter, 0);
  FrameCounter = -5;
  ASSERT_TRUE(RunFrame(app_));
  EXPECT_EQ(FrameCounter, -4);
}

// VectorLength gives the Euclidean length, or -1 when the squared length is 0. 1e-200 squared
// underflows to 0.0 as a double, so it also gives -1.
TEST(SharedHelpers, VectorLengthIsMinusOneOnlyForTheZeroVector) {
  EXPECT_DOUBLE_EQ(VectorLength(3.0, 4.0), 5.0);
  EXPECT_DOUBLE_EQ(VectorLength(-3.0, 0.0), 3.0);
  EXPECT_DOUBLE_EQ(VectorLength(0.0, 0.0), -1.0);
  EXPECT_DOUBLE_EQ(VectorLength(-0.0, 0.0), -1.0);
  EXPECT_DOUBLE_EQ(VectorLength(1e-200, 0.0), -1.0) << "a square that underflows to 0 is zero";
}

}  // namespace
