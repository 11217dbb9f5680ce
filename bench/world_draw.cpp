// The heaviest frame of stage play DrawWorld can be asked for (100 enemies
// of mixed types, 1000 player shots, 1000 enemy bullets with beams, 100
// effects, the HUD and every overlay showing) on the headless software
// renderer with the real pictures, against the very same draws replayed
// straight to SDL. The replay is the floor: the pixels alone. DrawWorld's
// own cost is what it adds above it (goal: at most 1.1 times the replay);
// BM_DrawWorldOverReplay runs the two in turn and reports that ratio.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "assets/image_bank.h"
#include "core/globals.h"
#include "data/game_folder.h"
#include "platform/datafile.h"
#include "platform/draw.h"
#include "platform/headless.h"
#include "platform/platform_internal.h"
#include "platform/png_fast.h"
#include "platform/window.h"
#include "view/world_draw.h"
#include "world/world.h"

namespace {

// Used to turn whole degrees into radians for headings and spins, and recorded radians back into
// degrees for SDL.
constexpr double kPi = 3.141592653589793;

// A fixed little generator, so every run draws the same frame.
struct Lcg {
  std::uint32_t state = 20261213u;
  // Advances the state, drops its low 8 bits and takes the rest modulo range, giving 0 to range
  // minus 1. The range must be above 0; Next(2) gives 0 or 1.
  int Next(int range) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
  }
};

void FillWorstCase(World* world) {
  // Pools and counts are emptied first, so the loops below fill each pool from slot 0 up to its
  // maximum.
  InitPool(world->enemies);
  InitPool(world->playerShots);
  InitPool(world->enemyBullets);
  InitPool(world->effects);
  world->enemyCount = 0;
  world->shotCount = 0;
  world->bulletCount = 0;
  world->effectCount = 0;
  Lcg rng;

  world->backdrop.stage = 3;  // four layers, the most scenery draws
  world->backdrop.layerCount = 4;
  const int offsets[4] = {200, 700, 50, 100};
  for (int i = 0; i < 4; ++i) {
    world->backdrop.layerOffsets[i] = offsets[i];
  }

  // Every ordinary type many times, each mid-boss and boss once; some hit,
  // some fading out.
  const int bosses[] = {111, 141, 181, 101, 121, 151};
  for (int i = 0; i < kMaxLiveEnemies; ++i) {
    Enemy* e = PoolAppend(world->enemies, world->enemyCount);
    // The first six enemies take the six boss types in turn. The rest cycle through types 0 to 9
    // by index, so enemy 23 is type 3.
    const int type = i < 6 ? bosses[i] : i % 10;
    ConstructEnemy(e, 0, 0, type);
    // Positions stay within 60 to 579 across and 40 to 439 down.
    e->x = 60 + rng.Next(520);
    e->y = 40 + rng.Next(400);
    e->animFrame = rng.Next(2);
    e->maxHitPoints = 1000;
    e->hitPoints = 100 + rng.Next(900);
    // Every fourth enemy flashes from a hit, and one of its five parts, chosen by index mod 5,
    // shows a part flash.
    e->hitFlash = i % 4 == 0 ? 1 : 0;
    for (int k = 0; k < 5; ++k) {
      e->partHitPoints[k] = 10;
      e->partFlash[k] = k == i % 5 ? 2 : 0;
    }
    // Requiring index 6 and up keeps every boss alive. Enemies 7, 14, 21 and so on are mid death
    // with 1 to 16 frames left.
    if (i >= 6 && i % 7 == 0) {
      e->defeated = 1;
      e->killHandled = 1;
      e->deathTimer = 1 + rng.Next(16);
    }
  }

  world->player.hp = 8;
  world->player.pose = kPoseSword;
  world->player.swordFrames = 7;
  world->player.x = 200;
  world->player.y = 240;
  world->player.optionCount = 3;
  world->player.optionAngle = 77;

  for (int i = 0; i < kMaxPlayerShots; ++i) {
    Projectile* p = PoolAppend(world->playerShots, world->shotCount);
    *p = FreshProjectile();
    p->owner = kOwnerPlayer;
    p->shotType = i % 7;
    p->x = rng.Next(640);
    p->y = rng.Next(480);
  }

  // Mostly bullets; one in fifty a firing beam, one in fifty a charging one.
  for (int i = 0; i < kMaxEnemyBullets; ++i) {
    Projectile* p = PoolAppend(world->enemyBullets, world->bulletCount);
    *p = FreshProjectile();
    p->owner = kOwnerEnemy;
    // An index mod 50 of 0 gives a firing beam and 25 a charging one, so there are 20 of each
    // among 1000. The rest use bullet pictures 1 to 4.
    p->image = i % 50 == 0 ? kBeamFiring : (i % 50 == 25 ? kBeamCharging : 1 + i % 4);
    p->x = rng.Next(640);
    p->y = rng.Next(480);
    p->heading = rng.Next(360) * kPi / 180;
    p->animFrame = p->image == kBeamFiring ? 40 : (p->image == kBeamCharging ? i % 8 : i % 6);
  }

  const int kinds[] = {kEffectHitSpark,   kEffectExplosion, kEffectLargeExplosion,
                       kEffectSwordSlash, kPickupPower,     kPickupOption,
                       kPickupHeal};
  for (int i = 0; i < kMaxEffects; ++i) {
    Effect* e = PoolAppend(world->effects, world->effectCount);
    *e = Effect{};
    e->kind = kinds[i % 7];
    e->x = rng.Next(640);
    e->y = rng.Next(480);
    e->age = rng.Next(30);
    e->spin = rng.Next(360) * kPi / 180;
    e->alive = 1;
  }

  // Every overlay half showing.
  world->warningAlpha = 128;
  world->fadeLevel = 0;
  world->continueBlink = 128;
  world->gameOverFade = 128;
  world->flowState = StageIntro;
  world->flowTimer = 45;
  world->hudAlpha = 200;
  world->scoreMultiplier = 3.7;
  world->score = 123456789;
}

// One recorded draw, resolved once to what SDL needs.
struct RawTexture;
// Kind 0 uses dest alone, kind 1 uses source and dest, and kind 2 uses destF and degrees. mode and
// alpha are what the texture must be set to before this draw.
struct RawDraw {
  RawTexture* texture;
  int kind;  // 0 copy, 1 copy of a source rectangle, 2 rotated copy
  SDL_Rect source;
  SDL_Rect dest;
  SDL_FRect destF;
  double degrees;
  SDL_BlendMode mode;
  Uint8 alpha;
};

// mode and alpha remember what was last set on the SDL texture, so a replay calls SDL's setters
// only when a draw needs something different. Their starting values match what MakeTexture sets.
struct RawTexture {
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  Uint8 alpha = 255;
};

struct Fixture {
  // Stays false when the game folder, the pictures, the image bank or the world is missing, and
  // every benchmark then skips.
  bool ready = false;
  World* world = nullptr;
  std::vector<RawDraw> replay;
  // Counts every recorded call, blend changes included, while replay holds only the draws that
  // resolved to a texture.
  std::size_t recordedCalls = 0;
};

// Tries DecodeShippedPng first and falls back to SDL_image. The SDL_image surface is converted to
// ARGB8888 and copied row by row, because a surface's pitch may exceed width times 4 while the
// output is packed at width pixels per row.
bool Decode(const std::string& path, DecodedPicture* out) {
  std::vector<unsigned char> bytes;
  if (!ReadDataFileBytes(path.c_str(), &bytes)) {
    return false;
  }
  if (DecodeShippedPng(bytes.data(), bytes.size(), out)) {
    return true;
  }
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 lets SDL_image close the stream when it is done.
  SDL_Surface* decoded = stream != nullptr ? IMG_Load_RW(stream, 1) : nullptr;
  if (decoded == nullptr) {
    return false;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (argb == nullptr) {
    return false;
  }
  out->width = argb->w;
  out->height = argb->h;
  out->pixels = AllocatePixels(static_cast<std::size_t>(argb->w) * argb->h);
  for (int y = 0; y < argb->h; ++y) {
    std::memcpy(out->pixels.get() + static_cast<std::size_t>(y) * argb->w,
                static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch,
                static_cast<std::size_t>(argb->w) * 4);
  }
  SDL_FreeSurface(argb);
  return true;
}

// A texture of our own for one cell of a picture, made the way the platform
// makes its textures (static ARGB8888, blended).
RawTexture* MakeTexture(const std::string& path, int cell) {
  // Decoded sheets are kept for the whole run, so all cells of one sheet share a single decode. A
  // failed decode is not kept and is tried again next time.
  static std::map<std::string, DecodedPicture> sheets;
  auto found = sheets.find(path);
  if (found == sheets.end()) {
    DecodedPicture picture;
    if (!Decode(path, &picture)) {
      return nullptr;
    }
    found = sheets.emplace(path, std::move(picture)).first;
  }
  const DecodedPicture& sheet = found->second;
  const int index = FindPicture(path.c_str());
  if (index < 0) {
    return nullptr;
  }
  const PictureEntry& entry = kPictureCatalogue[index];
  int x = 0, y = 0, w = sheet.width, h = sheet.height;
  if (entry.cut) {
    // Cells run row-major: with 4 columns of 32 by 32 cells, cell 6 starts at x 64, y 32.
    x = (cell % entry.columns) * entry.cellWidth;
    y = (cell / entry.columns) * entry.cellHeight;
    w = entry.cellWidth;
    h = entry.cellHeight;
  }
  SDL_Renderer* renderer = platform::GetCore().renderer;
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  const std::uint32_t* first = sheet.pixels.get() + static_cast<std::size_t>(y) * sheet.width + x;
  // The pitch is a whole sheet row, so SDL copies a w by h window straight out of the sheet.
  SDL_UpdateTexture(texture, nullptr, first, sheet.width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(texture, 255);
  auto* raw = new RawTexture{texture, w, h, SDL_BLENDMODE_BLEND, 255};
  return raw;
}

// Turns the recorded calls into SDL draws: blends as the platform sets them,
// draws it would skip (opacity 0) left out, source rectangles clipped.
void BuildReplay(Fixture& f, const std::vector<DrawCall>& calls) {
  // One texture per picture and cell, null results included, so a picture that fails is looked up
  // once and its draws are skipped.
  std::map<std::pair<std::string, int>, RawTexture*> byPicture;
  // Blend state is carried forward through the calls in order, starting as none with 255, just as
  // each Blend call sets it for the draws after it.
  int mode = kBlendNone;
  int param = 255;
  for (const DrawCall& call : calls) {
    if (call.kind == DrawCallKind::Blend) {
      mode = call.blendMode;
      param = call.blendParam;
      continue;
    }
    // Calls with no picture path have nothing to replay.
    if (call.path.empty()) {
      continue;
    }
    const auto key = std::make_pair(call.path, call.cell);
    auto found = byPicture.find(key);
    if (found == byPicture.end()) {
      found = byPicture.emplace(key, MakeTexture(call.path, call.cell)).first;
    }
    RawTexture* t = found->second;
    if (t == nullptr) {
      continue;
    }
    RawDraw d{};
    d.texture = t;
    // With no blend, the draw still uses SDL's alpha blend, at full opacity.
    d.mode = mode == kBlendAdd ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    d.alpha = static_cast<Uint8>(mode == kBlendNone ? 255 : param);
    if (mode != kBlendNone && param == 0) {
      continue;
    }
    if (call.kind == DrawCallKind::Image) {
      d.kind = 0;
      d.dest = SDL_Rect{call.x, call.y, t->width, t->height};
    } else if (call.kind == DrawCallKind::ImageRect) {
      int sx = call.srcX, sy = call.srcY, w = call.width, h = call.height;
      int dx = call.x, dy = call.y;
      // A negative source corner moves the destination by the same amount and shrinks the size:
      // srcX -5 with width 20 at x 100 becomes source 0 with width 15 at x 105. The size is then
      // cut to what is left of the texture.
      if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
      }
      if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
      }
      w = std::min(w, t->width - sx);
      h = std::min(h, t->height - sy);
      if (w <= 0 || h <= 0) {
        continue;
      }
      d.kind = 1;
      d.source = SDL_Rect{sx, sy, w, h};
      d.dest = SDL_Rect{dx, dy, w, h};
    } else {
      d.kind = 2;
      // The scaled texture is centred on the call's point: a 32-pixel texture at scale 1.5 on
      // (100, 100) becomes 48 by 48 from (76, 76).
      const float w = static_cast<float>(t->width * call.scale);
      const float h = static_cast<float>(t->height * call.scale);
      d.destF = SDL_FRect{static_cast<float>(call.x) - w / 2.0f,
                          static_cast<float>(call.y) - h / 2.0f, w, h};
      // Recorded angles are in radians, and SDL_RenderCopyExF takes degrees.
      d.degrees = call.angle * 180.0 / kPi;
    }
    f.replay.push_back(d);
  }
}

Fixture& GetFixture() {
  // Built once for all three benchmarks; any failure returns f with ready still false.
  static Fixture fixture = [] {
    Fixture f;
    std::error_code error;
    // Works from the game folder, which must hold image.kpk.
    std::filesystem::current_path(KORVANE_GAME_DIR, error);
    if (error || !std::filesystem::exists("image.kpk")) {
      std::fprintf(stderr, "world_draw: no pictures in %s\n", KORVANE_GAME_DIR);
      return f;
    }
    PlatformOptions options;
    options.headless = true;
    SetPlatformOptions(options);
    PlatformInit();
    SetArchiveKey(GameArchiveKey());
    TheImageBank = CreateImageBank();
    f.world = CreateWorld();
    if (TheImageBank == nullptr || f.world == nullptr) {
      return f;
    }
    FillWorstCase(f.world);
    // Recording covers exactly one DrawWorld call and is off again before any timing.
    SetDrawCallRecording(true);
    DrawWorld(f.world);
    SetDrawCallRecording(false);
    f.recordedCalls = RecordedDrawCalls().size();
    BuildReplay(f, RecordedDrawCalls());
    f.ready = true;
    return f;
  }();
  return fixture;
}

void BM_DrawWorld(benchmark::State& state) {
  Fixture& f = GetFixture();
  if (!f.ready) {
    state.SkipWithError("no game directory with pictures");
    return;
  }
  for (auto _ : state) {
    DrawWorld(f.world);
  }
  state.counters["calls"] = static_cast<double>(f.recordedCalls);
}

// Texture state carries over between iterations and between benchmarks, since the RawTexture
// objects are shared. A run of draws from one texture with one blend makes no setter calls after
// the first.
void ReplayOnce(const Fixture& f, SDL_Renderer* renderer) {
  for (const RawDraw& d : f.replay) {
    RawTexture* t = d.texture;
    if (t->mode != d.mode) {
      SDL_SetTextureBlendMode(t->texture, d.mode);
      t->mode = d.mode;
    }
    if (t->alpha != d.alpha) {
      SDL_SetTextureAlphaMod(t->texture, d.alpha);
      t->alpha = d.alpha;
    }
    if (d.kind == 0) {
      SDL_RenderCopy(renderer, t->texture, nullptr, &d.dest);
    } else if (d.kind == 1) {
      SDL_RenderCopy(renderer, t->texture, &d.source, &d.dest);
    } else {
      SDL_RenderCopyExF(renderer, t->texture, nullptr, &d.destF, d.degrees, nullptr, SDL_FLIP_NONE);
    }
  }
}

void BM_RawReplay(benchmark::State& state) {
  Fixture& f = GetFixture();
  if (!f.ready) {
    state.SkipWithError("no game directory with pictures");
    return;
  }
  SDL_Renderer* renderer = platform::GetCore().renderer;
  for (auto _ : state) {
    ReplayOnce(f, renderer);
  }
  state.counters["draws"] = static_cast<double>(f.replay.size());
}

// CPU time of the calling thread in seconds, so time the thread spends off the CPU is not counted.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Both in turn, on this thread's CPU time: on a shared machine the two
// separate figures above drift with the load, their ratio here does not.
void BM_DrawWorldOverReplay(benchmark::State& state) {
  Fixture& f = GetFixture();
  if (!f.ready) {
    state.SkipWithError("no game directory with pictures");
    return;
  }
  SDL_Renderer* renderer = platform::GetCore().renderer;
  double drawSeconds = 0.0;
  double replaySeconds = 0.0;
  for (auto _ : state) {
    // The split point drawn closes the DrawWorld interval and opens the replay one, so the two
    // never overlap.
    const double start = ThreadSeconds();
    DrawWorld(f.world);
    const double drawn = ThreadSeconds();
    ReplayOnce(f, renderer);
    replaySeconds += ThreadSeconds() - drawn;
    drawSeconds += drawn - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["drawworld_ms"] = drawSeconds / n * 1000.0;
  state.counters["replay_ms"] = replaySeconds / n * 1000.0;
  // Reports 0 rather than dividing by a zero replay time.
  state.counters["ratio"] = replaySeconds > 0.0 ? drawSeconds / replaySeconds : 0.0;
}

// MinTime sets the least number of seconds each benchmark runs. The ratio benchmark gets twice as
// long because it times both halves.
BENCHMARK(BM_DrawWorld)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RawReplay)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DrawWorldOverReplay)->Unit(benchmark::kMillisecond)->MinTime(6.0);

}  // namespace

BENCHMARK_MAIN();
