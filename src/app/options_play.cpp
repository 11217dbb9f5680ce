#include "app/options_play.h"

#include <cstdio>
#include <cstring>

#include "app/main_loop.h"
#include "app/settings.h"
#include "assets/image_bank.h"
#include "core/globals.h"
#include "platform/fullscreen_key.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "view/backdrop.h"
#include "view/options_screen.h"
#include "view/world_draw.h"

namespace {

int RendererNumber(PlatformOptions::Renderer renderer) {
  return renderer == PlatformOptions::Renderer::Software      ? 1
         : renderer == PlatformOptions::Renderer::Accelerated ? 2
                                                              : 0;
}

PlatformOptions::Renderer RendererOf(int number) {
  return number == 1   ? PlatformOptions::Renderer::Software
         : number == 2 ? PlatformOptions::Renderer::Accelerated
                       : PlatformOptions::Renderer::Auto;
}

// The buttons the settings give the pad `guid`, or SDL's defaults.
PadBindings PadButtonsOf(const Settings& settings, const char* guid) {
  for (const PadProfile& profile : settings.pads) {
    if (std::strcmp(profile.guid, guid) == 0) {
      return profile.buttons;
    }
  }
  return kDefaultPadBindings;
}

OptionsValues ValuesOf(const Settings& settings) {
  OptionsValues values;
  values.keys = settings.keys;
  std::snprintf(values.padGuid, sizeof values.padGuid, "%s", PadInUseGuid());
  values.pad = PadButtonsOf(settings, values.padGuid);
  values.musicVolume = settings.musicVolume;
  values.effectVolume = settings.effectVolume;
  values.windowScale = settings.windowScale;
  values.fullscreen = settings.fullscreen;
  values.vsync = settings.vsync;
  values.renderer = RendererNumber(settings.renderer);
  values.online = settings.online;
  values.name = settings.name;
  values.server = settings.server;
  return values;
}

// The screen's pad buttons into the settings, for its pad, when they differ
// from what that pad had: a pad never set keeps no lines in the file.
void TakePadButtons(Settings* settings, const OptionsValues& values) {
  if (values.padGuid[0] == '\0') {
    return;
  }
  const PadBindings before = PadButtonsOf(*settings, values.padGuid);
  if (before.shot == values.pad.shot && before.sword == values.pad.sword &&
      before.pause == values.pad.pause) {
    return;
  }
  if (PadProfile* profile = PadProfileFor(settings, values.padGuid); profile != nullptr) {
    profile->buttons = values.pad;
  }
}

void TakeValues(Settings* settings, const OptionsValues& values) {
  settings->keys = values.keys;
  TakePadButtons(settings, values);
  settings->musicVolume = values.musicVolume;
  settings->effectVolume = values.effectVolume;
  settings->windowScale = values.windowScale;
  settings->fullscreen = values.fullscreen;
  settings->vsync = values.vsync;
  settings->renderer = RendererOf(values.renderer);
  settings->online = values.online;
  settings->name = values.name;
  settings->server = values.server;
}

// What can change while the game runs does at once; the window and the
// online client are set up at start-up and take theirs at the next.
void ApplyLive(const Settings& settings) {
  keyBindings = settings.keys;
  SetPadProfiles(settings.pads.data(), static_cast<int>(settings.pads.size()));
  SetSoundVolumes(settings.musicVolume, settings.effectVolume);
}

void CloseOptionsScreen(App* app) {
  const std::string before = UpdateSettingsText("", *app->settings);
  TakeValues(app->settings, app->options->values);
  ApplyLive(*app->settings);
  app->optionsOpen = false;
  if (app->settingsPath.empty() || UpdateSettingsText("", *app->settings) == before) {
    return;
  }
  const std::string problem = SaveSettingsFile(app->settingsPath, *app->settings);
  if (!problem.empty()) {
    std::fprintf(stderr, "korvane: the options are not saved: %s\n", problem.c_str());
  }
}

// A pad plugged in or pulled out while the screen is open: the edits of the
// one that left are kept, and the rows show the one now in use.
void FollowPadChange(App* app) {
  OptionsValues& values = app->options->values;
  if (std::strcmp(values.padGuid, PadInUseGuid()) == 0) {
    return;
  }
  TakePadButtons(app->settings, values);
  std::snprintf(values.padGuid, sizeof values.padGuid, "%s", PadInUseGuid());
  values.pad = PadButtonsOf(*app->settings, values.padGuid);
  app->options->atOpen.pad = values.pad;
  std::snprintf(app->options->atOpen.padGuid, sizeof values.padGuid, "%s", values.padGuid);
}

}  // namespace

void ReadOptionsInput(const InputReading& reading, OptionsInput* input) {
  std::memcpy(input->keys, reading.rawKeys, sizeof input->keys);
  input->padPresent = padPresent == 1;
  input->padButtons = reading.padButtons;
  input->padDirections = reading.padQueries[0] & (kPadUp | kPadDown | kPadLeft | kPadRight);
  char typed[256];
  const int count = TakeTypedText(typed, sizeof typed);
  input->typed.assign(typed, count);
}

bool OptionsKeyPressed(App* app, const InputReading& reading) {
  const bool down = reading.rawKeys[kOptionsKey] != 0 ||
                    (padPresent == 1 && (reading.padButtons & (1u << kPadButtonBack)) != 0);
  const bool pressed = down && !app->optionsKeyDown;
  app->optionsKeyDown = down;
  return pressed;
}

void OpenOptionsScreen(App* app, const OptionsInput& now, bool fromPause) {
  OpenOptions(app->options, ValuesOf(*app->settings), now, fromPause);
  app->optionsOpen = true;
}

void OptionsFrame(App* app, const OptionsInput& input) {
  FollowPadChange(app);
  const OptionsExit exit = UpdateOptions(app->options, input);
  if (app->options->fromPause) {
    // As a paused frame draws the field: the explosion sheet stays put.
    const int sheet = TheImageBank != nullptr ? TheImageBank->explosionSheet : 0;
    DrawPausedWorld(app->world);
    if (TheImageBank != nullptr) {
      TheImageBank->explosionSheet = sheet;
    }
  } else if (TheImageBank != nullptr && TheImageBank->titleBackdrop != nullptr) {
    AdvanceBackdrop(TheImageBank->titleBackdrop);
    DrawBackdrop(TheImageBank->titleBackdrop);
  }
  DrawOptions(app->options);
  if (exit == OptionsExit::Leave) {
    CloseOptionsScreen(app);
  }
  // While a key is awaited F11 is one more key to refuse, not a switch.
  SetFullscreenKeyEnabled(!app->optionsOpen || !OptionsTakesEveryKey(app->options));
}
