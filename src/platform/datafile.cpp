// Data files: the lookup (memory, loose, packed), the handle table and the
// edit-file scanner. Every file is read whole into memory when it is opened;
// the edit files are a few kilobytes, and the scanner then works on a buffer
// with a plain index, which makes "leave the offending character unread"
// trivial.
//
// Archives are mounted through archive_mount.h, whose reader descrambles
// what it reads at the position it reads it. "image.kpk" is mounted at
// "image", so the member "etc/sky.dat" answers the path "image/etc/sky.dat"
// and the data-file path is the reader's path unchanged.
#include "platform/datafile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "platform/archive.h"
#include "platform/archive_mount.h"

namespace {

// Handles are indexes + 1 into a table that grows up to this size; the game
// holds at most two files open at once, so hitting it means a leak.
constexpr std::size_t kMaxOpenFiles = 4096;
// Destination buffers of %s and %[...] are 512 bytes: 511 characters and the
// terminating zero.
constexpr int kMaxFieldChars = 511;

struct OpenFile {
  bool open = false;
  std::vector<unsigned char> bytes;
  std::size_t pos = 0;  // read position in `bytes`
};

enum class MountState { Mounted, Failed };

struct DataFileState {
  ArchiveKey key = MakeArchiveKey("");
  std::vector<OpenFile> files;
  std::map<std::string, std::vector<unsigned char>> memoryFiles;
  // By top folder. A folder without an archive file is not remembered, so an
  // archive written later is still found.
  std::map<std::string, MountState> archives;
};

DataFileState& State() {
  static DataFileState state;
  return state;
}

bool MountArchiveFile(const std::string& folder) {
  DataFileState& st = State();
  const std::string file = folder + ".kpk";
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    st.archives[folder] = MountState::Failed;
    return false;
  }
  auto* source = new ArchiveSource;
  source->fd = fd;
  source->size = static_cast<std::uint64_t>(info.st_size);
  source->key = st.key;
  const bool mounted = MountArchiveSource(folder, source);
  st.archives[folder] = mounted ? MountState::Mounted : MountState::Failed;
  return mounted;
}

// Mounts the archive of `folder` unless that was done or failed before.
bool EnsureArchive(const std::string& folder) {
  const DataFileState& st = State();
  const auto known = st.archives.find(folder);
  if (known == st.archives.end()) {
    return MountArchiveFile(folder);
  }
  return known->second == MountState::Mounted;
}

// "a/rest" as member "rest" of "a.kpk".
// Mounts the archive that would hold `path` ("a/b/c.dat" lives in "a.kpk");
// false when the path names none or it cannot be opened. Needs LookupMutex.
bool MountArchiveFor(const char* path) {
  const char* slash = std::strchr(path, '/');
  if (slash == nullptr || slash == path || slash[1] == '\0') {
    return false;
  }
  const std::string folder(path, slash);
  if (folder == "." || folder == "..") {
    return false;
  }
  return EnsureArchive(folder);
}

// ---------------------------------------------------------------------------
// Lookup

bool ReadLooseFile(const char* path, std::vector<unsigned char>* out) {
  // O_NONBLOCK: a FIFO standing where a data file should be must not hang the
  // game; it is refused below like any other file that is not regular.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  unsigned char chunk[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) {
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  if (ok) {
    *out = std::move(bytes);
  }
  return ok;
}

// Guards the lookup state (memory files, mounted archives, the key): the
// picture loader reads files on several threads at once.
std::mutex& LookupMutex() {
  static std::mutex mutex;
  return mutex;
}

bool LoadDataFile(const char* path, std::vector<unsigned char>* out,
                  DataFileOrigin* origin = nullptr) {
  DataFileOrigin found = DataFileOrigin::None;
  if (origin != nullptr) {
    *origin = found;
  }
  if (path == nullptr || path[0] == '\0') {
    return false;
  }
  const std::lock_guard<std::mutex> lock(LookupMutex());
  const DataFileState& st = State();
  const auto memory = st.memoryFiles.find(path);
  if (memory != st.memoryFiles.end()) {
    *out = memory->second;
    found = DataFileOrigin::Memory;
  } else if (ReadLooseFile(path, out)) {
    found = DataFileOrigin::Loose;
  } else if (MountArchiveFor(path) && ReadMountedMember(path, out)) {
    // A loose file that exists but cannot be read counts as missing, so the
    // archive still gets its turn.
    found = DataFileOrigin::Archive;
  }
  if (origin != nullptr) {
    *origin = found;
  }
  return found != DataFileOrigin::None;
}

OpenFile* FindOpenFile(int handle) {
  std::vector<OpenFile>& files = State().files;
  if (handle < 1 || static_cast<std::size_t>(handle) > files.size()) {
    return nullptr;
  }
  OpenFile& f = files[static_cast<std::size_t>(handle) - 1];
  return f.open ? &f : nullptr;
}

// ---------------------------------------------------------------------------
// Scanner

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\r' || c == '\n';
}
bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

struct CharSet {
  bool member[256];
};

// Reads a set written after "[" up to its "]": "^" first negates it, a "]"
// first (after the "^") is a member, "a-z" is a range, "-" first or last is
// itself. Returns the format position after the "]", or nullptr when the set
// is not closed.
const char* ParseCharSet(const char* p, CharSet* set) {
  bool negate = false;
  if (*p == '^') {
    negate = true;
    ++p;
  }
  bool in[256] = {};
  if (*p == ']') {
    in[static_cast<unsigned char>(']')] = true;
    ++p;
  }
  while (*p != '\0' && *p != ']') {
    const auto lo = static_cast<unsigned char>(p[0]);
    if (p[1] == '-' && p[2] != '\0' && p[2] != ']' && lo <= static_cast<unsigned char>(p[2])) {
      for (int c = lo; c <= static_cast<unsigned char>(p[2]); ++c) {
        in[c] = true;
      }
      p += 3;
    } else {
      in[lo] = true;
      ++p;
    }
  }
  if (*p != ']') {
    return nullptr;
  }
  for (int c = 0; c < 256; ++c) {
    set->member[c] = in[c] != negate;
  }
  return p + 1;
}

struct Scanner {
  const unsigned char* data;
  std::size_t size;
  std::size_t pos;

  bool AtEnd() const { return pos >= size; }
  unsigned char Peek() const { return data[pos]; }
  void SkipBlanks() {
    while (pos < size && IsBlank(data[pos])) {
      ++pos;
    }
  }
};

// Cuts a field at `limit` characters, the most a destination holds.
int FieldLimit(int width) {
  return (width > 0 && width < kMaxFieldChars) ? width : kMaxFieldChars;
}

int Scan(Scanner* in, const char* format, va_list args) {
  int stored = 0;
  bool converted = false;  // a conversion (dropped or not) has succeeded
  // End of input: -1 before any conversion, as fscanf reports EOF.
  const auto endOfInput = [&]() { return converted ? stored : -1; };

  const char* f = format;
  while (*f != '\0') {
    const auto fc = static_cast<unsigned char>(*f);
    if (IsBlank(fc)) {
      in->SkipBlanks();
      ++f;
      continue;
    }
    if (fc == '[') {
      // A bare "[;,]" in a row format stands for one separator character:
      // exactly one character of the set, nothing skipped before it.
      CharSet set;
      const char* after = ParseCharSet(f + 1, &set);
      if (after != nullptr) {
        if (in->AtEnd()) {
          return endOfInput();
        }
        if (!set.member[in->Peek()]) {
          return stored;
        }
        ++in->pos;
        f = after;
        continue;
      }
      // An unclosed "[" is an ordinary character, matched below.
    }
    if (fc == '%' && f[1] != '%') {
      ++f;
      bool suppress = false;
      if (*f == '*') {
        suppress = true;
        ++f;
      }
      int width = 0;
      while (IsDigit(static_cast<unsigned char>(*f))) {
        if (width < 100000) {
          width = width * 10 + (*f - '0');
        }
        ++f;
      }
      const char conversion = *f;
      if (conversion == 'd') {
        ++f;
        in->SkipBlanks();
        if (in->AtEnd()) {
          return endOfInput();
        }
        const std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : SIZE_MAX;
        std::size_t taken = 0;
        bool negative = false;
        if (in->Peek() == '-' && taken < limit) {
          negative = true;
          ++in->pos;
          ++taken;
        }
        if (in->AtEnd()) {
          return endOfInput();
        }
        if (taken >= limit || !IsDigit(in->Peek())) {
          return stored;  // the offending character stays unread
        }
        // Magnitudes past 2^31 all clamp to the same end of the range, so the
        // accumulator stops growing there and cannot overflow.
        constexpr std::int64_t kCap = std::int64_t{INT_MAX} + 1;
        std::int64_t magnitude = 0;
        while (!in->AtEnd() && IsDigit(in->Peek()) && taken < limit) {
          if (magnitude < kCap) {
            magnitude = magnitude * 10 + (in->Peek() - '0');
          }
          ++in->pos;
          ++taken;
        }
        if (magnitude > kCap) {
          magnitude = kCap;
        }
        std::int64_t value = negative ? -magnitude : magnitude;
        if (value > INT_MAX) {
          value = INT_MAX;
        }
        converted = true;
        if (!suppress) {
          int* dst = va_arg(args, int*);
          if (dst != nullptr) {
            *dst = static_cast<int>(value);
          }
          ++stored;
        }
        continue;
      }
      if (conversion == 's' || conversion == '[') {
        CharSet set;
        if (conversion == '[') {
          f = ParseCharSet(f + 1, &set);
          if (f == nullptr) {
            return stored;  // a set without "]" cannot be read
          }
        } else {
          ++f;
          for (int c = 0; c < 256; ++c) {
            set.member[c] = !IsBlank(static_cast<unsigned char>(c));
          }
        }
        in->SkipBlanks();
        // An empty run at the end counts as the end of input, so a loop that
        // reads text fields until they fail stops at the end of the file.
        if (in->AtEnd()) {
          return endOfInput();
        }
        char* dst = suppress ? nullptr : va_arg(args, char*);
        const int limit = FieldLimit(width);
        int n = 0;
        while (n < limit && !in->AtEnd() && set.member[in->Peek()]) {
          if (dst != nullptr) {
            dst[n] = static_cast<char>(in->Peek());
          }
          ++n;
          ++in->pos;
        }
        if (dst != nullptr) {
          dst[n] = '\0';
        }
        converted = true;
        if (!suppress) {
          ++stored;
        }
        continue;
      }
      return stored;  // a conversion the edit files never use
    }
    // Any other character, "%%" included, must be there as written.
    const unsigned char want = fc == '%' ? '%' : fc;
    if (in->AtEnd()) {
      return endOfInput();
    }
    if (in->Peek() != want) {
      return stored;
    }
    ++in->pos;
    f += fc == '%' ? 2 : 1;
  }
  return stored;
}

}  // namespace

int SetArchiveKey(const char* key) {
  if (key == nullptr) {
    return -1;
  }
  const std::lock_guard<std::mutex> lock(LookupMutex());
  DataFileState& st = State();
  st.key = MakeArchiveKey(key);
  // An archive that failed to mount may have failed for the old key; mounted
  // ones keep the key they were opened with.
  for (auto it = st.archives.begin(); it != st.archives.end();) {
    it = it->second == MountState::Failed ? st.archives.erase(it) : std::next(it);
  }
  return 0;
}

int OpenDataFile(const char* path, int /*flag*/) {
  std::vector<unsigned char> bytes;
  if (!LoadDataFile(path, &bytes)) {
    return 0;
  }
  std::vector<OpenFile>& files = State().files;
  std::size_t slot = 0;
  while (slot < files.size() && files[slot].open) {
    ++slot;
  }
  if (slot == files.size()) {
    if (files.size() >= kMaxOpenFiles) {
      return 0;
    }
    files.emplace_back();
  }
  files[slot].open = true;
  files[slot].bytes = std::move(bytes);
  files[slot].pos = 0;
  return static_cast<int>(slot) + 1;
}

int ScanDataFile(int handle, const char* format, ...) {
  OpenFile* f = FindOpenFile(handle);
  if (f == nullptr || format == nullptr) {
    return -1;
  }
  Scanner in{f->bytes.data(), f->bytes.size(), f->pos};
  va_list args;
  va_start(args, format);
  const int result = Scan(&in, format, args);
  va_end(args);
  f->pos = in.pos;
  return result;
}

int DataFileAtEnd(int handle) {
  const OpenFile* f = FindOpenFile(handle);
  if (f == nullptr) {
    return -1;  // nonzero: a loop reading until the end stops on a bad handle
  }
  return f->pos >= f->bytes.size() ? 1 : 0;
}

int CloseDataFile(int handle) {
  OpenFile* f = FindOpenFile(handle);
  if (f == nullptr) {
    return -1;
  }
  f->open = false;
  std::vector<unsigned char>().swap(f->bytes);
  f->pos = 0;
  return 0;
}

long DataFilePosition(int handle) {
  const OpenFile* f = FindOpenFile(handle);
  return f != nullptr ? static_cast<long>(f->pos) : -1;
}

int SkipDataFileLine(int handle, char* skipped, int capacity) {
  OpenFile* f = FindOpenFile(handle);
  if (f == nullptr) {
    return -1;
  }
  const std::size_t start = f->pos;
  std::size_t end = start;
  while (end < f->bytes.size() && f->bytes[end] != '\n') {
    ++end;
  }
  if (skipped != nullptr && capacity > 0) {
    const std::size_t n = std::min(end - start, static_cast<std::size_t>(capacity - 1));
    std::memcpy(skipped, f->bytes.data() + start, n);
    skipped[n] = '\0';
  }
  f->pos = end < f->bytes.size() ? end + 1 : end;
  const std::size_t passed = end - start;
  return passed > INT_MAX ? INT_MAX : static_cast<int>(passed);
}

bool ReadDataFileBytes(const char* path, std::vector<unsigned char>* out) {
  if (out == nullptr) {
    return false;
  }
  return LoadDataFile(path, out);
}

bool ReadDataFileBytesFrom(const char* path, std::vector<unsigned char>* out,
                           DataFileOrigin* origin) {
  if (out == nullptr) {
    if (origin != nullptr) {
      *origin = DataFileOrigin::None;
    }
    return false;
  }
  return LoadDataFile(path, out, origin);
}

bool ReadPackedDataFileBytes(const char* path, std::vector<unsigned char>* out) {
  if (path == nullptr || out == nullptr) {
    return false;
  }
  const std::lock_guard<std::mutex> lock(LookupMutex());
  return MountArchiveFor(path) && ReadMountedMember(path, out);
}

bool DataFileExists(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    return false;
  }
  const std::lock_guard<std::mutex> lock(LookupMutex());
  if (State().memoryFiles.count(path) != 0) {
    return true;
  }
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat info;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (regular) {
      return true;
    }
  }
  if (!MountArchiveFor(path)) {
    return false;
  }
  return MountedMemberKind(path) == MemberKind::File;
}

std::string DataFileProblem(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    return "no file named";
  }
  std::vector<unsigned char> bytes;
  if (LoadDataFile(path, &bytes)) {
    return "";
  }
  const char* slash = std::strchr(path, '/');
  if (slash == nullptr || slash == path) {
    return std::string(path) + " is missing";
  }
  const std::string folder(path, slash);
  const std::string archive = folder + ".kpk";
  struct stat info;
  if (::stat(archive.c_str(), &info) != 0) {
    struct stat looseInfo;
    if (::stat(folder.c_str(), &looseInfo) == 0 && S_ISDIR(looseInfo.st_mode)) {
      return std::string(path) + " is missing (and there is no " + archive + ")";
    }
    return archive + " is missing";
  }
  if (!S_ISREG(info.st_mode)) {
    return archive + " is not a file";
  }
  const std::lock_guard<std::mutex> lock(LookupMutex());
  if (!EnsureArchive(folder)) {
    return archive + " is damaged or was packed with another key";
  }
  if (MountedMemberKind(path) != MemberKind::None) {
    return std::string(path) + " is damaged inside " + archive;
  }
  return std::string(path) + " is not in " + archive;
}

void SetMemoryDataFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  const std::lock_guard<std::mutex> lock(LookupMutex());
  State().memoryFiles[path] = bytes;
}

void ClearMemoryDataFiles() {
  const std::lock_guard<std::mutex> lock(LookupMutex());
  State().memoryFiles.clear();
}

void CloseDataArchives() {
  const std::lock_guard<std::mutex> lock(LookupMutex());
  DataFileState& st = State();
  for (const auto& [folder, state] : st.archives) {
    if (state == MountState::Mounted) {
      UnmountArchive(folder);
    }
  }
  st.archives.clear();
  EndArchiveReader();
}

bool MountArchiveImage(const std::string& folder, std::vector<unsigned char> bytes) {
  if (folder.empty() || folder.find('/') != std::string::npos || folder == "." || folder == "..") {
    return false;
  }
  const std::lock_guard<std::mutex> lock(LookupMutex());
  DataFileState& st = State();
  const auto known = st.archives.find(folder);
  if (known != st.archives.end() && known->second == MountState::Mounted) {
    UnmountArchive(folder);
  }
  auto* source = new ArchiveSource;
  source->size = bytes.size();
  source->memory = std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
  source->key = st.key;
  const bool mounted = MountArchiveSource(folder, source);
  st.archives[folder] = mounted ? MountState::Mounted : MountState::Failed;
  return mounted;
}

bool ListArchiveMembers(const std::string& folder, std::vector<std::string>* paths) {
  if (paths == nullptr || folder.empty() || folder.find('/') != std::string::npos ||
      folder == "." || folder == "..") {
    return false;
  }
  const std::lock_guard<std::mutex> lock(LookupMutex());
  if (!EnsureArchive(folder)) {
    return false;
  }
  paths->clear();
  ListMountedMembers(folder, paths);
  std::sort(paths->begin(), paths->end());
  return true;
}
