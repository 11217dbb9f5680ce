// Draw throughput of the platform's DrawImage against raw SDL_RenderCopy of
// the same sprites on the same headless software renderer, per blend mode.
// The platform adds a handle lookup and blend bookkeeping per draw; the
// ratio of the two shows what that costs.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/datafile.h"
#include "platform/draw.h"
#include "platform/platform_internal.h"
#include "platform/window.h"

namespace {

constexpr int kSprites = 2200;
constexpr int kSpriteSize = 24;

struct Fixture {
  int handle = -1;
  SDL_Texture* rawTexture = nullptr;
  std::vector<SDL_Point> positions;
};

// A small round sprite with soft alpha edges, like a bullet.
SDL_Surface* MakeSprite() {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kSpriteSize, kSpriteSize, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
  for (int y = 0; y < kSpriteSize; ++y) {
    for (int x = 0; x < kSpriteSize; ++x) {
      const int dx = x - kSpriteSize / 2;
      const int dy = y - kSpriteSize / 2;
      const int d2 = dx * dx + dy * dy;
      const std::uint32_t alpha = d2 < 100 ? 255u : (d2 < 144 ? 128u : 0u);
      pixels[y * (surface->pitch / 4) + x] = (alpha << 24) | 0x40C0FFu;
    }
  }
  return surface;
}

Fixture& GetFixture() {
  static Fixture fixture = [] {
    Fixture f;
    PlatformOptions options;
    options.headless = true;
    SetPlatformOptions(options);
    PlatformInit();
    SDL_Surface* sprite = MakeSprite();
    // The platform loads pictures through the data-file layer; hand it the
    // sprite as a BMP file held in memory.
    std::vector<unsigned char> bytes(64 * 1024);
    SDL_RWops* out = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_SaveBMP_RW(sprite, out, 0);
    bytes.resize(static_cast<std::size_t>(SDL_RWtell(out)));
    SDL_RWclose(out);
    SetMemoryDataFile("bench/sprite.dat", bytes);
    f.handle = LoadImageFile("bench/sprite.dat", 1);
    f.rawTexture = SDL_CreateTextureFromSurface(platform::GetCore().renderer, sprite);
    SDL_FreeSurface(sprite);
    std::uint32_t seed = 12345;
    for (int i = 0; i < kSprites; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const int x = static_cast<int>(seed >> 8) % (kScreenWidth - kSpriteSize);
      seed = seed * 1664525u + 1013904223u;
      const int y = static_cast<int>(seed >> 8) % (kScreenHeight - kSpriteSize);
      f.positions.push_back(SDL_Point{x, y});
    }
    return f;
  }();
  return fixture;
}

// Blend modes by the platform's numbering: 0 none, 1 alpha, 2 additive.
void ApplyRawBlend(SDL_Texture* texture, int mode) {
  SDL_SetTextureBlendMode(texture, mode == kBlendAdd ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(texture, mode == kBlendNone ? 255 : 160);
}

void BM_RawRenderCopy(benchmark::State& state) {
  Fixture& f = GetFixture();
  const int mode = static_cast<int>(state.range(0));
  SDL_Renderer* renderer = platform::GetCore().renderer;
  for (auto _ : state) {
    ApplyRawBlend(f.rawTexture, mode);
    for (const SDL_Point& p : f.positions) {
      const SDL_Rect dest{p.x, p.y, kSpriteSize, kSpriteSize};
      SDL_RenderCopy(renderer, f.rawTexture, nullptr, &dest);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_PlatformDrawImage(benchmark::State& state) {
  Fixture& f = GetFixture();
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    SetBlendMode(mode, mode == kBlendNone ? 0 : 160);
    for (const SDL_Point& p : f.positions) {
      DrawImage(p.x, p.y, f.handle, 1);
    }
    SetBlendMode(kBlendNone, 0);
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}

BENCHMARK(BM_RawRenderCopy)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformDrawImage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
