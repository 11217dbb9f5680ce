// Shared set-up for the front-end scene tests: stand-in asset banks whose
// handles say which picture and cell they are, a scratch working directory
// for the ranking files, and the real game directory for pixel probes.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/replay.h"
#include "assets/image_bank.h"
#include "assets/sound_bank.h"
#include "core/globals.h"
#include "core/input.h"
#include "enemies/enemy_holder.h"
#include "json_writer.h"
#include "platform/datafile.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "state_dump.h"
#include "test_support.h"
#include "view/backdrop.h"
#include "world/world.h"

namespace scenetest {

// Keys the options screen reads that the game's own controls leave out, in
// the same scan-code numbering.
constexpr int kKeyBackspace = 0x0E;
constexpr int kKeyTab = 0x0F;
constexpr int kKeyC = 0x2E;

// Picture handles are kImageBase + index into ImageBank::handles, sound
// handles kEffectBase + effect and kMusicBase + track: no platform needed,
// and the draw and sound recordings name what was used.
constexpr int kImageBase = 100000;
constexpr int kEffectBase = 5000;
constexpr int kMusicBase = 6000;

// Installs itself as TheImageBank (with a title backdrop at its start-up
// state) and TheSoundBank; restores the previous banks on destruction.
class FakeBanks {
 public:
  FakeBanks() {
    savedImages_ = TheImageBank;
    savedSounds_ = TheSoundBank;
    images_ = ImageBank{};
    int next = 0;
    for (int i = 0; i < kPictureCount; ++i) {
      images_.cellStart[i] = next;
      next += kPictureCatalogue[i].cells;
    }
    for (int i = 0; i < kPictureCellTotal; ++i) {
      images_.handles[i] = kImageBase + i;
    }
    const Pic layers[3][4] = {
        {Pic::EtcCloud, Pic::EtcCloud2},
        {Pic::EtcCity},
        {Pic::EtcStage31, Pic::EtcStage32, Pic::EtcStage33, Pic::EtcStage34},
    };
    const int counts[3] = {2, 1, 4};
    for (int s = 0; s < 3; ++s) {
      images_.layerCounts[s] = counts[s];
      for (int i = 0; i < counts[s]; ++i) {
        images_.layerHandles[s][i] = ImageOf(&images_, layers[s][i]);
      }
    }
    backdrop_ = Backdrop{};
    backdrop_.stage = 3;
    backdrop_.layerCount = 4;
    ResetBackdrop(&backdrop_);
    backdrop_.stage = 1;
    images_.titleBackdrop = &backdrop_;
    TheImageBank = &images_;

    sounds_ = SoundBank{};
    for (int i = 0; i < kEffectCount; ++i) {
      sounds_.effects[i] = kEffectBase + i;
    }
    for (int i = 0; i < kMusicCount; ++i) {
      sounds_.music[i] = kMusicBase + i;
    }
    TheSoundBank = &sounds_;
  }
  ~FakeBanks() {
    TheImageBank = savedImages_;
    TheSoundBank = savedSounds_;
  }
  FakeBanks(const FakeBanks&) = delete;
  FakeBanks& operator=(const FakeBanks&) = delete;

  Backdrop& backdrop() { return backdrop_; }
  SoundBank& sounds() { return sounds_; }

 private:
  ImageBank images_;
  Backdrop backdrop_;
  SoundBank sounds_;
  ImageBank* savedImages_;
  SoundBank* savedSounds_;
};

// "path#cell" of a stand-in picture handle, "" for any other handle.
inline std::string PictureName(int handle) {
  const int index = handle - kImageBase;
  if (index < 0 || index >= kPictureCellTotal) {
    return "";
  }
  int pic = 0;
  int start = 0;
  while (pic + 1 < kPictureCount && start + kPictureCatalogue[pic].cells <= index) {
    start += kPictureCatalogue[pic].cells;
    ++pic;
  }
  return std::string(kPictureCatalogue[pic].path) + "#" + std::to_string(index - start);
}

inline std::string Named(const char* path, int cell = 0) {
  return std::string(path) + "#" + std::to_string(cell);
}

// One recorded picture draw, resolved through the stand-in handles.
struct Drawn {
  std::string name;  // "path#cell"
  int x, y;
  int blendMode, blendParam;
};

// Every picture drawn since recording started (blend changes left out).
inline std::vector<Drawn> DrawnPictures() {
  std::vector<Drawn> drawn;
  for (const DrawCall& call : RecordedDrawCalls()) {
    if (call.kind == DrawCallKind::Blend) {
      continue;
    }
    drawn.push_back({PictureName(call.image), call.x, call.y, call.blendMode, call.blendParam});
  }
  return drawn;
}

// Draws of one picture (any cell when `cell` is -1).
inline std::vector<Drawn> DrawsOf(const std::vector<Drawn>& drawn, const char* path,
                                  int cell = -1) {
  std::vector<Drawn> found;
  const std::string prefix = std::string(path) + "#";
  for (const Drawn& d : drawn) {
    if (d.name.rfind(prefix, 0) != 0) {
      continue;
    }
    if (cell >= 0 && d.name != prefix + std::to_string(cell)) {
      continue;
    }
    found.push_back(d);
  }
  return found;
}

// Plays recorded since the last clear, by stand-in handle.
inline int PlaysOf(int handle) {
  int count = 0;
  for (const SoundCall& call : RecordedSoundCalls()) {
    if (call.kind == SoundCallKind::Play && call.handle == handle) {
      ++count;
    }
  }
  return count;
}
inline int PlaysOf(Sfx effect) {
  return PlaysOf(kEffectBase + static_cast<int>(effect));
}

// A fresh temporary working directory for the test's lifetime, so ranking
// files land in its "save" folder and never in the source or build tree.
class ScratchDir {
 public:
  ScratchDir() { std::filesystem::create_directory(dir_.Path() / "save"); }

  const std::filesystem::path& path() const { return dir_.Path(); }

  // Writes "save/<name>" with the given text.
  void WriteSave(const char* name, const std::string& text) const {
    std::FILE* file = std::fopen((path() / "save" / name).c_str(), "wb");
    if (file != nullptr) {
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    }
  }

  // Links the game directory's archives and edit files in, so the real
  // pictures load here. False when the game directory has no pictures.
  bool LinkGameAssets() const {
    const std::filesystem::path game = KORVANE_GAME_DIR;
    if (!std::filesystem::exists(game / "image.kpk")) {
      return false;
    }
    std::error_code ignored;
    for (const char* name : {"image.kpk", "sound.kpk", "bgm.kpk", "edit"}) {
      if (std::filesystem::exists(game / name)) {
        std::filesystem::create_symlink(game / name, path() / name, ignored);
      }
    }
    return true;
  }

 private:
  ScopedTempDir dir_{"korvane-scene"};
};

// Puts the input counters back to their start-up state and sets PadState.
inline void SetPad(int shot, int up = 0, int down = 0) {
  PadState = PadStateValues{};
  PadState.shot = shot;
  PadState.up = up;
  PadState.down = down;
}

// The game started headless in the working directory, its input as at
// start-up: no key held, `pads` joypads connected with nothing pressed.
// `paced` keeps the 60 Hz schedule and the late input read a window has.
inline App* StartHeadless(int pads = 0, bool paced = false) {
  ResetInputState();
  PlatformOptions options;
  options.headless = true;
  options.paceHeadless = paced;
  SetPlatformOptions(options);
  HeadlessReleaseAllKeys();
  HeadlessSetPads(pads, 0);
  return StartUp();
}

// The game started headless in a scratch directory that sees the game
// directory's archives, so the real pictures load. `app` stays null (and the
// test should skip) when the game directory has no pictures.
class HeadlessGame {
 public:
  explicit HeadlessGame(bool paced = false) {
    if (!dir_.LinkGameAssets()) {
      return;
    }
    app = StartHeadless(0, paced);
  }
  ~HeadlessGame() {
    if (app != nullptr) {
      ShutDown(app);
    }
  }
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  const ScratchDir& dir() const { return dir_; }

  App* app = nullptr;

 private:
  ScratchDir dir_;
};

// Tests of the running game: `app_` is a HeadlessGame's, started with the
// window focused and no pad buttons held (the test is skipped when the game
// directory has no pictures). Afterwards the headless keys, pads and focus
// and the input counters are back as a fresh start finds them.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!StartGame()) {
      GTEST_SKIP() << "no pictures in " << KORVANE_GAME_DIR;
    }
  }
  void TearDown() override {
    game_.reset();
    HeadlessSetWindowActive(true);
    HeadlessReleaseAllKeys();
    HeadlessSetPads(0, 0);
    HeadlessSetPadButtons(0);
    HeadlessSetPadGuid("");
    ResetInputState();
  }

  // Shuts the game down if it runs and starts a fresh one (`paced` as
  // StartHeadless has it); false when there are no pictures to start it with.
  bool StartGame(bool paced = false) {
    game_.reset();
    HeadlessSetWindowActive(true);
    HeadlessSetPadGuid("");
    HeadlessSetPadButtons(0);
    game_ = std::make_unique<HeadlessGame>(paced);
    app_ = game_->app;
    return app_ != nullptr;
  }

  std::unique_ptr<HeadlessGame> game_;
  App* app_ = nullptr;
};

// `count` frames of the running game; false as soon as one ends the loop.
inline bool RunFrames(App* app, int count) {
  for (int i = 0; i < count; ++i) {
    if (!RunFrame(app)) {
      return false;
    }
  }
  return true;
}

// As the title's practice choice starts a stage: the World reset in one
// frame, the clock step of that frame, the latch set.
inline void StartPracticeAsTheTitleDoes(App* app, int stage) {
  StartPractice(app->world, stage);
  app->scene = SceneId::Play;
  app->transitionLatch = true;
  FrameCounter = (FrameCounter + 1) % kFrameWrap;
}

// Stage 1's practice started so, and recorded into `file` as a run.
inline void BeginRecordedPractice(App* app, const char* file) {
  app->replay->recordRuns = true;
  app->replay->recordFile = file;
  StartPracticeAsTheTitleDoes(app, 1);
  ReplayRunBegan(app);
}

// Every World field and list, and the stage clock: equal strings, the same
// game to the frame.
inline std::string WorldState(const App& app) {
  JsonWriter json;
  json.BeginObject();
  DumpWorldFields(json, *app.world);
  DumpWorldLists(json, *app.world);
  json.EndObject();
  return json.Text() + " clock " + std::to_string(FrameCounter);
}

// Sum of the red, green and blue values over a rectangle of the back buffer.
inline long long Brightness(int x, int y, int width, int height) {
  long long sum = 0;
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) {
      const std::uint32_t rgb = ReadBackBufferPixel(i, j);
      sum += (rgb >> 16 & 0xff) + (rgb >> 8 & 0xff) + (rgb & 0xff);
    }
  }
  return sum;
}

// The largest channel value of one back-buffer pixel.
inline int BrightestChannel(int x, int y) {
  const std::uint32_t rgb = ReadBackBufferPixel(x, y);
  int top = static_cast<int>(rgb >> 16 & 0xff);
  top = std::max(top, static_cast<int>(rgb >> 8 & 0xff));
  return std::max(top, static_cast<int>(rgb & 0xff));
}

// The heading rows of the edit files, for tests that serve their own rows,
// and a movement pattern that holds an enemy where it is.
constexpr const char* kBulletHeader =
    "id,kind,interval,count,spread,delay,speed,rotation,burst,pause,damage,hi,ht,image\n";
constexpr const char* kEnemyHeader = "id,key,score,radius,hitPoints,bullets\n";
constexpr const char* kPatternHeader = "id,kind,x,y,speed,acceleration,mode,bend,wait\n";
constexpr const char* kStageHeader = "time,enemy,x,y,drop,patterns\n";
constexpr const char* kWaitForever = "1,Wait,0,0,0,0,All,0,100000\n";

// The front-end scenes' fixture: stand-in banks, and for each test no sound
// recorded and the pad idle (a suite constructs its scene first, then calls
// this SetUp); after it the pad is idle again and draw calls no longer
// recorded.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRecordedSoundCalls();
    SetPad(0);
  }
  void TearDown() override {
    SetPad(0);
    SetDrawCallRecording(false);
  }

  FakeBanks banks_;
};

// A suite's one World (building one costs a noticeable fraction of a
// second), emptied before every test: no enemies, shots, bullets or
// effects, no score, a multiplier of 1, the HUD opaque, a fresh ship with 9
// hit points at power 1, no sound recorded, and the frame clock at 3 (no
// multiple of 5 and not 1 modulo 10, which keeps the frame clock's
// explosions and sounds out of every count). A test's suite places the ship.
// The clock is put back after each test and after the suite.
class SharedWorldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suiteClock_ = FrameCounter;
    sharedWorld_ = CreateWorld();
  }
  static void TearDownTestSuite() {
    DestroyWorld(sharedWorld_);
    sharedWorld_ = nullptr;
    FrameCounter = suiteClock_;
  }

  void SetUp() override {
    savedClock_ = FrameCounter;
    world_ = sharedWorld_;
    ASSERT_NE(world_, nullptr);
    world_->player = Player{};
    world_->enemyCount = 0;
    world_->shotCount = 0;
    world_->bulletCount = 0;
    world_->effectCount = 0;
    world_->score = 0;
    world_->stageScore = 0;
    world_->scoreMultiplier = 1.0;
    world_->multiplierTimer = 0;
    world_->hudAlpha = 255;
    FrameCounter = 3;
    world_->player.hp = 9;
    world_->player.powerLevel = 1;
    ClearRecordedSoundCalls();
  }
  void TearDown() override { FrameCounter = savedClock_; }

  inline static World* sharedWorld_ = nullptr;
  inline static int suiteClock_ = 0;
  World* world_ = nullptr;
  FakeBanks banks_;
  int savedClock_ = 0;
};

// A World and an enemy holder of its own for each test, the shared random
// generator seeded with the suite's seed, the pad idle and no boss; the data
// files a test served from memory are dropped after it.
class StagePlayWorldTest : public ::testing::Test {
 protected:
  explicit StagePlayWorldTest(unsigned seed) : seed_(seed) {}

  void SetUp() override {
    FixSharedRandomSeed(seed_);
    EnemyHolder = CreateEnemyHolder();
    world = CreateWorld();
    PadState = {};
    BossActive = 0;
  }
  void TearDown() override {
    DestroyWorld(world);
    DestroyEnemyHolder(EnemyHolder);
    EnemyHolder = nullptr;
    ClearMemoryDataFiles();
    PadState = {};
    BossActive = 0;
  }

  World* world = nullptr;

 private:
  unsigned seed_;
};

// One frame of stage play as the main loop runs it, drawing aside, with the
// clock step that ends it.
inline void StagePlayFrame(World* world) {
  UpdateWorld(world);
  FinishWorldFrame(world);
  FrameCounter = (FrameCounter + 1) % kFrameWrap;
}

// The shared scenery back at its start, so two renderings can be compared.
inline void RewindTitleBackdrop() {
  if (TheImageBank != nullptr && TheImageBank->titleBackdrop != nullptr) {
    for (int& offset : TheImageBank->titleBackdrop->layerOffsets) {
      offset = 0;
    }
  }
}

}  // namespace scenetest
