// korvane-pack: packs one asset folder into a keyed archive the game mounts,
// or lists what an archive holds. The output depends only on the folder's
// files and the key (sorted members, fixed timestamps), so rebuilding the
// game directory gives identical archives.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/datafile.h"

namespace {

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: korvane-pack SRC_DIR OUT_FILE [--key KEY]\n"
               "       korvane-pack --list ARCHIVE [--key KEY]\n"
               "\n"
               "Packs every file below SRC_DIR into the archive OUT_FILE. Member names\n"
               "are relative to SRC_DIR, so packing image/ into image.kpk makes\n"
               "image/etc/sky.dat readable from the archive. The folder OUT_FILE goes\n"
               "into must exist.\n"
               "\n"
               "  --list ARCHIVE  print the size and name of every member of ARCHIVE\n"
               "  --key KEY       scramble (or read) with KEY (at most %d characters\n"
               "                  count) instead of the build's key\n"
               "  --version       print the version\n"
               "  --help          show this text\n"
               "\n"
               "Exit status: 0 done, 1 the packing or listing failed, 2 bad arguments.\n",
               kArchiveKeyMaxLength);
}

// Returns status 2 rather than exiting, so callers return it from main.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "korvane-pack: %s\n(see korvane-pack --help)\n", message.c_str());
  return 2;
}

// The folder a new file `path` would be written into.
std::filesystem::path FolderOf(const std::string& path) {
  // "image.kpk" has an empty parent and so gives "."; "out/image.kpk" gives "out".
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

int ListArchive(const std::string& archive, const char* key) {
  struct stat info;
  if (stat(archive.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    // stat is called a second time here only to choose the message. errno comes from that call,
    // and a path that exists but is not a regular file reads "not a file".
    std::fprintf(stderr, "korvane-pack: %s: %s\n", archive.c_str(),
                 stat(archive.c_str(), &info) != 0 ? std::strerror(errno) : "not a file");
    return 1;
  }
  std::ifstream in(archive, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  // Only bad() is tested: reaching the end of the file is not a read error.
  if (in.bad()) {
    std::fprintf(stderr, "korvane-pack: %s: cannot be read\n", archive.c_str());
    return 1;
  }
  // The archive is looked at as the game would mount it, under a folder name
  // no real asset folder uses.
  const std::string folder = "korvane-pack-list";
  SetArchiveKey(key);
  std::vector<std::string> members;
  // A failure to mount and a failure to list are reported with one message, since either can come
  // from damage or from a key that does not match.
  if (!MountArchiveImage(folder, std::move(bytes)) || !ListArchiveMembers(folder, &members)) {
    std::fprintf(stderr, "korvane-pack: %s is damaged or was packed with another key\n",
                 archive.c_str());
    // Archives are closed on the failure path as well as after listing, so nothing stays mounted.
    CloseDataArchives();
    return 1;
  }
  int failures = 0;
  for (const std::string& member : members) {
    std::vector<unsigned char> content;
    // Member names come back with the mount folder and one separator in front;
    // "<folder>/etc/sky.dat" prints as "etc/sky.dat".
    const std::string name = member.substr(folder.size() + 1);
    if (!ReadPackedDataFileBytes(member.c_str(), &content)) {
      std::fprintf(stderr, "korvane-pack: %s: member %s cannot be read\n", archive.c_str(),
                   name.c_str());
      ++failures;
      // An unreadable member is reported and counted, and listing goes on. The exit status becomes
      // 1 at the end.
      continue;
    }
    // Sizes are right-aligned in ten columns, ahead of the name.
    std::printf("%10zu  %s\n", content.size(), name.c_str());
  }
  CloseDataArchives();
  // The count covers every member found, the unreadable ones included.
  std::printf("%zu member%s\n", members.size(), members.size() == 1 ? "" : "s");
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* sourceDir = nullptr;
  const char* outFile = nullptr;
  const char* listFile = nullptr;
  // The build's key is the default. Each --key replaces it, so the last one given wins.
  const char* key = KORVANE_ARCHIVE_KEY;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Help and version return as soon as they are reached. An error in an earlier argument has
    // already returned first.
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::printf("korvane-pack %s\n", KORVANE_VERSION);
      return 0;
    }
    const bool isKey = std::strcmp(arg, "--key") == 0;
    const bool isList = std::strcmp(arg, "--list") == 0;
    if (isKey || isList) {
      if (i + 1 >= argc) {
        return UsageError(std::string(arg) + " needs a value");
      }
      if (isKey) {
        key = argv[++i];
      } else {
        listFile = argv[++i];
      }
    } else if (arg[0] == '-' && arg[1] != '\0') {
      return UsageError(std::string("unknown option ") + arg);
    } else if (sourceDir == nullptr) {
      sourceDir = arg;
    } else if (outFile == nullptr) {
      outFile = arg;
    } else {
      return UsageError(std::string("unexpected argument ") + arg);
    }
  }
  // An empty key scrambles nothing: the archive would be a plain zip the
  // game, with its own key, cannot open.
  if (key[0] == '\0') {
    return UsageError("the key must not be empty");
  }
  // A longer key is still used, with only a warning printed.
  if (std::strlen(key) > static_cast<std::size_t>(kArchiveKeyMaxLength)) {
    std::fprintf(stderr, "korvane-pack: warning: only the first %d characters of the key count\n",
                 kArchiveKeyMaxLength);
  }
  // List mode is handled before the check for both paths, so "--list A" alone is enough. Checking
  // sourceDir covers any plain argument, since the first one always lands there.
  if (listFile != nullptr) {
    if (sourceDir != nullptr) {
      return UsageError("--list takes no SRC_DIR or OUT_FILE");
    }
    return ListArchive(listFile, key);
  }
  if (sourceDir == nullptr || outFile == nullptr) {
    // With a path missing, the whole usage text goes to standard error, not a one-line message.
    PrintUsage(stderr);
    return 2;
  }
  std::error_code error;
  if (!std::filesystem::is_directory(sourceDir, error)) {
    return UsageError(std::string("SRC_DIR ") + sourceDir + " is not a folder");
  }
  // A typo in the output path must not leave a tree of new folders behind.
  const std::filesystem::path folder = FolderOf(outFile);
  if (!std::filesystem::is_directory(folder, error)) {
    return UsageError("the folder " + folder.string() + " for " + outFile +
                      " does not exist; create it first");
  }
  // A folder standing at OUT_FILE is refused before any packing is done.
  if (std::filesystem::is_directory(outFile, error)) {
    return UsageError(std::string("OUT_FILE ") + outFile + " is a folder");
  }
  std::string message;
  PackSummary summary;
  if (!PackArchiveFolder(sourceDir, outFile, key, &message, &summary)) {
    // PackArchiveFolder fills message on failure. This exits with 1, keeping 2 for bad arguments.
    std::fprintf(stderr, "korvane-pack: %s\n", message.c_str());
    return 1;
  }
  // An empty source folder still yields an archive; it is only warned about.
  if (summary.members == 0) {
    std::fprintf(stderr, "korvane-pack: warning: %s holds no files; %s is an empty archive\n",
                 sourceDir, outFile);
  }
  // The byte counts are cast to unsigned long long to match %llu.
  std::printf("korvane-pack: packed %d file%s (%llu bytes) from %s into %s (%llu bytes)\n",
              summary.members, summary.members == 1 ? "" : "s",
              static_cast<unsigned long long>(summary.memberBytes), sourceDir, outFile,
              static_cast<unsigned long long>(summary.archiveBytes));
  return 0;
}
