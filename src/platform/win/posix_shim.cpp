// The POSIX calls of posix_shim.h, sys/file.h and sys/mman.h over Windows'
// own, with errno set as Linux would set it for the failures the game tells
// apart.
#include <sys/file.h>
#include <sys/mman.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Any Windows error not listed here becomes EIO, so callers can tell apart only the listed cases.
int ErrnoFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    default:
      return EIO;
  }
}

int Fail(DWORD error) {
  errno = ErrnoFor(error);
  return -1;
}

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

extern "C" {

// Checks only that the descriptor names an open file; a valid one always succeeds.
int fchmod(int fd, mode_t) {
  if (HandleOf(fd) == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

int fsync(int fd) {
  return _commit(fd);
}

// The flags are added to the open flags, so O_CLOEXEC here becomes _O_NOINHERIT.
int mkostemp(char* name, int flags) {
  const std::size_t length = std::strlen(name);
  if (length < 6 || std::strcmp(name + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned long long state = GetTickCount64() ^
                             (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                             reinterpret_cast<std::uintptr_t>(name);
  // Each attempt rewrites the last six characters from the 36 letters and digits; a taken name
  // leads to another try, and any other failure returns its errno at once.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    for (std::size_t i = length - 6; i < length; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      name[i] = kLetters[(state >> 33) % (sizeof(kLetters) - 1)];
    }
    const int fd =
        _open(name, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | flags, _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  // Every one of the 1000 names tried was already taken.
  errno = EEXIST;
  return -1;
}

int link(const char* existing, const char* name) {
  if (CreateHardLinkA(name, existing, nullptr)) {
    return 0;
  }
  return Fail(GetLastError());
}

// Windows' rename() fails on a name that is taken; POSIX's replaces the file
// there in one step, which every save of the game relies on. This one is
// linked in place of the C library's.
int rename(const char* from, const char* to) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) {
    return 0;
  }
  return Fail(GetLastError());
}

ssize_t pread(int fd, void* buffer, std::size_t bytes, off_t offset) {
  const HANDLE file = HandleOf(fd);
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // The 64-bit offset is split into two 32-bit halves: an offset of 0x100000010 gives Offset 0x10
  // and OffsetHigh 1.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  DWORD read = 0;
  // The request is capped so its count fits a DWORD and the result a positive ssize_t; a caller
  // may get fewer bytes than it asked for.
  const DWORD asked = bytes > 0x7fffffff ? 0x7fffffff : static_cast<DWORD>(bytes);
  if (!ReadFile(file, buffer, asked, &read, &at)) {
    const DWORD error = GetLastError();
    // Reading at or past the end is reported as 0 bytes, the POSIX end of file, rather than an
    // error.
    return error == ERROR_HANDLE_EOF ? 0 : Fail(error);
  }
  return static_cast<ssize_t>(read);
}

int flock(int fd, int operation) {
  const HANDLE file = HandleOf(fd);
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // Locks cover the whole file, from offset 0 with the largest length both halves can hold.
  OVERLAPPED whole{};
  // LOCK_UN is checked first, so any other bits given with it are ignored.
  if (operation & LOCK_UN) {
    return UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole) ? 0 : Fail(GetLastError());
  }
  DWORD flags = (operation & LOCK_EX) ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (operation & LOCK_NB) {
    flags |= LOCKFILE_FAIL_IMMEDIATELY;
  }
  if (LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
    return 0;
  }
  const DWORD error = GetLastError();
  // A held lock met with LOCK_NB reports EWOULDBLOCK, as Linux does.
  if (error == ERROR_LOCK_VIOLATION) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return Fail(error);
}

void* mmap(void*, size_t bytes, int, int flags, int fd, off_t) {
  // Only anonymous mappings with no descriptor are supported; address, protection and offset are
  // ignored.
  if (fd != -1 || (flags & MAP_ANONYMOUS) == 0) {
    errno = ENOTSUP;
    return MAP_FAILED;
  }
  void* pages = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (pages == nullptr) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return pages;
}

// Size 0 with MEM_RELEASE frees the whole allocation, so the address must be one mmap returned and
// the length is ignored.
int munmap(void* address, size_t) {
  return VirtualFree(address, 0, MEM_RELEASE) ? 0 : Fail(GetLastError());
}

}  // extern "C"
