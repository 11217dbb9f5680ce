// Pausing stage play: the pause key and the window losing the focus stop
// the World, the stage clock and the input counters; the same key resumes,
// and the run goes on exactly as if it had never stopped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "core/globals.h"
#include "core/input.h"
#include "platform/draw.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window.h"
#include "scene_test_support.h"
#include "view/lettering.h"
#include "view/pause_overlay.h"
#include "view/result_scene.h"
#include "view/world_draw.h"
#include "world/world.h"

namespace {

// Held keys of played frame `frame`: a script with a shot stream, moves and a
// sword swing, long enough to have bullets, effects and held counters.
void SetScriptKeys(int frame) {
  HeadlessSetKey(kKeyZ, frame >= 100 && frame < 400);
  HeadlessSetKey(kKeyUp, frame >= 120 && frame < 220);
  HeadlessSetKey(kKeyRight, frame >= 200 && frame < 300);
  HeadlessSetKey(kKeyX, frame >= 250 && frame < 270);
}

using scenetest::WorldState;

class Pause : public scenetest::GameTest {
 protected:
  void SetUp() override {
    FixSharedRandomSeed(11);
    GameTest::SetUp();
  }

  void StartStage1() { scenetest::StartPracticeAsTheTitleDoes(app_, 1); }

  // One frame with the pause key down (true) or up.
  void FrameWithPauseKey(bool down) {
    HeadlessSetKey(kKeyP, down);
    ASSERT_TRUE(RunFrame(app_));
    HeadlessSetKey(kKeyP, false);
  }
};

// The World after every played frame of `frames`, pausing once, for
// `pausedFrames` frames, when the pause key goes down before played frame
// `pauseAt` (no pause when pausedFrames is 0).
std::vector<std::string> PlayStage1(App* app, int frames, int pauseAt, int pausedFrames) {
  std::vector<std::string> states;
  int played = 0;
  int wall = 0;
  int pauseStart = -1;
  while (played < frames) {
    SetScriptKeys(played);
    bool pauseKey = false;
    if (pausedFrames > 0 && played == pauseAt && pauseStart < 0) {
      pauseStart = wall;
      pauseKey = true;
    } else if (pauseStart >= 0 && wall == pauseStart + pausedFrames) {
      pauseKey = true;  // the resuming press
    } else if (pauseStart >= 0 && wall > pauseStart && wall < pauseStart + 3) {
      pauseKey = true;  // held on after the pausing press: no second toggle
    }
    HeadlessSetKey(kKeyP, pauseKey);
    if (!RunFrame(app)) {
      ADD_FAILURE() << "the loop ended at wall frame " << wall;
      break;
    }
    if (!app->paused) {
      states.push_back(WorldState(*app));
      ++played;
    }
    ++wall;
  }
  HeadlessSetKey(kKeyP, false);
  return states;
}

TEST_F(Pause, AResumedRunPlaysFrameForFrameAsOneNeverPaused) {
  StartStage1();
  const std::vector<std::string> straight = PlayStage1(app_, 420, 0, 0);

  game_.reset();
  FixSharedRandomSeed(11);
  ASSERT_TRUE(StartGame());
  StartStage1();
  // Paused while Up, Z and the stage clock are all in the middle of a count.
  const std::vector<std::string> paused = PlayStage1(app_, 420, 150, 75);

  ASSERT_EQ(straight.size(), paused.size());
  for (std::size_t i = 0; i < straight.size(); ++i) {
    ASSERT_EQ(straight[i], paused[i]) << "played frame " << i;
  }
}

TEST_F(Pause, NothingAdvancesWhilePausedAndEscapeStillQuits) {
  StartStage1();
  HeadlessSetKey(kKeyZ, true);
  HeadlessSetKey(kKeyUp, true);
  ASSERT_TRUE(scenetest::RunFrames(app_, 150));
  ClearRecordedSoundCalls();
  FrameWithPauseKey(true);
  ASSERT_TRUE(app_->paused);
  const std::string world = WorldState(*app_);
  const int clock = FrameCounter;
  const PadStateValues pad = PadState;
  const int shotHeld = keyHeld[kKeyZ];
  HeadlessSetKey(kKeyEnter, true);  // pressed during the pause: no count either
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(RunFrame(app_));
    ASSERT_TRUE(app_->paused);
  }
  EXPECT_EQ(WorldState(*app_), world);
  EXPECT_EQ(FrameCounter, clock);
  EXPECT_EQ(keyHeld[kKeyZ], shotHeld);
  EXPECT_EQ(PadState.shot, pad.shot);
  EXPECT_EQ(PadState.up, pad.up);
  EXPECT_EQ(PadState.enter, 0);

  const std::vector<SoundCall>& calls = RecordedSoundCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().kind, SoundCallKind::Pause);
  for (const SoundCall& call : calls) {
    EXPECT_NE(call.kind, SoundCallKind::Play) << call.path << " started while paused";
  }

  HeadlessSetKey(kKeyEscape, true);
  EXPECT_FALSE(RunFrame(app_));
}

TEST_F(Pause, TheResumingFrameRunsTheWorldAndLetsTheSoundsGo) {
  StartStage1();
  ASSERT_TRUE(scenetest::RunFrames(app_, 10));
  FrameWithPauseKey(true);
  const int clock = FrameCounter;
  ASSERT_TRUE(RunFrame(app_));
  ClearRecordedSoundCalls();
  FrameWithPauseKey(true);
  EXPECT_FALSE(app_->paused);
  EXPECT_NE(FrameCounter, clock) << "the stage clock moved in that frame";
  ASSERT_FALSE(RecordedSoundCalls().empty());
  EXPECT_EQ(RecordedSoundCalls().front().kind, SoundCallKind::Resume);
}

TEST_F(Pause, EveryWayToPauseAndResume) {
  struct Case {
    const char* name;
    int pads;  // joypads connected at start-up
    void (*press)();
  };
  const Case cases[] = {
      {"pause key held", 0, [] { HeadlessSetKey(kKeyP, true); }},
      {"pause key tapped between frames", 0, [] { HeadlessTapKey(kKeyP); }},
      {"Start button", 1, [] { HeadlessSetPads(1, kPadStart); }},
      {"Start tapped between frames", 1, [] { HeadlessTapPad(kPadStart); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StartGame());
    HeadlessPlugPads(c.pads, 0);  // the game notices it at the next frame
    StartStage1();
    ASSERT_TRUE(RunFrame(app_));
    c.press();
    ASSERT_TRUE(RunFrame(app_));
    EXPECT_TRUE(app_->paused) << c.name;
    HeadlessReleaseAllKeys();
    HeadlessSetPads(c.pads, 0);
    ASSERT_TRUE(RunFrame(app_));
    EXPECT_TRUE(app_->paused) << c.name << ": a release alone does not resume";
    c.press();
    ASSERT_TRUE(RunFrame(app_));
    EXPECT_FALSE(app_->paused) << c.name;
    HeadlessReleaseAllKeys();
    HeadlessSetPads(c.pads, 0);
  }
}

TEST_F(Pause, StartOfASecondPadIsNotRead) {
  HeadlessPlugPads(2, kPadStart);
  StartStage1();
  ASSERT_TRUE(RunFrame(app_));
  ASSERT_TRUE(RunFrame(app_));
  EXPECT_FALSE(app_->paused) << "with two pads the game reads only the keyboard";
}

TEST_F(Pause, LosingTheWindowPausesUntilThePauseKeyResumes) {
  StartStage1();
  ASSERT_TRUE(RunFrame(app_));
  ClearRecordedSoundCalls();
  HeadlessSetWindowActive(false);
  ASSERT_TRUE(RunFrame(app_));
  EXPECT_TRUE(app_->paused);
  ASSERT_FALSE(RecordedSoundCalls().empty());
  EXPECT_EQ(RecordedSoundCalls().front().kind, SoundCallKind::Pause) << "the music pauses too";
  HeadlessSetWindowActive(true);
  ASSERT_TRUE(scenetest::RunFrames(app_, 5));
  EXPECT_TRUE(app_->paused) << "coming back does not throw the player into play";
  FrameWithPauseKey(true);
  EXPECT_FALSE(app_->paused);
}

TEST_F(Pause, AWindowThatNeverHadTheFocusDoesNotHoldPlay) {
  // Started by hand: StartGame() would give the window the focus.
  game_.reset();
  HeadlessSetWindowActive(false);
  game_ = std::make_unique<scenetest::HeadlessGame>();
  app_ = game_->app;
  ASSERT_NE(app_, nullptr);
  StartStage1();
  const int clock = FrameCounter;
  ASSERT_TRUE(scenetest::RunFrames(app_, 3));
  EXPECT_FALSE(app_->paused);
  EXPECT_GT(FrameCounter, clock);
}

TEST_F(Pause, TitleAndResultScenesDoNotPause) {
  for (SceneId scene : {SceneId::Title, SceneId::Result}) {
    app_->scene = scene;
    if (scene == SceneId::Result) {
      OpenResult(app_->result, 1);
    }
    ASSERT_TRUE(RunFrame(app_));
    const int clock = FrameCounter;
    HeadlessSetWindowActive(false);
    FrameWithPauseKey(true);
    HeadlessSetWindowActive(true);
    EXPECT_FALSE(app_->paused) << "scene " << static_cast<int>(scene);
    EXPECT_NE(FrameCounter, clock) << "scene " << static_cast<int>(scene);
  }
}

TEST_F(Pause, APausedFrameShowsTheDimmedFieldAndTheCaption) {
  StartStage1();
  ASSERT_TRUE(scenetest::RunFrames(app_, 120));
  FrameWithPauseKey(false);
  SetDrawCallRecording(true);
  FrameWithPauseKey(true);
  SetDrawCallRecording(false);
  ASSERT_TRUE(app_->paused);

  // Read the caption back from the glyph cells drawn after the dim: their
  // characters, and that the pens sit one advance apart, centred.
  const std::vector<DrawCall>& calls = RecordedDrawCalls();
  const LetteringFace& face = kLetteringFaces[1];
  bool dimmed = false;
  bool sawSky = false;
  std::string caption;
  std::vector<int> pens;
  for (const DrawCall& call : calls) {
    sawSky = sawSky || call.path == "image/etc/sky.dat";
    if (call.kind == DrawCallKind::Image && call.path == "image/etc/black.dat") {
      EXPECT_TRUE(sawSky) << "the dim lies over the field";
      EXPECT_EQ(call.blendMode, kBlendAlpha);
      EXPECT_EQ(call.blendParam, kPauseDimOpacity);
      EXPECT_EQ(call.x, 0);
      EXPECT_EQ(call.y, 0);
      dimmed = true;
    }
    if (call.kind != DrawCallKind::Image || call.path != "image/font/caption.dat") {
      continue;
    }
    EXPECT_TRUE(dimmed) << "the caption lies over the dim, not under it";
    EXPECT_EQ(call.y, kPauseCaptionTop - face.padding);
    EXPECT_EQ(call.blendMode, kBlendAlpha);
    EXPECT_EQ(call.blendParam, 255);
    caption += static_cast<char>(kLetteringFirstChar + call.cell);
    pens.push_back(call.x + face.padding);
  }
  EXPECT_TRUE(dimmed);
  ASSERT_EQ(caption, "PAUSED");
  for (size_t i = 1; i < pens.size(); ++i) {
    EXPECT_EQ(pens[i] - pens[i - 1], face.advance[caption[i - 1] - kLetteringFirstChar]);
  }
  const int width = TextWidth("PAUSED", TextSize::Caption);
  EXPECT_LE(std::abs(pens.front() + width / 2 - kScreenWidth / 2), 1) << "centred on the field";
  EXPECT_EQ(calls.back().blendMode, kBlendNone) << "the overlay leaves no blend behind";
}

// The blend in force when the ship's own picture was drawn in the recorded
// frame: -1 when it was not drawn at all.
int ShipOpacity(const std::vector<DrawCall>& calls) {
  for (const DrawCall& call : calls) {
    if (call.kind == DrawCallKind::Image && call.path.rfind("image/player/player_", 0) == 0 &&
        call.path.find("sword") == std::string::npos) {
      return call.blendMode == kBlendAlpha ? call.blendParam : 255;
    }
  }
  return -1;
}

// An invincible ship blinks, three frames shown and three hidden; a pause
// taken in a hidden frame must not hide the ship for the whole pause, and
// showing it changes nothing in the World.
TEST_F(Pause, APausedFrameShowsABlinkingShipWithoutTouchingTheWorld) {
  StartStage1();
  ASSERT_TRUE(scenetest::RunFrames(app_, 60));
  FrameWithPauseKey(true);
  ASSERT_TRUE(app_->paused);
  int hiddenTimers = 0;
  for (int timer = 0; timer < 12; ++timer) {
    app_->world->player.invincible = 1;
    app_->world->player.invincibleTimer = timer;
    // What a played frame shows with this timer.
    SetDrawCallRecording(true);
    DrawWorld(app_->world);
    SetDrawCallRecording(false);
    const int played = ShipOpacity(RecordedDrawCalls());
    hiddenTimers += played == 0 ? 1 : 0;

    const std::string before = WorldState(*app_);
    SetDrawCallRecording(true);
    FrameWithPauseKey(false);
    SetDrawCallRecording(false);
    ASSERT_TRUE(app_->paused);
    EXPECT_EQ(ShipOpacity(RecordedDrawCalls()), 255) << "invincibility timer " << timer;
    EXPECT_EQ(WorldState(*app_), before) << "invincibility timer " << timer;
  }
  EXPECT_EQ(hiddenTimers, 6) << "half of the blink hides the ship in play";
}

}  // namespace
