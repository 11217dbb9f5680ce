// Keystream, zip writer and folder packer of the asset archives. The reader
// side lives in datafile.cpp; only the keystream is shared.
#include "platform/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

namespace {

// A 32-bit avalanche mix: every input bit flips about half the output bits,
// so a run of zero bytes in the archive does not spell out the key.
std::uint32_t Mix32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// Four keystream bytes per 4-byte block of the archive.
std::uint32_t BlockWord(const ArchiveKey& key, std::uint64_t block) {
  const std::uint32_t high = Mix32(static_cast<std::uint32_t>(block >> 32) ^ key.seed);
  return Mix32((static_cast<std::uint32_t>(block) * 0x9e3779b1u) ^ high);
}

void PutU16(std::vector<unsigned char>* out, std::uint32_t v) {
  out->push_back(static_cast<unsigned char>(v & 0xff));
  out->push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void PutU32(std::vector<unsigned char>* out, std::uint32_t v) {
  PutU16(out, v & 0xffff);
  PutU16(out, v >> 16);
}

// Zip record layout constants.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint32_t kVersionNeeded = 10;      // 1.0: stored members only
constexpr std::uint32_t kVersionMadeBy = 0x031e;  // Unix host, 3.0
constexpr std::uint32_t kFlagUtf8Names = 0x0800;  // names are taken byte for byte
constexpr std::uint32_t kMethodStored = 0;
constexpr std::uint32_t kDosTime = 0;                        // 00:00:00
constexpr std::uint32_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr std::uint32_t kRegularFileMode = 0100644u << 16;   // external attributes
constexpr std::size_t kMaxMembers = 0xffff;
constexpr std::uint64_t kMaxOffset = 0xffffffffu;

// A name the reader can look up, within the zip format's 16-bit length.
bool IsValidMemberName(const std::string& name) {
  return name.size() <= 0xffff && IsPlainRelativeName(name);
}

bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) {
    *error = message;
  }
  return false;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<unsigned char>* out) {
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  if (f == nullptr) {
    return false;
  }
  out->clear();
  unsigned char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    out->insert(out->end(), chunk, chunk + got);
  }
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ArchiveKey MakeArchiveKey(const char* key) {
  ArchiveKey k{};
  std::uint32_t hash = 2166136261u;  // FNV-1a
  if (key != nullptr) {
    while (k.length < kArchiveKeyMaxLength && key[k.length] != '\0') {
      k.text[k.length] = static_cast<unsigned char>(key[k.length]);
      hash = (hash ^ k.text[k.length]) * 16777619u;
      ++k.length;
    }
  }
  k.seed = Mix32(hash ^ static_cast<std::uint32_t>(k.length));
  return k;
}

void ScrambleArchiveBytes(const ArchiveKey& key, std::uint64_t position, unsigned char* data,
                          std::size_t size) {
  if (size == 0) {
    return;
  }
  // The key repeated far enough that the four key bytes of any position can
  // be read as one run, whatever the key's length.
  unsigned char repeated[kArchiveKeyMaxLength + 4];
  for (int i = 0; i < kArchiveKeyMaxLength + 4; ++i) {
    repeated[i] = key.length > 0 ? key.text[i % key.length] : 0;
  }
  int keyIndex = key.length > 0 ? static_cast<int>(position % key.length) : 0;
  auto advanceKey = [&](int by) {
    if (key.length == 0) {
      return;
    }
    keyIndex += by;
    while (keyIndex >= key.length) {
      keyIndex -= key.length;
    }
  };

  std::size_t i = 0;
  // Byte by byte up to a block boundary, and for whatever is left at the end.
  auto scrambleBytes = [&](std::size_t until) {
    for (; i < until; ++i) {
      const std::uint64_t pos = position + i;
      const unsigned shift = static_cast<unsigned>(pos & 3) * 8;
      data[i] ^= static_cast<unsigned char>(BlockWord(key, pos >> 2) >> shift) ^ repeated[keyIndex];
      advanceKey(1);
    }
  };
  scrambleBytes(std::min<std::size_t>(size, (4 - (position & 3)) & 3));

  // Whole blocks: one keystream word and four key bytes at a time.
  std::uint64_t highBlock = ~std::uint64_t{0};
  std::uint32_t high = 0;
  for (; i + 4 <= size; i += 4) {
    const std::uint64_t block = (position + i) >> 2;
    if ((block >> 32) != highBlock) {
      highBlock = block >> 32;
      high = Mix32(static_cast<std::uint32_t>(highBlock) ^ key.seed);
    }
    const std::uint32_t word = Mix32((static_cast<std::uint32_t>(block) * 0x9e3779b1u) ^ high);
    const unsigned char* keyBytes = repeated + keyIndex;
    if constexpr (std::endian::native == std::endian::little) {
      std::uint32_t keyWord;
      std::uint32_t bytes;
      std::memcpy(&keyWord, keyBytes, 4);
      std::memcpy(&bytes, data + i, 4);
      bytes ^= word ^ keyWord;
      std::memcpy(data + i, &bytes, 4);
    } else {
      for (int b = 0; b < 4; ++b) {
        data[i + b] ^= static_cast<unsigned char>(word >> (8 * b)) ^ keyBytes[b];
      }
    }
    advanceKey(4);
  }
  scrambleBytes(size);
}

bool BuildZipImage(const std::vector<ArchiveMember>& members, std::vector<unsigned char>* out,
                   std::string* error) {
  if (out == nullptr) {
    return Fail(error, "no output buffer");
  }
  if (members.size() > kMaxMembers) {
    return Fail(error, "too many members for a zip container (at most 65535)");
  }
  std::set<std::string> names;
  for (const ArchiveMember& m : members) {
    if (!IsValidMemberName(m.name)) {
      return Fail(error, "member name cannot be looked up: \"" + m.name + "\"");
    }
    if (!names.insert(m.name).second) {
      return Fail(error, "member name appears twice: \"" + m.name + "\"");
    }
  }
  // A member whose name is also a folder of another member would hide one of
  // them in the reader's tree.
  for (const std::string& name : names) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      if (names.count(name.substr(0, slash)) != 0) {
        return Fail(error, "member \"" + name.substr(0, slash) + "\" is also a folder");
      }
    }
  }

  std::vector<unsigned char> image;
  std::vector<unsigned char> central;
  for (const ArchiveMember& m : members) {
    const std::uint64_t offset = image.size();
    if (m.bytes.size() > kMaxOffset || offset + 30 + m.name.size() + m.bytes.size() > kMaxOffset) {
      return Fail(error, "archive would exceed 4 GiB, the zip container limit");
    }
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    // zlib takes at most 4 GiB - 1 per call; members are below that (checked above).
    crc = static_cast<std::uint32_t>(crc32(crc, m.bytes.data(), static_cast<uInt>(m.bytes.size())));
    const std::uint32_t size = static_cast<std::uint32_t>(m.bytes.size());
    const std::uint32_t nameLength = static_cast<std::uint32_t>(m.name.size());

    PutU32(&image, kLocalHeaderSignature);
    PutU16(&image, kVersionNeeded);
    PutU16(&image, kFlagUtf8Names);
    PutU16(&image, kMethodStored);
    PutU16(&image, kDosTime);
    PutU16(&image, kDosDate);
    PutU32(&image, crc);
    PutU32(&image, size);  // compressed size
    PutU32(&image, size);  // uncompressed size
    PutU16(&image, nameLength);
    PutU16(&image, 0);  // extra field length
    image.insert(image.end(), m.name.begin(), m.name.end());
    image.insert(image.end(), m.bytes.begin(), m.bytes.end());

    PutU32(&central, kCentralHeaderSignature);
    PutU16(&central, kVersionMadeBy);
    PutU16(&central, kVersionNeeded);
    PutU16(&central, kFlagUtf8Names);
    PutU16(&central, kMethodStored);
    PutU16(&central, kDosTime);
    PutU16(&central, kDosDate);
    PutU32(&central, crc);
    PutU32(&central, size);
    PutU32(&central, size);
    PutU16(&central, nameLength);
    PutU16(&central, 0);  // extra field length
    PutU16(&central, 0);  // comment length
    PutU16(&central, 0);  // disk number
    PutU16(&central, 0);  // internal attributes
    PutU32(&central, kRegularFileMode);
    PutU32(&central, static_cast<std::uint32_t>(offset));
    central.insert(central.end(), m.name.begin(), m.name.end());
  }
  const std::uint64_t centralOffset = image.size();
  if (centralOffset + central.size() + 22 > kMaxOffset) {
    return Fail(error, "archive would exceed 4 GiB, the zip container limit");
  }
  image.insert(image.end(), central.begin(), central.end());
  PutU32(&image, kEndRecordSignature);
  PutU16(&image, 0);  // this disk
  PutU16(&image, 0);  // disk of the central directory
  PutU16(&image, static_cast<std::uint32_t>(members.size()));
  PutU16(&image, static_cast<std::uint32_t>(members.size()));
  PutU32(&image, static_cast<std::uint32_t>(central.size()));
  PutU32(&image, static_cast<std::uint32_t>(centralOffset));
  PutU16(&image, 0);  // comment length
  *out = std::move(image);
  return true;
}

bool BuildArchiveImage(const std::vector<ArchiveMember>& members, const char* key,
                       std::vector<unsigned char>* out, std::string* error) {
  if (!BuildZipImage(members, out, error)) {
    return false;
  }
  ScrambleArchiveBytes(MakeArchiveKey(key), 0, out->data(), out->size());
  return true;
}

bool PackArchiveFolder(const std::string& sourceDir, const std::string& outFile, const char* key,
                       std::string* error, PackSummary* summary) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root(sourceDir);
  if (!fs::is_directory(root, ec)) {
    return Fail(error, "not a folder: " + sourceDir);
  }
  const fs::path outPath(outFile);
  const fs::path outCanonical = fs::weakly_canonical(outPath, ec);

  // Collect first, then sort: directory order differs between file systems,
  // and the archive must come out byte for byte the same every time.
  std::vector<std::pair<std::string, fs::path>> files;
  fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
  if (ec) {
    return Fail(error, "cannot list " + sourceDir + ": " + ec.message());
  }
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) {
      return Fail(error, "cannot list " + sourceDir + ": " + ec.message());
    }
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) {
      continue;  // folders are implied by member names; sockets and the like are skipped
    }
    if (!outCanonical.empty() && fs::weakly_canonical(it->path(), typeError) == outCanonical) {
      continue;  // an earlier output packed into its own source folder
    }
    files.emplace_back(it->path().lexically_relative(root).generic_string(), it->path());
  }
  if (ec) {
    return Fail(error, "cannot list " + sourceDir + ": " + ec.message());
  }
  std::sort(files.begin(), files.end());

  std::vector<ArchiveMember> members(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    members[i].name = files[i].first;
    if (!ReadWholeFile(files[i].second, &members[i].bytes)) {
      return Fail(error, "cannot read " + files[i].second.string());
    }
  }
  std::vector<unsigned char> image;
  if (!BuildArchiveImage(members, key, &image, error)) {
    return false;
  }

  if (outPath.has_parent_path()) {
    fs::create_directories(outPath.parent_path(), ec);
    if (ec) {
      return Fail(error,
                  "cannot create folder " + outPath.parent_path().string() + ": " + ec.message());
    }
  }
  std::string temp = outFile + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    return Fail(error, "cannot create " + temp + ": " + std::strerror(errno));
  }
  bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, image.data(), image.size());
  const int writeErrno = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    return Fail(error, "cannot write " + temp + ": " + std::strerror(writeErrno));
  }
  if (std::rename(temp.c_str(), outFile.c_str()) != 0) {
    const int renameErrno = errno;
    ::unlink(temp.c_str());
    return Fail(error,
                "cannot rename " + temp + " to " + outFile + ": " + std::strerror(renameErrno));
  }
  if (summary != nullptr) {
    summary->members = static_cast<int>(members.size());
    summary->memberBytes = 0;
    for (const ArchiveMember& member : members) {
      summary->memberBytes += member.bytes.size();
    }
    summary->archiveBytes = image.size();
  }
  return true;
}

bool IsPlainRelativeName(const std::string& name) {
  if (name.empty() || name.find_first_of(std::string("\\:\0", 3)) != std::string::npos) {
    return false;
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) {
      end = name.size();
    }
    const std::string_view segment = std::string_view(name).substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") {
      return false;
    }
    start = end + 1;
  }
  return true;
}
