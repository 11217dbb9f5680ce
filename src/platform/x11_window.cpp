// What SDL leaves to the X11 window system itself.
//
// Losing the window or the display under the game: Xlib's own answer to
// both is to print a line and exit at once, which threw away the run being
// recorded; here a window destroyed by another program ends the run the way
// a close does, and a connection that breaks saves the run before the
// process ends.
//
// Fullscreen without a window manager: SDL asks the window manager for it
// and, with none there, takes the screen's size as the window's while the
// window stays as it was, so the field was scaled for a screen and only its
// top-left part showed.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform_internal.h"
#include "platform/window.h"

namespace {

DisplayLostHook lostHook = nullptr;
// Kept as plain values: the error handler may do no X requests of its own,
// and the message is printed later, outside it.
bool windowLost = false;
bool windowLossReported = false;
char lostReason[160] = {};
Window gameWindow = 0;
Display* gameDisplay = nullptr;
bool handlersInstalled = false;

int OnXError(Display* display, XErrorEvent* error) {
  if (!windowLost) {
    char text[96] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::snprintf(lostReason, sizeof lostReason, "%s for %s 0x%lx (request %d)", text,
                  error->resourceid == gameWindow ? "the game's window" : "resource",
                  error->resourceid, static_cast<int>(error->request_code));
    windowLost = true;
  }
  return 0;
}

// Xlib ends the process as soon as this returns, and the connection is
// gone, so nothing of SDL's may run any more: the run is saved from here and
// the process ends as a close would have ended it.
[[noreturn]] int OnXIoError(Display*) {
  std::fprintf(stderr,
               "korvane: lost the connection to the X display (the server went away or "
               "closed the game's connection); saving the run and ending\n");
  if (lostHook != nullptr) {
    const DisplayLostHook hook = lostHook;
    lostHook = nullptr;
    hook();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // No exit handlers or destructors: threads still hold SDL and sound state
  // that would only fail to tear down without the display.
  std::_Exit(0);
}

}  // namespace

void SetDisplayLostHook(DisplayLostHook hook) {
  lostHook = hook;
}

namespace platform {

void WatchDisplayLoss(SDL_Window* window) {
  windowLost = false;
  windowLossReported = false;
  lostReason[0] = '\0';
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  gameWindow = info.info.x11.window;
  gameDisplay = info.info.x11.display;
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIoError);
  handlersInstalled = true;
}

void StopWatchingDisplayLoss() {
  if (!handlersInstalled) {
    return;
  }
  // The errors of tearing down a window that is already gone arrive here,
  // while the handler still takes them: SDL puts Xlib's own back before it
  // closes the display, and that one would end the process.
  XSync(gameDisplay, False);
  XSetIOErrorHandler(nullptr);
  handlersInstalled = false;
  gameWindow = 0;
  gameDisplay = nullptr;
}

// True when a window manager announces itself on the root window.
bool HasWindowManager(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) {
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  const bool found = status == Success && type == XA_WINDOW && count == 1;
  if (data != nullptr) {
    XFree(data);
  }
  return found;
}

void MakeWindowMatchSdl(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  Display* display = info.info.x11.display;
  if (HasWindowManager(display)) {
    return;  // it places and sizes the window, a moment later
  }
  // Fullscreen: the screen; a window: the size and place SDL gave it, which
  // it takes back from the screen only when a window manager hands it back.
  SDL_Rect bounds;
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0) {
      return;
    }
  } else {
    SDL_GetWindowPosition(window, &bounds.x, &bounds.y);
    SDL_GetWindowSize(window, &bounds.w, &bounds.h);
  }
  XWindowAttributes actual;
  if (XGetWindowAttributes(display, info.info.x11.window, &actual) == 0) {
    return;
  }
  if (actual.x == bounds.x && actual.y == bounds.y && actual.width == bounds.w &&
      actual.height == bounds.h) {
    return;
  }
  // With no window manager to redirect it, the server applies this at once.
  XMoveResizeWindow(display, info.info.x11.window, bounds.x, bounds.y,
                    static_cast<unsigned int>(bounds.w), static_cast<unsigned int>(bounds.h));
  XRaiseWindow(display, info.info.x11.window);
  XSync(display, False);
}

bool WindowWasLost() {
  if (windowLost && !windowLossReported) {
    windowLossReported = true;
    std::fprintf(stderr,
                 "korvane: the window is gone (X error: %s); the run ends as if the window "
                 "had been closed\n",
                 lostReason);
  }
  return windowLost;
}

}  // namespace platform
