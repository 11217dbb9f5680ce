// Where the rankings and replays go: beside the data of a game run from its
// build folder, under the XDG data folder for an installed one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/save_folder.h"
#include "data/score_table.h"
#include "play/game_folder.h"
#include "test_support.h"

namespace {

TEST(SaveFolder, InstalledGamesSaveUnderTheXdgDataFolder) {
  struct Case {
    const char* gameFolder;
    const char* xdgDataHome;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/work/build/game", "/x/data", "/home/p", "save"},
      {"/usr/share/korvane", "/x/data", "/home/p", "/x/data/korvane"},
      {"/usr/local/share/korvane/", "/x/data", "/home/p", "/x/data/korvane"},
      {"/opt/k/share/korvane", nullptr, "/home/p", "/home/p/.local/share/korvane"},
      {"/usr/share/korvane", "", "/home/p", "/home/p/.local/share/korvane"},
      // XDG base directories must be absolute: a relative XDG_DATA_HOME is ignored.
      {"/usr/share/korvane", "data", "/home/p", "/home/p/.local/share/korvane"},
      {"/usr/share/korvane", nullptr, nullptr, "save"},
      {"/usr/korvane", "/x/data", "/home/p", "save"},
      {"/srv/share/korvane-old", "/x/data", "/home/p", "save"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaveFolderFor(c.gameFolder, c.xdgDataHome, c.home), c.expected) << c.gameFolder;
  }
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

TEST(SaveFolder, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  ScopedTempDir dir("korvane-save-atomic");
  std::filesystem::create_directories("a/b.txt.tmp/x");  // the temporary cannot be made
  std::ofstream("a/b.txt") << "old";
  EXPECT_NE(WriteFileAtomically("a/b.txt", "new"), 0);
  std::ifstream in("a/b.txt");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old");
  EXPECT_EQ(WriteFileAtomically("c/d/e.txt", "made"), 0) << "missing folders are created";
  EXPECT_TRUE(std::filesystem::exists("c/d/e.txt"));
  EXPECT_FALSE(std::filesystem::exists("c/d/e.txt.tmp"));
}

}  // namespace
