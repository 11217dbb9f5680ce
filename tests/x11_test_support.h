// What the X server itself says about a window, apart from what SDL
// believes: Xlib's macros (None, Bool, Status) stay out of the tests that
// include this.
#pragma once

struct SDL_Window;

// The window's size as the X server shows it; false when it is no X11
// window.
bool ActualWindowSize(SDL_Window* window, int* width, int* height);
