// The ranking files: creation, insertion, the new-score mark, damaged files
// and the atomic replacement.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data/score_table.h"
#include "platform/datafile.h"
#include "test_support.h"

namespace {

std::string ReadText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const char* path, const std::string& text) {
  std::filesystem::create_directories("save");
  std::ofstream(path, std::ios::binary) << text;
}

std::string Places(std::initializer_list<int> scores) {
  std::ostringstream text;
  int place = 1;
  for (int s : scores) {
    text << place++ << ',' << s << '\n';
  }
  return text.str();
}

constexpr const char* kStage1 = "save/stage1_score.dat";
constexpr const char* kAll = "save/stageall_score.dat";

class ScoreTableTest : public ::testing::Test {
 protected:
  ScopedTempDir dir{"korvane-score"};
};

TEST_F(ScoreTableTest, LoadingAMissingRankingCreatesEmptyPlaces) {
  ScoreTable table;
  EXPECT_EQ(LoadScoreTable(&table, 1), 0);
  for (int s : table.scores) {
    EXPECT_EQ(s, -1);
  }
  EXPECT_EQ(ReadText(kStage1), Places({-1, -1, -1, -1, -1, -1, -1}));
  EXPECT_FALSE(std::filesystem::exists("save/stage1_score.dat.tmp"));
}

TEST_F(ScoreTableTest, RegisterIntoAFreshRanking) {
  RegisterScore(500, 1);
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
    RegisterScore(c.score, 4);
    EXPECT_EQ(ReadText(kAll), c.after) << c.before;
    EXPECT_FALSE(std::filesystem::exists("save/stageall_score.dat.tmp"));
  }
}

TEST_F(ScoreTableTest, NewScoreRowStopsLoading) {
  WriteText(kStage1, "1,900\n2,800\nnew_score,800\n4,700\n");
  ScoreTable table;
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
  // A directory where the temporary file would go makes the write fail.
  std::filesystem::create_directories("save/stage1_score.dat.tmp");
  RegisterScore(100, 1);
  EXPECT_EQ(ReadText(kStage1), before);
}

TEST_F(ScoreTableTest, AFailedWriteIsNamedOnceWithItsReason) {
  ForgetReportedRankingFailures();
  const std::string before = Places({9, 8, 7, 6, 5, 4, 3}) + "new_score,3\n";
  WriteText(kStage1, before);
  std::filesystem::create_directories("save/stage1_score.dat.tmp");
  testing::internal::CaptureStderr();
  RegisterScore(100, 1);
  RegisterScore(200, 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "korvane: cannot save the ranking save/stage1_score.dat: Is a directory; the old file "
            "stays as it was\n")
      << "one line for two failed saves";
  EXPECT_EQ(ReadText(kStage1), before);

  // Another file is news again.
  std::filesystem::create_directories("save/stage2_score.dat.tmp");
  testing::internal::CaptureStderr();
  RegisterScore(100, 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("save/stage2_score.dat"),
            std::string::npos);
}

TEST_F(ScoreTableTest, ASaveFolderThatCannotBeMadeIsReportedAndReadsEmpty) {
  ForgetReportedRankingFailures();
  // A file where the folder should be: no write can succeed, even as root.
  std::ofstream("save") << "not a folder";
  testing::internal::CaptureStderr();
  ScoreTable table;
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

TEST_F(ScoreTableTest, RankingNumbersOutsideTheFourAreIgnored) {
  RegisterScore(100, 0);
  RegisterScore(100, 5);
  ScoreTable table{};
  EXPECT_EQ(LoadScoreTable(&table, 9), 0);
  EXPECT_FALSE(std::filesystem::exists("save"));
}

}  // namespace
