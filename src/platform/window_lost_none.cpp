// Where no X11 display is under the window (the browser build): the page
// cannot lose its canvas to another program, so nothing is watched.
#include <SDL.h>

#include "platform/platform_internal.h"
#include "platform/window.h"

void SetDisplayLostHook(DisplayLostHook /*hook*/) {}

namespace platform {

void WatchDisplayLoss(SDL_Window* /*window*/) {}
void StopWatchingDisplayLoss() {}
bool WindowWasLost() {
  return false;
}
void MakeWindowMatchSdl(SDL_Window* /*window*/) {}

}  // namespace platform
