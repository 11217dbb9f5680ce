// What the SQLite back end makes sure of before it opens a database file:
// that no other server has it, and that this process can write it and the
// files SQLite keeps beside it (PATH-wal, PATH-shm).
#pragma once

#include <string>
#include <vector>

namespace korvane_server {

// Held for as long as the server runs: an exclusive flock on "PATH.lock",
// which holds the holder's pid, so a second server on the same file is told
// who has it. The kernel drops the lock when the process ends, however it
// ends, so a crash never leaves the file locked.
class SqliteFileLock {
 public:
  SqliteFileLock() = default;
  ~SqliteFileLock();
  SqliteFileLock(const SqliteFileLock&) = delete;
  SqliteFileLock& operator=(const SqliteFileLock&) = delete;

  // Takes the lock and checks the files; false, with a sentence that names
  // the file and what to do, when the server must not open the database.
  // What was mended on the way (a stale PATH-shm removed) is added to
  // `notes`, for the log.
  bool Acquire(const std::string& path, std::vector<std::string>* notes, std::string* error);

 private:
  int fd_ = -1;
};

}  // namespace korvane_server
