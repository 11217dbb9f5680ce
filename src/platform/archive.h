// Packed asset archives: what korvane-pack writes and the data-file reader
// mounts.
//
// An archive is an ordinary zip container whose members are stored, not
// deflated (pictures and sounds are compressed already, and stored members
// are read in place without an inflate buffer). Every byte of the container
// is then XORed with a keystream that depends only on the key and the byte's
// position, so any range can be descrambled on its own: the zip reader seeks
// freely. Member names use "/" and are relative to the folder that was
// packed: packing "image/" gives members like "etc/sky.dat", read back as
// "image/etc/sky.dat".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// At most this many key characters count; the rest of a longer key is
// ignored, by the packer and by the reader alike.
constexpr int kArchiveKeyMaxLength = 12;

struct ArchiveKey {
  unsigned char text[kArchiveKeyMaxLength];
  int length;          // characters of `text` in use, 0 to 12
  std::uint32_t seed;  // hash of the text; spreads the key over the keystream
};

ArchiveKey MakeArchiveKey(const char* key);

// XORs `size` bytes that start at byte `position` of the archive with the
// keystream; scrambling and descrambling are the same operation.
void ScrambleArchiveBytes(const ArchiveKey& key, std::uint64_t position, unsigned char* data,
                          std::size_t size);

// A name that stays inside the folder it is looked up in: relative,
// "/"-separated, no empty, "." or ".." segment, no backslash, colon or NUL.
// Archive members and the files a server hands out are held to it alike.
bool IsPlainRelativeName(const std::string& name);

struct ArchiveMember {
  std::string name;  // "etc/sky.dat": relative, "/"-separated
  std::vector<unsigned char> bytes;
};

// The plain zip image of `members`, in the order given, with fixed
// timestamps so equal input gives equal bytes. False, with a message, for a
// name the reader could not look up (empty, absolute, "." or ".." segments,
// backslash, colon, duplicates) or a container beyond the 32-bit zip limits.
bool BuildZipImage(const std::vector<ArchiveMember>& members, std::vector<unsigned char>* out,
                   std::string* error);

// BuildZipImage, then scrambled with `key`.
bool BuildArchiveImage(const std::vector<ArchiveMember>& members, const char* key,
                       std::vector<unsigned char>* out, std::string* error);

// Packs every regular file below `sourceDir` (sorted by member name) into the
// archive `outFile`, written to a temporary file beside it and renamed into
// place, so a reader never sees half an archive.
// `summary`, when given, learns how much went in.
struct PackSummary {
  int members = 0;
  std::uint64_t memberBytes = 0;   // the files' bytes together
  std::uint64_t archiveBytes = 0;  // the archive file's size
};
bool PackArchiveFolder(const std::string& sourceDir, const std::string& outFile, const char* key,
                       std::string* error, PackSummary* summary = nullptr);

// Fuzzers and tests: mounts `bytes` (a scrambled archive) as the archive of
// the top folder `folder`, with the current archive key, in place of the file
// "<folder>.kpk". False when the bytes are no readable archive; the folder
// then reads as having no archive until CloseDataArchives.
bool MountArchiveImage(const std::string& folder, std::vector<unsigned char> bytes);

// Every member path (folder prefix included, "image/etc/sky.dat") of the
// archive mounted for `folder`, mounting it first if needed; sorted. False
// when the folder has no readable archive.
bool ListArchiveMembers(const std::string& folder, std::vector<std::string>* paths);
