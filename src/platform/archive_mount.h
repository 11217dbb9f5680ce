// The archive reader behind the data-file lookup, one implementation per
// build: PhysFS on the desktop, a reader of our own stored-zip layout where
// PhysFS is not available (the browser). datafile.cpp mounts, reads and lists
// through these calls only and holds its lookup lock around every one of
// them. Nothing outside src/platform includes this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive.h"

// The bytes of one mounted archive file, as they lie on disk (scrambled):
// a descriptor read with pread, or an image in memory.
struct ArchiveSource {
  int fd = -1;  // -1 when the archive lives in `memory`
  std::shared_ptr<const std::vector<unsigned char>> memory;
  std::uint64_t size = 0;
  std::uint64_t pos = 0;
  ArchiveKey key{};
};

// Mounts `source` as the archive of the top folder `folder`, so its member
// "etc/sky.dat" answers "<folder>/etc/sky.dat". Takes `source` in every case.
bool MountArchiveSource(const std::string& folder, ArchiveSource* source);

// Whole member `path` ("image/etc/sky.dat"); false when it is missing,
// damaged or unreadable. Paths with "..", "." or empty segments never
// resolve.
bool ReadMountedMember(const char* path, std::vector<unsigned char>* out);

enum class MemberKind { None, File, Folder };
MemberKind MountedMemberKind(const char* path);

// Appends every file below `folder` ("image/...") of the mounted archives.
void ListMountedMembers(const std::string& folder, std::vector<std::string>* paths);

void UnmountArchive(const std::string& folder);

// Unmounts everything and lets go of the reader's own state.
void EndArchiveReader();
