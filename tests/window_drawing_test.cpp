// Drawing into a real window. It shows the same pixels whichever SDL
// renderer draws it: the game takes SDL's software renderer where OpenGL is
// only a software rasteriser, and a player with a GPU keeps the accelerated
// one. A window smaller than the field shows all of it. Needs a display;
// ctest runs these under xvfb-run as window_drawing_under_xvfb.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "core/globals.h"
#include "core/input.h"
#include "platform/fullscreen_key.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/platform_internal.h"
#include "platform/window.h"
#include "scene_test_support.h"
#include "world/world.h"
#include "x11_test_support.h"

namespace {

constexpr int kTitleFrame = 120;
constexpr int kStageFrames = 900;

struct Frames {
  std::vector<std::uint32_t> title;
  std::vector<std::uint32_t> stage;
};

// Plays the title, then practice stage 1 with the shot held, in a window
// drawn by `renderer`; "" on success, else why the frames could not be had.
std::string Capture(PlatformOptions::Renderer renderer, Frames* frames) {
  scenetest::ScratchDir dir;
  if (!dir.LinkGameAssets()) {
    return "the game directory has no pictures";
  }
  ResetInputState();
  PlatformOptions options;
  options.headless = false;
  options.injectedInput = true;
  options.renderer = renderer;
  SetPlatformOptions(options);
  HeadlessReleaseAllKeys();
  HeadlessSetPads(0, 0);
  FixSharedRandomSeed(11);
  App* app = StartUp();
  std::string why;
  const std::string name = RendererName();
  if (name.empty()) {
    why = std::string("no window: ") + PlatformInitError();
  } else if (renderer == PlatformOptions::Renderer::Accelerated && name == "software") {
    why = "SDL could not make an accelerated renderer here";
  }
  for (int frame = 1; why.empty() && frame <= kTitleFrame; ++frame) {
    RunFrame(app);
  }
  if (why.empty() && !ReadBackBuffer(&frames->title)) {
    why = "the window's back buffer is not the 640 x 480 field (a display too small?)";
  }
  if (why.empty()) {
    StartPractice(app->world, 1);
    app->scene = SceneId::Play;
    app->transitionLatch = true;
    FrameCounter = (FrameCounter + 1) % kFrameWrap;
    HeadlessSetKey(kKeyZ, true);
    for (int frame = 1; frame <= kStageFrames; ++frame) {
      RunFrame(app);
    }
    HeadlessReleaseAllKeys();
    if (!ReadBackBuffer(&frames->stage)) {
      why = "the stage frame could not be read back";
    }
  }
  ShutDown(app);
  SetPlatformOptions(PlatformOptions{});
  return why;
}

int ChannelGap(std::uint32_t a, std::uint32_t b) {
  int gap = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int x = static_cast<int>((a >> shift) & 0xFFu);
    const int y = static_cast<int>((b >> shift) & 0xFFu);
    gap = std::max(gap, x > y ? x - y : y - x);
  }
  return gap;
}

// OpenGL blends in floating point and SDL's software renderer in integer
// steps, so a pixel under a few blended layers may differ by a few levels; a
// sprite drawn elsewhere, a missing one or a wrong blend differs by far more.
constexpr int kBlendRounding = 8;
// A rotated sprite is sampled by a rasterised quad on one side and by SDL's
// rotozoomer on the other: its edge pixels may land one pixel apart. The
// title draws nothing rotated; the stage frame's bullets and effects are.
constexpr int kRotatedEdgePixels = 768;

// Pixels that differ beyond blend rounding: their count and the first one,
// "" when there are at most `allowed`.
std::string Differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                        int allowed) {
  int count = 0;
  int widest = 0;
  std::string first;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int gap = ChannelGap(a[i], b[i]);
    widest = std::max(widest, gap);
    if (gap > kBlendRounding) {
      if (count == 0) {
        char text[96];
        std::snprintf(text, sizeof text, " (first at %zu,%zu: %06X against %06X)", i % kScreenWidth,
                      i / kScreenWidth, a[i], b[i]);
        first = text;
      }
      count += 1;
    }
  }
  return count <= allowed
             ? ""
             : std::to_string(count) + " pixels differ, by up to " + std::to_string(widest) + first;
}

bool HaveDisplay() {
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

TEST(WindowDrawing, SoftwareAndAcceleratedDrawTheSameTitleAndStage) {
  if (!HaveDisplay()) {
    GTEST_SKIP() << "needs a display; ctest runs it as window_drawing_under_xvfb";
  }
  // The variable would force one renderer on both runs.
  const char* forced = std::getenv("KORVANE_RENDERER");
  const std::string saved = forced != nullptr ? forced : "";
  unsetenv("KORVANE_RENDERER");
  Frames software;
  Frames accelerated;
  std::string why = Capture(PlatformOptions::Renderer::Software, &software);
  if (why.empty()) {
    why = Capture(PlatformOptions::Renderer::Accelerated, &accelerated);
  }
  if (forced != nullptr) {
    setenv("KORVANE_RENDERER", saved.c_str(), 1);
  }
  if (!why.empty()) {
    GTEST_SKIP() << why;
  }
  // A black or blank frame on both sides would compare equal and prove
  // nothing: the stage frame must show the backdrop, ship and enemies.
  const std::set<std::uint32_t> colours(software.stage.begin(), software.stage.end());
  EXPECT_GT(colours.size(), 200u);
  EXPECT_EQ(Differences(software.title, accelerated.title, 0), "") << "title";
  EXPECT_EQ(Differences(software.stage, accelerated.stage, kRotatedEdgePixels), "") << "stage";
}

// Xvfb can turn a connection away for a moment while the previous test's
// window is still closing (SDL then falls back to its offscreen driver,
// which the platform refuses); a few tries ride that out.
int OpenWindowPlatform() {
  for (int tries = 0; tries < 10; ++tries) {
    if (PlatformInit() == 0) {
      return 0;
    }
    SDL_Delay(200);
  }
  return -1;
}

class WindowSize : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(WindowSize, ShowsTheWholeField) {
  if (!HaveDisplay()) {
    GTEST_SKIP() << "needs a display; ctest runs it as window_drawing_under_xvfb";
  }
  PlatformOptions options;
  options.headless = false;
  options.injectedInput = true;
  SetPlatformOptions(options);
  ASSERT_EQ(OpenWindowPlatform(), 0) << PlatformInitError();
  platform::Core& core = platform::GetCore();
  const auto [width, height] = GetParam();
  SDL_SetWindowSize(core.window, width, height);
  // The window system confirms a resize a little later.
  int outputWidth = 0;
  int outputHeight = 0;
  for (int tries = 0; tries < 100; ++tries) {
    PumpMessages();
    SDL_GetRendererOutputSize(core.renderer, &outputWidth, &outputHeight);
    if (outputWidth == width && outputHeight == height) {
      break;
    }
    SDL_Delay(10);
  }
  PumpMessages();
  SDL_Rect viewport;
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  SDL_RenderGetViewport(core.renderer, &viewport);
  SDL_RenderGetScale(core.renderer, &scaleX, &scaleY);
  PlatformEnd();
  SetPlatformOptions(PlatformOptions{});
  if (outputWidth != width || outputHeight != height) {
    GTEST_SKIP() << "the window system kept the window at " << outputWidth << " x " << outputHeight;
  }
  EXPECT_EQ(viewport.w, kScreenWidth) << "the viewport counts the field's pixels";
  EXPECT_EQ(viewport.h, kScreenHeight);
  // The largest scale that shows the whole field, a whole number when the
  // field fits at least once.
  const double fit = std::min(static_cast<double>(width) / kScreenWidth,
                              static_cast<double>(height) / kScreenHeight);
  const double expected = fit >= 1.0 ? static_cast<int>(fit) : fit;
  EXPECT_NEAR(scaleX, expected, 0.01) << width << " x " << height;
  EXPECT_NEAR(scaleY, expected, 0.01) << width << " x " << height;
}

INSTANTIATE_TEST_SUITE_P(WindowDrawing, WindowSize,
                         ::testing::Values(std::pair{400, 300}, std::pair{640, 300},
                                           std::pair{500, 480}, std::pair{700, 500},
                                           std::pair{1280, 960}));

// A window_scale too large for the display opens the largest window that
// fits and says so; one that fits opens as asked, silently. Xvfb's screen is
// 1024 x 768 here, so only scale 1 fits.
TEST(WindowDrawing, AWindowScaleTooLargeForTheDisplayIsClamped) {
  if (!HaveDisplay()) {
    GTEST_SKIP() << "needs a display; ctest runs it as window_drawing_under_xvfb";
  }
  struct Case {
    int wanted;
    const char* said;
  };
  const Case cases[] = {
      {8, "korvane: window_scale = 8 would open a 5120 x 3840 window on a "},
      {2, "korvane: window_scale = 2 would open a 1280 x 960 window on a "},
      {1, ""},
  };
  for (const Case& c : cases) {
    PlatformOptions options;
    options.headless = false;
    options.injectedInput = true;
    options.windowScale = c.wanted;
    SetPlatformOptions(options);
    testing::internal::CaptureStderr();
    const int opened = OpenWindowPlatform();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(opened, 0) << PlatformInitError();
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(platform::GetCore().window, &width, &height);
    PlatformEnd();
    SetPlatformOptions(PlatformOptions{});
    const int fits = std::max(1, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
    const int scale = std::min(c.wanted, fits);
    EXPECT_EQ(width, kScreenWidth * scale) << "window_scale = " << c.wanted;
    EXPECT_EQ(height, kScreenHeight * scale) << "window_scale = " << c.wanted;
    if (c.wanted > fits) {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_NE(said.find("opening it at scale " + std::to_string(fits)), std::string::npos)
          << said;
    } else {
      EXPECT_EQ(said.find("window_scale"), std::string::npos) << said;
    }
  }
}

void PressF11() {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = SDL_SCANCODE_F11;
  event.key.keysym.sym = SDLK_F11;
  event.key.state = SDL_PRESSED;
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  SDL_PushEvent(&event);
}

// Xvfb runs no window manager: fullscreen, at start or by F11, must still
// show the whole field, so the window the server shows and the size the
// renderer scales for must be the same, and F11 again gives the window back.
TEST(WindowDrawing, FullscreenWithoutAWindowManagerShowsTheWholeField) {
  if (!HaveDisplay()) {
    GTEST_SKIP() << "needs a display; ctest runs it as window_drawing_under_xvfb";
  }
  for (const bool atStart : {true, false}) {
    PlatformOptions options;
    options.headless = false;
    options.injectedInput = true;
    options.windowScale = 1;
    options.startFullscreen = atStart;
    SetPlatformOptions(options);
    ASSERT_EQ(OpenWindowPlatform(), 0) << PlatformInitError();
    if (!atStart) {
      PressF11();
    }
    struct Sizes {
      int actualWidth = 0, actualHeight = 0, outputWidth = 0, outputHeight = 0;
    };
    const auto settle = [] {
      Sizes sizes;
      for (int tries = 0; tries < 50; ++tries) {
        PumpMessages();
        SDL_Delay(10);
      }
      if (!ActualWindowSize(platform::GetCore().window, &sizes.actualWidth, &sizes.actualHeight)) {
        ADD_FAILURE() << "no X11 window";
      }
      SDL_GetRendererOutputSize(platform::GetCore().renderer, &sizes.outputWidth,
                                &sizes.outputHeight);
      return sizes;
    };
    const Sizes full = settle();
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    PressF11();
    const Sizes windowed = settle();
    PlatformEnd();
    SetPlatformOptions(PlatformOptions{});
    const char* how = atStart ? "fullscreen = yes" : "F11";
    EXPECT_EQ(full.actualWidth, full.outputWidth) << how;
    EXPECT_EQ(full.actualHeight, full.outputHeight) << how;
    EXPECT_EQ(full.actualWidth, bounds.w) << how << ": the screen is filled";
    EXPECT_EQ(full.actualHeight, bounds.h) << how;
    EXPECT_EQ(windowed.actualWidth, windowed.outputWidth) << how << ", then F11";
    EXPECT_EQ(windowed.actualHeight, windowed.outputHeight) << how << ", then F11";
    EXPECT_LT(windowed.actualWidth, bounds.w) << how << ", then F11: a window again";
  }
}

// While a screen waits for any key it turns F11 off: pressed then, F11
// leaves the window as it was; turned on again, it switches as ever.
TEST(WindowDrawing, F11TurnedOffLeavesTheWindowAsItIs) {
  if (!HaveDisplay()) {
    GTEST_SKIP() << "needs a display; ctest runs it as window_drawing_under_xvfb";
  }
  PlatformOptions options;
  options.headless = false;
  options.injectedInput = true;
  options.windowScale = 1;
  SetPlatformOptions(options);
  ASSERT_EQ(OpenWindowPlatform(), 0) << PlatformInitError();
  const auto widthAfterF11 = [] {
    PressF11();
    for (int tries = 0; tries < 50; ++tries) {
      PumpMessages();
      SDL_Delay(10);
    }
    int width = 0;
    int height = 0;
    if (!ActualWindowSize(platform::GetCore().window, &width, &height)) {
      ADD_FAILURE() << "no X11 window";
    }
    return width;
  };
  SetFullscreenKeyEnabled(false);
  const int refused = widthAfterF11();
  SetFullscreenKeyEnabled(true);
  const int switched = widthAfterF11();
  SDL_Rect bounds{};
  const int boundsRead = SDL_GetDisplayBounds(0, &bounds);
  PlatformEnd();
  SetPlatformOptions(PlatformOptions{});
  ASSERT_EQ(boundsRead, 0);
  EXPECT_EQ(refused, kScreenWidth) << "F11 turned off: still the window";
  EXPECT_EQ(switched, bounds.w) << "F11 on again: fullscreen";
}

}  // namespace
