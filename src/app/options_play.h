// The options screen in the frame loop: opened from the title (Tab, the
// pad's Back) and from the pause overlay, run instead of the scene while
// open, and on leaving its values go live (keys, pad buttons, loudness) and
// into the settings file.
#pragma once

#include <string>

#include "core/input.h"

struct App;
struct OptionsInput;

// What the options screen reads of this frame's reading; takes the text
// typed since the last frame (call it once every frame, so text typed
// elsewhere never reaches a field later).
void ReadOptionsInput(const InputReading& reading, OptionsInput* input);
// True in a frame where Tab or the pad's Back went down.
bool OptionsKeyPressed(App* app, const InputReading& reading);
// Opens the screen on the App's settings and the pad in use.
void OpenOptionsScreen(App* app, const OptionsInput& now, bool fromPause);
// One frame of the open screen: update, then the backdrop (the title's
// scenery or the paused field) and the screen. Closes it when the player
// leaves, applying and saving the values.
void OptionsFrame(App* app, const OptionsInput& input);
