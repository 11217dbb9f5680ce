// flock() for the Windows build, over LockFileEx (posix_shim.cpp): the lock
// belongs to the open file and goes when its descriptor is closed.
#pragma once

#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

#ifdef __cplusplus
extern "C" {
#endif
int flock(int fd, int operation);
#ifdef __cplusplus
}
#endif
