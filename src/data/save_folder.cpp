#include "data/save_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string& Folder() {
  static std::string folder = "save";
  return folder;
}

// errno of a failed write; a short write without one is a full disk.
int WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    errno = 0;
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return errno != 0 ? errno : ENOSPC;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

bool noFolder = false;

}  // namespace

const std::string& SaveFolder() {
  return Folder();
}

void SetNoSaveFolder() {
  noFolder = true;
}

bool HasSaveFolder() {
  return !noFolder;
}

void SetSaveFolder(const std::string& folder) {
  noFolder = false;
  Folder() = folder.empty() ? std::string("save") : folder;
  while (Folder().size() > 1 && Folder().back() == '/') {
    Folder().pop_back();
  }
}

std::string SavePath(const std::string& name) {
  return Folder() + "/" + name;
}

namespace {

int WriteThroughTemporary(const std::string& path, const std::string& bytes, bool replace) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code madeFolder;
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, madeFolder);
  }
  // A name of its own for every write: two copies of the game saving the
  // same file at once must not write into, or rename away, each other's
  // temporary file.
  std::string tmp = path + ".XXXXXX";
  const int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    // "No such file" for a folder that could not be made hides the reason.
    return errno == ENOENT && madeFolder ? madeFolder.value() : errno;
  }
  // mkostemp makes the file private; a save is as readable as any other.
  int failure = fchmod(fd, 0644) != 0 ? errno : 0;
  if (failure == 0) {
    failure = WriteAll(fd, bytes);
  }
  if (failure == 0 && fsync(fd) != 0) {
    failure = errno;
  }
  if (close(fd) != 0 && failure == 0) {
    failure = errno;
  }
  if (failure == 0 && !replace) {
    // link() never replaces what is there, so two writers cannot both take
    // one name; the temporary name is dropped once the file has its own.
    if (link(tmp.c_str(), path.c_str()) == 0) {
      unlink(tmp.c_str());
      tmp.clear();
    } else if (errno == EEXIST) {
      failure = EEXIST;
    } else {
      std::error_code ignored;
      if (std::filesystem::exists(path, ignored)) {
        failure = EEXIST;
      }
    }
  }
  if (failure == 0 && !tmp.empty() && std::rename(tmp.c_str(), path.c_str()) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    unlink(tmp.c_str());
    return failure;
  }
  // Make the rename itself durable.
  const std::string dirName = folder.empty() ? std::string(".") : folder.string();
  const int dir = open(dirName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

}  // namespace

int WriteFileAtomically(const std::string& path, const std::string& bytes) {
  return WriteThroughTemporary(path, bytes, true);
}

int WriteNewFileAtomically(const std::string& path, const std::string& bytes) {
  return WriteThroughTemporary(path, bytes, false);
}

int LockFileBeside(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ignored);
  }
  const std::string lockPath = path + ".lock";
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return -1;
  }
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd);
      return -1;
    }
  }
  return fd;
}

void UnlockFile(int lock) {
  if (lock >= 0) {
    // Closing the only descriptor of the open file releases the lock.
    close(lock);
  }
}
