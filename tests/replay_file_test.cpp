// The replay file: what goes in comes back out, every kind of bad file is
// refused with words that say what is wrong, and the replay folder keeps the
// newest runs and the best of each kind.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/replay_file.h"
#include "test_support.h"

namespace {

Replay SampleReplay() {
  Replay r;
  r.gameVersion = "1.2.3";
  r.dataFingerprint = 0x0123456789ABCDEFull;
  r.seed = 0xDEADBEEFu;
  r.practice = true;
  r.stage = 2;
  r.padPresent = true;
  r.ending = ReplayEnding::PracticeClear;
  r.finalScore = 123456;
  for (int k = 0; k < kReplayKeyCount; ++k) {
    r.startCounters[k] = k * 1000;
  }
  r.swordLockout = 1;
  r.backdropStage = 3;
  r.backdropSkyOffset = -5;
  r.backdropOffsets = {0, 632, -7, 1543};
  r.runs = {{0x0000, 90}, {0x1FFF, 1}, {0x0010, 300000}, {0x0081, 2}};
  return r;
}

void ExpectSame(const Replay& a, const Replay& b) {
  EXPECT_EQ(a.gameVersion, b.gameVersion);
  EXPECT_EQ(a.dataFingerprint, b.dataFingerprint);
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(a.practice, b.practice);
  EXPECT_EQ(a.stage, b.stage);
  EXPECT_EQ(a.padPresent, b.padPresent);
  EXPECT_EQ(a.ending, b.ending);
  EXPECT_EQ(a.finalScore, b.finalScore);
  for (int k = 0; k < kReplayKeyCount; ++k) {
    EXPECT_EQ(a.startCounters[k], b.startCounters[k]) << "key " << k;
  }
  EXPECT_EQ(a.swordLockout, b.swordLockout);
  EXPECT_EQ(a.backdropStage, b.backdropStage);
  EXPECT_EQ(a.backdropSkyOffset, b.backdropSkyOffset);
  EXPECT_EQ(a.backdropOffsets, b.backdropOffsets);
  ASSERT_EQ(a.runs.size(), b.runs.size());
  for (std::size_t i = 0; i < a.runs.size(); ++i) {
    EXPECT_EQ(a.runs[i].keys, b.runs[i].keys) << "run " << i;
    EXPECT_EQ(a.runs[i].frames, b.runs[i].frames) << "run " << i;
  }
}

// Fixes the length field and the checksum after a test changed the body, so
// the reader gets past them to the field under test.
std::string Reseal(std::string bytes) {
  bytes.resize(bytes.size() - 4);
  const std::uint32_t length = static_cast<std::uint32_t>(bytes.size() + 4);
  for (int i = 0; i < 4; ++i) {
    bytes[5 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  }
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
  }
  return bytes;
}

// Offsets of the fixed header fields, for a version of `chars` characters.
std::size_t ModeOffset(std::size_t chars) {
  return 4 + 1 + 4 + 1 + chars + 8 + 4;
}

TEST(ReplayFile, WhatIsWrittenReadsBackField_for_field) {
  Replay full = SampleReplay();
  Replay game;
  game.gameVersion = "x";
  game.ending = ReplayEnding::AllClear;
  game.finalScore = -1;  // scores are signed in the World
  game.runs = {{0x7F, 1}};
  Replay lowest = game;
  lowest.finalScore = INT32_MIN;
  lowest.startCounters[6] = INT32_MAX;
  for (const Replay& original : {full, game, lowest}) {
    Replay back;
    std::string error;
    ASSERT_TRUE(ParseReplay(EncodeReplay(original), &back, &error)) << error;
    ExpectSame(original, back);
  }
}

TEST(ReplayFile, ChecksumIsTheZlibOne) {
  const std::string bytes = EncodeReplay(SampleReplay());
  EXPECT_EQ(Reseal(bytes), bytes);
}

TEST(ReplayFile, FramesAreRunLengthCoded) {
  Replay r;
  for (ReplayKeys keys : {0x01, 0x01, 0x01, 0x02, 0x01, 0x01}) {
    AppendReplayFrame(&r, keys);
  }
  ASSERT_EQ(r.runs.size(), 3u);
  EXPECT_EQ(r.runs[0].frames, 3u);
  EXPECT_EQ(r.runs[1].keys, 0x02);
  EXPECT_EQ(r.runs[2].frames, 2u);
  EXPECT_EQ(ReplayFrameCount(r), 6u);
}

TEST(ReplayFile, AnHourOfSteadyPlayStaysSmall) {
  Replay r = SampleReplay();
  r.runs.clear();
  // A key change every 8 frames for an hour.
  for (int f = 0; f < 60 * 60 * 60; ++f) {
    AppendReplayFrame(&r, static_cast<ReplayKeys>((f / 8) % 3 == 0 ? 0x10 : 0x11));
  }
  EXPECT_LT(EncodeReplay(r).size(), 60u * 60u * 60u / 8u * 3u);
}

struct BadFile {
  const char* name;
  std::string (*make)(const std::string& good);
  const char* message;  // a part of the error
};

const BadFile kBadFiles[] = {
    {"empty", [](const std::string&) { return std::string(); }, "not a Korvane replay"},
    {"a text file", [](const std::string&) { return std::string("1,500\n2,-1\n"); },
     "not a Korvane replay"},
    {"only the magic", [](const std::string& g) { return g.substr(0, 6); }, "cut short"},
    {"cut in the middle", [](const std::string& g) { return g.substr(0, g.size() / 2); },
     "cut short"},
    {"one byte short", [](const std::string& g) { return g.substr(0, g.size() - 1); }, "cut short"},
    {"a byte too many", [](const std::string& g) { return g + "x"; }, "1 bytes too many"},
    {"a later format",
     [](const std::string& g) {
       std::string b = g;
       b[4] = 2;
       return b;
     },
     "replay format 2; this game reads format 1"},
    {"a flipped bit in the frames",
     [](const std::string& g) {
       std::string b = g;
       b[b.size() - 7] = static_cast<char>(b[b.size() - 7] ^ 0x04);
       return b;
     },
     "checksum"},
    {"a length field below its header",
     [](const std::string& g) {
       std::string b = g.substr(0, 9);
       b[5] = 9;
       b[6] = b[7] = b[8] = 0;
       return b;
     },
     "length field"},
    {"stage 4",
     [](const std::string& g) {
       std::string b = g;
       b[ModeOffset(5) + 1] = 4;
       return Reseal(b);
     },
     "no mode and stage"},
    {"a full game of stage 2",
     [](const std::string& g) {
       std::string b = g;
       b[ModeOffset(5)] = 0;
       return Reseal(b);
     },
     "no mode and stage"},
    {"a practice that cleared the whole game",
     [](const std::string& g) {
       std::string b = g;
       b[ModeOffset(5) + 3] = 3;
       return Reseal(b);
     },
     "run header"},
    {"a version of unprintable bytes",
     [](const std::string& g) {
       std::string b = g;
       b[10] = '\x01';
       return Reseal(b);
     },
     "game version"},
    {"frames that do not add up",
     [](const std::string& g) {
       // The last run's length (2, one byte before the checksum) grows.
       std::string b = g;
       b[b.size() - 5] = 1;
       return Reseal(b);
     },
     "do not add up"},
    {"junk between the frames and the checksum",
     [](const std::string& g) {
       std::string b = g;
       b.insert(b.size() - 4, "\x05");
       return Reseal(b);
     },
     "bytes after its frames"},
};

TEST(ReplayFile, EveryKindOfBadFileIsRefusedWithItsReason) {
  const std::string good = EncodeReplay(SampleReplay());
  Replay parsed;
  std::string error;
  ASSERT_TRUE(ParseReplay(good, &parsed, &error)) << error;
  for (const BadFile& bad : kBadFiles) {
    Replay untouched = SampleReplay();
    untouched.seed = 77;
    error.clear();
    EXPECT_FALSE(ParseReplay(bad.make(good), &untouched, &error)) << bad.name;
    EXPECT_NE(error.find(bad.message), std::string::npos) << bad.name << ": " << error;
    EXPECT_EQ(untouched.seed, 77u) << bad.name << ": a refused file leaves the replay alone";
  }
}

TEST(ReplayFile, PadBitsWithoutAPadAreDamage) {
  Replay r = SampleReplay();
  r.padPresent = false;
  std::string error;
  Replay back;
  EXPECT_FALSE(ParseReplay(EncodeReplay(r), &back, &error));
  EXPECT_NE(error.find("frames are damaged"), std::string::npos) << error;
}

TEST(ReplayFile, MissingFilesAndFoldersAreNamedAsSuch) {
  ScopedTempDir dir("korvane-replay-load");
  std::filesystem::create_directories("folder.kvr");
  Replay r;
  std::string error;
  EXPECT_FALSE(LoadReplayFile("none.kvr", &r, &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  EXPECT_FALSE(LoadReplayFile("folder.kvr", &r, &error));
  EXPECT_NE(error.find("not a file"), std::string::npos) << error;
}

// A replay of `kind` (0 the full game, 1..3 a practice) with `score`.
Replay OfKind(int kind, int score) {
  Replay r;
  r.gameVersion = "1";
  r.practice = kind != 0;
  r.stage = kind == 0 ? 1 : kind;
  r.finalScore = score;
  r.runs = {{0, 10}};
  return r;
}

TEST(ReplayFolder, KeepsTheNewestAndTheBestOfEachKind) {
  ScopedTempDir dir("korvane-replay-folder");
  std::filesystem::create_directories("replays");
  std::ofstream("replays/notes.kvr") << "not a replay";
  std::ofstream("replays/readme.txt") << "kept";
  struct Saved {
    int kind;
    int score;
  };
  // The best practice of stage 1 (900) and the best full game (50) come
  // early; a later tie (900) does not displace the first.
  const std::vector<Saved> runs = {{1, 900}, {0, 50}, {1, 100}, {1, 900}, {2, 10},
                                   {2, 5},   {1, 1},  {1, 2},   {1, 3},   {1, 4},
                                   {1, 5},   {1, 6},  {1, 7},   {1, 8},   {3, 0}};
  std::vector<std::string> paths;
  std::string error;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    paths.push_back(SaveReplay(OfKind(runs[i].kind, runs[i].score), "replays",
                               1700000000LL + static_cast<long long>(i) * 60, 10, &error));
    ASSERT_FALSE(paths.back().empty()) << error;
  }
  auto kept = [&](std::size_t i) { return std::filesystem::exists(paths[i]); };
  EXPECT_TRUE(kept(0)) << "best of stage 1";
  EXPECT_TRUE(kept(1)) << "best full game";
  EXPECT_FALSE(kept(2));
  EXPECT_FALSE(kept(3)) << "a tie does not displace the first best";
  EXPECT_TRUE(kept(4)) << "best of stage 2, though not among the newest";
  for (std::size_t i = 5; i < runs.size(); ++i) {
    EXPECT_TRUE(kept(i)) << "one of the ten newest: " << paths[i];
  }
  EXPECT_TRUE(std::filesystem::exists("replays/notes.kvr")) << "not ours to delete";
  EXPECT_TRUE(std::filesystem::exists("replays/readme.txt"));
  EXPECT_NE(paths[1].find("-game.kvr"), std::string::npos) << paths[1];
  EXPECT_NE(paths[4].find("-stage2.kvr"), std::string::npos) << paths[4];
}

TEST(ReplayFolder, RunsEndingInTheSameSecondKeepTheirOrder) {
  ScopedTempDir dir("korvane-replay-second");
  std::string error;
  const std::string first = SaveReplay(OfKind(1, 1), "replays", 1700000000LL, 10, &error);
  const std::string second = SaveReplay(OfKind(1, 2), "replays", 1700000000LL, 10, &error);
  ASSERT_FALSE(second.empty()) << error;
  EXPECT_NE(first, second);
  EXPECT_LT(std::filesystem::path(first).filename(), std::filesystem::path(second).filename());
  EXPECT_TRUE(std::filesystem::exists(first));
}

}  // namespace
