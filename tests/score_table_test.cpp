// The ranking files: creation, insertion, the new-score mark, damaged files
// and the atomic replacement.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/score_table.h"
#include "platform/datafile.h"
#include "test_support.h"

namespace {

// Reads the whole file in binary so that "\r\n" and stray bytes compare exactly; a file that
// cannot be opened gives an empty string.
std::string ReadText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The ranking paths all sit under save/, so the folder is made first; the text is written in
// binary so that the exact bytes land, "\r\n" and 0xff included.
void WriteText(const char* path, const std::string& text) {
  std::filesystem::create_directories("save");
  std::ofstream(path, std::ios::binary) << text;
}

// Numbers the rows from 1 in the "place,score" form the rankings use: Places({500, -1}) gives
// "1,500\n2,-1\n".
std::string Places(std::initializer_list<int> scores) {
  std::ostringstream text;
  int place = 1;
  for (int s : scores) {
    text << place++ << ',' << s << '\n';
  }
  return text.str();
}

// Files in save/ that are neither a ranking nor its lock: temporaries a
// write left behind.
std::vector<std::string> Leftovers() {
  std::vector<std::string> found;
  std::error_code ignored;
  // The error_code form makes a missing save/ folder yield an empty list instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator("save", ignored)) {
    const std::string ext = entry.path().extension().string();
    // A ranking's lock file may stay behind after a write; only other names count as leftovers.
    if (ext != ".dat" && ext != ".lock") {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

// Stderr into a pipe until Take(): gtest's own capture goes through a file,
// which a test that keeps files from growing could not write.
class PipedStderr {
 public:
  PipedStderr() {
    // Flushing first sends text already buffered to the real stderr, not into the pipe.
    std::fflush(stderr);
    // If the pipe cannot be made, fd 2 is left alone and both descriptors stay -1.
    if (pipe(fds_) == 0) {
      saved_ = dup(2);
      dup2(fds_[1], 2);
      // Fd 2 now holds the only copy of the pipe's write end, so once Take() points fd 2 back, the
      // read below sees end of file.
      close(fds_[1]);
    }
  }
  // The pipe is read only after the code under test has finished writing, so the captured text has
  // to fit in the pipe's buffer.
  std::string Take() {
    std::fflush(stderr);
    // Replacing fd 2 closes the pipe's last write end, which lets the read loop stop at end of
    // file.
    dup2(saved_, 2);
    close(saved_);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;) {
      said.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds_[0]);
    return said;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

// Ranking 1's file; kAll is the file that registering under ranking number 4 rewrites.
constexpr const char* kStage1 = "save/stage1_score.dat";
constexpr const char* kAll = "save/stageall_score.dat";

class ScoreTableTest : public ::testing::Test {
 protected:
  ScopedTempDir dir{"korvane-score"};
};

TEST_F(ScoreTableTest, LoadingAMissingRankingCreatesEmptyPlaces) {
  // Loading a ranking that does not exist writes seven empty rows, with no new_score row, and
  // returns 0.
  ScoreTable table;
  EXPECT_EQ(LoadScoreTable(&table, 1), 0);
  for (int s : table.scores) {
    EXPECT_EQ(s, -1);
  }
  EXPECT_EQ(ReadText(kStage1), Places({-1, -1, -1, -1, -1, -1, -1}));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ScoreTableTest, RegisterIntoAFreshRanking) {
  RegisterScore(500, 1);
  // A registration appends a "new_score,<score>" row after the seven places; loading returns that
  // row's score.
  EXPECT_EQ(ReadText(kStage1), Places({500, -1, -1, -1, -1, -1, -1}) + "new_score,500\n");
  ScoreTable table;
  EXPECT_EQ(LoadScoreTable(&table, 1), 500);
  EXPECT_EQ(table.scores[0], 500);
  EXPECT_EQ(table.scores[6], -1);
}

TEST_F(ScoreTableTest, RegisterInsertsDropsAndMarks) {
  struct Case {
    std::string before;
    int score;
    std::string after;
  };
  // Each case is traced through insertion. 300 replaces the lowest place, 200. 100 places nowhere
  // among seven 1000s, yet it still becomes the new_score row. 60 goes first, the old mark gives
  // way to the new one, and 10 moves down to the sixth place. Rows split by ';' are still read as
  // places when registering, so 65 lands between 70 and 60. Unreadable text gives seven empty
  // places before the insertion.
  const Case cases[] = {
      {Places({900, 800, 700, 600, 500, 400, 200}), 300,
       Places({900, 800, 700, 600, 500, 400, 300}) + "new_score,300\n"},
      {Places({1000, 1000, 1000, 1000, 1000, 1000, 1000}), 100,
       Places({1000, 1000, 1000, 1000, 1000, 1000, 1000}) + "new_score,100\n"},
      {Places({50, 40, 30, 20, 10, -1, -1}) + "new_score,10\n", 60,
       Places({60, 50, 40, 30, 20, 10, -1}) + "new_score,60\n"},
      {"1;70\n2;60\n", 65, Places({70, 65, 60, -1, -1, -1, -1}) + "new_score,65\n"},
      {"garbage", 5, Places({5, -1, -1, -1, -1, -1, -1}) + "new_score,5\n"},
  };
  for (const Case& c : cases) {
    WriteText(kAll, c.before);
    // Ranking number 4 writes kAll.
    RegisterScore(c.score, 4);
    EXPECT_EQ(ReadText(kAll), c.after) << c.before;
    EXPECT_TRUE(Leftovers().empty()) << c.before;
  }
}

TEST_F(ScoreTableTest, NewScoreRowStopsLoading) {
  WriteText(kStage1, "1,900\n2,800\nnew_score,800\n4,700\n");
  ScoreTable table;
  // Places after the new_score row are not touched, so they keep 12345; the row "4,700" is never
  // read.
  for (int& s : table.scores) {
    s = 12345;
  }
  EXPECT_EQ(LoadScoreTable(&table, 1), 800);
  EXPECT_EQ(table.scores[0], 900);
  EXPECT_EQ(table.scores[1], 800);
  for (int i = 2; i < kRankingPlaces; ++i) {
    EXPECT_EQ(table.scores[i], 12345) << i;
  }
}

TEST_F(ScoreTableTest, DamagedFilesReadAsEmptyPlaces) {
  struct Case {
    const char* text;
    int first;
    int second;
  };
  // A row cut short or with a non-number score empties only its own place, and later rows are
  // still read, as "2,300" shows. Without a new_score row, loading returns 0.
  const Case cases[] = {
      {"1,500\n2,", 500, -1},      {"", -1, -1},    {"\x01\xff junk;;;\n", -1, -1},
      {"1,abc\n2,300\n", -1, 300}, {"1\n", -1, -1},
  };
  for (const Case& c : cases) {
    WriteText(kStage1, c.text);
    ScoreTable table;
    EXPECT_EQ(LoadScoreTable(&table, 1), 0) << c.text;
    EXPECT_EQ(table.scores[0], c.first) << c.text;
    EXPECT_EQ(table.scores[1], c.second) << c.text;
    EXPECT_EQ(table.scores[6], -1) << c.text;
  }
}

TEST_F(ScoreTableTest, FailedWriteLeavesTheOldRanking) {
  const std::string before = Places({9, 8, 7, 6, 5, 4, 3}) + "new_score,3\n";
  WriteText(kStage1, before);
  {
    // While it lives, the rewrite cannot be written. The old ranking has to survive byte for byte,
    // and no temporary file may stay in save/.
    ScopedNoFileGrowth full;
    RegisterScore(100, 1);
  }
  EXPECT_EQ(ReadText(kStage1), before);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ScoreTableTest, AFailedWriteIsNamedOnceWithItsReason) {
  // Failures are named once per file, so the memory of earlier reports is cleared before this test
  // counts lines.
  ForgetReportedRankingFailures();
  const std::string before = Places({9, 8, 7, 6, 5, 4, 3}) + "new_score,3\n";
  WriteText(kStage1, before);
  ScopedNoFileGrowth full;
  // The capture goes through a pipe because gtest's own capture file could not grow under
  // ScopedNoFileGrowth.
  PipedStderr first;
  RegisterScore(100, 1);
  RegisterScore(200, 1);
  const std::string said = first.Take();
  EXPECT_EQ(said,
            "korvane: cannot save the ranking save/stage1_score.dat: File too large; the old file "
            "stays as it was\n")
      << "one line for two failed saves";
  EXPECT_EQ(ReadText(kStage1), before);

  // Another file is news again.
  PipedStderr second;
  // Ranking 2 is a different file, so its failure is printed even though ranking 1's was already
  // named.
  RegisterScore(100, 2);
  EXPECT_NE(second.Take().find("save/stage2_score.dat"), std::string::npos);
}

TEST_F(ScoreTableTest, ASaveFolderThatCannotBeMadeIsReportedAndReadsEmpty) {
  ForgetReportedRankingFailures();
  // A file where the folder should be: no write can succeed, even as root.
  std::ofstream("save") << "not a folder";
  testing::internal::CaptureStderr();
  ScoreTable table;
  // Even when no file can be written, the table in memory still comes back as seven empty places
  // and the call returns 0.
  EXPECT_EQ(LoadScoreTable(&table, 3), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot save the ranking save/stage3_score.dat: Not a directory\n"),
            std::string::npos)
      << "no old file to speak of: " << said;
  for (int s : table.scores) {
    EXPECT_EQ(s, -1);
  }
  EXPECT_EQ(ReadText("save"), "not a folder");
}

// Two copies of the game register at once, both held between their read
// and their write until the other has read too (or a second has passed).
// Without the lock both read the same old ranking, and whichever writes last
// drops the other's score; sharing one temporary file, one write even fails.
// With it the second reads only after the first has written.
std::atomic<int>* arrivedAtMerge = nullptr;

void WaitForTheOtherWriter() {
  // The counter lives in a shared anonymous mapping, so both forked children add to the same
  // atomic and each sees the other arrive.
  arrivedAtMerge->fetch_add(1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (arrivedAtMerge->load() < 2 && std::chrono::steady_clock::now() < until) {
    usleep(1000);
  }
}

TEST_F(ScoreTableTest, RegistrationsFromTwoProcessesAtOnceBothLand) {
  WriteText(kStage1, Places({900, 800, 700, 600, 500, 400, 300}) + "new_score,300\n");
  void* shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  arrivedAtMerge = new (shared) std::atomic<int>(0);
  pid_t children[2];
  const int scores[2] = {650, 350};
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) {
      // The hook is set only in the child, so the parent's own registrations are not held.
      SetRankingMergeHookForTests(WaitForTheOtherWriter);
      testing::internal::CaptureStderr();
      RegisterScore(scores[k], 1);
      // _exit ends the child without running gtest's teardown; the exit status is 1 if the
      // registration printed anything.
      _exit(testing::internal::GetCapturedStderr().empty() ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer said something";
  }
  munmap(shared, sizeof(std::atomic<int>));
  arrivedAtMerge = nullptr;
  const std::string after = ReadText(kStage1);
  // Either order gives the same places. 650 first: it takes fourth place and drops 300, and 350
  // then places nowhere. 350 first: it drops 300, and 650 then drops 350. Only the new_score row
  // shows which writer came last.
  EXPECT_EQ(after.substr(0, after.find("new_score")), Places({900, 800, 700, 650, 600, 500, 400}))
      << after;
  EXPECT_TRUE(after == Places({900, 800, 700, 650, 600, 500, 400}) + "new_score,650\n" ||
              after == Places({900, 800, 700, 650, 600, 500, 400}) + "new_score,350\n")
      << after;
  EXPECT_TRUE(Leftovers().empty());
}

// Garbage in a ranking is named with the file and the line; the table and
// the file stay as the rules read them, and a file is named once until it
// changes.
TEST_F(ScoreTableTest, GarbageIsNamedWithItsLineAndReadAsTheRulesSay) {
  ForgetReportedRankingFailures();
  struct Case {
    std::string text;
    int first;
    int second;
    std::string said;  // exactly
  };
  const std::string full = Places({900, 800, 700, 600, 500, 400, 300});
  // The CRLF case reuses full from its 12th byte, which skips the rows "1,900\n" and "2,800\n".
  // Its message quotes "2;x" without the '\r', so line ends are trimmed before a row is judged. A
  // bad row inside the places empties that place. A row after new_score or after the seventh place
  // is only named.
  const Case cases[] = {
      {full + "new_score,300\n", 900, 800, ""},
      {full, 900, 800, ""},
      {"1,500\n2,abc\n3,300\n", 500, -1,
       "korvane: save/stage1_score.dat:2: \"2,abc\" is not a place and a score; place 2 reads "
       "as empty\n"
       "korvane: save/stage1_score.dat:4: the file ends after 3 of its 7 places; the places "
       "after that read as empty\n"},
      {full + "new_score,300\nleft over\n", 900, 800,
       "korvane: save/stage1_score.dat:9: \"left over\" is not a place and a score; the rest "
       "of the file is ignored\n"},
      {full + "8,5\n", 900, 800,
       "korvane: save/stage1_score.dat:8: \"8,5\" is not a place and a score; a row after the "
       "seventh place is ignored\n"},
      {"", -1, -1,
       "korvane: save/stage1_score.dat: the file holds no places; all 7 read as empty\n"},
      {"1,900\r\n2;x\r\n" + full.substr(12), 900, -1,
       "korvane: save/stage1_score.dat:2: \"2;x\" is not a place and a score; place 2 reads as "
       "empty\n"},
  };
  for (const Case& c : cases) {
    WriteText(kStage1, c.text);
    ScoreTable table;
    testing::internal::CaptureStderr();
    LoadScoreTable(&table, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.text;
    EXPECT_EQ(table.scores[0], c.first) << c.text;
    EXPECT_EQ(table.scores[1], c.second) << c.text;
    EXPECT_EQ(ReadText(kStage1), c.text) << "loading leaves the file alone";
    testing::internal::CaptureStderr();
    // A second load of the same unchanged file prints nothing.
    LoadScoreTable(&table, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said once: " << c.text;
  }

  // Registering reads the places only: a place it cannot read is named, and
  // the rewrite leaves it out as the rules say.
  ForgetReportedRankingFailures();
  WriteText(kStage1, "1,500\n2,abc\n");
  testing::internal::CaptureStderr();
  // Registering names each place it cannot read, saying that the rewrite leaves it out. It does
  // not report a missing tail the way loading does.
  RegisterScore(100, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "korvane: save/stage1_score.dat:2: \"2,abc\" is not a place and a score; place 2 "
            "reads as empty; the new ranking leaves it out\n"
            "korvane: save/stage1_score.dat:2: \"abc\" is not a place and a score; place 3 "
            "reads as empty; the new ranking leaves it out\n");
  // Only 500 survives from the old file; 100 takes second place and the rest stay empty.
  EXPECT_EQ(ReadText(kStage1), Places({500, 100, -1, -1, -1, -1, -1}) + "new_score,100\n");
}

TEST_F(ScoreTableTest, RankingNumbersOutsideTheFourAreIgnored) {
  // Ranking numbers outside 1 to 4 neither write nor read anything, so no save/ folder appears and
  // loading returns 0.
  RegisterScore(100, 0);
  RegisterScore(100, 5);
  ScoreTable table{};
  EXPECT_EQ(LoadScoreTable(&table, 9), 0);
  EXPECT_FALSE(std::filesystem::exists("save"));
}

}  // namespace
