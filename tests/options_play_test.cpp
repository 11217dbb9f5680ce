// The options screen in the running game (headless): opened from the title
// with Tab or the pad's Back and from the pause overlay, and what it sets is
// what the input snapshot reads afterwards; the settings file it saves keeps
// the player's own lines; a paused World is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/replay.h"
#include "app/settings.h"
#include "core/globals.h"
#include "core/input.h"
#include "data/replay_file.h"
#include "platform/fullscreen_key.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "scene_test_support.h"
#include "test_support.h"
#include "view/options_screen.h"
#include "view/title_scene.h"
#include "world/world.h"

namespace {

// The pad GUID the plugged-in pad reports. The bindings the options screen saves are stored under
// it, and the pad test swaps it out and back to check that they follow it.
constexpr const char* kGuid = "03000000de280000ff11000001000000";
using scenetest::kKeyBackspace;
using scenetest::kKeyC;
using scenetest::kKeyTab;

// Each helper steps the real main loop, so input set on the headless platform takes effect only on
// the frame run after it.
class OptionsInGame : public scenetest::GameTest {
 protected:
  // A failed ASSERT here returns only from this helper, so the calling test goes on unless it
  // checks for the failure itself.
  void Frames(int count) { ASSERT_TRUE(scenetest::RunFrames(app_, count)); }
  // A key down for one frame and up for the next.
  void Key(int key) {
    HeadlessSetKey(key, true);
    Frames(1);
    HeadlessSetKey(key, false);
    Frames(1);
  }
  // Same press-and-release as Key, on the pad; the buttons mask is replaced outright, so any other
  // held button is let go too.
  void Button(int button) {
    HeadlessSetPadButtons(1u << button);
    Frames(1);
    HeadlessSetPadButtons(0);
    Frames(1);
  }
  // Holds the direction bits for one frame, then clears them.
  void Direction(int bits) {
    HeadlessSetPads(1, bits);
    Frames(1);
    HeadlessSetPads(1, 0);
    Frames(1);
  }
  // Plugging in takes one frame to be noticed; padPresent then reads 1.
  void PlugPad() {
    HeadlessSetPadGuid(kGuid);
    HeadlessPlugPads(1, 0);
    Frames(1);
    ASSERT_EQ(padPresent, 1);
  }
};

// Reads the whole file as raw bytes; a file that can't be opened yields an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(OptionsInGame, ARebuiltShotKeyIsWhatTheGameReadsAndTheFileKeepsItsLines) {
  const std::filesystem::path file = game_->dir().path() / "settings.ini";
  const std::string handWritten =
      "# my settings\n"
      "shot = Z  # fire\n"
      "favourite_colour = blue\n";
  {
    // The scope closes the stream, so the text is on disk before the game reads or rewrites it.
    std::ofstream out(file, std::ios::binary);
    out << handWritten;
  }
  // The game saves only once a path is set; the pause test checks that none is set by default.
  app_->settingsPath = file.string();
  Frames(100);  // past the title's fade-in

  Key(kKeyTab);
  ASSERT_TRUE(app_->optionsOpen);
  // One Down per row before KeyShot, starting from row 0, lands the cursor on that row.
  for (int i = 0; i < static_cast<int>(OptionsRow::KeyShot); ++i) {
    Key(kKeyDown);
  }
  // Z is the default shot key, and on this row it starts the capture as Enter would.
  Key(kKeyZ);
  ASSERT_EQ(app_->options->mode, OptionsMode::CaptureKey);
  // During capture, Escape is refused as a binding instead of quitting, so running stays true.
  Key(kKeyEscape);  // refused there, the game goes on
  ASSERT_TRUE(app_->running);
  Key(kKeyC);
  // Capture ended with C, so Backspace leaves the screen here.
  Key(kKeyBackspace);
  ASSERT_FALSE(app_->optionsOpen);
  // The title stood still: no item chosen by the keys the options used.
  EXPECT_EQ(app_->title->chosenItem, -1);
  EXPECT_EQ(app_->title->cursor, kTitleStart);

  // The key is held across a single frame, and PadState.shot shows it that same frame.
  HeadlessSetKey(kKeyZ, true);
  Frames(1);
  EXPECT_EQ(PadState.shot, 0) << "Z is no longer the shot key";
  HeadlessSetKey(kKeyZ, false);
  HeadlessSetKey(kKeyC, true);
  Frames(1);
  EXPECT_EQ(PadState.shot, 1) << "C is";
  HeadlessSetKey(kKeyC, false);
  // C was held on the title's frame too, so the title took it as confirm with its cursor still on
  // Start.
  EXPECT_EQ(app_->title->chosenItem, kTitleStart) << "and it decides on the title";

  // rfind at 0 checks only that the file begins with the three lines in order, shot's value
  // changed and its trailing comment kept.
  const std::string saved = ReadFile(file);
  EXPECT_EQ(saved.rfind("# my settings\nshot = C  # fire\nfavourite_colour = blue\n", 0), 0u)
      << saved;
}

// A watched replay's key set on the screen is saved under its setting's
// name and is the key the theatre answers to; the old one does nothing.
TEST_F(OptionsInGame, ARebuiltReplayKeyIsSavedAndTheTheatreAnswersToIt) {
  constexpr int kKeyH = 0x23;  // the hit circle's default key
  // If the default changed, pressing H later would prove nothing.
  ASSERT_EQ(kDefaultKeyBindings.hitCircle, kKeyH);
  const std::filesystem::path file = game_->dir().path() / "settings.ini";
  app_->settingsPath = file.string();
  Frames(100);

  Key(kKeyTab);
  ASSERT_TRUE(app_->optionsOpen);
  for (int i = 0; i < static_cast<int>(OptionsRow::KeyHitCircle); ++i) {
    Key(kKeyDown);
  }
  ASSERT_EQ(app_->options->cursor, static_cast<int>(OptionsRow::KeyHitCircle));
  Key(kKeyEnter);
  ASSERT_EQ(app_->options->mode, OptionsMode::CaptureKey);
  Key(kKeyC);
  Key(kKeyBackspace);
  ASSERT_FALSE(app_->optionsOpen);
  EXPECT_EQ(keyBindings.hitCircle, kKeyC);
  std::vector<std::string> problems;
  // The saved file goes back through the same parser, so the rebind must round-trip with no
  // problems.
  const Settings saved = ParseSettings(ReadFile(file), file.string(), &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(saved.keys.hitCircle, kKeyC);
  EXPECT_NE(ReadFile(file).find("circle_toggle = C"), std::string::npos) << ReadFile(file);

  Replay replay;
  std::string error;
  ASSERT_TRUE(LoadReplayFile(std::string(KORVANE_SOURCE_DIR) + "/tests/replays/stage1.kvr", &replay,
                             &error))
      << error;
  ASSERT_TRUE(StartPlayback(app_, replay, &error)) << error;
  // Two frames let playback start before the theatre's toggles are read.
  Frames(2);
  ASSERT_FALSE(app_->replay->theatre.showHitCircle);
  Key(kKeyH);
  EXPECT_FALSE(app_->replay->theatre.showHitCircle) << "H is no longer the circle's key";
  Key(kKeyC);
  EXPECT_TRUE(app_->replay->theatre.showHitCircle) << "C is";
  // Turning the circle on in the theatre is also stored in the settings.
  EXPECT_TRUE(app_->settings->replayHitCircle);
}

TEST_F(OptionsInGame, F11WhileAKeyIsAwaitedIsRefusedAndSwitchesNothing) {
  Frames(100);
  ASSERT_TRUE(FullscreenKeyEnabled());
  Key(kKeyTab);
  ASSERT_TRUE(app_->optionsOpen);
  for (int i = 0; i < static_cast<int>(OptionsRow::KeyShot); ++i) {
    Key(kKeyDown);
  }
  Key(kKeyZ);
  ASSERT_EQ(app_->options->mode, OptionsMode::CaptureKey);
  // While a key is awaited the fullscreen switch is turned off, so F11 can be refused as a binding
  // instead of toggling the window.
  EXPECT_FALSE(FullscreenKeyEnabled()) << "F11 is one more key to refuse here";
  Key(kKeyF11);
  EXPECT_EQ(app_->options->mode, OptionsMode::CaptureKey);
  EXPECT_NE(app_->options->message.find("F11"), std::string::npos) << app_->options->message;
  EXPECT_FALSE(FullscreenKeyEnabled());
  // Binding C returns to Browse, and the F11 switch comes back on.
  Key(kKeyC);
  EXPECT_EQ(app_->options->mode, OptionsMode::Browse);
  EXPECT_TRUE(FullscreenKeyEnabled()) << "and switches again once the key is bound";
}

TEST_F(OptionsInGame, APadAloneRebindsItsShotButtonKeptByItsGuid) {
  const std::filesystem::path file = game_->dir().path() / "settings.ini";
  app_->settingsPath = file.string();
  Frames(100);
  // The pad is plugged in before the screen opens, so the pad rows have a GUID to bind to.
  PlugPad();

  // The pad's Back opens the options from the title, as Tab does.
  Button(kPadButtonBack);
  ASSERT_TRUE(app_->optionsOpen);
  for (int i = 0; i < static_cast<int>(OptionsRow::PadShot); ++i) {
    Direction(kPadDown);
  }
  ASSERT_EQ(app_->options->cursor, static_cast<int>(OptionsRow::PadShot));
  Button(kPadButtonA);
  ASSERT_EQ(app_->options->mode, OptionsMode::CapturePad);
  // The right shoulder becomes the shot button; B then leaves from Browse.
  Button(kPadButtonRightShoulder);
  Button(kPadButtonB);
  ASSERT_FALSE(app_->optionsOpen);

  // Each mask replaces the last, so only A is held, then only the right shoulder.
  HeadlessSetPadButtons(1u << kPadButtonA);
  Frames(1);
  EXPECT_EQ(PadState.shot, 0) << "A no longer fires";
  HeadlessSetPadButtons(1u << kPadButtonRightShoulder);
  Frames(1);
  EXPECT_EQ(PadState.shot, 1) << "the right shoulder does";
  HeadlessSetPadButtons(0);

  std::vector<std::string> problems;
  const Settings settings = ParseSettings(ReadFile(file), "settings.ini", &problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(settings.pads.size(), 1u);
  EXPECT_STREQ(settings.pads[0].guid, kGuid);
  EXPECT_EQ(settings.pads[0].buttons.shot, kPadButtonRightShoulder);

  // Another pad in its place keeps SDL's mapping; the first one back gets
  // its own buttons again.
  HeadlessSetPadGuid("030000005e0400008e02000010010000");
  // A different GUID has no saved entry, so shot falls back to A.
  HeadlessPlugPads(1, 0);
  Frames(1);
  EXPECT_EQ(padBindings.shot, kPadButtonA);
  HeadlessSetPadGuid(kGuid);
  // The first GUID back brings its saved right shoulder again.
  HeadlessPlugPads(1, 0);
  Frames(1);
  EXPECT_EQ(padBindings.shot, kPadButtonRightShoulder);
}

TEST_F(OptionsInGame, OpenedFromThePauseTheWorldStandsStill) {
  // Stage 1 starts in the World, the scene is set to Play directly, and 150 frames run before the
  // pause.
  StartPractice(app_->world, 1);
  app_->scene = SceneId::Play;
  app_->transitionLatch = true;
  Frames(150);
  Key(kKeyP);
  ASSERT_TRUE(app_->paused);
  // The world's state and the frame clock are snapshotted here and compared after the options
  // close.
  const std::string before = scenetest::WorldState(*app_);
  const int clock = FrameCounter;

  Key(kKeyTab);
  ASSERT_TRUE(app_->optionsOpen);
  EXPECT_TRUE(app_->options->fromPause);
  // P inside the options is not passed on to the pause, so play stays paused.
  Key(kKeyP);  // the pause key does not resume from inside the options
  EXPECT_TRUE(app_->paused);
  for (int i = 0; i < static_cast<int>(OptionsRow::EffectVolume); ++i) {
    Key(kKeyDown);
  }
  // Left on EffectVolume steps 100 down to 95.
  Key(kKeyLeft);
  // Tab leaves the options back to the pause, not to play.
  Key(kKeyTab);
  ASSERT_FALSE(app_->optionsOpen);
  EXPECT_EQ(app_->settings->effectVolume, 95);
  EXPECT_TRUE(app_->paused);
  // Five paused frames must change neither the world nor FrameCounter.
  Frames(5);

  EXPECT_EQ(scenetest::WorldState(*app_), before);
  EXPECT_EQ(FrameCounter, clock);
  EXPECT_TRUE(app_->settingsPath.empty()) << "tests save nothing unless told where";

  // Once out of the options, P resumes play.
  Key(kKeyP);
  EXPECT_FALSE(app_->paused);
}

}  // namespace
