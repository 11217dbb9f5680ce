// The data fingerprint a replay carries: it follows the tables the edit
// files load into, so edits the readers pass over keep every replay
// playable, and an edit that changes play sets them apart.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/globals.h"
#include "data/edit_files.h"
#include "platform/datafile.h"
#include "world/data_fingerprint.h"

namespace {

// The edit files by role.
enum EditFile { kBullets, kEnemies, kPatterns, kStage1, kStage2, kStage3, kEditFileCount };

const char* PathOf(int file) {
  switch (file) {
    case kBullets:
      return kBulletEditPath;
    case kEnemies:
      return kEnemyEditPath;
    case kPatterns:
      return kPatternEditPath;
    default:
      return StageEditPath(file - kStage1 + 1);
  }
}

std::string ShippedText(int file) {
  std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/data/" + PathOf(file), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shipped data, served from memory, with `edit` applied to one file.
class DataFingerprint : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int file = 0; file < kEditFileCount; ++file) {
      shipped_[file] = ShippedText(file);
      ASSERT_FALSE(shipped_[file].empty()) << PathOf(file);
    }
  }
  void TearDown() override { ClearMemoryDataFiles(); }

  std::uint64_t With(int editedFile, const std::function<std::string(std::string)>& edit) {
    for (int file = 0; file < kEditFileCount; ++file) {
      const std::string text = file == editedFile ? edit(shipped_[file]) : shipped_[file];
      SetMemoryDataFile(PathOf(file), std::vector<unsigned char>(text.begin(), text.end()));
    }
    return EditDataFingerprint();
  }
  std::uint64_t Shipped() {
    return With(-1, [](std::string t) { return t; });
  }

  std::string shipped_[kEditFileCount];
};

std::string Crlf(const std::string& text) {
  return std::regex_replace(text, std::regex("\n"), "\r\n");
}

// The first occurrence of `from` becomes `to`; a test whose pattern is not
// in the shipped file fails instead of passing vacuously.
std::function<std::string(std::string)> Replace(const std::string& from, const std::string& to) {
  return [from, to](std::string text) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the shipped file has no \"" << from << "\"";
    if (at != std::string::npos) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
}

struct Edit {
  const char* name;
  int file;
  std::function<std::string(std::string)> edit;
};

TEST_F(DataFingerprint, EditsTheReadersPassOverKeepIt) {
  const std::uint64_t shipped = Shipped();
  const Edit kept[] = {
      {"a trailing newline", kStage1, [](std::string t) { return t + "\n"; }},
      {"a trailing newline in the bullets", kBullets, [](std::string t) { return t + "\n"; }},
      {"a comment line in the bullets", kBullets,
       Replace("\n2,", "\n# the line bullets fly straight\n2,")},
      {"a comment line in the patterns", kPatterns, Replace("\n3,", "\n# faster\n3,")},
      {"a blank line in the enemies", kEnemies, Replace("\n3,", "\n\n   \n3,")},
      {"a blank line in a stage", kStage2, Replace("\n+0\\0\\20,", "\n\n+0\\0\\20,")},
      {"CRLF line ends in the bullets", kBullets, Crlf},
      {"CRLF line ends in the enemies", kEnemies, Crlf},
      {"CRLF line ends in the patterns", kPatterns, Crlf},
      {"CRLF line ends in stage 3", kStage3, Crlf},
      {"a semicolon for a comma", kEnemies, Replace("1,RED,100", "1;RED;100")},
      {"an enemy key with more around it", kEnemies, Replace("4,SILVER,", "4,SILVERY,")},
      {"a bullet kind spelt longer", kBullets, Replace("1,MULTI,", "1,MULTIPLE,")},
      {"a drop key with more around it", kStage1, Replace(",POWER1,", ",POWER1UP,")},
      {"a number with a leading zero", kBullets, Replace("\n2,LINE,45,", "\n2,LINE,045,")},
      {"another header", kStage1, Replace("time,enemy,x,y,drop,patterns", "TIMELINE")},
      // Not a comment in a stage file: the row still loads, the same event.
      {"a # before a stage row's time", kStage2, Replace("\n+0\\0\\20,", "\n#+0\\0\\20,")},
  };
  for (const Edit& e : kept) {
    EXPECT_EQ(With(e.file, e.edit), shipped) << e.name;
  }
}

// Worked out again from the same bytes, the same value: the tables load the
// same, and a value kept from before is only ever the value of these bytes.
TEST_F(DataFingerprint, TheSameBytesGiveTheSameValue) {
  const std::uint64_t first = Shipped();
  const std::uint64_t edited = With(kBullets, Replace("1,MULTI,70,", "1,MULTI,71,"));
  EXPECT_NE(edited, first);
  EXPECT_EQ(Shipped(), first);
  EXPECT_EQ(With(kBullets, Replace("1,MULTI,70,", "1,MULTI,71,")), edited);
}

TEST_F(DataFingerprint, EditsThatChangePlayChangeIt) {
  const std::uint64_t shipped = Shipped();
  const Edit changed[] = {
      {"a bullet's speed", kBullets, Replace("1,MULTI,70,1,0,20,3,", "1,MULTI,70,1,0,20,4,")},
      {"an enemy's hit points", kEnemies, Replace("1,RED,100,22,10,", "1,RED,100,22,11,")},
      {"a pattern's target", kPatterns, Replace("2,Line,-1100,", "2,Line,-1101,")},
      {"a spawn time in stage 3", kStage3, Replace("+0\\0\\15,", "+0\\0\\16,")},
      {"a drop in stage 1", kStage1, Replace(",POWER1,", ",NONE,")},
      {"a missing stage file", kStage2, [](std::string) { return std::string(); }},
      {"a stage row fewer", kStage1, Replace("\n+0\\0\\20,1,640,120,NONE,2", "")},
  };
  std::vector<std::uint64_t> seen = {shipped};
  for (const Edit& e : changed) {
    const std::uint64_t value = With(e.file, e.edit);
    EXPECT_NE(value, shipped) << e.name;
    for (std::uint64_t other : seen) {
      EXPECT_TRUE(value == shipped || value != other) << e.name << " collides";
    }
    seen.push_back(value);
  }
}

TEST_F(DataFingerprint, ComputingItLeavesPlayAlone) {
  // It loads boss prototypes and events of its own; the boss flag of the
  // stage being played must not notice.
  BossActive = 1;
  // Bytes it has not seen yet, so that it loads the tables again.
  With(kStage3, [](std::string t) { return t + "\n\n\n"; });
  EXPECT_EQ(BossActive, 1);
  BossActive = 0;
}

// The score server and the browser build compute it too, from the same
// data: the value is fixed by the fields and their byte order alone. A
// change here breaks every recorded replay and needs a new replay format.
TEST_F(DataFingerprint, TheValueOfASmallTableIsFixed) {
  ClearMemoryDataFiles();
  const char* texts[kEditFileCount] = {
      "h\n1,MULTI,10,3,15,0,4,0,60,0,1,0,0,EBullet1\n",
      "h\n1,SILVER,100,20,30,1\n",
      "h\n1,Line,-100,+0,3,0,All,0,0\n",
      "h\n0\\1\\0,1,640,240,POWER1,1\n",
      "h\n",
      "h\n",
  };
  for (int file = 0; file < kEditFileCount; ++file) {
    const std::string text = texts[file];
    SetMemoryDataFile(PathOf(file), std::vector<unsigned char>(text.begin(), text.end()));
  }
  EXPECT_EQ(EditDataFingerprint(), 0x8C00715C0B986B40ull);
}

}  // namespace
