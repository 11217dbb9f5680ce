// Archive reader fuzzer. The input is the plain zip container; it is
// scrambled here with the key before it is mounted, so the descrambling Io
// runs as in the game while mutations still land on zip structures (a
// mutation of scrambled bytes would only ever show the zip reader noise).
// Every member the reader lists is then read whole and scanned like an edit
// file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/datafile.h"

namespace {

constexpr const char* kFuzzKey = "FuzzKeyA";
constexpr std::size_t kMaxMembersRead = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ArchiveKey key = [] {
    SetArchiveKey(kFuzzKey);
    return MakeArchiveKey(kFuzzKey);
  }();
  std::vector<unsigned char> bytes(data, data + size);
  ScrambleArchiveBytes(key, 0, bytes.data(), bytes.size());
  // Remounting the same folder replaces the previous input's archive, so
  // PhysFS stays up between runs.
  if (!MountArchiveImage("f", std::move(bytes))) {
    return 0;
  }
  std::vector<std::string> paths;
  ListArchiveMembers("f", &paths);
  paths.push_back("f/a.dat");  // a name that is usually absent
  if (paths.size() > kMaxMembersRead) {
    paths.resize(kMaxMembersRead);
  }
  for (const std::string& path : paths) {
    std::vector<unsigned char> content;
    ReadDataFileBytes(path.c_str(), &content);
    const int h = OpenDataFile(path.c_str(), 0);
    if (h == 0) {
      continue;
    }
    char text[512];
    char last[512];
    int number = 0;
    ScanDataFile(h, "%s", text);
    for (int row = 0; row < 16 && DataFileAtEnd(h) == 0; ++row) {
      if (ScanDataFile(h, "%d[;,]%[^;,][;,]%[+-]%d[;,]%s\n", &number, text, last, &number, last) <=
          0) {
        break;
      }
    }
    CloseDataFile(h);
  }
  return 0;
}
