// korvane-check: reads a game directory's edit files through the game's own
// readers and reports, with file and line, what the game would silently
// skip, cut, carry over or never reach. Exit status 0 clean, 1 warnings
// only, 2 errors (and for bad arguments or output that cannot be written).
// --dump-stage N prints the loaded prototypes and events of one stage as
// JSON.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "data/edit_files.h"
#include "data/edit_rows.h"
#include "enemies/enemy.h"
#include "json_writer.h"
#include "platform/datafile.h"
#include "world/data_fingerprint.h"

namespace {

// Standard output must take everything: a report cut short by a full disk
// or a closed pipe would read as a clean one.
int FinishOutput() {
  // fflush pushes out what is still buffered, and ferror also catches a write that failed earlier,
  // so a report cut short anywhere turns into exit status 2 and not a clean-looking result.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "korvane-check: cannot write the output: %s\n", std::strerror(errno));
    return 2;
  }
  return 0;
}

// The loaded tables, held on the heap and sized by the game's own constants. LoadDefinitions must
// run before LoadStage, because a stage script is read against the prototypes.
struct Tables {
  std::unique_ptr<Enemy[]> prototypes{new Enemy[kEnemyPrototypeCount]};
  std::unique_ptr<Enemy[]> events{new Enemy[kStageEventCount]};
  std::unique_ptr<BulletDef[]> bullets{new BulletDef[kBulletTableSize]};
  std::unique_ptr<PatternTable> patterns{new PatternTable};

  void LoadDefinitions(LoadReport* report) {
    for (int i = 0; i < kEnemyPrototypeCount; ++i) {
      // Each prototype is reset to the base record at (0, 0) with type 0 before the reader fills
      // it, so an id the file never defines keeps that reset state.
      ConstructEnemy(&prototypes[i], 0, 0, 0);
    }
    LoadEnemyDefinitions(prototypes.get(), report);
    // The enemy reader keeps its bullet table to itself; the checker reads
    // the file once more for the bullets' own warnings.
    std::memset(static_cast<void*>(bullets.get()), 0, sizeof(BulletDef) * kBulletTableSize);
    LoadBulletTable(bullets.get(), nullptr);
  }
  // One Tables object serves stages 1 to 3 in turn, so every event slot is reset on each call.
  // Otherwise rows left over from a longer earlier stage would remain; the count returned is the
  // number of events the script filled.
  int LoadStage(int stage, LoadReport* report) {
    for (int i = 0; i < kStageEventCount; ++i) {
      ConstructEnemy(&events[i], 0, 0, 0);
    }
    return LoadStageScript(stage, prototypes.get(), events.get(), report);
  }
};

// Runs the header check, then the loader's own notes, then the row texts. This order fixes the
// order of messages within one line after the stable sort.
void CheckFile(Checker* out, const LoadReport& report, const FileLines& lines) {
  CheckHeader(out, lines);
  ReportNotes(out, report, lines.file, lines);
  CheckRowTexts(out, lines);
}

int Check() {
  Checker out;
  Tables t;
  LoadReport definitions;
  t.LoadDefinitions(&definitions);
  const FileLines bulletLines = LocateFile(EditFileId::kBullet, 0, definitions);
  const FileLines enemyLines = LocateFile(EditFileId::kEnemy, 0, definitions);
  CheckFile(&out, definitions, bulletLines);
  CheckFile(&out, definitions, enemyLines);
  // Needs both line maps, because prototypes point at rows of the enemy file and bullets at rows
  // of the bullet file.
  CheckDefinitions(&out, t.prototypes.get(), t.bullets.get(), definitions, bulletLines, enemyLines);
  // Each stage gets a fresh LoadReport, so the notes and row lists of one stage never land under
  // another stage's file.
  for (int stage = 1; stage <= 3; ++stage) {
    LoadReport report;
    const int n = t.LoadStage(stage, &report);
    if (stage == 1) {
      // The pattern file is read with every stage; its messages once.
      const FileLines patternLines = LocateFile(EditFileId::kPattern, 0, report);
      CheckFile(&out, report, patternLines);
      // The patterns are read into their own table with no report, so this read adds no messages;
      // its notes already came through the stage 1 report.
      LoadPatternTable(t.patterns.get(), nullptr);
      CheckPatterns(&out, *t.patterns, report, patternLines);
    }
    const FileLines lines = LocateFile(EditFileId::kStage, stage, report);
    CheckFile(&out, report, lines);
    CheckStageRows(&out, lines, report, t.events.get(), n);
    CheckStageEvents(&out, t.events.get(), n, report, lines, StageRowTimes(lines));
  }
  // By file, then by line, so an author can walk the report top down; the
  // order within a line is the order the checks ran in.
  std::vector<std::string> paths;
  // Ranks a file by its first appearance in the report. The path is the text before the first
  // colon, so "stage1.dat:12: ..." gives "stage1.dat". A path not seen before is appended and gets
  // the next rank.
  const auto fileOf = [&](const std::string& line) {
    const std::string path = line.substr(0, line.find(':'));
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (paths[i] == path) {
        return static_cast<int>(i);
      }
    }
    paths.push_back(path);
    return static_cast<int>(paths.size()) - 1;
  };
  // Reads the number after the first colon, so "enemy.dat:12: ..." gives 12.
  const auto lineOf = [](const std::string& line) {
    const std::size_t colon = line.find(':');
    return std::atoi(line.c_str() + colon + 1);  // 0 for a message about the whole file
  };
  // Registers every path in report order before sorting. If ranks were assigned inside the
  // comparator, they would follow whatever order the sort happens to visit lines in.
  for (const std::string& line : out.lines) {
    fileOf(line);
  }
  // The sort is stable, so messages with equal file and line keep their original order.
  std::stable_sort(out.lines.begin(), out.lines.end(),
                   [&](const std::string& a, const std::string& b) {
                     const int fa = fileOf(a);
                     const int fb = fileOf(b);
                     return fa != fb ? fa < fb : lineOf(a) < lineOf(b);
                   });
  for (const std::string& line : out.lines) {
    std::printf("%s\n", line.c_str());
  }
  // The totals come from the Checker's counters, not from the number of lines printed.
  std::printf("%d error(s), %d warning(s)\n", out.errors, out.warnings);
  // The write is checked before the exit status is chosen, so a failed write returns 2 even when
  // the check found only warnings.
  const int written = FinishOutput();
  if (written != 0) {
    return written;
  }
  // Errors outrank warnings: 3 errors and 5 warnings give 2, and 0 errors with 5 warnings give 1.
  return out.errors > 0 ? 2 : (out.warnings > 0 ? 1 : 0);
}

// --- JSON dump ----------------------------------------------------------------------

void DumpBullet(JsonWriter* j, const BulletDef& b) {
  j->BeginObject();
// The macro stringizes the field name, so each JSON key is exactly the member name; spreadDegrees
// is written separately as a double.
#define KORVANE_INT(f) \
  j->Key(#f);          \
  j->Int(b.f)
  KORVANE_INT(kind);
  KORVANE_INT(bulletsPerVolley);
  j->Key("spreadDegrees");
  j->Double(b.spreadDegrees);
  KORVANE_INT(volleyInterval);
  KORVANE_INT(startDelay);
  KORVANE_INT(bulletSpeed);
  KORVANE_INT(rotationDegrees);
  KORVANE_INT(burstFrames);
  KORVANE_INT(pauseFrames);
  KORVANE_INT(damage);
  KORVANE_INT(homingInterval);
  KORVANE_INT(homingTurnDegrees);
  KORVANE_INT(image);
  KORVANE_INT(elapsedFrames);
  KORVANE_INT(burstCounter);
  KORVANE_INT(burstLeft);
  KORVANE_INT(pauseLeft);
  KORVANE_INT(ownerPart);
#undef KORVANE_INT
  j->EndObject();
}

void DumpEnemy(JsonWriter* j, const Enemy& e, int id) {
  j->BeginObject();
  // DumpStage passes -1 for stage events, which carry no id key; prototypes pass their table
  // index.
  if (id >= 0) {
    j->Key("id");
    j->Int(id);
  }
#define KORVANE_INT(f) \
  j->Key(#f);          \
  j->Int(e.f)
#define KORVANE_DOUBLE(f) \
  j->Key(#f);             \
  j->Double(e.f)
  KORVANE_DOUBLE(x);
  KORVANE_DOUBLE(y);
  KORVANE_DOUBLE(stepState);
  KORVANE_DOUBLE(stepStartX);
  KORVANE_DOUBLE(stepStartY);
  KORVANE_DOUBLE(stepSpeed);
  KORVANE_INT(inUse);
  KORVANE_INT(scoreValue);
  KORVANE_INT(hitPoints);
  KORVANE_INT(waitCounter);
  KORVANE_INT(width);
  KORVANE_INT(height);
  KORVANE_DOUBLE(aimX);
  KORVANE_DOUBLE(aimY);
  KORVANE_INT(type);
  KORVANE_INT(spawnFrame);
  KORVANE_INT(animCounter);
  // Only the first moveLength words are written. A length outside 0 to below kMoveProgramWords
  // writes an empty array, while moveLength itself is still dumped raw two lines below.
  const int words = e.moveLength >= 0 && e.moveLength < kMoveProgramWords ? e.moveLength : 0;
  j->FieldInts("moveProgram", e.moveProgram, words);
  KORVANE_INT(moveLength);
  KORVANE_INT(moveIndex);
  KORVANE_INT(animFrame);
  KORVANE_INT(defeated);
  KORVANE_INT(deathTimer);
  KORVANE_INT(active);
  KORVANE_INT(killHandled);
  KORVANE_INT(hitFlash);
  KORVANE_INT(hitFlashTimer);
  KORVANE_DOUBLE(hitRadius);
  j->Key("bulletSlots");
  j->BeginArray();
  // Bounded by both the stored count and the slot array's size, so a stray count cannot read past
  // bulletSlots.
  for (int i = 0; i < e.bulletSlotCount && i < kMaxBulletSlots; ++i) {
    DumpBullet(j, e.bulletSlots[i]);
  }
  j->EndArray();
  KORVANE_INT(swordHit);
  KORVANE_INT(bulletSlotCount);
  KORVANE_INT(dropItem);
  // The part arrays are always written in full, kPartSlots entries each.
  j->FieldInts("partHitPoints", e.partHitPoints, kPartSlots);
  j->FieldInts("partTimers", e.partTimers, kPartSlots);
  j->FieldInts("partFlash", e.partFlash, kPartSlots);
  KORVANE_INT(maxHitPoints);
#undef KORVANE_INT
#undef KORVANE_DOUBLE
  j->EndObject();
}

// Loads with no reports, so nothing is checked or counted here; the exit status reflects only
// whether the JSON was written.
int DumpStage(int stage) {
  Tables t;
  t.LoadDefinitions(nullptr);
  const int n = t.LoadStage(stage, nullptr);
  JsonWriter j;
  j.BeginObject();
  j.Key("stage");
  j.Int(stage);
  j.Key("eventCount");
  j.Int(n);
  j.Key("enemyPrototypes");
  j.BeginArray();
  for (int id = 0; id < kEnemyPrototypeCount; ++id) {
    // Only prototypes marked in use are listed, each with its id; every one of the n events is
    // listed in table order.
    if (t.prototypes[id].inUse) {
      DumpEnemy(&j, t.prototypes[id], id);
    }
  }
  j.EndArray();
  j.Key("stageEvents");
  j.BeginArray();
  for (int i = 0; i < n; ++i) {
    DumpEnemy(&j, t.events[i], -1);
  }
  j.EndArray();
  j.EndObject();
  std::printf("%s\n", j.Text().c_str());
  return FinishOutput();
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: korvane-check GAME_DIR\n"
               "       korvane-check GAME_DIR --dump-stage N\n"
               "\n"
               "Reads GAME_DIR/edit/*.dat with the game's own readers and reports, as\n"
               "file:line, what the game will do other than the author meant: rows that\n"
               "break the syntax or split, text it skips, keys found inside other text,\n"
               "unknown keys, identifiers out of range or defined twice, missing headers,\n"
               "numbers beyond 32 bits, extra columns, times that go back, things used\n"
               "but never defined, move programs cut at 100 words or ending on screen,\n"
               "zero hit points, speeds and intervals, boss bullets and phases that never\n"
               "fire, volleys over 100 bullets, events that never fall due or reach no\n"
               "boss, and stages that never clear.\n"
               "Exit status: 0 clean, 1 warnings only, 2 errors or a bad command line.\n"
               "\n"
               "--dump-stage N  print stage N (1..3) as loaded: one JSON object with the\n"
               "                arrays enemyPrototypes (in use, each with its id) and\n"
               "                stageEvents (in table order).\n"
               "--version       print the version\n");
}

// A whole decimal number in `text`, nothing before or after it.
bool ParseWholeNumber(const char* text, long* value) {
  if (text == nullptr || *text == '\0') {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Checking the first character rejects a leading space or '+', which strtol would accept. "3x"
  // fails on the leftover text, and a number too large for long fails on ERANGE.
  if (*end != '\0' || errno == ERANGE || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) {
    return false;
  }
  *value = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = nullptr;
  int dumpStage = 0;
  // --help and --version end the run as soon as they are met, whatever comes after them.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage(stdout);
      return FinishOutput();
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("korvane-check %s\n", GameVersion());
      return FinishOutput();
    }
    if (std::strcmp(argv[i], "--dump-stage") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "korvane-check: --dump-stage needs a stage number (1, 2 or 3)\n");
        return 2;
      }
      // Taking the next argument as the value lets "--dump-stage -1" reach the range check instead
      // of being read as an option.
      const char* text = argv[++i];
      long stage = 0;
      if (!ParseWholeNumber(text, &stage)) {
        std::fprintf(stderr,
                     "korvane-check: --dump-stage takes a whole number 1, 2 or 3, not \"%s\"\n",
                     text);
        return 2;
      }
      if (stage < 1 || stage > 3) {
        std::fprintf(stderr, "korvane-check: --dump-stage %s: there are only stages 1, 2 and 3\n",
                     text);
        return 2;
      }
      // Zero stands for check mode; a later --dump-stage replaces an earlier one.
      dumpStage = static_cast<int>(stage);
    } else if (dir == nullptr && argv[i][0] != '-') {
      dir = argv[i];
    } else {
      std::fprintf(stderr, "korvane-check: unexpected argument \"%s\"\n", argv[i]);
      Usage(stderr);
      return 2;
    }
  }
  if (dir == nullptr) {
    Usage(stderr);
    return 2;
  }
  // No loader is given a directory, so every later file access relies on this change into
  // GAME_DIR.
  if (chdir(dir) != 0) {
    std::fprintf(stderr, "korvane-check: cannot enter %s: %s\n", dir, std::strerror(errno));
    return 2;
  }
  // The key is set before any reader runs, in both check and dump mode.
  SetArchiveKey(KORVANE_ARCHIVE_KEY);
  return dumpStage != 0 ? DumpStage(dumpStage) : Check();
}
