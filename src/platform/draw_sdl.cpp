// Drawing pictures on SDL2's renderer in the current blend, and the record
// of draw calls tests read back.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/draw.h"
#include "platform/draw_pictures_sdl.h"
#include "platform/headless.h"
#include "platform/platform_internal.h"

namespace {

using platform::FindPicture;
using platform::GetCore;
using platform::Picture;

// A rotated draw of the ink alone lands where the whole picture's would to
// within rounding, not pixel for pixel, so it is taken only where it saves
// at least a quarter of the pixels.
constexpr long kInkRotatedMostPixelsOfFour = 3;
bool trimToInk = true;

int blendMode = kBlendNone;
int blendParam = 255;

bool recording = false;
std::vector<DrawCall> drawCalls;

// Sets the texture's blend for the current mode. False when the draw would
// change no pixel (opacity or intensity 0) and can be skipped.
bool ApplyBlend(Picture& picture, int transparent) {
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  Uint8 alpha = 255;
  if (blendMode == kBlendAlpha) {
    alpha = static_cast<Uint8>(blendParam);
  } else if (blendMode == kBlendAdd) {
    mode = SDL_BLENDMODE_ADD;
    alpha = static_cast<Uint8>(blendParam);
  }
  if ((transparent == 0 || picture.opaque) && mode == SDL_BLENDMODE_BLEND && alpha == 255) {
    mode = SDL_BLENDMODE_NONE;
  }
  if (alpha == 0 && blendMode != kBlendNone) {
    return false;
  }
  if (picture.appliedMode != mode) {
    SDL_SetTextureBlendMode(picture.texture, mode);
    picture.appliedMode = mode;
  }
  if (picture.appliedAlpha != alpha) {
    SDL_SetTextureAlphaMod(picture.texture, alpha);
    picture.appliedAlpha = alpha;
  }
  return true;
}

void Record(DrawCallKind kind, int handle, int x, int y) {
  DrawCall call{};
  call.kind = kind;
  call.image = handle;
  call.cell = 0;
  if (const Picture* picture = FindPicture(handle)) {
    call.path = picture->path;
    call.cell = picture->cell;
  }
  call.x = x;
  call.y = y;
  call.scale = 1.0;
  call.blendMode = blendMode;
  call.blendParam = blendParam;
  drawCalls.push_back(call);
}

// Whether a draw in the blend ApplyBlend just gave `picture` may leave out
// what lies outside its ink: blending and adding change nothing there, a
// plain copy does.
bool DrawsInkAlone(const Picture& picture) {
  return trimToInk && picture.appliedMode != SDL_BLENDMODE_NONE &&
         (picture.ink.w != picture.width || picture.ink.h != picture.height);
}

}  // namespace

namespace platform {

void ResetBlend() {
  blendMode = kBlendNone;
  blendParam = 255;
}

}  // namespace platform

int DrawImage(int x, int y, int image, int transparent) {
  if (recording) {
    Record(DrawCallKind::Image, image, x, y);
  }
  Picture* picture = FindPicture(image);
  if (picture == nullptr || !EnsureTexture(*picture)) {
    return -1;
  }
  if (!ApplyBlend(*picture, transparent)) {
    return 0;
  }
  if (DrawsInkAlone(*picture)) {
    const SDL_Rect& ink = picture->ink;
    if (SDL_RectEmpty(&ink) == SDL_TRUE) {
      return 0;
    }
    const SDL_Rect dest{x + ink.x, y + ink.y, ink.w, ink.h};
    return SDL_RenderCopy(GetCore().renderer, picture->texture, &ink, &dest) == 0 ? 0 : -1;
  }
  const SDL_Rect dest{x, y, picture->width, picture->height};
  return SDL_RenderCopy(GetCore().renderer, picture->texture, nullptr, &dest) == 0 ? 0 : -1;
}

int DrawImageRect(int destX, int destY, int srcX, int srcY, int width, int height, int image,
                  int transparent, int flip) {
  if (recording) {
    Record(DrawCallKind::ImageRect, image, destX, destY);
    DrawCall& call = drawCalls.back();
    call.srcX = srcX;
    call.srcY = srcY;
    call.width = width;
    call.height = height;
  }
  Picture* picture = FindPicture(image);
  if (picture == nullptr) {
    return -1;
  }
  // Clip the source rectangle to the picture, moving the destination along.
  if (srcX < 0) {
    destX -= srcX;
    width += srcX;
    srcX = 0;
  }
  if (srcY < 0) {
    destY -= srcY;
    height += srcY;
    srcY = 0;
  }
  width = std::min(width, picture->width - srcX);
  height = std::min(height, picture->height - srcY);
  if (width <= 0 || height <= 0) {
    return 0;
  }
  if (!EnsureTexture(*picture)) {
    return -1;
  }
  if (!ApplyBlend(*picture, transparent)) {
    return 0;
  }
  SDL_Rect source{srcX, srcY, width, height};
  SDL_Rect dest{destX, destY, width, height};
  if (DrawsInkAlone(*picture)) {
    SDL_Rect inked{0, 0, 0, 0};
    if (SDL_IntersectRect(&source, &picture->ink, &inked) == SDL_FALSE) {
      return 0;
    }
    // Flipped, the source's right edge is drawn at the destination's left.
    dest.x += flip != 0 ? (source.x + source.w) - (inked.x + inked.w) : inked.x - source.x;
    dest.y += inked.y - source.y;
    dest.w = inked.w;
    dest.h = inked.h;
    source = inked;
  }
  const SDL_RendererFlip flipMode = flip != 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
  return SDL_RenderCopyEx(GetCore().renderer, picture->texture, &source, &dest, 0.0, nullptr,
                          flipMode) == 0
             ? 0
             : -1;
}

int DrawImageRotated(int centreX, int centreY, double scale, double angle, int image,
                     int transparent, int flip) {
  if (recording) {
    Record(DrawCallKind::ImageRotated, image, centreX, centreY);
    drawCalls.back().scale = scale;
    drawCalls.back().angle = angle;
  }
  Picture* picture = FindPicture(image);
  if (picture == nullptr || !EnsureTexture(*picture)) {
    return -1;
  }
  if (!ApplyBlend(*picture, transparent)) {
    return 0;
  }
  const double degrees = angle * 180.0 / 3.141592653589793;
  const SDL_RendererFlip flipMode = flip != 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
  const SDL_Rect& ink = picture->ink;
  if (DrawsInkAlone(*picture) &&
      static_cast<long>(ink.w) * ink.h * 4 <=
          kInkRotatedMostPixelsOfFour * picture->width * picture->height) {
    if (SDL_RectEmpty(&ink) == SDL_TRUE) {
      return 0;
    }
    // The ink's centre, from the picture's, goes through the same flip,
    // scale and turn as the picture would.
    double offsetX = ink.x + ink.w / 2.0 - picture->width / 2.0;
    const double offsetY = ink.y + ink.h / 2.0 - picture->height / 2.0;
    if (flip != 0) {
      offsetX = -offsetX;
    }
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = centreX + scale * (offsetX * c - offsetY * s);
    const double y = centreY + scale * (offsetX * s + offsetY * c);
    const double w = ink.w * scale;
    const double h = ink.h * scale;
    // The software renderer cuts a corner's fraction off; rounded here,
    // the box lands within half a pixel of where the whole picture's would.
    const SDL_FRect dest{static_cast<float>(std::floor(x - w / 2.0 + 0.5)),
                         static_cast<float>(std::floor(y - h / 2.0 + 0.5)), static_cast<float>(w),
                         static_cast<float>(h)};
    return SDL_RenderCopyExF(GetCore().renderer, picture->texture, &ink, &dest, degrees, nullptr,
                             flipMode) == 0
               ? 0
               : -1;
  }
  const float w = static_cast<float>(picture->width * scale);
  const float h = static_cast<float>(picture->height * scale);
  const SDL_FRect dest{static_cast<float>(centreX) - w / 2.0f,
                       static_cast<float>(centreY) - h / 2.0f, w, h};
  return SDL_RenderCopyExF(GetCore().renderer, picture->texture, nullptr, &dest, degrees, nullptr,
                           flipMode) == 0
             ? 0
             : -1;
}

int SetBlendMode(int mode, int parameter) {
  blendMode = (mode == kBlendAlpha || mode == kBlendAdd) ? mode : kBlendNone;
  blendParam = std::clamp(parameter, 0, 255);
  if (recording) {
    Record(DrawCallKind::Blend, -1, 0, 0);
  }
  return 0;
}

void SetDrawCallRecording(bool on) {
  if (on && !recording) {
    drawCalls.clear();
  }
  recording = on;
}

const std::vector<DrawCall>& RecordedDrawCalls() {
  return drawCalls;
}

void HeadlessTrimDrawsToInk(bool trim) {
  trimToInk = trim;
}
