#include "platform/zeroed_block.h"

#include <cstdint>
#include <cstdlib>

#if defined(__EMSCRIPTEN__)
#include <unistd.h>
#endif

#if defined(__EMSCRIPTEN__)

// The heap (dlmalloc, built never to give memory back to sbrk) grows only
// upwards and works around another user of sbrk, so what lies above the
// break has never been written. The block is not returned: the one World
// lives until the page closes, and a block freed by the game goes back to
// no one rather than to a heap that did not hand it out.
void* AllocateZeroedBlock(std::size_t bytes) {
  constexpr std::uintptr_t kAlign = 16;
  void* start = sbrk(static_cast<intptr_t>(bytes + kAlign));
  if (start == reinterpret_cast<void*>(-1)) {
    return nullptr;
  }
  const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(start) + kAlign - 1) & ~(kAlign - 1);
  return reinterpret_cast<void*>(at);
}

void FreeZeroedBlock(void* /*block*/) {}

#else

void* AllocateZeroedBlock(std::size_t bytes) {
  return std::calloc(1, bytes);
}

void FreeZeroedBlock(void* block) {
  std::free(block);
}

#endif
