// Which of SDL's renderers draws the window: the accelerated one on a real
// GPU, the software one where there is none or where OpenGL turns out to be
// a software rasteriser; KORVANE_RENDERER or the settings may force either.
#include <SDL.h>

#include <dirent.h>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform_internal.h"
#include "platform/window.h"

namespace {

// Without a GPU device node no OpenGL can be anything but software, and
// probing it would load the rasteriser's tens of megabytes for nothing.
[[maybe_unused]] bool HasGpuDevice() {
  if (access("/dev/nvidiactl", R_OK | W_OK) == 0) {
    return true;
  }
  bool found = false;
  if (DIR* dri = opendir("/dev/dri")) {
    while (const dirent* entry = readdir(dri)) {
      const std::string node = entry->d_name;
      if ((node.rfind("renderD", 0) == 0 || node.rfind("card", 0) == 0) &&
          access(("/dev/dri/" + node).c_str(), R_OK | W_OK) == 0) {
        found = true;
        break;
      }
    }
    closedir(dri);
  }
  return found;
}

// What OpenGL says it draws with, "" when the renderer is not OpenGL's.
std::string OpenGlRendererString(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return "";
  }
  using GetStringFn = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = getString != nullptr ? getString(kGlRenderer) : nullptr;
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

bool IsSoftwareRasteriser(const std::string& glRenderer) {
  for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"}) {
    if (glRenderer.find(name) != std::string::npos) {
      return true;
    }
  }
  return false;
}

#if defined(__EMSCRIPTEN__)
// What draws the browser's WebGL: the unmasked renderer name where the
// browser tells it (SDL's GL_RENDERER says only "WebKit WebGL").
// clang-format off
EM_JS(char*, BrowserWebGlRendererText, (), {
  var name = "";
  try {
    var gl = document.createElement("canvas").getContext("webgl");
    var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
    var lose = gl && gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
  } catch (e) {
    name = "";
  }
  return stringToNewUTF8(name);
});
// clang-format on

std::string BrowserWebGlRenderer() {
  char* text = BrowserWebGlRendererText();
  std::string name = text != nullptr ? text : "";
  std::free(text);
  return name;
}
#endif

PlatformOptions::Renderer RendererWanted(std::string* why) {
  const char* forced = std::getenv("KORVANE_RENDERER");
  if (forced != nullptr && *forced != '\0') {
    if (std::strcmp(forced, "software") == 0) {
      *why = "KORVANE_RENDERER=software";
      return PlatformOptions::Renderer::Software;
    }
    if (std::strcmp(forced, "accelerated") == 0) {
      *why = "KORVANE_RENDERER=accelerated";
      return PlatformOptions::Renderer::Accelerated;
    }
    std::fprintf(stderr,
                 "korvane: KORVANE_RENDERER=%s is neither \"software\" nor \"accelerated\"; "
                 "ignoring it\n",
                 forced);
  }
  if (platform::Options().renderer != PlatformOptions::Renderer::Auto) {
    *why = "as the settings ask";
  }
  return platform::Options().renderer;
}

SDL_Renderer* CreateSoftwareRenderer(SDL_Window* window) {
  // SDL would otherwise present its software frames through an OpenGL
  // texture, bringing the rasteriser back in.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

namespace platform {

// Creates the window's renderer and says once on stderr which one and why.
SDL_Renderer* CreateWindowRenderer(SDL_Window* window, std::string* name) {
  std::string why;
  const PlatformOptions::Renderer wanted = RendererWanted(&why);
  SDL_Renderer* renderer = nullptr;
#if defined(__EMSCRIPTEN__)
  // WebGL on a GPU beats SDL's software renderer; WebGL on the browser's
  // own rasteriser (SwiftShader, llvmpipe) does not: it measured 26 frames a
  // second on the title against 38 in software on this machine.
  const std::string webGl = BrowserWebGlRenderer();
  const bool gpuMayBeThere = !IsSoftwareRasteriser(webGl);
#else
  const bool gpuMayBeThere = HasGpuDevice();
#endif
  if (wanted == PlatformOptions::Renderer::Auto && !gpuMayBeThere) {
#if defined(__EMSCRIPTEN__)
    why = "the browser's WebGL is " + webGl + ", a software rasteriser";
#else
    why = "no GPU device under /dev";
#endif
  } else if (wanted != PlatformOptions::Renderer::Software) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) {
      why = std::string("no accelerated renderer: ") + SDL_GetError();
    } else {
      const std::string gl = OpenGlRendererString(renderer);
      if (wanted == PlatformOptions::Renderer::Auto && IsSoftwareRasteriser(gl)) {
        why = "OpenGL here is " + gl + ", a software rasteriser";
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
      } else if (why.empty()) {
        why = gl.empty() ? "a GPU" : "OpenGL here is " + gl;
      }
    }
  }
  if (renderer == nullptr) {
    renderer = CreateSoftwareRenderer(window);
  }
  if (renderer == nullptr) {
    return nullptr;
  }
  SDL_RendererInfo info;
  *name = SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "unknown";
  std::fprintf(stderr, "korvane: drawing with SDL's %s renderer (%s)\n", name->c_str(),
               why.c_str());
  return renderer;
}

}  // namespace platform
