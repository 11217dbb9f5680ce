#include "world/data_fingerprint.h"

#include <cstddef>
#include <vector>

#include "data/edit_files.h"
#include "platform/datafile.h"

namespace {

std::uint64_t Fnv1a(std::uint64_t hash, const unsigned char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    hash = (hash ^ data[i]) * 0x100000001B3ull;
  }
  return hash;
}

}  // namespace

const char* GameVersion() {
  return KORVANE_VERSION;
}

std::uint64_t EditDataFingerprint() {
  const char* paths[] = {kBulletEditPath,  kEnemyEditPath,   kPatternEditPath,
                         StageEditPath(1), StageEditPath(2), StageEditPath(3)};
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char* path : paths) {
    std::vector<unsigned char> bytes;
    const bool found = ReadDataFileBytes(path, &bytes);
    // The length goes in too, so a byte moved from one file to the next
    // still changes the fingerprint; a missing file differs from an empty one.
    const std::uint64_t size = found ? bytes.size() : ~0ull;
    hash = Fnv1a(hash, reinterpret_cast<const unsigned char*>(&size), sizeof size);
    hash = Fnv1a(hash, bytes.data(), bytes.size());
  }
  return hash;
}
