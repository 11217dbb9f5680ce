// korvane-check: reads a game directory's edit files through the game's own
// readers and reports, with file and line, what the game would silently
// skip, cut, carry over or never reach. Exit status 0 clean, 1 warnings
// only, 2 errors. --dump-stage N prints the loaded prototypes and events of
// one stage as JSON.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "data/edit_files.h"
#include "data/edit_rows.h"
#include "data/load_report.h"
#include "enemies/enemy.h"
#include "json_writer.h"
#include "platform/datafile.h"
#include "row_lines.h"

namespace {

// Bullets one enemy may put into its frame's volley buffer.
constexpr int kVolleyBufferBullets = 100;
// The first play frame of a stage; earlier spawn frames never fall due.
constexpr int kFirstPlayFrame = 90;

enum class Severity { kWarning, kError };

struct Checker {
  int errors = 0;
  int warnings = 0;
  std::set<std::string> seen;  // printed messages, so a row met twice prints once

  void Say(Severity severity, const std::string& where, const std::string& what) {
    const std::string text =
        where + ": " + (severity == Severity::kError ? "error: " : "warning: ") + what;
    if (!seen.insert(text).second) {
      return;
    }
    std::printf("%s\n", text.c_str());
    (severity == Severity::kError ? errors : warnings) += 1;
  }
};

const char* FilePath(EditFileId file, int stage) {
  switch (file) {
    case EditFileId::kBullet:
      return kBulletEditPath;
    case EditFileId::kEnemy:
      return kEnemyEditPath;
    case EditFileId::kPattern:
      return kPatternEditPath;
    case EditFileId::kStage:
      return StageEditPath(stage);
  }
  return "?";
}

const char* RowFormat(EditFileId file) {
  switch (file) {
    case EditFileId::kBullet:
      return kBulletRowFormat;
    case EditFileId::kEnemy:
      return kEnemyRowFormat;
    case EditFileId::kPattern:
      return kPatternRowFormat;
    case EditFileId::kStage:
      return kStageRowFormat;
  }
  return "";
}

// Row index -> file:line, from the file's bytes.
struct FileLines {
  std::string path;
  std::vector<RowSpan> spans;

  std::string Where(int row) const {
    if (row >= 0 && row < static_cast<int>(spans.size())) {
      return path + ":" + std::to_string(spans[row].line);
    }
    return path + ":1";
  }
};

FileLines LocateFile(EditFileId file, int stage, const LoadReport& report) {
  FileLines lines;
  lines.path = FilePath(file, stage);
  std::vector<unsigned char> bytes;
  if (ReadDataFileBytes(lines.path.c_str(), &bytes)) {
    lines.spans = LocateRows(bytes, RowFormat(file),
                             static_cast<int>(report.rowFields[static_cast<int>(file)].size()));
  }
  return lines;
}

std::string KeyColumnName(EditFileId file, int column) {
  switch (file) {
    case EditFileId::kBullet:
      return column == 2 ? "bullet kind" : "bullet image";
    case EditFileId::kEnemy:
      return "enemy type";
    case EditFileId::kPattern:
      return column == 2 ? "step kind" : "acceleration mode";
    case EditFileId::kStage:
      return "drop";
  }
  return "";
}

void ReportNotes(Checker* out, const LoadReport& report, EditFileId only, const FileLines& lines) {
  for (const LoadNote& note : report.notes) {
    if (note.file != only) {
      continue;
    }
    const std::string where = lines.Where(note.row);
    const std::string id = std::to_string(note.value);
    switch (note.kind) {
      case NoteKind::kMissingFile:
        out->Say(Severity::kError, lines.path, "file missing; the game loads nothing from it");
        break;
      case NoteKind::kBrokenRow: {
        std::string resume;
        if (note.row < static_cast<int>(lines.spans.size())) {
          const RowSpan& span = lines.spans[note.row];
          resume = "; reading resumes at line " + std::to_string(span.stopLine) + ", column " +
                   std::to_string(span.stopColumn);
        }
        out->Say(Severity::kError, where,
                 "row breaks the syntax at column " + std::to_string(note.column) +
                     " (the fields after it are not read)" + resume);
        break;
      }
      case NoteKind::kUnknownKey: {
        const bool dropped = note.file == EditFileId::kEnemy;
        // A drop text that names no pickup means no drop; other keys that
        // match nothing leave the earlier value in place.
        const char* effect = dropped                           ? " (row ignored)"
                             : note.file == EditFileId::kStage ? " (no drop)"
                                                               : " (value left as it was)";
        out->Say(dropped ? Severity::kError : Severity::kWarning, where,
                 "unknown " + KeyColumnName(note.file, note.column) + " key \"" + note.text + "\"" +
                     effect);
        break;
      }
      case NoteKind::kIdOutOfRange:
        out->Say(Severity::kError, where,
                 "identifier " + id + " in column " + std::to_string(note.column) +
                     " is out of range (ignored)");
        break;
      case NoteKind::kDefinedTwice:
        out->Say(Severity::kWarning, where,
                 "identifier " + id + " defined twice (also at " +
                     lines.Where(std::atoi(note.text.c_str())) + ")");
        break;
      case NoteKind::kUndefinedBullet:
        out->Say(Severity::kError, where, "bullet " + id + " is used but never defined");
        break;
      case NoteKind::kUndefinedPattern:
        out->Say(Severity::kError, where, "pattern " + id + " is used but never defined");
        break;
      case NoteKind::kUndefinedPrototype:
        out->Say(Severity::kError, where, "enemy definition " + id + " is used but never defined");
        break;
      case NoteKind::kProgramCut:
        out->Say(Severity::kError, where,
                 "move program cut at 100 words: pattern " + id + " and the rest dropped");
        break;
      case NoteKind::kSlotsFull:
        out->Say(Severity::kError, where, "more than 512 bullet slots: bullet " + id + " dropped");
        break;
      case NoteKind::kRowLimit:
        out->Say(Severity::kError, where, "more than 511 rows: the rest is never read");
        break;
    }
  }
}

// Bullets one volley frame of these slots can write: every slot firing at
// once, twice for the types that fire a second volley.
int VolleyBullets(int type, const Enemy& e, int firstSlot) {
  int total = 0;
  for (int i = firstSlot; i < e.bulletSlotCount; ++i) {
    const BulletDef& slot = e.bulletSlots[i];
    if (slot.volleyInterval == 0 || slot.bulletsPerVolley < 1 ||
        (slot.kind != kBulletKindMulti && slot.kind != kBulletKindLine)) {
      continue;
    }
    const bool twice = type == 5 || type == 8 || (type == 7 && slot.kind == kBulletKindMulti);
    total += slot.bulletsPerVolley * (twice ? 2 : 1);
  }
  return total;
}

struct Tables {
  std::unique_ptr<Enemy[]> prototypes{new Enemy[kEnemyPrototypeCount]};
  std::unique_ptr<Enemy[]> events{new Enemy[kStageEventCount]};
  LoadReport definitions;
  FileLines bulletLines, enemyLines;

  void LoadDefinitions() {
    for (int i = 0; i < kEnemyPrototypeCount; ++i) {
      ConstructEnemy(&prototypes[i], 0, 0, 0);
    }
    LoadEnemyDefinitions(prototypes.get(), &definitions);
    bulletLines = LocateFile(EditFileId::kBullet, 0, definitions);
    enemyLines = LocateFile(EditFileId::kEnemy, 0, definitions);
  }
  int LoadStage(int stage, LoadReport* report) {
    for (int i = 0; i < kStageEventCount; ++i) {
      ConstructEnemy(&events[i], 0, 0, 0);
    }
    return LoadStageScript(stage, prototypes.get(), events.get(), report);
  }
};

int Check() {
  Checker out;
  Tables t;
  t.LoadDefinitions();
  ReportNotes(&out, t.definitions, EditFileId::kBullet, t.bulletLines);
  ReportNotes(&out, t.definitions, EditFileId::kEnemy, t.enemyLines);
  for (int id = 1; id < kEnemyPrototypeCount; ++id) {
    const Enemy& p = t.prototypes[id];
    const int bullets = p.inUse ? VolleyBullets(p.type, p, 0) : 0;
    if (bullets > kVolleyBufferBullets) {
      out.Say(Severity::kError, t.enemyLines.Where(t.definitions.prototypeRow[id]),
              "enemy " + std::to_string(id) + " can fire " + std::to_string(bullets) +
                  " bullets in one frame (at most 100)");
    }
  }
  for (int stage = 1; stage <= 3; ++stage) {
    LoadReport report;
    const int n = t.LoadStage(stage, &report);
    ReportNotes(&out, report, EditFileId::kPattern, LocateFile(EditFileId::kPattern, 0, report));
    const FileLines lines = LocateFile(EditFileId::kStage, stage, report);
    ReportNotes(&out, report, EditFileId::kStage, lines);
    bool hasLast = false;
    for (int i = 0; i < n; ++i) {
      const Enemy& e = t.events[i];
      const std::string where = lines.Where(report.eventRows[i]);
      hasLast = hasLast || e.spawnFrame > 0;
      if (e.spawnFrame < kFirstPlayFrame) {
        out.Say(Severity::kWarning, where,
                "spawn frame " + std::to_string(e.spawnFrame) + " is below 90: never falls due");
      }
      const int owner = OwningBossType(e.type);
      if (owner >= 0) {
        bool bossBefore = false;
        for (int j = 0; j < i && !bossBefore; ++j) {
          bossBefore = t.events[j].type == owner;
        }
        if (!bossBefore) {
          out.Say(Severity::kError, where,
                  "part/phase event of type " + std::to_string(e.type) +
                      " comes before its boss (" + std::to_string(owner) +
                      ") in the script: it reaches no boss");
        }
      }
      if (IsBossClass(e.type)) {
        // The boss's own slots and every part event's slots added to it.
        int bullets = VolleyBullets(e.type, e, 0);
        for (int j = i + 1; j < n; ++j) {
          if (OwningBossType(t.events[j].type) == e.type) {
            bullets += VolleyBullets(e.type, t.events[j], 0);
          }
        }
        if (bullets > kVolleyBufferBullets) {
          out.Say(Severity::kError, where,
                  "boss with its part events can fire " + std::to_string(bullets) +
                      " bullets in one frame (at most 100)");
        }
      }
    }
    if (!hasLast) {
      out.Say(Severity::kError, lines.path,
              "no event with a spawn frame above 0: the stage never clears");
    }
  }
  std::printf("%d error(s), %d warning(s)\n", out.errors, out.warnings);
  return out.errors > 0 ? 2 : (out.warnings > 0 ? 1 : 0);
}

// --- JSON dump ----------------------------------------------------------------------

void DumpBullet(JsonWriter* j, const BulletDef& b) {
  j->BeginObject();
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
  for (int i = 0; i < e.bulletSlotCount && i < kMaxBulletSlots; ++i) {
    DumpBullet(j, e.bulletSlots[i]);
  }
  j->EndArray();
  KORVANE_INT(swordHit);
  KORVANE_INT(bulletSlotCount);
  KORVANE_INT(dropItem);
  j->FieldInts("partHitPoints", e.partHitPoints, kPartSlots);
  j->FieldInts("partTimers", e.partTimers, kPartSlots);
  j->FieldInts("partFlash", e.partFlash, kPartSlots);
  KORVANE_INT(maxHitPoints);
#undef KORVANE_INT
#undef KORVANE_DOUBLE
  j->EndObject();
}

int DumpStage(int stage) {
  Tables t;
  t.LoadDefinitions();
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
  return 0;
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: korvane-check GAME_DIR\n"
               "       korvane-check GAME_DIR --dump-stage N\n"
               "\n"
               "Reads GAME_DIR/edit/*.dat with the game's own readers and reports, as\n"
               "file:line, rows that break the syntax, unknown keys, identifiers out of\n"
               "range or defined twice, bullets, patterns and enemy definitions used but\n"
               "never defined, move programs cut at 100 words, enemies that can fire more\n"
               "than 100 bullets in one frame, events that never fall due or reach no\n"
               "boss, and stages that never clear.\n"
               "Exit status: 0 clean, 1 warnings only, 2 errors.\n"
               "\n"
               "--dump-stage N  print stage N (1..3) as loaded: one JSON object with the\n"
               "                arrays enemyPrototypes (in use, each with its id) and\n"
               "                stageEvents (in table order).\n");
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = nullptr;
  int dumpStage = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--dump-stage") == 0 && i + 1 < argc) {
      dumpStage = std::atoi(argv[++i]);
      if (dumpStage < 1 || dumpStage > 3) {
        std::fprintf(stderr, "korvane-check: --dump-stage takes 1, 2 or 3\n");
        return 2;
      }
    } else if (dir == nullptr && argv[i][0] != '-') {
      dir = argv[i];
    } else {
      Usage(stderr);
      return 2;
    }
  }
  if (dir == nullptr) {
    Usage(stderr);
    return 2;
  }
  if (chdir(dir) != 0) {
    std::fprintf(stderr, "korvane-check: cannot enter %s\n", dir);
    return 2;
  }
  SetArchiveKey(KORVANE_ARCHIVE_KEY);
  return dumpStage != 0 ? DumpStage(dumpStage) : Check();
}
