// Where the rankings and replays go: beside the data of a game run from its
// build folder, under the XDG data folder for an installed one.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/game_folder.h"
#include "data/save_folder.h"
#include "data/score_table.h"
#include "test_support.h"

namespace {

TEST(SaveFolder, InstalledGamesSaveUnderTheXdgDataFolder) {
  ScopedTempDir dir("korvane-save-home");
  // A home must exist to be saved in; the XDG folder may still be made.
  const std::string home = (dir.Path() / "home").string();
  std::filesystem::create_directories(home);
  const std::string homeData = home + "/.local/share/korvane";
  struct Case {
    const char* gameFolder;
    const char* xdgDataHome;
    const char* home;
    std::string expected;  // "" for no save folder at all
  };
  const Case cases[] = {
      // From the build: beside the data, named absolutely.
      {"/work/build/game", "/x/data", home.c_str(), "/work/build/game/save"},
      {"/work/build/game/", nullptr, nullptr, "/work/build/game/save"},
      {"/usr/share/korvane", "/x/data", home.c_str(), "/x/data/korvane"},
      {"/usr/local/share/korvane/", "/x/data", home.c_str(), "/x/data/korvane"},
      {"/opt/k/share/korvane", nullptr, home.c_str(), homeData},
      // Debian's games layout is installed too.
      {"/usr/share/games/korvane", "/x/data", home.c_str(), "/x/data/korvane"},
      {"/usr/share/games/korvane", nullptr, nullptr, ""},
      {"/srv/games/korvane", "/x/data", home.c_str(), "/srv/games/korvane/save"},
      {"/usr/share/korvane", "", home.c_str(), homeData},
      // XDG base directories must be absolute: a relative XDG_DATA_HOME is ignored.
      {"/usr/share/korvane", "data", home.c_str(), homeData},
      {"/usr/share/korvane", "/x/data", "/nonexistent/x", "/x/data/korvane"},
      // Installed with nowhere to save: never the installed data folder.
      {"/usr/share/korvane", nullptr, nullptr, ""},
      {"/usr/share/korvane", "", "", ""},
      {"/usr/share/korvane", nullptr, "home/p", ""},
      {"/usr/share/korvane", nullptr, "/nonexistent/x", ""},
      {"/usr/korvane", "/x/data", home.c_str(), "/usr/korvane/save"},
      {"/srv/share/korvane-old", "/x/data", home.c_str(), "/srv/share/korvane-old/save"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(SaveFolderFor(c.gameFolder, c.xdgDataHome, c.home, &problem), c.expected)
        << c.gameFolder << " " << (c.home != nullptr ? c.home : "(no HOME)");
    EXPECT_EQ(problem.empty(), !c.expected.empty()) << problem;
  }
}

TEST(SaveFolder, NowhereToSaveSaysWhyAndNamesTheDataFolder) {
  struct Case {
    const char* home;
    const char* said;
  };
  const Case cases[] = {
      {nullptr, "HOME is not set and XDG_DATA_HOME is not set"},
      {"relative", "HOME (relative) is not an absolute path"},
      {"/nonexistent/x", "the home folder /nonexistent/x (HOME) does not exist"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(SaveFolderFor("/opt/k/share/korvane", nullptr, c.home, &problem), "");
    EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
    EXPECT_NE(problem.find("never writes into its data folder /opt/k/share/korvane"),
              std::string::npos)
        << problem;
  }
  std::string problem;
  EXPECT_EQ(SaveFolderFor("/opt/k/share/korvane", "data", nullptr, &problem), "");
  EXPECT_NE(problem.find("HOME is not set and XDG_DATA_HOME is not an absolute path"),
            std::string::npos)
      << problem;
  EXPECT_FALSE(std::filesystem::exists("/nonexistent/x"));
}

TEST(SaveFolder, WithoutASaveFolderNothingIsWrittenAndRankingsReadEmpty) {
  ScopedTempDir dir("korvane-no-save");
  SetNoSaveFolder();
  RegisterScore(500, 1);
  ScoreTable table;
  table.scores[0] = 1234;
  EXPECT_EQ(LoadScoreTable(&table, 1), 0);
  EXPECT_EQ(table.scores[0], -1);
  SetSaveFolder("save");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "not even a save folder";
  RegisterScore(500, 1);
  EXPECT_TRUE(std::filesystem::exists("save/stage1_score.dat")) << "a named folder saves again";
}

TEST(SaveFolder, AFolderThatCannotBeMadeGivesItsOwnReason) {
  // sysfs refuses new folders even to root: the reason is that refusal, not
  // the "No such file or directory" of the temporary file in a missing folder.
  const int made = mkdir("/sys/korvane-save-probe", 0755);
  const int refusal = errno;
  if (made == 0) {
    rmdir("/sys/korvane-save-probe");
    GTEST_SKIP() << "/sys accepts new folders here";
  }
  const int failure = WriteFileAtomically("/sys/korvane-save-probe/stage1_score.dat", "1,5\n");
  EXPECT_EQ(failure, refusal) << std::strerror(failure);
  EXPECT_NE(failure, ENOENT);
}

TEST(SaveFolder, RankingsFollowTheSaveFolder) {
  ScopedTempDir dir("korvane-save-folder");
  SetSaveFolder((dir.Path() / "xdg" / "korvane").string() + "/");
  RegisterScore(500, 2);
  SetSaveFolder("save");
  std::ifstream in(dir.Path() / "xdg" / "korvane" / "stage2_score.dat");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "1,500");
  EXPECT_FALSE(std::filesystem::exists("save/stage2_score.dat"));
}

// The headless tools run inside the game folder: a ranking they register in
// an installed data folder lands in the player's folder, one in a build's
// folder beside the data as ever, and with nowhere to save nothing at all.
TEST(SaveFolder, ToolsNeverWriteIntoInstalledData) {
  ScopedTempDir dir("korvane-tool-saves");
  const std::string xdg = (dir.Path() / "xdg").string();
  const std::string home = (dir.Path() / "home").string();
  std::filesystem::create_directories(home);
  struct Case {
    const char* gameFolder;  // below the scratch folder, made and entered
    const char* xdgDataHome;
    const char* home;
    const char* savedAt;  // below the scratch folder; "" for nowhere
  };
  const Case cases[] = {
      {"usr/share/games/korvane", xdg.c_str(), home.c_str(), "xdg/korvane/stage1_score.dat"},
      {"usr/share/korvane", nullptr, home.c_str(), "home/.local/share/korvane/stage1_score.dat"},
      {"build/game", xdg.c_str(), home.c_str(), "build/game/save/stage1_score.dat"},
      {"opt/share/games/korvane", nullptr, nullptr, ""},
  };
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  const std::string keptXdg = oldXdg != nullptr ? oldXdg : "";
  const std::string keptHome = oldHome != nullptr ? oldHome : "";
  for (const Case& c : cases) {
    const std::filesystem::path game = dir.Path() / c.gameFolder;
    std::filesystem::create_directories(game);
    ASSERT_EQ(chdir(game.c_str()), 0);
    c.xdgDataHome != nullptr ? setenv("XDG_DATA_HOME", c.xdgDataHome, 1)
                             : unsetenv("XDG_DATA_HOME");
    c.home != nullptr ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    SetSaveFolder("save");
    std::string problem;
    EXPECT_EQ(KeepSavesOutOfInstalledData(&problem), c.savedAt[0] != '\0') << c.gameFolder;
    RegisterScore(700, 1);
    if (c.savedAt[0] != '\0') {
      EXPECT_TRUE(std::filesystem::exists(dir.Path() / c.savedAt)) << c.gameFolder;
    } else {
      EXPECT_NE(problem.find("never writes into its data folder"), std::string::npos) << problem;
    }
    EXPECT_EQ(std::filesystem::exists(game / "save"), std::string(c.gameFolder) == "build/game")
        << c.gameFolder;
  }
  oldXdg != nullptr ? setenv("XDG_DATA_HOME", keptXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  oldHome != nullptr ? setenv("HOME", keptHome.c_str(), 1) : unsetenv("HOME");
  SetSaveFolder("save");
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
}

TEST(SaveFolder, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  ScopedTempDir dir("korvane-save-atomic");
  std::filesystem::create_directories("a");
  std::ofstream("a/b.txt") << "old";
  {
    ScopedNoFileGrowth full;  // as a full disk
    EXPECT_EQ(WriteFileAtomically("a/b.txt", "new"), EFBIG);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("a"),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary is left";
  std::ifstream in("a/b.txt");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old");
  EXPECT_EQ(WriteFileAtomically("c/d/e.txt", "made"), 0) << "missing folders are created";
  EXPECT_TRUE(std::filesystem::exists("c/d/e.txt"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("c/d"),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(std::filesystem::status("c/d/e.txt").permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644))
      << "as readable as any file the game writes";
}

// The temporary file has a name of its own for every write: a file (or a
// folder) at the name another writer might use stops no write, and what
// stands there stays.
TEST(SaveFolder, EachWriteMakesItsOwnTemporary) {
  ScopedTempDir dir("korvane-save-unique");
  std::filesystem::create_directories("a/b.txt.tmp");
  std::ofstream("a/b.txt.XXXXXX") << "another's";
  EXPECT_EQ(WriteFileAtomically("a/b.txt", "one"), 0);
  EXPECT_EQ(WriteFileAtomically("a/b.txt", "two"), 0);
  std::ifstream in("a/b.txt");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "two");
  EXPECT_TRUE(std::filesystem::is_directory("a/b.txt.tmp"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("a"),
                          std::filesystem::directory_iterator()),
            3);
}

// A replay's name is taken once: another copy of the game that saved under
// it a moment before keeps its file, and this write says so instead.
TEST(SaveFolder, ANewFileNeverReplacesOneAlreadyThere) {
  ScopedTempDir dir("korvane-save-new");
  std::filesystem::create_directories("a");
  std::ofstream("a/b.kvr") << "theirs";
  EXPECT_EQ(WriteNewFileAtomically("a/b.kvr", "mine"), EEXIST);
  std::ifstream in("a/b.kvr");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "theirs");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("a"),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary is left";

  EXPECT_EQ(WriteNewFileAtomically("a/c.kvr", "mine"), 0);
  std::ifstream made("a/c.kvr");
  std::getline(made, text);
  EXPECT_EQ(text, "mine");
  EXPECT_EQ(std::filesystem::status("a/c.kvr").permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("a"),
                          std::filesystem::directory_iterator()),
            2)
      << "the temporary name is gone once the file has its own";
}

}  // namespace
