// The command-line tools refuse what they cannot do with a message and exit
// status 2 instead of running with a guessed meaning or reporting success:
// numbers that overflow or carry junk, frame numbers before frame 1, a
// folder given as a file, outputs that cannot be written.
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support.h"
#include "tool_options.h"

namespace {

namespace fs = std::filesystem;

// Paths to the built tools, joined onto KORVANE_BINARY_DIR; every test below starts them as
// separate processes through the shell rather than calling their code.
const std::string kSim = std::string(KORVANE_BINARY_DIR) + "/tools/sim/korvane-sim";
const std::string kBot = std::string(KORVANE_BINARY_DIR) + "/tools/bot/korvane-bot";
const std::string kPack = std::string(KORVANE_BINARY_DIR) + "/tools/pack/korvane-pack";
const std::string kAssetgen = std::string(KORVANE_BINARY_DIR) + "/tools/assetgen/korvane-assetgen";

// The result of one tool run. The status is -1 when the process did not exit normally, for example
// when it was killed by a signal, so it never matches an expected 0, 1 or 2.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads the whole file in binary mode, so the exact bytes of stderr can be compared word for word,
// newlines included.
std::string Slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `command` through the shell in the current folder; stdout and stderr
// go to files unless the command redirects them itself.
ToolRun Shell(const std::string& command) {
  ToolRun run;
  // The redirections are appended after the command, so a command that redirects inside braces (as
  // the /dev/full case does) keeps its own target for that stream while the rest still lands in
  // tool.out and tool.err.
  const int raw = std::system((command + " >tool.out 2>tool.err").c_str());
  // std::system returns a POSIX wait status, not the exit code; WIFEXITED and WEXITSTATUS unpack
  // it, so a tool's exit(2) reads as 2 here.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = Slurp("tool.out");
  run.err = Slurp("tool.err");
  return run;
}

// One invocation: the text appended to the tool's path, the exit status it must end with, and a
// piece of text its stderr must contain somewhere.
struct Case {
  const char* args;
  int status;
  const char* said;  // expected in stderr
};

// Checks only that `said` occurs in stderr, unlike the word-for-word test below; a failure prints
// the arguments and the whole stderr.
void Expect(const std::string& tool, const Case& c) {
  const ToolRun run = Shell(tool + " " + c.args);
  EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
  EXPECT_NE(run.err.find(c.said), std::string::npos) << c.args << "\n" << run.err;
}

class ToolOptions : public ::testing::Test {
 protected:
  // A fixture member, so each test builds its own ScopedTempDir before the test body runs and
  // destroys it afterwards.
  ScopedTempDir dir_{"korvane-tools"};
};

TEST_F(ToolOptions, SimRefusesBadNumbersFoldersAndUnwritableOutput) {
  // A real directory, for the cases that pass a folder where a file is expected (--screenshot
  // 2:folder, --input folder).
  fs::create_directories("folder");
  // Ends in a space so that each case's arguments can be appended directly.
  const std::string game = std::string("--game ") + KORVANE_GAME_DIR + " ";
  // Covers overflow, trailing junk, a leading space, negatives, frame numbers below 1, an empty
  // item in a list ("1,,2" is quoted as ""), a missing parent folder, and a folder given as a
  // file.
  const Case cases[] = {
      {"--frames 99999999999999999999999", 2, "number out of range for --frames"},
      {"--frames 1x", 2, "bad number for --frames: \"1x\""},
      {"--frames ' 5'", 2, "bad number for --frames"},
      {"--frames -3", 2, "--frames must not be negative"},
      {"--dump-at 3,-5", 2, "--dump-at takes frame numbers from 1 on, not -5"},
      {"--dump-at 0", 2, "--dump-at takes frame numbers from 1 on, not 0"},
      {"--dump-at 1,,2", 2, "bad number for --dump-at: \"\""},
      {"--dump-every 99999999999999999999", 2, "number out of range for --dump-every"},
      {"--screenshot 0:a.png", 2, "--screenshot takes frame numbers from 1 on"},
      {"--screenshot 2:no-such-folder/a.png", 2, "--screenshot: no folder no-such-folder/"},
      {"--screenshot 2:folder", 2, "--screenshot: folder is a folder"},
      {"--seed -1", 2, "--seed takes 0..4294967295"},
      {"--seed 4294967296", 2, "--seed takes 0..4294967295"},
      {"--result 99999999999999999999", 2, "number out of range for --result"},
      {"--input folder", 2, "cannot read folder: not a file"},
      {"--input missing.txt", 2, "cannot read missing.txt: No such file or directory"},
  };
  for (const Case& c : cases) {
    Expect(kSim + " " + game, c);
  }
}

// korvane-sim and korvane-bot share their option plumbing: every refusal
// is the whole of standard error, word for word as each tool always said it,
// and status 2.
TEST_F(ToolOptions, SimAndBotRefuseInTheirOwnWordsAndNothingElse) {
  fs::create_directories("folder");
  // --shots and --hash quote the absolute path in their messages, while --screenshot and --record
  // quote it as typed; the expectations for the first two are built from the current folder.
  const std::string here = fs::current_path().string();
  struct Exact {
    std::string tool;
    std::string args;
    std::string said;  // the whole of stderr but the last line, "(see TOOL --help)"
  };
  const Exact cases[] = {
      {kSim, "--frames", "korvane-sim: --frames needs a value"},
      {kSim, "--frames 1x", "korvane-sim: bad number for --frames: \"1x\""},
      {kSim, "--frames 99999999999999999999999",
       "korvane-sim: number out of range for --frames: 99999999999999999999999"},
      {kSim, "--dump-at 0", "korvane-sim: --dump-at takes frame numbers from 1 on, not 0"},
      {kSim, "--bogus", "korvane-sim: unknown option --bogus"},
      {kSim, "--start --practice 2",
       "korvane-sim: --start, --practice, --result and --replay each choose where the run "
       "begins: give one"},
      {kSim, "--screenshot 2:no-such-folder/a.png",
       "korvane-sim: --screenshot: no folder no-such-folder/ to write no-such-folder/a.png into"},
      {kSim, "--frame-times folder", "korvane-sim: --frame-times: folder is a folder"},
      {kSim, "--seed 4294967296", "korvane-sim: --seed takes 0..4294967295"},
      {kBot, "--seed", "korvane-bot: --seed needs a value"},
      {kBot, "--seed 1x", "korvane-bot: bad number for --seed: \"1x\""},
      {kBot, "--seed -1", "korvane-bot: --seed takes 0..4294967295"},
      {kBot, "--bot sideways", "korvane-bot: --bot takes plain or dodge, not \"sideways\""},
      {kBot, "--practice 4", "korvane-bot: --practice takes a stage 1..3"},
      {kBot, "--frames 0", "korvane-bot: --frames must be at least 1"},
      {kBot, "--shots no-such-folder",
       "korvane-bot: --shots: no folder " + here + "/no-such-folder"},
      {kBot, "--hash no-such-folder/h.txt",
       "korvane-bot: --hash: cannot write " + here +
           "/no-such-folder/h.txt: No such file or directory"},
      {kBot, "--sideways", "korvane-bot: unknown option --sideways"},
      {kBot, "--frames 99999999999999999999",
       "korvane-bot: number out of range for --frames: 99999999999999999999"},
  };
  for (const Exact& c : cases) {
    const ToolRun run = Shell(c.tool + " " + c.args);
    // The part after the last '/', for example "korvane-sim", which is both the message prefix and
    // the name in the help line.
    const std::string name = c.tool.substr(c.tool.rfind('/') + 1);
    EXPECT_EQ(run.status, 2) << name << " " << c.args;
    // Exact equality, so any extra warning or blank line fails the case.
    EXPECT_EQ(run.err, c.said + "\n(see " + name + " --help)\n") << c.args;
    EXPECT_EQ(run.out, "") << c.args;
  }
  // Checked once after all cases: none of the --screenshot, --shots or --hash refusals may create
  // the folder it complained about.
  EXPECT_FALSE(fs::exists("no-such-folder")) << "a refused path is never made";
}

// Like the game, the runner refuses a folder without the game's data (it
// would draw black frames and leave a save/ folder there), and a replay to
// record into a folder that is not there.
TEST_F(ToolOptions, SimRefusesAFolderWithoutDataAndARecordingWithNoFolder) {
  fs::create_directories("empty");
  const ToolRun empty = Shell(kSim + " --game empty --frames 5");
  EXPECT_EQ(empty.status, 2) << empty.err;
  EXPECT_NE(empty.err.find("korvane-sim: cannot find the game's data (image.kpk, or the image and "
                           "edit folders) in empty\n"),
            std::string::npos)
      << empty.err;
  // is_empty shows the refused run wrote nothing into the folder, not even save/.
  EXPECT_TRUE(fs::is_empty("empty")) << "no save/ made";

  // Without --game the tool uses the current folder, which holds only "empty" and the tool.out and
  // tool.err files.
  const ToolRun here = Shell(kSim + " --frames 5");
  EXPECT_EQ(here.status, 2) << "the current folder holds no data either: " << here.err;
  EXPECT_FALSE(fs::exists("save"));

  const std::string game = std::string("--game ") + KORVANE_GAME_DIR;
  // The recording path is missing two folder levels; the run must refuse before any play and
  // create neither level.
  const ToolRun record = Shell(kSim + " " + game + " --practice 1 --record no/such/r.kvr");
  EXPECT_EQ(record.status, 2) << record.err;
  EXPECT_NE(
      record.err.find("korvane-sim: --record: no folder no/such/ to write no/such/r.kvr into"),
      std::string::npos)
      << record.err;
  EXPECT_FALSE(fs::exists("no")) << "no folder may be created for a mistyped recording";
}

TEST_F(ToolOptions, SimOutputThatCannotBeWrittenFailsTheRun) {
  const std::string game = std::string("--game ") + KORVANE_GAME_DIR;
  // A baseline that does succeed, so the failure below is down to the output device and not to the
  // options.
  const ToolRun good = Shell(kSim + " " + game + " --frames 2 --dump-at 2 --screenshot 2:shot.png");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_NE(good.out.find("\"frame\":2"), std::string::npos);
  EXPECT_TRUE(fs::exists("shot.png"));

  // Standard output on a full device: the dumps are lost, so is the run.
  const ToolRun full = Shell("{ " + kSim + " " + game + " --frames 2 --dump-at 1 >/dev/full; }");
  EXPECT_EQ(full.status, 2) << full.err;
  EXPECT_NE(full.err.find("could not write the state dumps"), std::string::npos) << full.err;
}

TEST_F(ToolOptions, PackRefusesWhatItCannotDoAndSaysWhatItDid) {
  // One 3-byte file, which gives the "1 file (3 bytes)" summary and the single listed member
  // checked below.
  fs::create_directories("src/etc");
  std::ofstream("src/etc/sky.dat") << "sky";
  fs::create_directories("empty");
  // The statuses differ on purpose: 2 for refused options, 1 for a --list that fails on the file
  // itself, and 0 with a warning for an empty source folder.
  const Case cases[] = {
      {"src no/such/folder/a.kpk", 2,
       "the folder no/such/folder for no/such/folder/a.kpk does "
       "not exist; create it first"},
      {"src a.kpk --key ''", 2, "the key must not be empty"},
      {"missing a.kpk", 2, "SRC_DIR missing is not a folder"},
      {"src src", 2, "OUT_FILE src is a folder"},
      {"--list", 2, "--list needs a value"},
      {"--list missing.kpk", 1, "missing.kpk: No such file or directory"},
      {"empty empty.kpk", 0, "warning: empty holds no files; empty.kpk is an empty archive"},
  };
  for (const Case& c : cases) {
    Expect(kPack, c);
  }
  EXPECT_FALSE(fs::exists("no")) << "no folder may be created for a mistyped output";

  const ToolRun packed = Shell(kPack + " src a.kpk --key SomeKeys");
  ASSERT_EQ(packed.status, 0) << packed.err;
  // find must return 0: the summary opens stdout and is not merely somewhere in it.
  EXPECT_EQ(packed.out.find("korvane-pack: packed 1 file (3 bytes) from src into a.kpk"), 0u)
      << packed.out;
  const ToolRun listed = Shell(kPack + " --list a.kpk --key SomeKeys");
  EXPECT_EQ(listed.status, 0) << listed.err;
  // The size is right-aligned in a 10-character column, then two spaces, then the path inside the
  // source folder, then a count line.
  EXPECT_EQ(listed.out, "         3  etc/sky.dat\n1 member\n");
  // The same archive opened with another key exits with 1, not 2, and names both possible causes.
  Expect(kPack,
         {"--list a.kpk --key OtherKey", 1, "a.kpk is damaged or was packed with another key"});
}

TEST_F(ToolOptions, AssetgenRefusesABadTileAnEmptySelectionAndAnUnwritableFolder) {
  // A regular file, so that --out file/sub needs a folder inside a file and cannot be created.
  std::ofstream("file") << "not a folder";
  const Case cases[] = {
      {"--out out --tile abc --contact-sheet s.png", 2, "--tile takes a size of 32 to 1024"},
      {"--out out --tile 64x", 2, "not '64x'"},
      {"--out out --tile 16", 2, "not '16'"},
      {"--out out --only image/nothing", 2, "--only image/nothing matches no picture"},
      {"--verify out --only etc/", 2, "--only etc/ matches no picture"},
      {"--out file/sub --only image/etc/sky", 2, "cannot write to --out file/sub"},
  };
  for (const Case& c : cases) {
    Expect(kAssetgen, c);
  }
  // One line, not one error per picture.
  const ToolRun unwritable = Shell(kAssetgen + " --out file/sub --only image/etc");
  // Exactly one newline: a single refusal for the whole selection.
  EXPECT_EQ(std::count(unwritable.err.begin(), unwritable.err.end(), '\n'), 1) << unwritable.err;
  // "out" was named in several refused cases above; none of them may have generated it.
  EXPECT_FALSE(fs::exists("out")) << "nothing is generated after a refused option";
}

// The shared parser as a library: what a tool sees of a command line, and
// the refusals a later tool (the score server) gets by using it.
TEST(ToolOptionLibrary, WalksOptionsAndValuesAndRefusesWithStatusTwo) {
  char a0[] = "korvane-x";
  char a1[] = "--frames";
  char a2[] = "12";
  char a3[] = "--seed";
  // The argv array ends in a null pointer, as a real one does; the count of 4 excludes that entry.
  // Mutable char arrays are used because argv is char*.
  char* argv[] = {a0, a1, a2, a3, nullptr};
  OptionReader args{"korvane-x", 4, argv};
  std::string option;
  ASSERT_TRUE(NextOption(&args, &option));
  EXPECT_EQ(option, "--frames");
  // OptionValue consumes "12" after "--frames"; ParseWholeNumber turns it into 12.
  EXPECT_EQ(ParseWholeNumber(args, OptionValue(&args), "--frames"), 12);
  ASSERT_TRUE(NextOption(&args, &option));
  EXPECT_EQ(option, "--seed");
  // EXPECT_EXIT runs the statement in a child process, so in this process the reader still stands
  // after "--seed" and the next NextOption finds nothing. The regex is anchored at both ends, so
  // it must match the whole of stderr.
  EXPECT_EXIT(OptionValue(&args), testing::ExitedWithCode(2),
              "^korvane-x: --seed needs a value\n\\(see korvane-x --help\\)\n$");
  EXPECT_FALSE(NextOption(&args, &option));

  struct Bad {
    const char* text;
    const char* said;
  };
  // Each text must be refused: empty, surrounding spaces, a doubled sign, a hex prefix, and
  // 9223372036854775808, which is one more than INT64_MAX.
  const Bad bad[] = {
      {"", "bad number for --n: \"\""},
      {" 5", "bad number for --n"},
      {"5 ", "bad number for --n"},
      {"1x", "bad number for --n: \"1x\""},
      {"--5", "bad number for --n"},
      {"0x10", "bad number for --n"},
      {"9223372036854775808", "number out of range for --n: 9223372036854775808"},
  };
  for (const Bad& b : bad) {
    EXPECT_EXIT(ParseWholeNumber(args, b.text, "--n"), testing::ExitedWithCode(2), b.said)
        << b.text;
  }
  // The lowest int64 is accepted, so the range is the full signed 64-bit one.
  EXPECT_EQ(ParseWholeNumber(args, "-9223372036854775808", "--n"), INT64_MIN);
  EXPECT_EQ(ParseFrameNumber(args, "1", "--at"), 1);
  EXPECT_EXIT(ParseFrameNumber(args, "0", "--at"), testing::ExitedWithCode(2),
              "--at takes frame numbers from 1 on, not 0");

  // The score server's form: one line with its own note, and ranges.
  OptionReader server{"korvane-server", 4, argv};
  // With a helpNote the refusal becomes one line, with the note in brackets, instead of the
  // two-line "(see ... --help)" form.
  server.helpNote = "--help lists the options";
  EXPECT_EXIT(OptionFail(server, "unknown option \"x\""), testing::ExitedWithCode(2),
              "^korvane-server: unknown option \"x\" \\(--help lists the options\\)\n$");
  // Both bounds are inclusive: 0 and 65535 pass for a port range of 0..65535.
  EXPECT_EQ(ParseNumberInRange(server, "0", "--port", 0, 65535), 0);
  EXPECT_EQ(ParseNumberInRange(server, "65535", "--port", 0, 65535), 65535);
  // Ranges may lie below zero: -3 falls within -5..5.
  EXPECT_EQ(ParseNumberInRange(server, "-3", "--off", -5, 5), -3);
  // Empty text, one past each bound, junk, and overflow in both directions all give the same range
  // message, which quotes the text as given.
  for (const char* text :
       {"", "65536", "-1", "1x", "99999999999999999999", "-99999999999999999999"}) {
    EXPECT_EXIT(ParseNumberInRange(server, text, "--port", 0, 65535), testing::ExitedWithCode(2),
                "--port takes a whole number from 0 to 65535, not \"" + std::string(text) + "\"")
        << text;
  }

  // A relative path is joined onto the start folder, an absolute one is kept as it is, and an
  // empty one stays empty.
  EXPECT_EQ(FromStartDirectory("/start", "out/a.png"), "/start/out/a.png");
  EXPECT_EQ(FromStartDirectory("/start", "/abs/a.png"), "/abs/a.png");
  EXPECT_EQ(FromStartDirectory("/start", ""), "");
}

}  // namespace
