/*
 * Reads and writes the token file as three or four lines: server, player id, token and an optional
 * name. Reading tells a missing file (false, empty error) from a damaged one (false, error set),
 * so the caller can register again, and narrows the file's mode to 0600 on the way. Writing goes
 * through a .tmp file opened with mode 0600 and then renamed over the target.
 */
#include "online/token_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

bool ReadTokenFile(const std::string& path, StoredToken* out, std::string* error,
                   std::string* warning) {
  error->clear();
  struct stat info {};
  // Only ENOENT counts as missing and leaves error empty; any other stat failure is reported.
  if (stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      *error = "cannot read the token file " + path + ": " + std::strerror(errno);
    }
    return false;
  }
  // This catches any group or other permission bit. A failed chmod is only a warning, and the file
  // is still read.
  if ((info.st_mode & 077) != 0) {
    if (chmod(path.c_str(), 0600) == 0) {
      *warning = "the token file " + path + " was readable by others; it is private again";
    } else {
      *warning = "the token file " + path +
                 " is readable by others and cannot be made private: " + std::strerror(errno);
    }
  }
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the token file " + path + ": " + std::strerror(errno);
    return false;
  }
  StoredToken t;
  std::string id;
  if (!std::getline(in, t.server) || !std::getline(in, id) || !std::getline(in, t.token) ||
      t.token.empty()) {
    *error = "the token file " + path + " is damaged; registering again";
    return false;
  }
  char* end = nullptr;
  t.playerId = std::strtoll(id.c_str(), &end, 10);
  // The whole line must be a number above zero, so "12x", "" and "0" are all refused.
  if (end == id.c_str() || *end != '\0' || t.playerId <= 0) {
    *error = "the token file " + path + " is damaged; registering again";
    return false;
  }
  std::getline(in, t.name);  // the fourth line, when the file has one
  *out = std::move(t);
  return true;
}

bool WriteTokenFile(const std::string& path, const StoredToken& token, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const std::string temp = path + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write the token file " + path + ": " + std::strerror(errno);
    return false;
  }
  // An older .tmp may have been made with wider rights: open keeps them.
  fchmod(fd, 0600);
  const std::string text = token.server + "\n" + std::to_string(token.playerId) + "\n" +
                           token.token + "\n" +
                           (token.name.empty() ? std::string() : token.name + "\n");
  std::size_t done = 0;
  int failure = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      failure = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // fsync runs before rename, so the renamed file does not hold fewer bytes than were written.
  if (failure == 0 && fsync(fd) != 0) {
    failure = errno;
  }
  close(fd);
  // Rename replaces the old file in one step. On any failure the .tmp is removed and the old file
  // stays.
  if (failure == 0 && rename(temp.c_str(), path.c_str()) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    unlink(temp.c_str());
    *error = "cannot write the token file " + path + ": " + std::strerror(failure);
    return false;
  }
  return true;
}
