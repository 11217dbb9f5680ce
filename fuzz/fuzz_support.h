// Shared pieces of the edit-file and ranking harnesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "enemies/enemy.h"
#include "platform/datafile.h"

// Serves bytes [begin, end) of the input as the data file `path`.
inline void ServeBytes(const char* path, const uint8_t* begin, const uint8_t* end) {
  SetMemoryDataFile(path, std::vector<unsigned char>(begin, end));
}

// Splits the input at its first zero byte: the part before it, the part after
// it (empty when there is none).
inline const uint8_t* SplitAtZero(const uint8_t* data, size_t size, const uint8_t** second) {
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      *second = data + i + 1;
      return data + i;
    }
  }
  *second = data + size;
  return data + size;
}

// The bounds every loaded record must keep, whatever the files held.
inline void CheckRecord(const Enemy& e) {
  if (e.bulletSlotCount < 0 || e.bulletSlotCount > kMaxBulletSlots) {
    std::abort();
  }
  if (e.moveLength < 0 || e.moveLength >= kMoveProgramWords ||
      e.moveProgram[e.moveLength] != kStepEnd) {
    std::abort();
  }
}
