// The game finds its data wherever it is started from: the current folder,
// the folder ./run.sh lays out beside the executable, or an installed one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/game_folder.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Writes a one-byte file, creating its parent folders first. Only the file's existence matters to
// the search.
void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

TEST(GameFolder, TheFirstFolderHoldingTheDataWins) {
  struct Case {
    const char* layout;
    std::vector<const char*> files;  // below the scratch folder; "dir/" makes a folder
    const char* current;
    const char* exeDir;
    const char* expected;  // "" for none
  };
  // The cases show the rules. An image.kpk file, or an image/ folder together with edit/, marks a
  // data folder. An image/ folder alone or an image.kpk that is a folder does not. The first
  // matching candidate wins, and the current folder comes first.
  const Case cases[] = {
      {"started in the game folder",
       {"here/image.kpk", "build/game/image.kpk"},
       "here",
       "build",
       "here"},
      {"loose picture and edit folders count",
       {"here/image/", "here/edit/"},
       "here",
       "build",
       "here"},
      {"an image folder alone is someone else's",
       {"here/image/", "build/game/image.kpk"},
       "here",
       "build",
       "build/game"},
      {"started elsewhere, run.sh layout", {"build/game/image.kpk"}, "else", "build", "build/game"},
      {"data beside the executable", {"pack/image.kpk"}, "else", "pack", "pack"},
      {"data above the executable", {"pack/image.kpk", "pack/bin/"}, "else", "pack/bin", "pack"},
      {"installed",
       {"usr/share/korvane/image.kpk", "usr/bin/"},
       "else",
       "usr/bin",
       "usr/share/korvane"},
      {"installed in Debian's games layout",
       {"usr/share/games/korvane/image.kpk", "usr/games/"},
       "else",
       "usr/games",
       "usr/share/games/korvane"},
      {"the server in sbin beside the games layout's data",
       {"usr/share/games/korvane/image.kpk", "usr/sbin/"},
       "else",
       "usr/sbin",
       "usr/share/games/korvane"},
      {"only other files",
       {"here/edit/stage1_edit.dat", "build/game/sound.kpk"},
       "here",
       "build",
       ""},
      {"an image.kpk that is a folder is no archive", {"here/image.kpk/"}, "here", "nowhere", ""},
      {"executable unknown", {"build/game/image.kpk"}, "else", "", ""},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh scratch folder, which ScopedTempDir also makes the current folder.
    // The "else" folder below is therefore created inside it.
    ScopedTempDir dir{"korvane-folder"};
    ASSERT_FALSE(dir.Path().empty());
    fs::create_directories("else");
    for (const char* file : c.files) {
      const std::string name = file;
      if (name.back() == '/') {
        fs::create_directories(dir.Path() / name);
      } else {
        Touch(dir.Path() / name);
      }
    }
    // An empty exeDir stands for an unknown executable folder. Then only the current folder is a
    // candidate, so the "executable unknown" case finds nothing.
    const fs::path exeDir = c.exeDir[0] == '\0' ? fs::path{} : dir.Path() / c.exeDir;
    const fs::path found = FindGameFolder(dir.Path() / c.current, exeDir);
    const fs::path expected = c.expected[0] == '\0' ? fs::path{} : dir.Path() / c.expected;
    // Both sides are normalised lexically, so redundant separators and "." parts cannot make equal
    // paths compare unequal.
    EXPECT_EQ(found.lexically_normal(), expected.lexically_normal()) << c.layout;
  }
}

TEST(GameFolder, EveryFolderIsLookedInAndNamedOnce) {
  struct Case {
    const char* current;
    const char* exeDir;
    std::vector<const char*> expected;
  };
  // The order is: current folder, exeDir/game, exeDir, its parent, and then share/korvane and
  // share/games/korvane under that parent. Duplicates are dropped, and trailing slashes or "." are
  // collapsed. At the root, "/" is its own parent, so it is listed once.
  const Case cases[] = {
      // build/korvane started from the source tree: the folder above the
      // executable's is the current one.
      {"/src/k",
       "/src/k/build",
       {"/src/k", "/src/k/build/game", "/src/k/build", "/src/k/share/korvane",
        "/src/k/share/games/korvane"}},
      {"/src/k/",
       "/src/k/build/",
       {"/src/k", "/src/k/build/game", "/src/k/build", "/src/k/share/korvane",
        "/src/k/share/games/korvane"}},
      {"/src/k/build",
       "/src/k/./build",
       {"/src/k/build", "/src/k/build/game", "/src/k", "/src/k/share/korvane",
        "/src/k/share/games/korvane"}},
      {"/", "/", {"/", "/game", "/share/korvane", "/share/games/korvane"}},
      {"/tmp", "", {"/tmp"}},
  };
  for (const Case& c : cases) {
    // Works on the path strings alone; no folders need to exist.
    const std::vector<fs::path> found = GameFolderCandidates(c.current, c.exeDir);
    std::vector<fs::path> expected(c.expected.begin(), c.expected.end());
    EXPECT_EQ(found, expected) << c.current << " " << c.exeDir;
  }
}

TEST(GameFolder, EnteringMovesIntoTheFolderOrNamesEveryPlaceLookedIn) {
  ScopedTempDir dir{"korvane-enter"};
  // The test binary's own folder holds no game data beside it, and this
  // empty scratch folder none either.
  std::string error;
  // Starts from the empty scratch folder, so the search should fail unless game data happens to
  // sit beside the test binary.
  const bool entered = EnterGameFolder(nullptr, &error);
  if (entered) {
    GTEST_SKIP() << "game data found beside the test binary: " << fs::current_path();
  }
  EXPECT_NE(error.find("cannot find the game's data"), std::string::npos) << error;
  EXPECT_NE(error.find(dir.Path().string()), std::string::npos) << error;
  EXPECT_EQ(fs::current_path(), dir.Path()) << "a failed search stays where it was";

  // An archive is placed in the scratch folder and image/ plus edit/ in sub. Started from sub, the
  // search must pick sub, because the current folder is checked first.
  Touch(dir.Path() / "image.kpk");
  fs::create_directories("sub");
  // chdir is POSIX and needs the sub folder created just above.
  ASSERT_EQ(chdir("sub"), 0);
  Touch("image/etc/sky.dat");
  Touch("edit/stage1_edit.dat");
  ASSERT_TRUE(EnterGameFolder(nullptr, &error)) << error;
  EXPECT_EQ(fs::current_path(), dir.Path() / "sub");
}

}  // namespace
