/*
 * Asks the X server itself for a window's current size via SDL's window-manager info. A null
 * window, a failed query or a non-X11 backend gives false and leaves both outputs untouched.
 */
#include "x11_test_support.h"

#include <SDL.h>
#include <SDL_syswm.h>

bool ActualWindowSize(SDL_Window* window, int* width, int* height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  XWindowAttributes attributes;
  if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) {
    return false;
  }
  *width = attributes.width;
  *height = attributes.height;
  return true;
}
