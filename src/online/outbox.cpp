/*
 * Keeps queued replays as files named by a hash of their bytes, so storing the same run twice
 * writes the same file. OutboxFiles lists them oldest first, TakeOutboxFile reads one and moves
 * any file that does not parse as a replay into a damaged subfolder, and RemoveFromOutbox deletes
 * a run once it is settled. Each function reports failure through its error text rather than by
 * throwing.
 */
#include "online/outbox.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/replay_file.h"
#include "data/save_folder.h"

namespace fs = std::filesystem;

namespace {

// FNV-1a: a name, not a guard; the replay's own checksum guards the bytes.
std::string ContentName(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char name[32];
  // Sixteen hex digits of the 64-bit hash followed by ".kvr", the extension OutboxFiles looks for.
  std::snprintf(name, sizeof name, "%016llx.kvr", static_cast<unsigned long long>(h));
  return name;
}

}  // namespace

std::string OutboxName(const std::string& bytes) {
  return ContentName(bytes);
}

bool AddToOutbox(const std::string& folder, const std::string& bytes, std::string* path,
                 std::string* error) {
  *path = folder + "/" + ContentName(bytes);
  const int failure = WriteFileAtomically(*path, bytes);
  if (failure != 0) {
    *error = "cannot keep the run in " + *path + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

std::vector<std::string> OutboxFiles(const std::string& folder) {
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code ec;
  // An error opening or stepping through the folder ends the scan, so a missing folder yields an
  // empty list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (!it->is_regular_file(e) || it->path().extension() != ".kvr") {
      continue;
    }
    // A write time that cannot be read comes back as the earliest possible time, so that file
    // sorts first.
    found.emplace_back(it->last_write_time(e), it->path().string());
  }
  // Pairs sort by write time, then by path for files written at the same moment.
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) {
    out.push_back(std::move(f.second));
  }
  return out;
}

bool TakeOutboxFile(const std::string& folder, const std::string& path, std::string* bytes,
                    std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  *bytes = text.str();
  Replay replay;
  std::string why;
  // Only a file that parses as a replay is handed back; the parser's reason is kept in `why` for
  // the message.
  if (ParseReplay(*bytes, &replay, &why)) {
    return true;
  }
  // The damaged subfolder is a directory, so OutboxFiles never lists what is moved there.
  const fs::path aside = fs::path(folder) / "damaged" / fs::path(path).filename();
  std::error_code ec;
  fs::create_directories(aside.parent_path(), ec);
  // When the subfolder cannot be made no rename is tried, and the file stays in the outbox.
  if (!ec) {
    fs::rename(path, aside, ec);
  }
  if (ec) {
    *error = "the queued run " + path + " is damaged (" + why +
             ") and cannot be moved aside: " + ec.message();
  } else {
    *error = "the queued run " + path + " is damaged (" + why + "); moved to " + aside.string() +
             ", it will not be sent";
  }
  return false;
}

bool RemoveFromOutbox(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) {
    *error = "cannot remove the sent run " + path + " from the outbox: " + ec.message();
    return false;
  }
  return true;
}
