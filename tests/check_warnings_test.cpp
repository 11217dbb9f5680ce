// korvane-check's warnings, one fixture each: a clean game directory with
// one file changed, and the message (file, line, what is wrong, what the
// game does) that change must bring. Also the tool's own arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kCheck = std::string(KORVANE_BINARY_DIR) + "/tools/check/korvane-check";

struct RunResult {
  int status;
  std::string out;
};

// `redirect` comes after the arguments, so "2>&1 >/dev/full" keeps the
// messages and sends the report to a full device.
RunResult RunChecker(const std::string& args, const std::string& redirect = "2>&1") {
  RunResult result{-1, ""};
  // The shell applies redirections from left to right. "2>&1 >/dev/full" first points stderr at
  // the pipe and then stdout at /dev/full, where every write fails for lack of space.
  FILE* pipe = popen((kCheck + " " + args + " " + redirect).c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    result.out.append(buffer, n);
  }
  const int status = pclose(pipe);
  // A child killed by a signal reads as -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A game directory the checker finds nothing in: one bullet, one RED that
// flies off the left edge, the same stage three times.
const std::pair<const char*, const char*> kCleanFiles[] = {
    {"bullet_edit.dat",
     "id,kind,interval,count,spread,delay,speed,rotation,burst,pause,damage,hi,ht,image\n"
     "1,MULTI,60,3,15,30,4,0,60,0,1,0,0,EBullet1\n"},
    {"enemy_edit.dat", "id,key,score,radius,hitPoints,bullets\n1,RED,100,24,10,1\n"},
    {"enemy_pattern_edit.dat",
     "id,kind,x,y,speed,acceleration,mode,bend,wait\n1,Line,-900,+0,3,0,All,0,0\n"},
    {"stage1_edit.dat", "time,enemy,x,y,drop,patterns\n0\\2\\0,1,640,120,NONE,1\n"},
    {"stage2_edit.dat", "time,enemy,x,y,drop,patterns\n0\\2\\0,1,640,120,NONE,1\n"},
    {"stage3_edit.dat", "time,enemy,x,y,drop,patterns\n0\\2\\0,1,640,120,NONE,1\n"},
};

// A MIDBOSS2 that stays on screen, with a phase event per phase; cases
// drop or change one of them.
const std::string kBossBullets =
    "h\n1,MULTI,60,3,15,30,4,0,60,0,1,0,0,EBullet1\n2,LINE,10,101,3,0,4,0,60,0,1,0,0,EBullet2\n";
// MIDBOSS2 is enemy 2 with no bullets of its own. Enemies 3, 4 and 5 are its HIGH, MID and LOW
// phase parts, each with bullet 1 (MULTI, count 3). Bullet 2 is a LINE with count 101.
const std::string kBossEnemies =
    "h\n1,RED,100,24,10,1\n2,MIDBOSS2,8000,0,2000,0\n3,MIDBOSS2HIGH,0,0,0,1\n"
    "4,MIDBOSS2MID,0,0,0,1\n5,MIDBOSS2LOW,0,0,0,1\n";
// Pattern 1 flies off to x -900. Pattern 2 is a Wait whose last column is 9, and pattern 3 is a
// Loop; the boss event uses "2\3".
const std::string kBossPatterns =
    "h\n1,Line,-900,+0,3,0,All,0,0\n2,Wait,0,0,0,0,All,0,9\n3,Loop,0,0,0,0,All,0,0\n";
// The RED spawns at frame 120, as in the clean files. MIDBOSS2 spawns at frame 540 ("0\9\0") at
// (500, 240) on patterns 2 then 3. The cases append phase events at that same time.
const std::string kBossStage = "h\n0\\2\\0,1,640,120,NONE,1\n0\\9\\0,2,500,240,NONE,2\\3\n";

// Every test shares one temporary directory per fixture instance. Write overwrites a file in
// place. WriteClean rewrites all six files, which undoes whatever the previous case changed,
// because every case file name is one of those six.
class CheckWarningsTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) {
    fs::create_directories(dir.Path() / "edit");
    std::ofstream(dir.Path() / "edit" / name, std::ios::binary) << text;
  }
  void WriteClean() {
    for (const auto& [name, text] : kCleanFiles) {
      Write(name, text);
    }
  }
  ScopedTempDir dir{"korvane-check-warnings"};
};

TEST_F(CheckWarningsTest, CleanFixtureIsClean) {
  WriteClean();
  const RunResult r = RunChecker(dir.Path().string());
  EXPECT_EQ(r.status, 0) << r.out;
  // Exact equality: a clean run prints only the summary line, with no other text on stdout or
  // stderr.
  EXPECT_EQ(r.out, "0 error(s), 0 warning(s)\n");
}

TEST_F(CheckWarningsTest, EachKindNamesFileLineAndWhatTheGameDoes) {
  struct Case {
    const char* name;
    // Each pair is a file name under edit/ and its full new contents. The other clean files stay
    // as they are.
    std::vector<std::pair<std::string, std::string>> files;  // written over the clean ones
    const char* message;
  };
  const Case cases[] = {
      {"enemy key inside a longer text",
       {{"enemy_edit.dat", "h\n1,REDD,100,24,10,1\n"}},
       "edit/enemy_edit.dat:2: warning: enemy type \"REDD\" is not a key: the game finds \"RED\" "
       "in it and uses RED"},
      {"numbered key with a digit too many",
       {{"enemy_edit.dat", "h\n1,RED,100,24,10,1\n2,ENEMY44,80,20,6,1\n"}},
       "edit/enemy_edit.dat:3: warning: enemy type \"ENEMY44\" is not a key: the game finds "
       "\"ENEMY4\" in it and uses ENEMY4"},
      {"boss key with a letter after it",
       {{"enemy_edit.dat", "h\n1,RED,100,24,10,1\n2,BOSS1X,9000,0,3000,0\n"}},
       "edit/enemy_edit.dat:3: warning: enemy type \"BOSS1X\" is not a key: the game finds "
       "\"BOSS1\" in it and uses BOSS1"},
      {"bullet image with a digit too many",
       {{"bullet_edit.dat", "h\n1,MULTI,60,3,15,30,4,0,60,0,1,0,0,EBullet12\n"}},
       "edit/bullet_edit.dat:2: warning: bullet image \"EBullet12\" is not a key: the game finds "
       "\"EBullet1\" in it and uses EBullet1"},
      {"bullet kind holding two keys",
       {{"bullet_edit.dat", "h\n1,MULTILINE,60,3,15,30,4,0,60,0,1,0,0,EBullet1\n"}},
       "edit/bullet_edit.dat:2: warning: bullet kind \"MULTILINE\" is not a key: the game finds "
       "\"MULTI\" in it and uses MULTI"},
      {"drop key with a digit too many",
       {{"stage1_edit.dat", "h\n0\\2\\0,1,640,120,POWER12,1\n"}},
       "edit/stage1_edit.dat:2: warning: drop \"POWER12\" is not a key: the game finds \"POWER1\" "
       "in it and uses POWER1"},
      {"missing header line",
       {{"bullet_edit.dat", "1,MULTI,60,3,15,30,4,0,60,0,1,0,0,EBullet1\n"}},
       "edit/bullet_edit.dat:1: warning: no header line: the game takes the first line as the "
       "header and ignores this row \"1,MULTI,60,3,15,30,4,0,60,0,1,0,0,EBullet1\""},
      {"header with a blank",
       {{"stage2_edit.dat", "time enemy,x,y\n0\\2\\0,1,640,120,NONE,1\n"}},
       "edit/stage2_edit.dat:1: warning: the header line holds a blank: the game takes only "
       "\"time\" as the header and reads \"enemy,x,y\" as the first row"},
      {"absolute time going back",
       {{"stage1_edit.dat", "h\n0\\5\\0,1,640,120,NONE,1\n0\\3\\0,1,640,200,NONE,1\n"}},
       "edit/stage1_edit.dat:3: warning: time \"0\\3\\0\" (frame 180) goes back before the row "
       "above, \"0\\5\\0\" (frame 300)"},
      {"zero hit points",
       {{"enemy_edit.dat", "h\n1,RED,100,24,0,1\n"}},
       "edit/enemy_edit.dat:2: warning: enemy 1 (RED) has 0 hit points: the game removes it in "
       "its first frame, without dying, scoring or dropping"},
      {"number beyond 32 bits",
       {{"enemy_edit.dat", "h\n1,RED,99999999999,24,10,1\n"}},
       "edit/enemy_edit.dat:2: warning: score 99999999999 is beyond the 32-bit range: the game "
       "reads 2147483647"},
      {"time beyond 32 bits",
       {{"stage3_edit.dat", "h\n0\\2\\0,1,640,120,NONE,1\n9999999\\0\\0,1,640,120,NONE,1\n"}},
       "edit/stage3_edit.dat:3: warning: time \"9999999\\0\\0\" (frame 2147483647) goes beyond "
       "the 32-bit range: the game clamps it to that frame"},
      {"Line with speed 0",
       {{"enemy_pattern_edit.dat", "h\n1,Line,-900,+0,0,0,All,0,0\n"}},
       "edit/enemy_pattern_edit.dat:2: warning: pattern 1 is a Line with speed 0: an enemy on it "
       "never reaches its target and stays on this step for ever"},
      {"bullet speed 0",
       {{"bullet_edit.dat", "h\n1,MULTI,60,3,15,30,0,0,60,0,1,0,0,EBullet1\n"}},
       "edit/bullet_edit.dat:2: warning: bullet 1 has speed 0: its bullets stay where they are "
       "fired"},
      {"bullet interval 0",
       {{"bullet_edit.dat", "h\n1,MULTI,0,3,15,30,4,0,60,0,1,0,0,EBullet1\n"}},
       "edit/bullet_edit.dat:2: warning: bullet 1 has interval 0: the game never fires it"},
      {"extra columns after a last token",
       {{"enemy_edit.dat", "h\n1,RED,100,24,10,1,7\n"}},
       "edit/enemy_edit.dat:2: warning: extra columns: the last column reads \"1,7\", separators "
       "included, and the game takes the list 1 from it"},
      {"extra columns after a last number",
       {{"enemy_pattern_edit.dat", "h\n1,Line,-900,+0,3,0,All,0,0,5\n"}},
       "edit/enemy_pattern_edit.dat:2: warning: extra columns \",5\" after the last column: the "
       "game skips them"},
      {"defined twice",
       {{"enemy_pattern_edit.dat", "h\n1,Line,-900,+0,3,0,All,0,0\n1,Line,-800,+0,3,0,All,0,0\n"}},
       "edit/enemy_pattern_edit.dat:3: warning: identifier 1 defined twice (also at "
       "edit/enemy_pattern_edit.dat:2): the later row wins"},
      {"lines counted past a skipped line",
       {{"bullet_edit.dat",
         "h\n#\n1,MULTI,60,3,15,30,4,0,60,0,1,0,0,EBullet1\n-\n"
         "1,MULTI,60,3,15,30,4,0,60,0,1,0,0,EBullet1\n"}},
       "edit/bullet_edit.dat:5: warning: identifier 1 defined twice (also at "
       "edit/bullet_edit.dat:3)"},
      {"program ending on screen",
       {{"enemy_pattern_edit.dat", "h\n1,Line,-300,+0,3,0,All,0,0\n"}},
       "edit/stage1_edit.dat:2: warning: the movement program (patterns \"1\") ends at (337, "
       "120), inside the 640 x 480 field: the enemy vanishes there without dying or dropping"},
      {"program without steps standing on screen",
       {{"stage3_edit.dat", "h\n0\\2\\0,1,300,200,NONE,0\n"}},
       "edit/stage3_edit.dat:2: warning: the movement program (patterns \"0\") ends at (300, 200)"},
      {"boss bullet list that never fires",
       {{"enemy_edit.dat", "h\n1,RED,100,24,10,1\n2,MIDBOSS1,5000,60,1500,1\n"}},
       "edit/enemy_edit.dat:3: warning: enemy 2 (MIDBOSS1) is a boss: its own bullet list never "
       "fires"},
      {"phase in which no gun fires",
       {{"bullet_edit.dat", kBossBullets},
        {"enemy_edit.dat", kBossEnemies},
        {"enemy_pattern_edit.dat", kBossPatterns},
        {"stage2_edit.dat", kBossStage + "0\\9\\0,3,0,0,NONE,0\n0\\9\\0,5,0,0,NONE,0\n"}},
       "edit/stage2_edit.dat:3: warning: MIDBOSS2 fires nothing in its phase MID (a fifth to half "
       "of its hit points): no event of this stage attaches a slot that can fire in it"},
      {"boss volley over 100 in one phase",
       {{"bullet_edit.dat", kBossBullets},
        {"enemy_edit.dat", kBossEnemies + "6,MIDBOSS2LOW,0,0,0,2\n"},
        {"enemy_pattern_edit.dat", kBossPatterns},
        {"stage2_edit.dat", kBossStage + "0\\9\\0,3,0,0,NONE,0\n0\\9\\0,4,0,0,NONE,0\n"
                                         "0\\9\\0,5,0,0,NONE,0\n0\\9\\0,6,0,0,NONE,0\n"}},
       "edit/stage2_edit.dat:3: error: MIDBOSS2 with the slots its events attach can fire 104 "
       "bullets in one frame in its phase LOW (below a fifth of its hit points): the game cuts the "
       "volley at 100"},
      {"line a row cannot start on",
       {{"bullet_edit.dat", "h\n# slow shots\n1,MULTI,60,3,15,30,4,0,60,0,1,0,0,EBullet1\n"}},
       "edit/bullet_edit.dat:2: error: \"# slow shots\" cannot start a row (the edit files have no "
       "comment lines): the game skips the rest of this line and reads on with the next"},
      {"a bare minus",
       {{"enemy_edit.dat", "h\n-\n1,RED,100,24,10,1\n"}},
       "edit/enemy_edit.dat:2: error: row breaks the syntax at column 1 (identifier): a \"-\" "
       "with no digits after it; the game uses it up, makes no entry, and reads the next row from "
       "line 2, column 2 (the end of the line)"},
      {"a row split by a typo",
       {{"stage1_edit.dat", "h\n0\\2\\0,1,64O,120,NONE,1\n0\\3\\0,1,640,200,NONE,1\n"}},
       "edit/stage1_edit.dat:2: error: a typo at line 2, column 11 (\"O,120,NONE,1\") splits this "
       "row: the game reads 3 rows from it and makes 3 event(s): enemy 1 at \"0\\2\\0\" (frame "
       "120) from (64, 0); enemy 120 at \"O\" (frame 120) from (64, 0); enemy 1 at \"NONE\" "
       "(frame 120) from (64, 0)"},
  };
  // Every case runs against a freshly reset directory. SCOPED_TRACE puts the case name on any
  // failure. The status only needs to be at least 1, because some cases are warnings (1) and
  // others errors (2).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteClean();
    for (const auto& [name, text] : c.files) {
      Write(name, text);
    }
    const RunResult r = RunChecker(dir.Path().string());
    EXPECT_GE(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.message << "\n---\n" << r.out;
  }
}

// stage2_edit.dat is deleted, and bullet_edit.dat is replaced by a directory of the same name. The
// tool must tell these two apart: one is missing, the other exists but cannot be read as a file.
// Both are errors, so the exit code is 2.
TEST_F(CheckWarningsTest, AnUnreadableFileIsNotAMissingOne) {
  WriteClean();
  fs::remove(dir.Path() / "edit" / "stage2_edit.dat");
  fs::remove(dir.Path() / "edit" / "bullet_edit.dat");
  fs::create_directories(dir.Path() / "edit" / "bullet_edit.dat");
  const RunResult r = RunChecker(dir.Path().string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("edit/bullet_edit.dat: error: is not a regular file: the game cannot read "
                       "it and loads nothing from it (an unreadable file, not a missing one)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("edit/stage2_edit.dat: error: file missing"), std::string::npos) << r.out;
}

// Each bad argument or failed write must exit 2 with its own message. The /dev/full cases check
// that a failed write of the report, or of the stage dump, is detected rather than ignored.
TEST_F(CheckWarningsTest, BadArgumentsAndOutputExitWithTwoAndSayWhy) {
  WriteClean();
  const std::string d = dir.Path().string();
  struct Case {
    std::string args;
    std::string redirect;
    const char* message;
  };
  // In the fourth case the shell's "" passes an empty argument, which must be rejected like "1x".
  // "99999999999999999999" is too large for a whole number and gets the same message.
  const Case cases[] = {
      {d + " --dump-stage 1x", "2>&1", "--dump-stage takes a whole number 1, 2 or 3, not \"1x\""},
      {d + " --dump-stage 99999999999999999999", "2>&1",
       "--dump-stage takes a whole number 1, 2 or 3, not \"99999999999999999999\""},
      {d + " --dump-stage -1", "2>&1", "--dump-stage -1: there are only stages 1, 2 and 3"},
      {d + " --dump-stage \"\"", "2>&1", "--dump-stage takes a whole number 1, 2 or 3, not \"\""},
      {d + " --dump-stage", "2>&1", "--dump-stage needs a stage number"},
      {d + " --frames 3", "2>&1", "unexpected argument \"--frames\""},
      {d, "2>&1 >/dev/full", "cannot write the output"},
      {d + " --dump-stage 1", "2>&1 >/dev/full", "cannot write the output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " " + c.redirect);
    const RunResult r = RunChecker(c.args, c.redirect);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  // A valid --dump-stage 3 on the same clean directory exits 0. This shows the failures above come
  // from the arguments or the output, not from the files.
  const RunResult ok = RunChecker(d + " --dump-stage 3");
  EXPECT_EQ(ok.status, 0) << ok.out;
}

}  // namespace
