#include "sqlite_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace korvane_server {
namespace {

std::string Reason(int err) {
  return std::strerror(err);
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

bool Writable(const std::string& path, int* err) {
  // The effective user decides, as it will for SQLite's own open; an
  // immutable file is refused here even to root.
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) {
    return true;
  }
  *err = errno;
  return false;
}

// The process that has SQLite's shared memory open, or 0 when none does.
// Every connection in WAL mode holds a read lock on the byte after the
// eight lock slots (offset 128) while it has the file mapped.
pid_t ShmUser(const std::string& shm) {
  const int fd = open(shm.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 128;
  probe.l_len = 1;
  pid_t user = 0;
  if (fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
    user = probe.l_pid > 0 ? probe.l_pid : -1;
  }
  close(fd);
  return user;
}

std::string Uid(uid_t uid) {
  return "uid " + std::to_string(uid);
}

// PATH-wal and PATH-shm left by a server that ran as another user (and
// was killed, so SQLite did not remove them) would turn every write of
// ours into an error even after the database itself is ours.
bool CheckSideFiles(const std::string& path, std::vector<std::string>* notes, std::string* error) {
  const uid_t me = geteuid();
  const std::string wal = path + "-wal";
  const std::string shm = path + "-shm";
  struct stat st {};
  int err = 0;
  if (stat(wal.c_str(), &st) == 0 && !Writable(wal, &err)) {
    *error = wal + " cannot be written by this server (" + Uid(me) + ", owner " + Uid(st.st_uid) +
             ": " + Reason(err) +
             "); it may hold runs not yet copied into the database, so do not delete it: give it "
             "to " +
             Uid(me) + " (chown) or run the server as its owner";
    return false;
  }
  if (stat(shm.c_str(), &st) == 0 && !Writable(shm, &err)) {
    const pid_t user = ShmUser(shm);
    if (user != 0) {
      *error = shm + " cannot be written by this server (" + Uid(me) + ", owner " + Uid(st.st_uid) +
               ": " + Reason(err) + ") and is in use by " +
               (user > 0 ? "process " + std::to_string(user) : std::string("another process")) +
               "; stop that process, or run this server as " + Uid(st.st_uid);
      return false;
    }
    // Nothing has it open, so it holds nothing SQLite will not rebuild
    // from the database and PATH-wal.
    if (unlink(shm.c_str()) != 0) {
      *error = shm + " was left by " + Uid(st.st_uid) + " and cannot be written by this server (" +
               Uid(me) + "), nor removed: " + Reason(errno) +
               "; no process has it open, so remove it (it holds nothing the database lacks)";
      return false;
    }
    notes->push_back("removed " + shm + ", left unwritable by " + Uid(st.st_uid) +
                     " and open in no process; SQLite rebuilds it");
  }
  return true;
}

}  // namespace

SqliteFileLock::~SqliteFileLock() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

bool SqliteFileLock::Acquire(const std::string& path, std::vector<std::string>* notes,
                             std::string* error) {
  const std::string folder = FolderOf(path);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "the database's folder " + folder + " does not exist";
    return false;
  }
  int err = 0;
  if (!Writable(folder, &err)) {
    *error = "this server cannot write in " + folder + " (" + Reason(err) +
             "), where SQLite keeps " + path + "-wal and " + path +
             "-shm beside the database: make the folder writable for " + Uid(geteuid());
    return false;
  }
  const std::string lockPath = path + ".lock";
  fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    *error = "cannot open " + lockPath + ", which keeps a second server off " + path + ": " +
             Reason(errno);
    return false;
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int lockErr = errno;
    char text[32] = {};
    const ssize_t got = pread(fd_, text, sizeof text - 1, 0);
    const long holder = got > 0 ? std::strtol(text, nullptr, 10) : 0;
    if (lockErr == EWOULDBLOCK) {
      *error = path + " is in use by another korvane-server" +
               (holder > 0 ? " (pid " + std::to_string(holder) + ")" : std::string()) +
               ", which holds " + lockPath +
               "; one server per SQLite file: stop it, or give this one another --db (PostgreSQL "
               "serves many servers at once)";
    } else {
      *error = "cannot lock " + lockPath + ": " + Reason(lockErr);
    }
    close(fd_);
    fd_ = -1;
    return false;
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd_, 0) != 0 ||
      pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    *error = "cannot write " + lockPath + ": " + Reason(errno);
    return false;
  }
  if (stat(path.c_str(), &st) == 0 && !Writable(path, &err)) {
    *error = "the database " + path + " cannot be written by this server (" + Uid(geteuid()) +
             ", owner " + Uid(st.st_uid) + ": " + Reason(err) +
             "): make it writable (chmod, chown, chattr -i) or run the server as its owner";
    return false;
  }
  return CheckSideFiles(path, notes, error);
}

}  // namespace korvane_server
