// The Windows build sees this header before any other in every file: the
// POSIX calls the game makes (open, fsync, flock, link, pread, mmap, ...)
// with the meaning they have on Linux, implemented in posix_shim.cpp over
// Windows' own. The game's code stays the same in every build.
#pragma once

#ifdef __cplusplus
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <wchar.h>

#include <cstddef>
#include <ctime>

// Descriptors are never inherited by a child: the nearest to close-on-exec.
#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
// No open() of a folder and no non-blocking files on Windows: opening a
// folder fails, as the game already allows for.
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif

extern "C" {
// Permissions have no POSIX bits on Windows: the file stays as made.
int fchmod(int fd, mode_t mode);
int fsync(int fd);
// A file of its own from a name ending in XXXXXX, opened O_EXCL.
int mkostemp(char* name, int flags);
// Another name for a file; fails with EEXIST when that name is taken.
int link(const char* existing, const char* name);
ssize_t pread(int fd, void* buffer, std::size_t bytes, off_t offset);
}

// Windows paths are wide: std::filesystem::path::c_str() gives wchar_t.
inline int open(const wchar_t* path, int flags, int mode = 0) {
  return _wopen(path, flags, mode);
}
inline int chdir(const wchar_t* path) {
  return _wchdir(path);
}
#endif
