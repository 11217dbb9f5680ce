// korvane-check on small fixture directories: exit status, and every kind of
// diagnostic with its file and line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kCheck = std::string(KORVANE_BINARY_DIR) + "/tools/check/korvane-check";

struct RunResult {
  int status;
  std::string out;
};

// Runs korvane-check through the shell and returns its exit code and all of its output. The "2>&1"
// sends stderr into the same pipe, so diagnostics and the summary line land in one string that the
// tests search. The result starts as {-1, ""}, so a pipe that cannot be opened reads as status -1
// with no text.
RunResult RunCheck(const std::string& args) {
  RunResult result{-1, ""};
  FILE* pipe = popen((kCheck + " " + args + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char buffer[4096];
  size_t n = 0;
  // The loop reads in 4096-byte chunks until fread returns 0. Each chunk is appended with its byte
  // count because the buffer is not NUL-terminated.
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    result.out.append(buffer, n);
  }
  const int status = pclose(pipe);
  // pclose returns a wait status, not an exit code. Only a normal exit is decoded; a child ended
  // by a signal gives -1, which no test expects, since they check 0, 1 or 2.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Creates edit/ first so that the stream can open. Binary mode writes each "\n" as is, so the line
// numbers the tool reports match the newline count in the text. The temporary stream flushes and
// closes at the end of the statement, before the tool runs.
void Write(const fs::path& dir, const char* name, const std::string& text) {
  fs::create_directories(dir / "edit");
  std::ofstream(dir / "edit" / name, std::ios::binary) << text;
}

// Copies the repository's data/edit tree into the fixture, overwriting any files already there.
// Tests then edit the copy, never the shipped files.
void CopyShippedEditFiles(const fs::path& dir) {
  fs::create_directories(dir / "edit");
  fs::copy(fs::path(KORVANE_SOURCE_DIR) / "data" / "edit", dir / "edit",
           fs::copy_options::overwrite_existing | fs::copy_options::recursive);
}

// Each test gets its own temporary directory. Its root is passed to the tool, which reads the
// edit/ files under it.
class CheckToolTest : public ::testing::Test {
 protected:
  ScopedTempDir dir{"korvane-check"};
};

// The shipped stages are written to the rules: nothing in them makes the game
// do other than their author meant.
TEST_F(CheckToolTest, ShippedEditFilesAreClean) {
  CopyShippedEditFiles(dir.Path());
  const RunResult r = RunCheck(dir.Path().string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("0 error(s), 0 warning(s)"), std::string::npos) << r.out;
}

// Across these tests the exit codes are: 0 for nothing found, 1 for warnings only, and 2 for any
// error or bad argument.
TEST_F(CheckToolTest, WarningsOnlyExitWithOne) {
  CopyShippedEditFiles(dir.Path());
  std::ifstream in(dir.Path() / "edit" / "bullet_edit.dat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The shipped file defines bullet 1 on its first data row.
  const long long appendedLine = std::count(text.begin(), text.end(), '\n') + 1;
  text += "1,MULTI,60,1,0,30,4,0,60,0,1,0,0,EBullet1\n";
  Write(dir.Path(), "bullet_edit.dat", text);
  const RunResult r = RunCheck(dir.Path().string());
  EXPECT_EQ(r.status, 1) << r.out;
  const std::string expected = "edit/bullet_edit.dat:" + std::to_string(appendedLine) +
                               ": warning: identifier 1 defined twice "
                               "(also at edit/bullet_edit.dat:2)";
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
}

// The other files skip a line that starts with "#" or a tab; a stage file
// reads it as a row, and its event happens.
TEST_F(CheckToolTest, AHashOrTabRowInAStageIsNamedAsNoComment) {
  CopyShippedEditFiles(dir.Path());
  std::ifstream in(dir.Path() / "edit" / "stage1_edit.dat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The "#" row lands on this line and the tab row on the next.
  const long long first = std::count(text.begin(), text.end(), '\n') + 1;
  // In the C++ literal each "\\" is one backslash in the file, so both rows carry a time column
  // such as "+0\0\0" after their leading "#" or tab.
  text += "#+0\\0\\0,1,640,120,NONE,2\n\t+0\\0\\0,2,640,200,NONE,2\n";
  Write(dir.Path(), "stage1_edit.dat", text);
  const RunResult r = RunCheck(dir.Path().string());
  EXPECT_EQ(r.status, 1) << r.out;
  const std::string where = "edit/stage1_edit.dat:";
  // The third fragment is the end of the event text reported for the tab row, whose position is
  // (640, 200).
  const std::string expected[] = {
      where + std::to_string(first) +
          ": warning: a row that starts with \"#\" is not a comment in a stage file: the time "
          "column is text, so the game reads the row \"#+0\\0\\0,1,640,120,NONE,2\" as any "
          "other; the event happens: enemy 1 at \"#+0\\0\\0\" (",
      where + std::to_string(first + 1) +
          ": warning: a row that starts with a tab is not skipped in a stage file",
      ") from (640, 200)",
  };
  // Each fragment is searched for on its own, so the order of the messages is not checked.
  for (const std::string& line : expected) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n---\n" << r.out;
  }
}

// Builds every file by hand and leaves out stage3_edit.dat. The tool therefore also reports that
// file as missing, and the errors make the exit code 2.
TEST_F(CheckToolTest, EveryDiagnosticNamesFileAndLine) {
  const fs::path d = dir.Path();
  Write(d, "bullet_edit.dat",
        "h\n"
        "1,MULTI,10,3,15,0,4,0,60,0,1,0,0,EBullet1\n"
        "1,MULTI,10,3,15,0,4,0,60,0,1,0,0,EBullet1\n"
        "2,ZIGZAG,10,60,15,0,4,0,60,0,1,0,0,EBullet1\n"
        "600,MULTI,10,3,15,0,4,0,60,0,1,0,0,EBullet1\n");
  Write(d, "enemy_edit.dat",
        "h\n"
        "1,RED,100,20,10,1\\7\n"
        "2,PURPLE,1,1,1,0\n"
        "3,ENEMY6,1,1,1,2\n"
        "4,BOSS1,1,0,100,0\n"
        "5,BOSSA1,0,0,10,0\n");
  Write(d, "enemy_pattern_edit.dat", "h\n1,Line,-10,+0,3,0,All,0,0\n");
  // Builds "1" followed by thirty "\1", a list of 31 pattern numbers, for the row that must bring
  // the "move program cut" error.
  std::string longList = "1";
  for (int i = 0; i < 30; ++i) {
    longList += "\\1";
  }
  Write(d, "stage1_edit.dat",
        "h\n"
        "0\\1\\0,1,640,100,NONE,1\n"
        "0\\2\\0,5,0,0,NONE,0\n"
        "0\\2\\0,4,640,240,NONE,9\n"
        "0\\3\\0,8,640,240,NONE,1\n"
        "0\\4\\0,1,640,240,NONE," +
            longList +
            "\n"
            "0\\5\\0,1,640,x,NONE,0\n");
  // The only event sits at frame 0, so no spawn frame lies above 0.
  Write(d, "stage2_edit.dat", "h\n0\\0\\0,1,640,240,NONE,0\n");
  const RunResult r = RunCheck(d.string());
  EXPECT_EQ(r.status, 2) << r.out;
  const char* expected[] = {
      "edit/bullet_edit.dat:3: warning: identifier 1 defined twice",
      "edit/bullet_edit.dat:4: warning: unknown bullet kind key \"ZIGZAG\"",
      "edit/bullet_edit.dat:5: error: identifier 600 is outside 1..511: the game ignores the row",
      "edit/enemy_edit.dat:2: error: bullet 7 is used but never defined",
      "edit/enemy_edit.dat:3: error: unknown enemy type key \"PURPLE\": the game ignores the whole "
      "row",
      "edit/enemy_edit.dat:4: error: enemy 3 (ENEMY6) can fire 120 bullets in one frame",
      "edit/stage1_edit.dat:2: warning: time \"0\\1\\0\" (frame 60) is before frame 90",
      "edit/stage1_edit.dat:3: error: BOSSA1 event comes before its boss BOSS1",
      "edit/stage1_edit.dat:4: error: pattern 9 is used but never defined",
      "edit/stage1_edit.dat:5: error: enemy definition 8 is used but never defined",
      "edit/stage1_edit.dat:6: error: move program cut at 100 words",
      "edit/stage1_edit.dat:7: error: row breaks the syntax at column 4 (y) at line 7, column 13: "
      "y should be a number but reads \"x,NONE,0\"",
      "edit/stage1_edit.dat:7: error: a typo at line 7, column 13 (\"x,NONE,0\") splits this row: "
      "the game reads 3 rows from it and makes 1 event(s): enemy 1 at \"0\\5\\0\" (frame 300)",
      "edit/stage2_edit.dat: error: no event with a spawn frame above 0",
      "edit/stage3_edit.dat: error: file missing",
  };
  for (const char* line : expected) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n---\n" << r.out;
  }
}

TEST_F(CheckToolTest, DumpStageGivesPrototypesAndEvents) {
  CopyShippedEditFiles(dir.Path());
  const RunResult r = RunCheck(dir.Path().string() + " --dump-stage 2");
  ASSERT_EQ(r.status, 0) << r.out;
  // rfind(prefix, 0) == 0 is a starts-with test: the dump must open with the stage number it was
  // asked for.
  EXPECT_EQ(r.out.rfind("{\"stage\":2,", 0), 0u) << r.out.substr(0, 200);
  for (const char* key :
       {"\"enemyPrototypes\":[{\"id\":1,\"x\":", "\"stageEvents\":[{\"x\":", "\"spawnFrame\":",
        "\"moveProgram\":[", "\"bulletSlots\":[{\"kind\":", "\"dropItem\":", "\"hitRadius\":"}) {
    EXPECT_NE(r.out.find(key), std::string::npos) << key;
  }
}

// --help exits 0. No argument, a directory that does not exist, and a stage outside 1..3 all exit
// 2.
TEST_F(CheckToolTest, UsageAndBadArguments) {
  EXPECT_EQ(RunCheck("--help").status, 0);
  EXPECT_EQ(RunCheck("").status, 2);
  EXPECT_EQ(RunCheck((dir.Path() / "nowhere").string()).status, 2);
  EXPECT_EQ(RunCheck(dir.Path().string() + " --dump-stage 7").status, 2);
}

}  // namespace
