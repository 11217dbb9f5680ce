// korvane-pack: packs one asset folder into a keyed archive the game mounts.
// The output depends only on the folder's files and the key (sorted members,
// fixed timestamps), so rebuilding the game directory gives identical
// archives.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/archive.h"

namespace {

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: korvane-pack SRC_DIR OUT_FILE [--key KEY]\n"
               "\n"
               "Packs every file below SRC_DIR into the archive OUT_FILE. Member names\n"
               "are relative to SRC_DIR, so packing image/ into image.kpk makes\n"
               "image/etc/sky.dat readable from the archive.\n"
               "\n"
               "  --key KEY   scramble with KEY (at most %d characters count)\n"
               "              instead of the build's key\n"
               "  --help      show this text\n",
               kArchiveKeyMaxLength);
}

}  // namespace

int main(int argc, char** argv) {
  const char* sourceDir = nullptr;
  const char* outFile = nullptr;
  const char* key = KORVANE_ARCHIVE_KEY;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (std::strcmp(arg, "--key") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "korvane-pack: --key needs a value\n");
        return 2;
      }
      key = argv[++i];
    } else if (arg[0] == '-' && arg[1] != '\0') {
      std::fprintf(stderr, "korvane-pack: unknown option %s\n", arg);
      PrintUsage(stderr);
      return 2;
    } else if (sourceDir == nullptr) {
      sourceDir = arg;
    } else if (outFile == nullptr) {
      outFile = arg;
    } else {
      std::fprintf(stderr, "korvane-pack: unexpected argument %s\n", arg);
      PrintUsage(stderr);
      return 2;
    }
  }
  if (sourceDir == nullptr || outFile == nullptr) {
    PrintUsage(stderr);
    return 2;
  }
  if (std::strlen(key) > static_cast<std::size_t>(kArchiveKeyMaxLength)) {
    std::fprintf(stderr, "korvane-pack: warning: only the first %d characters of the key count\n",
                 kArchiveKeyMaxLength);
  }
  std::string error;
  if (!PackArchiveFolder(sourceDir, outFile, key, &error)) {
    std::fprintf(stderr, "korvane-pack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
