// The background loader: worker threads read and decode the requested
// pictures while the game runs, and this thread turns them into textures a
// few at a time.
#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/datafile.h"
#include "platform/draw.h"
#include "platform/draw_pictures_sdl.h"
#include "platform/platform_internal.h"
#include "platform/png_fast.h"

namespace {

using platform::CellPixels;
using platform::FillPicture;
using platform::FinishJob;
using platform::GetCore;
using platform::Picture;
using platform::Pictures;
using platform::ReadAndDecodePicture;
using platform::ReportSheetSize;
using platform::StopLoader;

// Pictures requested with RequestImages get their handles at once; worker
// threads read and decode them in the order requested while the game runs,
// and this thread turns finished ones into textures a few at a time
// (PumpImageLoads). A picture drawn before that is finished on the spot, so
// nothing ever draws a picture that is not there yet.
enum class JobStage { Queued, Decoding, Decoded, Done };

struct LoadJob {
  // Set when requested, read-only afterwards.
  std::string path;
  int firstHandle = 0;  // the cells' handles follow on from it
  int cells = 1;
  bool cut = false;
  int columns = 1;
  int rows = 1;
  int cellWidth = 0;
  int cellHeight = 0;
  // Guarded by the loader's mutex until the stage is Decoded; from then on
  // only this thread touches the job.
  JobStage stage = JobStage::Queued;
  bool decoded = false;
  DecodedPicture picture;
  std::size_t bytes = 0;
  int cellsMade = 0;  // this thread only
};

// Decoded pixels may wait for their textures up to this much before the
// workers pause: the start-up memory peak stays a little above what the
// textures themselves need.
constexpr std::size_t kHeldBytesCap = std::size_t{4} << 20;

// The browser build has one thread (threads there would need pages served
// with cross-origin isolation): no workers start, and the pump decodes the
// queued pictures itself, in the same order the workers would.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThreads = false;
#else
constexpr bool kWorkerThreads = true;
#endif

struct Loader {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<LoadJob> jobs;  // never resized while workers run
  std::size_t firstQueued = 0;
  std::size_t firstUnfinished = 0;  // this thread only
  std::size_t heldBytes = 0;
  int pending = 0;  // jobs not yet Done
  bool stopping = false;
  std::vector<std::thread> workers;
  std::vector<std::string> failed;
};

Loader& GetLoader() {
  static Loader loader;
  return loader;
}

// The next queued job from firstQueued on, or jobs.size(). Needs the mutex.
std::size_t NextQueued(Loader& l) {
  while (l.firstQueued < l.jobs.size() && l.jobs[l.firstQueued].stage != JobStage::Queued) {
    l.firstQueued += 1;
  }
  return l.firstQueued;
}

// Decodes `job` (claimed by the caller, whose lock is held on entry and on
// return) with the lock released meanwhile.
void DecodeJob(Loader& l, LoadJob& job, std::unique_lock<std::mutex>& lock) {
  job.stage = JobStage::Decoding;
  const std::string path = job.path;
  lock.unlock();
  DecodedPicture picture;
  const bool decoded = ReadAndDecodePicture(path.c_str(), &picture);
  lock.lock();
  job.bytes =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
  job.picture = std::move(picture);
  job.decoded = decoded;
  job.stage = JobStage::Decoded;
  l.heldBytes += job.bytes;
  l.changed.notify_all();
}

JobStage StageOf(Loader& l, std::size_t i) {
  const std::lock_guard<std::mutex> lock(l.mutex);
  return l.jobs[i].stage;
}

void LoadWorker() {
  Loader& l = GetLoader();
  std::unique_lock<std::mutex> lock(l.mutex);
  for (;;) {
    l.changed.wait(lock, [&] {
      return l.stopping || NextQueued(l) == l.jobs.size() || l.heldBytes < kHeldBytesCap;
    });
    const std::size_t i = NextQueued(l);
    if (l.stopping || i == l.jobs.size()) {
      ReleaseDecodeScratch();
      // SDL keeps per-thread state (its error message, set by a picture
      // SDL_image refused) that it frees by itself only for its own threads.
      SDL_TLSCleanup();
      return;
    }
    DecodeJob(l, l.jobs[i], lock);
  }
}

// Makes the textures of a decoded job's cells, stopping early once `deadline`
// passes after at least one cell was made in this pump (`*made` counts them;
// a zero deadline never stops). True when the job is finished.
bool MakeJobTextures(Loader& l, LoadJob& job, Uint64 deadline, int* made) {
  if (job.cellsMade == 0 && job.decoded && job.cut) {
    ReportSheetSize(job.path.c_str(), job.picture, job.columns, job.rows, job.cellWidth,
                    job.cellHeight);
  }
  while (job.decoded && job.cellsMade < job.cells) {
    if (deadline != 0 && *made > 0 && SDL_GetPerformanceCounter() >= deadline) {
      return false;
    }
    *made += 1;
    Picture& picture = Pictures()[static_cast<std::size_t>(job.firstHandle + job.cellsMade - 1)];
    const DecodedPicture& sheet = job.picture;
    if (!job.cut) {
      FillPicture(picture, sheet.pixels.get(), sheet.width, sheet.width, sheet.height);
    } else if (job.cellsMade / job.columns < job.rows) {
      const std::uint32_t* first =
          CellPixels(sheet, job.cellsMade, job.columns, job.cellWidth, job.cellHeight);
      if (first != nullptr) {
        FillPicture(picture, first, sheet.width, job.cellWidth, job.cellHeight);
      }
    }
    job.cellsMade += 1;
  }
  for (int cell = 0; cell < job.cells; ++cell) {
    Pictures()[static_cast<std::size_t>(job.firstHandle + cell - 1)].job = -1;
  }
  const std::lock_guard<std::mutex> lock(l.mutex);
  if (!job.decoded) {
    l.failed.push_back(job.path);
  }
  l.heldBytes -= job.bytes;
  job.picture = DecodedPicture{};
  job.stage = JobStage::Done;
  l.pending -= 1;
  l.changed.notify_all();
  return true;
}

}  // namespace

namespace platform {

// Stops the workers (their current decode is finished and dropped) and forgets
// every job; pictures still pending draw nothing from then on.
void StopLoader() {
  Loader& l = GetLoader();
  {
    const std::lock_guard<std::mutex> lock(l.mutex);
    l.stopping = true;
  }
  l.changed.notify_all();
  for (std::thread& worker : l.workers) {
    worker.join();
  }
  l.workers.clear();
  for (Picture& picture : Pictures()) {
    picture.job = -1;
  }
  l.jobs.clear();
  l.firstQueued = 0;
  l.firstUnfinished = 0;
  l.heldBytes = 0;
  l.pending = 0;
  l.stopping = false;
}

void ForgetFailedLoads() {
  GetLoader().failed.clear();
}

// Finishes job i now: decodes it on this thread if no worker has begun it,
// waits for the worker that has, then makes its textures.
void FinishJob(std::size_t i) {
  Loader& l = GetLoader();
  std::unique_lock<std::mutex> lock(l.mutex);
  if (i >= l.jobs.size()) {
    return;
  }
  LoadJob& job = l.jobs[i];
  if (job.stage == JobStage::Done) {
    return;
  }
  if (job.stage == JobStage::Queued) {
    DecodeJob(l, job, lock);
  }
  l.changed.wait(lock, [&] { return job.stage != JobStage::Decoding; });
  lock.unlock();
  int made = 0;
  MakeJobTextures(l, job, 0, &made);
}

}  // namespace platform

int RequestImages(const PictureRequest* requests, int count) {
  StopLoader();
  if (count <= 0 || !GetCore().initialised) {
    return 0;
  }
  Loader& l = GetLoader();
  int result = 0;
  l.jobs.reserve(static_cast<std::size_t>(count));
  for (int r = 0; r < count; ++r) {
    const PictureRequest& request = requests[r];
    const int cells = request.cut ? request.cells : 1;
    for (int i = 0; i < cells; ++i) {
      request.handles[i] = -1;
    }
    const bool gridOk =
        !request.cut || (request.cells > 0 && request.columns > 0 && request.rows > 0 &&
                         request.cellWidth > 0 && request.cellHeight > 0);
    // A missing file is known at once, so the caller can name it before
    // anything is shown; a damaged one only once it is decoded.
    if (cells <= 0 || !gridOk || !DataFileExists(request.path)) {
      result = -1;
      continue;
    }
    LoadJob job;
    job.path = request.path;
    job.firstHandle = static_cast<int>(Pictures().size()) + 1;
    job.cells = cells;
    job.cut = request.cut;
    job.columns = request.columns;
    job.rows = request.rows;
    job.cellWidth = request.cellWidth;
    job.cellHeight = request.cellHeight;
    for (int i = 0; i < cells; ++i) {
      const int width = request.cut ? request.cellWidth : 0;
      const int height = request.cut ? request.cellHeight : 0;
      Pictures().push_back(Picture{nullptr, width, height, request.path, request.cut ? i : 0,
                                   SDL_BLENDMODE_BLEND, 255, static_cast<int>(l.jobs.size())});
      request.handles[i] = static_cast<int>(Pictures().size());
    }
    l.jobs.push_back(std::move(job));
  }
  l.pending = static_cast<int>(l.jobs.size());
  // One core stays with this thread, which keeps the game running and makes
  // the textures.
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned workers = kWorkerThreads ? std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u) : 0u;
  for (unsigned t = 0; t < workers && !l.jobs.empty(); ++t) {
    l.workers.emplace_back(LoadWorker);
  }
  return result;
}

int PumpImageLoads(double budgetMilliseconds) {
  Loader& l = GetLoader();
  const Uint64 start = SDL_GetPerformanceCounter();
  const Uint64 deadline =
      start +
      static_cast<Uint64>(std::max(budgetMilliseconds, 0.0) *
                          static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0) +
      1;
  int made = 0;
  for (std::size_t i = l.firstUnfinished; i < l.jobs.size(); ++i) {
    if (made > 0 && SDL_GetPerformanceCounter() >= deadline) {
      break;
    }
    if (!kWorkerThreads && StageOf(l, i) == JobStage::Queued) {
      std::unique_lock<std::mutex> lock(l.mutex);
      DecodeJob(l, l.jobs[i], lock);
    }
    if (StageOf(l, i) == JobStage::Decoded && !MakeJobTextures(l, l.jobs[i], deadline, &made)) {
      break;
    }
  }
  while (l.firstUnfinished < l.jobs.size() && StageOf(l, l.firstUnfinished) == JobStage::Done) {
    l.firstUnfinished += 1;
  }
  const int pending = PendingImageLoads();
  if (pending == 0 && !l.jobs.empty()) {
    FinishImageLoads();
  }
  return pending;
}

int FinishImageLoads() {
  Loader& l = GetLoader();
  for (std::size_t i = l.firstUnfinished; i < l.jobs.size(); ++i) {
    FinishJob(i);
  }
  l.firstUnfinished = l.jobs.size();
  for (std::thread& worker : l.workers) {
    worker.join();
  }
  l.workers.clear();
  if (!l.jobs.empty()) {
    l.jobs.clear();
    l.firstQueued = 0;
    l.firstUnfinished = 0;
    // The decoded pictures now live only in their textures; the workers'
    // freed buffers would otherwise stay resident in their malloc arenas.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
#if defined(__EMSCRIPTEN__)
    // The page's figures tell the title still loading from the title alone.
    EM_ASM({ Module["korvanePicturesReadyMs"] = performance.now(); });
#endif
    ReleaseDecodeScratch();
  }
  return 0;
}

int PendingImageLoads() {
  Loader& l = GetLoader();
  const std::lock_guard<std::mutex> lock(l.mutex);
  return l.pending;
}

std::vector<std::string> TakeFailedImageLoads() {
  Loader& l = GetLoader();
  const std::lock_guard<std::mutex> lock(l.mutex);
  std::vector<std::string> failed;
  failed.swap(l.failed);
  return failed;
}
