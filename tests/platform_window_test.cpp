// Without a display the game must not run unseen: SDL's drivers that draw
// nowhere count as no window at all, and the game's start-up says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/main_loop.h"
#include "platform/window.h"
#include "test_support.h"

namespace {

// Chooses SDL's video driver for one test, as an unset DISPLAY makes SDL do.
class InvisibleDriver : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    hadOld_ = old != nullptr;
    old_ = hadOld_ ? old : "";
    setenv("SDL_VIDEODRIVER", GetParam(), 1);
    PlatformOptions windowed;
    windowed.headless = false;
    SetPlatformOptions(windowed);
  }
  void TearDown() override {
    if (hadOld_) {
      setenv("SDL_VIDEODRIVER", old_.c_str(), 1);
    } else {
      unsetenv("SDL_VIDEODRIVER");
    }
    SetPlatformOptions(PlatformOptions{});
  }

  bool hadOld_ = false;
  std::string old_;
};

TEST_P(InvisibleDriver, IsNoWindow) {
  EXPECT_NE(PlatformInit(), 0);
  const std::string reason = PlatformInitError();
  EXPECT_NE(reason.find("cannot open a window"), std::string::npos) << reason;
  EXPECT_NE(reason.find(GetParam()), std::string::npos) << reason;
  EXPECT_EQ(PlatformEnd(), 0);
}

TEST_P(InvisibleDriver, StopsTheGameBeforeItWritesAnything) {
  ScopedTempDir dir{"korvane-window"};
  testing::internal::CaptureStderr();
  App* app = StartUp(StartUpMode::Game);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app->startFailed);
  EXPECT_FALSE(RunFrame(app));
  ShutDown(app);
  EXPECT_EQ(said.rfind("korvane: cannot open a window", 0), 0u) << said;
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(PlatformWindow, InvisibleDriver, ::testing::Values("offscreen", "dummy"));

}  // namespace
