// A replay: everything needed to play one run again frame for frame, and how
// that run ended, so that playing it back tells whether the game still plays
// the same.
//
// File layout (format 2; integers little-endian, "varint" is LEB128 of an
// unsigned value, "zigzag" a varint of a signed one):
//
//   4   "KVRP"
//   1   format number (2)
//   4   total file length in bytes, the checksum included
//   1+n game version: length n (1..32), then n printable ASCII characters
//   8   fingerprint of the stage data the run was played with, as loaded
//       (world/data_fingerprint.h)
//   4   seed of the shared random generator when the run began
//   1   mode: 0 full game, 1 practice;  1 stage: 1..3 (1 for a full game)
//   1   1 when a joypad was in use;     1 ending (ReplayEnding)
//   zz  final score
//   7 varints: the held-frame counters of the game keys as the run began
//   zz  the ship's sword lockout, the backdrop's stage and sky offset (what a
//       new run keeps from the run before), varint layer count (0..100), then
//       that many zigzag layer offsets
//   varint frame count (1..kMaxReplayFrames), varint run count, then per run
//       varint keys (ReplayKeys) and varint length (at least 1); the lengths
//       add up to the frame count
//   (format 3 only) 4 the CRC-32 of the replay this one branched from (its
//       file's last four bytes), varint the frame it branched at (1..frame
//       count): the frames before it are that replay's, the rest a player's
//   4   CRC-32 (the zlib one) of every byte before it
//
// History: format 1 is the first. Format 2 (same layout) fingerprints the
// tables the edit files load into instead of the files' bytes, so a comment
// or a line ending no longer sets a replay apart; a format-1 fingerprint
// means something else and is refused. Format 3 is format 2 with the branch
// fields: a practice taken over from a watched replay is written in it, every
// other run still in format 2, so both read here and an older game names a
// branched replay as a format it does not read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kReplayFormat = 2;
constexpr int kBranchedReplayFormat = 3;
// Twelve hours of play: beyond that a file is taken for damaged.
constexpr std::uint32_t kMaxReplayFrames = 60u * 60u * 60u * 12u;
constexpr int kMaxVersionChars = 32;
constexpr int kMaxBackdropLayers = 100;

// The keys the game reads, in the order of their bits in ReplayKeys.
constexpr int kReplayKeyCount = 7;  // left, up, right, down, shot, sword, enter
// One frame's input: bit k (0..6) is game key k down on the keyboard, bit
// 7 + k (k 0..5) the joypad's button or direction for key k (Enter has none).
using ReplayKeys = std::uint16_t;
constexpr ReplayKeys kReplayKeyboardBits = 0x7F;
constexpr ReplayKeys kReplayPadBits = 0x3F << 7;

enum class ReplayEnding : std::uint8_t { Quit = 0, GameOver = 1, PracticeClear = 2, AllClear = 3 };

struct ReplayRun {
  ReplayKeys keys;
  std::uint32_t frames;  // at least 1
};

struct Replay {
  std::string gameVersion;
  std::uint64_t dataFingerprint = 0;
  std::uint32_t seed = 0;
  bool practice = false;
  int stage = 1;  // 1..3; 1 for a full game
  bool padPresent = false;
  ReplayEnding ending = ReplayEnding::Quit;
  std::int32_t finalScore = 0;
  std::int32_t startCounters[kReplayKeyCount] = {};
  // What a new run inherits from the run before it in the same session.
  std::int32_t swordLockout = 0;
  std::int32_t backdropStage = 0;
  std::int32_t backdropSkyOffset = 0;
  std::vector<std::int32_t> backdropOffsets;  // at most kMaxBackdropLayers
  std::vector<ReplayRun> runs;                // the frames, run-length coded
  // A practice taken over from a watched replay at frame `branchFrame`
  // (frames played before the player took the ship), whose file's checksum
  // was `branchSource`. 0: a run played from its start. Such a run never
  // counts on any board.
  std::uint32_t branchFrame = 0;
  std::uint32_t branchSource = 0;
};

// The checksum the file of `replay` ends with (what a branch names it by).
std::uint32_t ReplayChecksum(const Replay& replay);

// The frames of a run being recorded, kept as the file codes them: a run of
// a few keys held over many frames costs a few bytes, and so does a frame
// whose keys changed (two or three bytes, where a ReplayRun takes eight and
// a growing vector twice that). Twelve hours of keys that change in every
// frame fit in a few megabytes.
struct ReplayFrameLog {
  std::vector<unsigned char> coded;  // the closed runs: varint keys, varint length each
  std::uint32_t codedRuns = 0;
  std::uint64_t frames = 0;  // the open run included
  ReplayKeys openKeys = 0;   // the run still growing
  std::uint32_t openLength = 0;
};

// Frames the runs hold.
std::uint64_t ReplayFrameCount(const Replay& replay);
// Appends one frame, lengthening the last run when the keys are the same.
void AppendReplayFrame(Replay* replay, ReplayKeys keys);
void AppendReplayFrame(ReplayFrameLog* log, ReplayKeys keys);

// The file's bytes. The replay must be one ParseReplay accepts.
std::string EncodeReplay(const Replay& replay);
// The same for a recording: the header fields from `header` (its runs are
// not looked at), the frames from `frames`.
std::string EncodeReplay(const Replay& header, const ReplayFrameLog& frames);
// False, with `error` saying in words what is wrong (not a replay, another
// format, cut short, damaged, a field out of range), when `bytes` is not a
// replay this game reads. Never reads outside `bytes`.
bool ParseReplay(const std::string& bytes, Replay* replay, std::string* error);

// Reads and parses a replay file; `error` also names a missing or unreadable
// file. Files over a few megabytes are refused unread.
bool LoadReplayFile(const std::string& path, Replay* replay, std::string* error);

// Writes the replay into `folder` (created when missing) under a name of its
// date and kind ("20261213-193000-stage1.kvr"), atomically, then deletes the
// replays of that folder beyond the `keepNewest` newest and the best-scoring
// one of each kind (the full game and the practice of each stage). Only the
// replays this game can play are weighed and deleted: those of this format
// with the saved replay's game version and data fingerprint. Any other file
// (not a replay, damaged, another format, version or data) is never
// deleted, since its score means nothing here. Returns the path written, or
// "" with `error` set.
std::string SaveReplay(const Replay& replay, const std::string& folder, long long unixSeconds,
                       int keepNewest, std::string* error);
std::string SaveReplay(const Replay& header, const ReplayFrameLog& frames,
                       const std::string& folder, long long unixSeconds, int keepNewest,
                       std::string* error);
