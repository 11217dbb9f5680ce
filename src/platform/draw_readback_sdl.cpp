// Reading back the frame drawn: screenshots and the pixels tests compare.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <vector>

#include "platform/draw.h"
#include "platform/platform_internal.h"
#include "platform/window.h"

using platform::GetCore;

// Fills a 24-bit RGB surface of the field's size from the headless target when there is one, else
// from the renderer, then writes it as PNG. It returns false if any step fails, and the surface is
// freed on every path after it is made.
bool SaveBackBufferPng(const char* path) {
  platform::Core& core = GetCore();
  if (core.renderer == nullptr) {
    return false;
  }
  SDL_Surface* shot =
      SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 24, SDL_PIXELFORMAT_RGB24);
  if (shot == nullptr) {
    return false;
  }
  bool ok;
  if (core.headlessTarget != nullptr) {
    // The blit converts the headless target's own format into RGB24.
    ok = SDL_BlitSurface(core.headlessTarget, nullptr, shot, nullptr) == 0;
  } else {
    ok = SDL_RenderReadPixels(core.renderer, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels,
                              shot->pitch) == 0;
  }
  ok = ok && IMG_SavePNG(shot, path) == 0;
  SDL_FreeSurface(shot);
  return ok;
}

bool ReadBackBuffer(std::vector<std::uint32_t>* pixels) {
  platform::Core& core = GetCore();
  // Zeroed first, so a failed read leaves a field-sized buffer of black.
  pixels->assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  bool ok = false;
  if (core.headlessTarget != nullptr) {
    ok = SDL_ConvertPixels(kScreenWidth, kScreenHeight, core.headlessTarget->format->format,
                           core.headlessTarget->pixels, core.headlessTarget->pitch,
                           SDL_PIXELFORMAT_RGB888, pixels->data(), kScreenWidth * 4) == 0;
  } else if (core.renderer != nullptr) {
    // A window scaled to another size holds other pixels than the field's.
    int width = 0;
    int height = 0;
    const SDL_Rect field{0, 0, kScreenWidth, kScreenHeight};
    // A read is taken only when the output is exactly the field's size; otherwise ok stays false.
    ok = SDL_GetRendererOutputSize(core.renderer, &width, &height) == 0 && width == kScreenWidth &&
         height == kScreenHeight &&
         SDL_RenderReadPixels(core.renderer, &field, SDL_PIXELFORMAT_RGB888, pixels->data(),
                              kScreenWidth * 4) == 0;
  }
  // Clearing the top byte runs even after a failure, so callers compare colour alone.
  for (std::uint32_t& pixel : *pixels) {
    pixel &= 0xFFFFFFu;
  }
  return ok;
}

std::uint32_t ReadBackBufferPixel(int x, int y) {
  platform::Core& core = GetCore();
  // Outside the field reads as 0, the same as black.
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) {
    return 0;
  }
  if (core.headlessTarget != nullptr) {
    // Takes four raw bytes from the surface row with no format conversion, unlike ReadBackBuffer.
    const auto* row = static_cast<const std::uint8_t*>(core.headlessTarget->pixels) +
                      y * core.headlessTarget->pitch;
    std::uint32_t value;
    SDL_memcpy(&value, row + x * 4, 4);
    return value & 0xFFFFFFu;
  }
  if (core.renderer == nullptr) {
    return 0;
  }
  // Starting at 0 means a read that writes nothing returns black, since the result is not checked.
  std::uint32_t value = 0;
  const SDL_Rect one{x, y, 1, 1};
  SDL_RenderReadPixels(core.renderer, &one, SDL_PIXELFORMAT_RGB888, &value, 4);
  return value & 0xFFFFFFu;
}
