// Does to the game's window what another X client can do to it, for the
// window-loss tests: `x-window-tool destroy TITLE` destroys the top-level
// window named TITLE (XDestroyWindow), `x-window-tool kill TITLE` closes its
// owner's connection (XKillClient, what xdotool windowkill and xkill do).
// Exit status 0 when done, 1 when no such window was found.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

Window FindNamed(Display* display, Window parent, const char* title) {
  Window root = 0;
  Window parentOut = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &parentOut, &children, &count) == 0) {
    return 0;
  }
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (std::strcmp(name, title) == 0) {
        found = children[i];
      }
      XFree(name);
    }
    if (found == 0) {
      found = FindNamed(display, children[i], title);
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "destroy") != 0 && std::strcmp(argv[1], "kill") != 0)) {
    std::fprintf(stderr, "usage: x-window-tool destroy|kill TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x-window-tool: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window window = FindNamed(display, DefaultRootWindow(display), argv[2]);
  if (window == 0) {
    XCloseDisplay(display);
    return 1;
  }
  if (std::strcmp(argv[1], "destroy") == 0) {
    XDestroyWindow(display, window);
  } else {
    XKillClient(display, window);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
