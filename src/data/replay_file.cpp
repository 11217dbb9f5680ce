/*
 * Reads and writes the game's replay files. Each file holds a fixed header (magic, format byte,
 * total length), a run header of fixed bytes and varints, the key frames as run-length pairs, an
 * optional branch trailer, and a CRC-32 over everything before it. Encoding goes EncodeHeader,
 * then the frame runs, then PutBranch, then Seal. Seal must come last because the checksum covers
 * the length field it fills in. Parsing checks the magic, format, exact length and checksum before
 * ParseBody reads fields through a Reader whose first failure sticks. Saving names each file by
 * UTC time and kind, never replaces an existing file, and then prunes the folder to the newest and
 * best playable replays.
 */
#include "data/replay_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/save_folder.h"

namespace {

// The first four bytes of every replay; ParseReplay rejects anything that does not start with
// them.
constexpr char kMagic[4] = {'K', 'V', 'R', 'P'};
// Far above any real replay (a run of twelve hours that changes its keys in
// every frame stays below it) and small enough to read whole.
constexpr std::uintmax_t kMaxReplayBytes = 16u << 20;
constexpr std::size_t kChecksumBytes = 4;
// The length field starts right after the four magic bytes and the one format byte.
constexpr std::size_t kLengthOffset = 5;
constexpr std::size_t kLengthBytes = 4;

// Standard reflected CRC-32: a 256-entry table built once on the first call, then one lookup per
// byte, with the register starting at all ones and inverted at the end.
std::uint32_t Crc32(const unsigned char* data, std::size_t size) {
  static const auto table = [] {
    struct Table {
      std::uint32_t entry[256];
    } t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) {
        // Eight shift steps per index, folding in the polynomial whenever the bit shifted out is
        // set.
        c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      t.entry[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc = table.entry[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

// --- Writing ---------------------------------------------------------------------

void PutFixed(std::string* out, std::uint64_t value, int bytes) {
  // Little-endian, lowest byte first, so PutFixed(&s, 0x0102, 2) appends 02 01; bits above 8*bytes
  // are dropped.
  for (int i = 0; i < bytes; ++i) {
    out->push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
  }
}

// Seven bits per byte, lowest first, with the high bit set on every byte but the last: 300 becomes
// AC 02, and any value below 128 takes one byte.
void PutVarint(std::string* out, std::uint64_t value) {
  while (value >= 0x80u) {
    out->push_back(static_cast<char>((value & 0x7Fu) | 0x80u));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

// Zigzag maps small magnitudes to small codes: 0, -1, 1, -2 become 0, 1, 2, 3, and -3 becomes 5.
// Widening to 64 bits first keeps the shift from overflowing at the int32 limits.
void PutZigzag(std::string* out, std::int32_t value) {
  const std::int64_t wide = value;
  PutVarint(out, static_cast<std::uint64_t>((wide << 1) ^ (wide >> 63)));
}

// --- Reading ---------------------------------------------------------------------

// A cursor over the bytes before the checksum. Every read checks the bounds;
// the first failure sticks, so a parser reads on and looks once at the end
// of each part.
struct Reader {
  const unsigned char* data;
  std::size_t size;
  // pos never passes size, because every advance follows a Take that checked the room.
  std::size_t pos = 0;
  bool failed = false;

  // Only checks that n more bytes remain; the caller advances pos. The test is written as size -
  // pos so that no sum can wrap, and once failed is set, every later Take fails too.
  bool Take(std::size_t n) {
    if (failed || size - pos < n) {
      failed = true;
      return false;
    }
    return true;
  }
  std::uint64_t Fixed(int bytes) {
    if (!Take(static_cast<std::size_t>(bytes))) {
      return 0;
    }
    std::uint64_t value = 0;
    // Same byte order PutFixed writes; a failed read yields 0.
    for (int i = 0; i < bytes; ++i) {
      value |= static_cast<std::uint64_t>(data[pos + i]) << (8 * i);
    }
    pos += static_cast<std::size_t>(bytes);
    return value;
  }
  // At most 35 bits: every varint of the format fits in 32.
  std::uint64_t Varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      if (!Take(1)) {
        return 0;
      }
      const unsigned char byte = data[pos++];
      value |= static_cast<std::uint64_t>(byte & 0x7Fu) << shift;
      if ((byte & 0x80u) == 0) {
        return value;
      }
    }
    // A fifth byte that still carries the continuation bit makes the varint too long.
    failed = true;
    return 0;
  }
  // A varint that must lie in lo..hi.
  bool Bounded(std::uint64_t lo, std::uint64_t hi, std::uint64_t* value) {
    *value = Varint();
    // The range is checked only when the read succeeded; a failed read leaves *value at 0 and
    // returns false.
    return !failed && *value >= lo && *value <= hi;
  }
  // Reverses PutZigzag: 5 gives 2 ^ all-ones = -3, and 6 gives 3. A raw value above 32 bits fails
  // without setting *value.
  bool Zigzag(std::int32_t* value) {
    const std::uint64_t raw = Varint();
    if (failed || raw > 0xFFFFFFFFu) {
      return false;
    }
    const auto u = static_cast<std::uint32_t>(raw);
    *value = static_cast<std::int32_t>((u >> 1) ^ (~(u & 1u) + 1u));
    return true;
  }
};

// Returns false so that a parser can report and leave in one statement.
bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

// Space through tilde; any control or non-ASCII byte fails the test.
bool IsPrintableAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The body after the length field, up to the checksum.
bool ParseBody(Reader& in, bool branched, Replay* r, std::string* error) {
  // The version is a length byte (1 to kMaxVersionChars) followed by that many characters. Take
  // checks them all before the string is copied from the raw bytes.
  const std::uint64_t versionChars = in.Fixed(1);
  if (in.failed || versionChars < 1 || versionChars > kMaxVersionChars ||
      !in.Take(static_cast<std::size_t>(versionChars))) {
    return Fail(error, "its game version is damaged");
  }
  r->gameVersion.assign(reinterpret_cast<const char*>(in.data + in.pos),
                        static_cast<std::size_t>(versionChars));
  in.pos += static_cast<std::size_t>(versionChars);
  if (!IsPrintableAscii(r->gameVersion)) {
    return Fail(error, "its game version is damaged");
  }
  r->dataFingerprint = in.Fixed(8);
  r->seed = static_cast<std::uint32_t>(in.Fixed(4));
  const std::uint64_t mode = in.Fixed(1);
  const std::uint64_t stage = in.Fixed(1);
  const std::uint64_t pad = in.Fixed(1);
  const std::uint64_t ending = in.Fixed(1);
  // One check covers all the fixed fields, since a failed Reader returns 0 for every later read.
  if (in.failed) {
    return Fail(error, "it is cut short");
  }
  // Mode 0 is the full game, which always starts at stage 1; mode 1 is a stage's practice, stages
  // 1 to 3.
  if (mode > 1 || stage < 1 || stage > 3 || (mode == 0 && stage != 1)) {
    return Fail(error, "it names no mode and stage the game has");
  }
  // A practice run cannot end in an all-clear, and the full game cannot end in a practice clear.
  if (pad > 1 || ending > static_cast<std::uint64_t>(ReplayEnding::AllClear) ||
      (mode == 0 && ending == static_cast<std::uint64_t>(ReplayEnding::PracticeClear)) ||
      (mode == 1 && ending == static_cast<std::uint64_t>(ReplayEnding::AllClear))) {
    return Fail(error, "its run header is damaged");
  }
  r->practice = mode == 1;
  r->stage = static_cast<int>(stage);
  r->padPresent = pad == 1;
  r->ending = static_cast<ReplayEnding>(ending);

  std::uint64_t value = 0;
  // Once ok is false, the && stops further reads; the loop still assigns counters, but the whole
  // header is then rejected.
  bool ok = in.Zigzag(&r->finalScore);
  for (std::int32_t& counter : r->startCounters) {
    ok = ok && in.Bounded(0, 0x7FFFFFFF, &value);
    counter = static_cast<std::int32_t>(value);
  }
  ok = ok && in.Zigzag(&r->swordLockout) && in.Zigzag(&r->backdropStage) &&
       in.Zigzag(&r->backdropSkyOffset) && in.Bounded(0, kMaxBackdropLayers, &value);
  if (!ok) {
    return Fail(error, "its run header is damaged");
  }
  // The layer count was bounded above, so the vector cannot be sized from a huge damaged number.
  r->backdropOffsets.assign(static_cast<std::size_t>(value), 0);
  for (std::int32_t& offset : r->backdropOffsets) {
    if (!in.Zigzag(&offset)) {
      return Fail(error, "its run header is damaged");
    }
  }

  std::uint64_t frames = 0;
  std::uint64_t runs = 0;
  // Each run covers at least one frame, so there can be no more runs than frames.
  if (!in.Bounded(1, kMaxReplayFrames, &frames) || !in.Bounded(1, frames, &runs)) {
    return Fail(error, "its frame count is damaged");
  }
  // Every run takes at least two bytes: a count beyond what is left is a lie
  // that must not size the vector.
  if (runs > (in.size - in.pos) / 2) {
    return Fail(error, "its frames are damaged");
  }
  r->runs.clear();
  r->runs.reserve(static_cast<std::size_t>(runs));
  // Pad bits are accepted only when the header says a pad was present.
  const std::uint64_t allowedKeys =
      r->padPresent ? (kReplayKeyboardBits | kReplayPadBits) : kReplayKeyboardBits;
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < runs; ++i) {
    std::uint64_t keys = 0;
    std::uint64_t length = 0;
    // The mask test rejects a value within the bound that still sets an unknown bit. The bound
    // frames - total keeps the sum from passing the frame count, and leaves no valid length once
    // every frame is covered.
    if (!in.Bounded(0, allowedKeys, &keys) || (keys & ~allowedKeys) != 0 ||
        !in.Bounded(1, frames - total, &length)) {
      return Fail(error, "its frames are damaged");
    }
    total += length;
    r->runs.push_back({static_cast<ReplayKeys>(keys), static_cast<std::uint32_t>(length)});
  }
  // Example: a frame count of 10 with runs of 4 and 5 leaves total at 9 and fails here.
  if (total != frames) {
    return Fail(error, "its frames do not add up to its frame count");
  }
  // Only the branched format carries this trailer: four fixed bytes of source, then a branch frame
  // that must lie within the replay.
  if (branched) {
    std::uint64_t at = 0;
    const std::uint64_t source = in.Fixed(4);
    if (!in.Bounded(1, frames, &at) || in.failed) {
      return Fail(error, "its branch point is damaged");
    }
    r->branchSource = static_cast<std::uint32_t>(source);
    r->branchFrame = static_cast<std::uint32_t>(at);
  }
  // in.size ends where the checksum begins, so the body must fill exactly the bytes up to it.
  if (in.pos != in.size) {
    return Fail(error, "it holds bytes after its frames");
  }
  return true;
}

}  // namespace

std::uint64_t ReplayFrameCount(const Replay& replay) {
  std::uint64_t frames = 0;
  for (const ReplayRun& run : replay.runs) {
    frames += run.frames;
  }
  return frames;
}

void AppendReplayFrame(Replay* replay, ReplayKeys keys) {
  // Run-length coding: keys A, A, B give runs {A,2} and {B,1}.
  if (!replay->runs.empty() && replay->runs.back().keys == keys) {
    replay->runs.back().frames += 1;
  } else {
    replay->runs.push_back({keys, 1});
  }
}

// Streams frames straight into encoded bytes. The current run stays open in openKeys and
// openLength and is coded only when the keys change, so coded holds every finished run and
// EncodeReplay adds the open one last.
void AppendReplayFrame(ReplayFrameLog* log, ReplayKeys keys) {
  log->frames += 1;
  if (log->openLength > 0 && log->openKeys == keys) {
    log->openLength += 1;
    return;
  }
  if (log->openLength > 0) {
    // A run takes at most 3 + 5 bytes. The buffer grows by an eighth, not
    // twice over as a vector would, so a long recording holds little beyond
    // its bytes; the copies that costs are a few bytes a frame over a run.
    constexpr std::size_t kMaxRunBytes = 8;
    std::vector<unsigned char>& coded = log->coded;
    if (coded.size() + kMaxRunBytes > coded.capacity()) {
      // From an empty buffer this requests 4096 bytes, then 4096 + 512 + 4096 = 8704, and so on.
      coded.reserve(coded.capacity() + coded.capacity() / 8 + 4096);
    }
    // The same varint pair EncodeReplay writes per run, so both encoders give the same bytes for
    // the same frames.
    std::string run;
    PutVarint(&run, log->openKeys);
    PutVarint(&run, log->openLength);
    coded.insert(coded.end(), run.begin(), run.end());
    log->codedRuns += 1;
  }
  log->openKeys = keys;
  log->openLength = 1;
}

namespace {

std::string EncodeHeader(const Replay& r) {
  std::string out(kMagic, sizeof kMagic);
  // A nonzero branchFrame selects the branched format, and through PutBranch the trailer that goes
  // with it.
  PutFixed(&out, r.branchFrame != 0 ? kBranchedReplayFormat : kReplayFormat, 1);
  PutFixed(&out, 0, kLengthBytes);  // filled in by Seal
  // One length byte; ParseBody accepts 1 to kMaxVersionChars characters.
  PutFixed(&out, r.gameVersion.size(), 1);
  out += r.gameVersion;
  PutFixed(&out, r.dataFingerprint, 8);
  PutFixed(&out, r.seed, 4);
  PutFixed(&out, r.practice ? 1 : 0, 1);
  PutFixed(&out, static_cast<std::uint64_t>(r.stage), 1);
  PutFixed(&out, r.padPresent ? 1 : 0, 1);
  PutFixed(&out, static_cast<std::uint64_t>(r.ending), 1);
  PutZigzag(&out, r.finalScore);
  for (std::int32_t counter : r.startCounters) {
    // Counters go out as unsigned varints; the parser accepts only 0 to 0x7FFFFFFF.
    PutVarint(&out, static_cast<std::uint32_t>(counter));
  }
  PutZigzag(&out, r.swordLockout);
  PutZigzag(&out, r.backdropStage);
  PutZigzag(&out, r.backdropSkyOffset);
  PutVarint(&out, r.backdropOffsets.size());
  for (std::int32_t offset : r.backdropOffsets) {
    PutZigzag(&out, offset);
  }
  return out;
}

// A branched replay's source and branch point, after its frames.
void PutBranch(std::string* out, const Replay& r) {
  if (r.branchFrame != 0) {
    PutFixed(out, r.branchSource, 4);
    PutVarint(out, r.branchFrame);
  }
}

// The length field and the checksum.
void Seal(std::string* out) {
  // The stored length counts the checksum still to come, so it equals the final size that
  // ParseReplay compares against.
  const std::uint64_t length = out->size() + kChecksumBytes;
  for (std::size_t i = 0; i < kLengthBytes; ++i) {
    (*out)[kLengthOffset + i] = static_cast<char>((length >> (8 * i)) & 0xFFu);
  }
  // The CRC covers the length field just written, which is why that field must be filled first.
  PutFixed(out, Crc32(reinterpret_cast<const unsigned char*>(out->data()), out->size()), 4);
}

}  // namespace

// After the header come the total frames, the run count, and then each run as a keys varint and a
// length varint.
std::string EncodeReplay(const Replay& r) {
  std::string out = EncodeHeader(r);
  PutVarint(&out, ReplayFrameCount(r));
  PutVarint(&out, r.runs.size());
  for (const ReplayRun& run : r.runs) {
    PutVarint(&out, run.keys);
    PutVarint(&out, run.frames);
  }
  PutBranch(&out, r);
  Seal(&out);
  return out;
}

std::string EncodeReplay(const Replay& header, const ReplayFrameLog& frames) {
  std::string out = EncodeHeader(header);
  // Reserves room for the frame and run counts, the open run and the branch trailer besides the
  // coded runs.
  out.reserve(out.size() + 32 + frames.coded.size());
  PutVarint(&out, frames.frames);
  // The open run is not in coded yet, so it counts as one more run.
  PutVarint(&out, frames.codedRuns + (frames.openLength > 0 ? 1u : 0u));
  out.append(frames.coded.begin(), frames.coded.end());
  if (frames.openLength > 0) {
    PutVarint(&out, frames.openKeys);
    PutVarint(&out, frames.openLength);
  }
  PutBranch(&out, header);
  Seal(&out);
  return out;
}

// Checks the outer frame first: magic, format, exact length and checksum. Only then is the body
// parsed, into a local Replay, and *replay is written only on success.
bool ParseReplay(const std::string& bytes, Replay* replay, std::string* error) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
    return Fail(error, "it is not a Korvane replay");
  }
  // head starts past the magic and reads the format byte and the length, leaving pos at 9, where
  // the body begins.
  Reader head{data, bytes.size(), sizeof kMagic};
  const std::uint64_t format = head.Fixed(1);
  const std::uint64_t length = head.Fixed(kLengthBytes);
  if (head.failed) {
    return Fail(error, "it is cut short (" + std::to_string(bytes.size()) + " bytes)");
  }
  // A format below kReplayFormat is an older one, reported apart from an unknown format.
  if (format < kReplayFormat) {
    return Fail(error, "it is in replay format " + std::to_string(format) +
                           ", which an older Korvane wrote; this game reads format " +
                           std::to_string(kReplayFormat) +
                           " only (the version that recorded it still plays it)");
  }
  if (format != kReplayFormat && format != kBranchedReplayFormat) {
    return Fail(error, "it is in replay format " + std::to_string(format) +
                           "; this game reads formats " + std::to_string(kReplayFormat) + " and " +
                           std::to_string(kBranchedReplayFormat));
  }
  // The length field must equal the byte count exactly, neither short nor long.
  if (bytes.size() < length) {
    return Fail(error, "it is cut short: " + std::to_string(bytes.size()) + " of its " +
                           std::to_string(length) + " bytes are there");
  }
  if (bytes.size() > length) {
    return Fail(
        error, "it has " + std::to_string(bytes.size() - length) + " bytes too many after its end");
  }
  // A length smaller than the 9 header bytes plus the checksum would put the body's end before its
  // start.
  if (length < head.pos + kChecksumBytes) {
    return Fail(error, "it is damaged (its length field is wrong)");
  }
  const std::size_t body = bytes.size() - kChecksumBytes;
  Reader tail{data, bytes.size(), body};
  // The CRC over all but the last four bytes must match those four bytes read little-endian.
  if (Crc32(data, body) != static_cast<std::uint32_t>(tail.Fixed(4))) {
    return Fail(error, "it is damaged (its checksum does not match)");
  }
  // in ends at body, so no body read can touch the checksum.
  Reader in{data, body, head.pos};
  Replay parsed;
  if (!ParseBody(in, format == kBranchedReplayFormat, &parsed, error)) {
    return false;
  }
  *replay = std::move(parsed);
  return true;
}

// Encodes the replay and reads back, little-endian, the CRC that Seal appended.
std::uint32_t ReplayChecksum(const Replay& replay) {
  const std::string bytes = EncodeReplay(replay);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kChecksumBytes; ++i) {
    sum |= static_cast<std::uint32_t>(
               static_cast<unsigned char>(bytes[bytes.size() - kChecksumBytes + i]))
           << (8 * i);
  }
  return sum;
}

bool LoadReplayFile(const std::string& path, Replay* replay, std::string* error) {
  std::error_code failure;
  // The status is checked first so that a missing file or a folder each gets its own message.
  const std::filesystem::file_status status = std::filesystem::status(path, failure);
  if (failure || !std::filesystem::exists(status)) {
    return Fail(error, "cannot read it: " +
                           (failure ? failure.message() : std::string(std::strerror(ENOENT))));
  }
  if (!std::filesystem::is_regular_file(status)) {
    return Fail(error, "cannot read it: it is not a file");
  }
  const std::uintmax_t size = std::filesystem::file_size(path, failure);
  // The size cap is checked before reading, because the whole file is read into memory.
  if (failure || size > kMaxReplayBytes) {
    return Fail(error, "it is too large to be a replay");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return Fail(error, std::string("cannot read it: ") + std::strerror(errno));
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) {
    return Fail(error, "cannot read it");
  }
  return ParseReplay(bytes.str(), replay, error);
}

namespace {

// The ranking a replay competes in: 0 the full game, 1..3 a stage's practice.
int ReplayKind(const Replay& r) {
  return r.practice ? r.stage : 0;
}

// Used in file names: "game", or "stage" followed by the number, as in "stage2".
std::string KindName(const Replay& r) {
  return r.practice ? "stage" + std::to_string(r.stage) : std::string("game");
}

struct Kept {
  std::filesystem::path path;
  Replay replay;
};

// The replays of `folder` this game can play back, as `judge` (the run just
// saved) shows it: this format, the same game version and the same data
// fingerprint; oldest first (names begin with the date). A replay of
// another version or other data cannot be played here, so its score cannot
// be weighed against ours: it is left out, and so never deleted.
std::vector<Kept> PlayableReplaysIn(const std::string& folder, const Replay& judge) {
  std::vector<Kept> found;
  std::error_code error;
  // A folder that cannot be opened leaves error set and yields no entries.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".kvr" || !entry.is_regular_file(error)) {
      continue;
    }
    Kept kept{entry.path(), {}};
    std::string ignored;
    if (LoadReplayFile(entry.path().string(), &kept.replay, &ignored) &&
        kept.replay.gameVersion == judge.gameVersion &&
        kept.replay.dataFingerprint == judge.dataFingerprint) {
      found.push_back(std::move(kept));
    }
  }
  // Sorting by file name gives time order, because names begin with the UTC stamp.
  std::sort(found.begin(), found.end(),
            [](const Kept& a, const Kept& b) { return a.path.filename() < b.path.filename(); });
  return found;
}

// Keeps the keepNewest newest playable replays and, for each of the four kinds, the best score;
// deletes the rest. Files this game cannot play are never looked at.
void PruneReplays(const std::string& folder, int keepNewest, const Replay& judge) {
  std::vector<Kept> replays = PlayableReplaysIn(folder, judge);
  std::vector<bool> keep(replays.size(), false);
  for (std::size_t i = 0; i < replays.size(); ++i) {
    // With five replays and keepNewest 2, 5 - i is at most 2 only for i = 3 and 4. A negative
    // keepNewest keeps none by age.
    keep[i] = replays.size() - i <= static_cast<std::size_t>(std::max(keepNewest, 0));
  }
  // The first to reach the best score keeps its place, as in a ranking.
  for (int kind = 0; kind <= 3; ++kind) {
    int best = -1;
    for (std::size_t i = 0; i < replays.size(); ++i) {
      // The strict > keeps the earliest of equal scores.
      if (ReplayKind(replays[i].replay) == kind &&
          (best < 0 || replays[i].replay.finalScore >
                           replays[static_cast<std::size_t>(best)].replay.finalScore)) {
        best = static_cast<int>(i);
      }
    }
    if (best >= 0) {
      keep[static_cast<std::size_t>(best)] = true;
    }
  }
  for (std::size_t i = 0; i < replays.size(); ++i) {
    if (!keep[i]) {
      std::error_code ignored;
      // A file that cannot be removed is left in place, and no error is reported.
      std::filesystem::remove(replays[i].path, ignored);
    }
  }
}

}  // namespace

namespace {

std::string SaveEncoded(const Replay& replay, const std::string& bytes, const std::string& folder,
                        long long unixSeconds, int keepNewest, std::string* error) {
  const std::time_t when = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  // UTC, so names sort the same whatever the local time zone.
  gmtime_r(&when, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  // The name is the stamp followed by the kind, as in <stamp>-stage2.kvr for a stage 2 practice
  // run.
  const std::string stem = folder + "/" + stamp + "-" + KindName(replay);
  // Runs that end within one second of each other keep their order: "~"
  // sorts after ".kvr".
  // A name already taken, by this game or by another copy saving in the same
  // second, is never replaced: the next free one is used.
  std::string path = stem + ".kvr";
  // The result is used as an errno value: 0 on success, EEXIST when the name is taken.
  int failure = WriteNewFileAtomically(path, bytes);
  // Tries ~2 up to ~99; after that, or on any other error, the last failure is reported.
  for (int n = 2; failure == EEXIST && n < 100; ++n) {
    path = stem + "~" + std::to_string(n) + ".kvr";
    failure = WriteNewFileAtomically(path, bytes);
  }
  if (failure != 0) {
    *error = "cannot save the replay " + path + ": " + std::strerror(failure);
    return {};
  }
  // Pruning runs only after a successful save, with the saved replay deciding which version and
  // data count as playable.
  PruneReplays(folder, keepNewest, replay);
  return path;
}

}  // namespace

std::string SaveReplay(const Replay& replay, const std::string& folder, long long unixSeconds,
                       int keepNewest, std::string* error) {
  return SaveEncoded(replay, EncodeReplay(replay), folder, unixSeconds, keepNewest, error);
}

// Saves a run recorded frame by frame: header fields come from header and frames from the log,
// with no Replay run list built.
std::string SaveReplay(const Replay& header, const ReplayFrameLog& frames,
                       const std::string& folder, long long unixSeconds, int keepNewest,
                       std::string* error) {
  return SaveEncoded(header, EncodeReplay(header, frames), folder, unixSeconds, keepNewest, error);
}
