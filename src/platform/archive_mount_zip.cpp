// The archive reader where PhysFS is not available (the browser build). Our
// archives are zips of stored members only (korvane-pack never deflates), so
// reading one takes the end record, the central directory and each member's
// local header, nothing more. An archive is descrambled once, whole, when it
// is mounted: archives are a few megabytes and are read whole anyway.
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/archive.h"
#include "platform/archive_mount.h"

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::uint32_t kMethodStored = 0;

struct Member {
  std::size_t offset = 0;  // of the member's bytes in the archive image
  std::size_t size = 0;
  std::uint32_t crc = 0;
};

struct MountedArchive {
  std::vector<unsigned char> bytes;       // descrambled
  std::map<std::string, Member> members;  // by full path, "image/etc/sky.dat"
};

std::map<std::string, MountedArchive>& Archives() {
  static std::map<std::string, MountedArchive> archives;
  return archives;
}

std::uint32_t U16(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

std::uint32_t U32(const unsigned char* p) {
  return U16(p) | (U16(p + 2) << 16);
}

bool ReadSource(ArchiveSource* source, std::vector<unsigned char>* out) {
  if (source->memory) {
    *out = *source->memory;
  } else {
    out->resize(static_cast<std::size_t>(source->size));
    std::size_t got = 0;
    while (got < out->size()) {
      const ssize_t n =
          ::pread(source->fd, out->data() + got, out->size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        return false;  // a read error, or the file shrank since it was opened
      }
      got += static_cast<std::size_t>(n);
    }
  }
  ScrambleArchiveBytes(source->key, 0, out->data(), out->size());
  return true;
}

// Fills `archive->members` from the central directory; false when the bytes
// are no zip or a member is compressed or lies outside the file.
bool ReadDirectory(const std::string& folder, MountedArchive* archive) {
  const std::vector<unsigned char>& b = archive->bytes;
  if (b.size() < kEndRecordSize) {
    return false;
  }
  // The end record sits last, followed by a comment of up to 64 KiB.
  std::size_t end = b.size() - kEndRecordSize;
  const std::size_t lowest =
      b.size() > kEndRecordSize + 0xffff ? b.size() - kEndRecordSize - 0xffff : 0;
  while (U32(&b[end]) != kEndRecordSignature) {
    if (end == lowest) {
      return false;
    }
    --end;
  }
  const std::size_t count = U16(&b[end + 10]);
  const std::size_t dirSize = U32(&b[end + 12]);
  std::size_t at = U32(&b[end + 16]);
  if (at > end || dirSize > end - at) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (at + kCentralHeaderSize > end || U32(&b[at]) != kCentralHeaderSignature) {
      return false;
    }
    const std::uint32_t method = U16(&b[at + 10]);
    const std::uint32_t crc = U32(&b[at + 16]);
    const std::size_t packed = U32(&b[at + 20]);
    const std::size_t size = U32(&b[at + 24]);
    const std::size_t nameLength = U16(&b[at + 28]);
    const std::size_t extraLength = U16(&b[at + 30]);
    const std::size_t commentLength = U16(&b[at + 32]);
    const std::size_t local = U32(&b[at + 42]);
    const std::size_t next = at + kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (next > end) {
      return false;
    }
    const std::string name(reinterpret_cast<const char*>(&b[at + kCentralHeaderSize]), nameLength);
    at = next;
    if (!name.empty() && name.back() == '/') {
      continue;  // a folder entry: folders are known from their members
    }
    if (method != kMethodStored || packed != size) {
      return false;
    }
    if (local > b.size() || b.size() - local < kLocalHeaderSize ||
        U32(&b[local]) != kLocalHeaderSignature) {
      return false;
    }
    const std::size_t data = local + kLocalHeaderSize + U16(&b[local + 26]) + U16(&b[local + 28]);
    if (data > b.size() || b.size() - data < size) {
      return false;
    }
    if (IsPlainRelativeName(name)) {
      archive->members[folder + "/" + name] = Member{data, size, crc};
    }
  }
  return true;
}

}  // namespace

bool MountArchiveSource(const std::string& folder, ArchiveSource* source) {
  MountedArchive archive;
  const bool ok = ReadSource(source, &archive.bytes) && ReadDirectory(folder, &archive);
  if (source->fd >= 0) {
    ::close(source->fd);
  }
  delete source;
  if (ok) {
    Archives()[folder] = std::move(archive);
  }
  return ok;
}

bool ReadMountedMember(const char* path, std::vector<unsigned char>* out) {
  const char* slash = std::strchr(path, '/');
  if (slash == nullptr) {
    return false;
  }
  const auto archive = Archives().find(std::string(path, slash));
  if (archive == Archives().end()) {
    return false;
  }
  const auto member = archive->second.members.find(path);
  if (member == archive->second.members.end()) {
    return false;
  }
  const Member& m = member->second;
  const unsigned char* bytes = archive->second.bytes.data() + m.offset;
  // A damaged member reads as unreadable, as PhysFS's reader would have it.
  const uLong crc = crc32_z(crc32_z(0, nullptr, 0), bytes, m.size);
  if (static_cast<std::uint32_t>(crc) != m.crc) {
    return false;
  }
  out->assign(bytes, bytes + m.size);
  return true;
}

MemberKind MountedMemberKind(const char* path) {
  const char* slash = std::strchr(path, '/');
  const std::string folder = slash == nullptr ? std::string(path) : std::string(path, slash);
  const auto archive = Archives().find(folder);
  if (archive == Archives().end()) {
    return MemberKind::None;
  }
  if (slash == nullptr) {
    return MemberKind::Folder;
  }
  const auto& members = archive->second.members;
  if (members.count(path) != 0) {
    return MemberKind::File;
  }
  const std::string below = std::string(path) + "/";
  const auto after = members.lower_bound(below);
  const bool hasMembers =
      after != members.end() && after->first.compare(0, below.size(), below) == 0;
  return hasMembers ? MemberKind::Folder : MemberKind::None;
}

void ListMountedMembers(const std::string& folder, std::vector<std::string>* paths) {
  const auto archive = Archives().find(folder);
  if (archive == Archives().end()) {
    return;
  }
  for (const auto& [path, member] : archive->second.members) {
    paths->push_back(path);
  }
}

void UnmountArchive(const std::string& folder) {
  Archives().erase(folder);
}

void EndArchiveReader() {
  Archives().clear();
}
