// The replay file: what goes in comes back out, every kind of bad file is
// refused with words that say what is wrong, and the replay folder keeps the
// newest runs and the best of each kind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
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
  EXPECT_EQ(a.branchFrame, b.branchFrame);
  EXPECT_EQ(a.branchSource, b.branchSource);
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

// A practice taken over from a replay says so in format 3; every other run
// is still written in format 2, byte for byte as before; a branch point
// past the frames is damage.
TEST(ReplayFile, ABranchedRunCarriesItsSourceAndBranchPoint) {
  const Replay plain = SampleReplay();
  Replay branched = plain;
  branched.branchFrame = 91;
  branched.branchSource = 0xCAFEF00Du;
  const std::string plainBytes = EncodeReplay(plain);
  const std::string branchedBytes = EncodeReplay(branched);
  EXPECT_EQ(plainBytes[4], 2);
  EXPECT_EQ(branchedBytes[4], 3);
  EXPECT_EQ(branchedBytes.size(), plainBytes.size() + 4 + 1);
  Replay back;
  std::string error;
  ASSERT_TRUE(ParseReplay(branchedBytes, &back, &error)) << error;
  ExpectSame(branched, back);
  ReplayFrameLog log;
  for (const ReplayRun& run : branched.runs) {
    for (std::uint32_t i = 0; i < run.frames; ++i) {
      AppendReplayFrame(&log, run.keys);
    }
  }
  EXPECT_EQ(EncodeReplay(branched, log), branchedBytes) << "the recorder writes the same";
  const std::uint32_t checksum = ReplayChecksum(plain);
  EXPECT_EQ(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(plainBytes.data()),
                                             static_cast<uInt>(plainBytes.size() - 4))),
            checksum);

  Replay beyond = plain;
  beyond.branchFrame = static_cast<std::uint32_t>(ReplayFrameCount(plain) + 1);
  EXPECT_FALSE(ParseReplay(EncodeReplay(beyond), &back, &error));
  EXPECT_NE(error.find("branch point"), std::string::npos) << error;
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

// The recorder keeps the frames coded as the file codes them: what it
// writes is what the same frames kept as runs would write, and twelve hours
// of keys that change in every frame, on the keyboard and the pad, stay
// within a few megabytes (runs of eight bytes in a vector that doubles took
// well over 20 MB).
TEST(ReplayFile, TheRecorderKeepsItsFramesCoded) {
  Replay header = SampleReplay();
  header.runs.clear();
  Replay asRuns = header;
  ReplayFrameLog log;
  std::uint32_t state = 12345;
  for (int f = 0; f < 5000; ++f) {
    state = state * 1103515245u + 12345u;
    // Mostly short runs, now and then a long one, any keys of both devices.
    const auto keys = static_cast<ReplayKeys>((state >> 8) & 0x1FFF);
    const int length = (state >> 28) == 0 ? 300 : 1 + static_cast<int>((state >> 24) % 3);
    for (int i = 0; i < length; ++i) {
      AppendReplayFrame(&log, keys);
      AppendReplayFrame(&asRuns, keys);
    }
  }
  EXPECT_EQ(log.frames, ReplayFrameCount(asRuns));
  EXPECT_EQ(EncodeReplay(header, log), EncodeReplay(asRuns));

  ReplayFrameLog empty;
  Replay back;
  std::string error;
  EXPECT_FALSE(ParseReplay(EncodeReplay(header, empty), &back, &error))
      << "a run without frames is no replay";

  ReplayFrameLog twelveHours;
  for (std::uint32_t f = 0; f < kMaxReplayFrames; ++f) {
    // Keys that change in every frame: a pad direction, then fire and a
    // keyboard arrow, in turn.
    AppendReplayFrame(&twelveHours, f % 2 == 0 ? ReplayKeys{0x0081} : ReplayKeys{0x0012});
  }
  EXPECT_LE(twelveHours.coded.capacity(), 8u << 20)
      << "bytes held for " << kMaxReplayFrames << " frames";
  ASSERT_TRUE(ParseReplay(EncodeReplay(header, twelveHours), &back, &error)) << error;
  EXPECT_EQ(ReplayFrameCount(back), kMaxReplayFrames);
  EXPECT_EQ(back.runs.size(), kMaxReplayFrames);
  EXPECT_EQ(back.runs.back().keys, 0x0012);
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
       b[4] = 4;
       return b;
     },
     "replay format 4; this game reads formats 2 and 3"},
    {"the first format, whose fingerprint covered the files' bytes",
     [](const std::string& g) {
       std::string b = g;
       b[4] = 1;
       return b;
     },
     "replay format 1, which an older Korvane wrote; this game reads format 2 only"},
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
       // Spliced rather than inserted: GCC 12 warns wrongly on an insert here.
       return Reseal(g.substr(0, g.size() - 4) + '\x05' + g.substr(g.size() - 4));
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

// A replay of another game version or of other stage data cannot be
// played here, so its score is no measure: retention neither ranks it
// against ours nor deletes it, whatever it claims.
TEST(ReplayFolder, ReplaysThisGameCannotPlayAreNeitherRankedNorDeleted) {
  ScopedTempDir dir("korvane-replay-foreign");
  std::string error;
  const long long start = 1700000000LL;
  // The real best comes first, then two foreign replays claiming more.
  Replay best = OfKind(1, 5000);
  Replay otherVersion = OfKind(1, 9000);
  otherVersion.gameVersion = "0.9.0";
  Replay otherData = OfKind(1, 9500);
  otherData.dataFingerprint = 0xFEEDull;
  Replay otherDataGame = OfKind(0, 100);
  otherDataGame.dataFingerprint = 0xFEEDull;
  const std::string bestPath = SaveReplay(best, "replays", start, 10, &error);
  const std::string foreign[] = {
      SaveReplay(otherVersion, "replays", start + 60, 10, &error),
      SaveReplay(otherData, "replays", start + 120, 10, &error),
      SaveReplay(otherDataGame, "replays", start + 180, 10, &error),
  };
  // Eleven short practice runs.
  std::vector<std::string> shortRuns;
  for (int i = 0; i < 11; ++i) {
    shortRuns.push_back(SaveReplay(OfKind(1, 10 + i), "replays", start + 600 + i * 60, 10, &error));
    ASSERT_FALSE(shortRuns.back().empty()) << error;
  }
  EXPECT_TRUE(std::filesystem::exists(bestPath)) << "the best replay this game can play";
  for (const std::string& path : foreign) {
    EXPECT_TRUE(std::filesystem::exists(path)) << "cannot be judged here: " << path;
  }
  EXPECT_FALSE(std::filesystem::exists(shortRuns[0])) << "the eleventh newest of ours goes";
  for (std::size_t i = 1; i < shortRuns.size(); ++i) {
    EXPECT_TRUE(std::filesystem::exists(shortRuns[i])) << "one of the ten newest: " << shortRuns[i];
  }

  // Saved from another version, the same folder keeps our files as ours
  // kept theirs.
  std::vector<std::string> theirs;
  for (int i = 0; i < 3; ++i) {
    Replay r = OfKind(1, 1);
    r.gameVersion = "0.9.0";
    theirs.push_back(SaveReplay(r, "replays", start + 2000 + i * 60, 1, &error));
  }
  EXPECT_TRUE(std::filesystem::exists(bestPath));
  EXPECT_TRUE(std::filesystem::exists(shortRuns[1]));
  EXPECT_TRUE(std::filesystem::exists(foreign[0])) << "their best";
  EXPECT_FALSE(std::filesystem::exists(theirs[0]));
  EXPECT_FALSE(std::filesystem::exists(theirs[1]));
  EXPECT_TRUE(std::filesystem::exists(theirs[2])) << "their newest";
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

  // A name another copy of the game took in that second stays theirs.
  const std::string stem = first.substr(0, first.size() - 4);
  std::ofstream(stem + "~3.kvr") << "x";
  const std::string third = SaveReplay(OfKind(1, 3), "replays", 1700000000LL, 10, &error);
  ASSERT_FALSE(third.empty()) << error;
  EXPECT_EQ(third, stem + "~4.kvr");
  std::ifstream theirs(stem + "~3.kvr");
  std::string text;
  std::getline(theirs, text);
  EXPECT_EQ(text, "x");
}

// Copies of the game that end runs of one kind in the same second, all at
// once, each keep their replay: a name is taken by one writer only.
TEST(ReplayFolder, CopiesSavingInTheSameSecondAtOnceEachKeepTheirReplay) {
  ScopedTempDir dir("korvane-replay-race");
  std::filesystem::create_directories("replays");
  constexpr int kCopies = 6;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t children[kCopies];
  for (int k = 0; k < kCopies; ++k) {
    children[k] = fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) {
      close(gate[1]);
      char byte;
      // Every copy waits here until the test lets them all go together.
      const bool released = read(gate[0], &byte, 1) == 0;
      std::string error;
      const std::string path = SaveReplay(OfKind(1, 10 + k), "replays", 1700000000LL, 100, &error);
      _exit(released && !path.empty() ? 0 : 1);
    }
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int saved = 0;
  for (const auto& entry : std::filesystem::directory_iterator("replays")) {
    saved += entry.path().extension() == ".kvr" ? 1 : 0;
  }
  EXPECT_EQ(saved, kCopies);
}

}  // namespace
