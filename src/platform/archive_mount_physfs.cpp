// The archive reader on PhysFS: each archive is mounted through a PHYSFS_Io
// that descrambles what PhysFS's zip reader asks for, at the position it
// asks for it.
#include <fcntl.h>
#include <physfs.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/archive_mount.h"

namespace {

// Largest member length taken on trust to size the read buffer.
constexpr PHYSFS_sint64 kMaxReserve = PHYSFS_sint64{4} << 20;

bool physfsStarted = false;  // PhysFS was initialised here and is ours to end

// One reader of an archive. Duplicates get their own descriptor (dup) and
// their own position; pread keeps them from sharing the file offset. Because
// the descriptor, not the name, is duplicated, a mounted archive stays
// readable after the working directory changes or the file is replaced.
PHYSFS_Io* CreateArchiveIo(ArchiveSource* source);

ArchiveSource* SourceOf(PHYSFS_Io* io) {
  return static_cast<ArchiveSource*>(io->opaque);
}

PHYSFS_sint64 ArchiveIoRead(PHYSFS_Io* io, void* buffer, PHYSFS_uint64 length) {
  ArchiveSource* s = SourceOf(io);
  if (s->pos >= s->size) {
    return 0;
  }
  std::uint64_t want = s->size - s->pos;
  if (length < want) {
    want = length;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  std::uint64_t got = 0;
  if (s->memory) {
    std::memcpy(out, s->memory->data() + s->pos, want);
    got = want;
  } else {
    while (got < want) {
      const ssize_t n = ::pread(s->fd, out + got, want - got, static_cast<off_t>(s->pos + got));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        if (got == 0) {
          PHYSFS_setErrorCode(PHYSFS_ERR_IO);
          return -1;
        }
        break;
      }
      if (n == 0) {
        break;  // the file shrank since it was mounted
      }
      got += static_cast<std::uint64_t>(n);
    }
  }
  ScrambleArchiveBytes(s->key, s->pos, out, got);
  s->pos += got;
  return static_cast<PHYSFS_sint64>(got);
}

PHYSFS_sint64 ArchiveIoWrite(PHYSFS_Io*, const void*, PHYSFS_uint64) {
  PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
  return -1;
}

int ArchiveIoSeek(PHYSFS_Io* io, PHYSFS_uint64 offset) {
  ArchiveSource* s = SourceOf(io);
  if (offset > s->size) {
    PHYSFS_setErrorCode(PHYSFS_ERR_PAST_EOF);
    return 0;
  }
  s->pos = offset;
  return 1;
}

PHYSFS_sint64 ArchiveIoTell(PHYSFS_Io* io) {
  return static_cast<PHYSFS_sint64>(SourceOf(io)->pos);
}

PHYSFS_sint64 ArchiveIoLength(PHYSFS_Io* io) {
  return static_cast<PHYSFS_sint64>(SourceOf(io)->size);
}

PHYSFS_Io* ArchiveIoDuplicate(PHYSFS_Io* io) {
  const ArchiveSource* s = SourceOf(io);
  auto* copy = new ArchiveSource(*s);
  copy->pos = 0;
  if (s->fd >= 0) {
    copy->fd = ::fcntl(s->fd, F_DUPFD_CLOEXEC, 0);
    if (copy->fd < 0) {
      delete copy;
      PHYSFS_setErrorCode(PHYSFS_ERR_OS_ERROR);
      return nullptr;
    }
  }
  return CreateArchiveIo(copy);
}

int ArchiveIoFlush(PHYSFS_Io*) {
  return 1;
}

void ArchiveIoDestroy(PHYSFS_Io* io) {
  ArchiveSource* s = SourceOf(io);
  if (s->fd >= 0) {
    ::close(s->fd);
  }
  delete s;
  delete io;
}

PHYSFS_Io* CreateArchiveIo(ArchiveSource* source) {
  auto* io = new PHYSFS_Io{};
  io->version = 0;
  io->opaque = source;
  io->read = ArchiveIoRead;
  io->write = ArchiveIoWrite;
  io->seek = ArchiveIoSeek;
  io->tell = ArchiveIoTell;
  io->length = ArchiveIoLength;
  io->duplicate = ArchiveIoDuplicate;
  io->flush = ArchiveIoFlush;
  io->destroy = ArchiveIoDestroy;
  return io;
}

bool StartPhysfs() {
  if (PHYSFS_isInit()) {
    return true;  // someone else's; they end it
  }
  if (!PHYSFS_init(nullptr)) {
    return false;
  }
  physfsStarted = true;
  // Our archives are zips. The other formats PhysFS knows would only widen
  // what a damaged or hostile archive file could feed into the process.
  std::vector<std::string> others;
  for (const PHYSFS_ArchiveInfo** info = PHYSFS_supportedArchiveTypes(); *info != nullptr; ++info) {
    if (strcasecmp((*info)->extension, "ZIP") != 0) {
      others.emplace_back((*info)->extension);
    }
  }
  for (const std::string& extension : others) {
    PHYSFS_deregisterArchiver(extension.c_str());
  }
  return true;
}

// Takes `source` in every case. On failure PhysFS leaves the Io with us, so
// it is destroyed here.
}  // namespace

bool MountArchiveSource(const std::string& folder, ArchiveSource* source) {
  PHYSFS_Io* io = CreateArchiveIo(source);
  if (!StartPhysfs()) {
    io->destroy(io);
    return false;
  }
  const std::string archiveName = folder + ".kpk";
  if (!PHYSFS_mountIo(io, archiveName.c_str(), folder.c_str(), 1)) {
    io->destroy(io);
    return false;
  }
  return true;
}

bool ReadMountedMember(const char* path, std::vector<unsigned char>* out) {
  // PhysFS refuses ".." segments and the like itself, so a path can never
  // reach outside the archive it names.
  PHYSFS_File* f = PHYSFS_openRead(path);
  if (f == nullptr) {
    return false;
  }
  std::vector<unsigned char> bytes;
  const PHYSFS_sint64 length = PHYSFS_fileLength(f);
  // The length comes from the archive's directory; a damaged one may claim
  // gigabytes, so only a plausible length is reserved up front.
  if (length > 0 && length <= kMaxReserve) {
    bytes.reserve(static_cast<std::size_t>(length));
  }
  unsigned char chunk[65536];
  bool ok = true;
  for (;;) {
    const PHYSFS_sint64 n = PHYSFS_readBytes(f, chunk, sizeof chunk);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) {
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  PHYSFS_close(f);
  if (ok) {
    *out = std::move(bytes);
  }
  return ok;
}

namespace {

// Depth-first, with a depth cap: a damaged archive cannot make the walk run
// away.
void ListMembersBelow(const std::string& dir, int depth, std::vector<std::string>* paths) {
  char** names = PHYSFS_enumerateFiles(dir.c_str());
  if (names == nullptr) {
    return;
  }
  for (char** name = names; *name != nullptr; ++name) {
    // A damaged directory can hold an empty name, which would list the
    // same folder again one level down.
    if ((*name)[0] == '\0' || std::strchr(*name, '/') != nullptr) {
      continue;
    }
    const std::string path = dir + "/" + *name;
    PHYSFS_Stat info;
    if (!PHYSFS_stat(path.c_str(), &info)) {
      continue;
    }
    if (info.filetype == PHYSFS_FILETYPE_DIRECTORY) {
      if (depth < 32) {
        ListMembersBelow(path, depth + 1, paths);
      }
    } else if (info.filetype == PHYSFS_FILETYPE_REGULAR) {
      paths->push_back(path);
    }
  }
  PHYSFS_freeList(names);
}

}  // namespace

MemberKind MountedMemberKind(const char* path) {
  PHYSFS_Stat info;
  if (PHYSFS_stat(path, &info) == 0) {
    return MemberKind::None;
  }
  if (info.filetype == PHYSFS_FILETYPE_REGULAR) {
    return MemberKind::File;
  }
  return info.filetype == PHYSFS_FILETYPE_DIRECTORY ? MemberKind::Folder : MemberKind::None;
}

void ListMountedMembers(const std::string& folder, std::vector<std::string>* paths) {
  ListMembersBelow(folder, 0, paths);
}

void UnmountArchive(const std::string& folder) {
  if (PHYSFS_isInit()) {
    PHYSFS_unmount((folder + ".kpk").c_str());
  }
}

void EndArchiveReader() {
  if (physfsStarted) {
    PHYSFS_deinit();  // unmounts everything and destroys our Io objects
    physfsStarted = false;
  }
}
