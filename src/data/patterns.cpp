// "edit/enemy_pattern_edit.dat": the movement steps stage events are built
// from, and their assembly into move programs.
#include <cstring>

#include "data/edit_files.h"
#include "data/edit_rows.h"
#include "enemies/enemy.h"
#include "platform/datafile.h"

namespace {

constexpr const char* kStepKeys[] = {"Line", "Accelerate", "Curve", "Loop", "Wait"};
constexpr int kStepCodes[] = {kStepLine, kStepAccelerate, kStepCurve, kStepLoop, kStepWait};

// Accelerate modes, tested in this order.
constexpr const char* kModeKeys[] = {"All", "After", "Before"};
constexpr int kModeValues[] = {kAccelAll, kAccelAfter, kAccelBefore};

// The column a row broke in, by the number of fields stored before the
// failure (the two sign runs are fields of their own).
constexpr int kPatternColumnOfField[] = {1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 9};

// A coordinate and its sign run: relative when the run holds a sign, and
// negated when that sign is only "-".
int SignedTarget(const char* run, int number, bool* relative) {
  if (std::strchr(run, '+') != nullptr) {
    *relative = true;
    return number;
  }
  if (std::strchr(run, '-') != nullptr) {
    *relative = true;
    return ClampedAdd(0, -static_cast<int64_t>(number));
  }
  *relative = false;
  return number;
}

}  // namespace

void LoadPatternTable(PatternTable* table, LoadReport* report) {
  std::memset(table, 0, sizeof *table);
  const int handle = OpenDataFile(kPatternEditPath, 0);
  if (handle == 0) {
    if (report != nullptr) {
      report->Note(EditFileId::kPattern, 0, NoteKind::kMissingFile, 0, 0, kPatternEditPath);
    }
    return;
  }
  // Values carry over between rows, as in the bullet file.
  int id = 0;
  char kindText[kFieldChars] = "";
  char signX[kFieldChars] = "";
  int x = 0;
  char signY[kFieldChars] = "";
  int y = 0;
  int speed = 0;
  int acceleration = 0;
  char modeText[kFieldChars] = "";
  int bend = 0;
  int waitFrames = 0;
  int rows = 0;
  if (SkipHeader(handle)) {
    for (; rows < kMaxEditRows && DataFileAtEnd(handle) == 0; ++rows) {
      const long start = BeginRow(handle);
      const RowResult row =
          RowOutcome(ScanDataFile(handle, kPatternRowFormat, &id, kindText, signX, &x, signY, &y,
                                  &speed, &acceleration, modeText, &bend, &waitFrames),
                     kPatternRowFields);
      if (row.ended) {
        break;
      }
      if (report != nullptr) {
        report->rowFields[2].push_back(row.stored);
      }
      if (row.stored == 0) {
        // A row that stored nothing makes no entry: the values it would
        // apply are the row before's, already applied.
        char skipped[kFieldChars];
        if (SkipStalledRow(handle, start, skipped)) {
          if (report != nullptr) {
            report->Note(EditFileId::kPattern, rows, NoteKind::kSkippedText, 1, id, skipped);
          }
        } else if (report != nullptr) {
          report->Note(EditFileId::kPattern, rows, NoteKind::kBrokenRow, 1, id);
        }
        continue;
      }
      if (report != nullptr && !row.ok) {
        report->Note(EditFileId::kPattern, rows, NoteKind::kBrokenRow,
                     kPatternColumnOfField[row.stored], id);
      }
      if (id < 0 || id >= kEditTableSize) {
        if (report != nullptr && row.stored > 0) {
          report->Note(EditFileId::kPattern, rows, NoteKind::kIdOutOfRange, 1, id);
        }
        continue;
      }
      bool relative = false;
      const int targetX = SignedTarget(signX, x, &relative);
      if (relative) {
        table->relativeX[id] = 1;
      }
      const int targetY = SignedTarget(signY, y, &relative);
      if (relative) {
        table->relativeY[id] = 1;
      }
      const int kind = FindFirstKey(kindText, kStepKeys, 5);
      if (kind < 0) {
        if (report != nullptr && row.stored >= 2) {
          report->Note(EditFileId::kPattern, rows, NoteKind::kUnknownKey, 2, id, kindText);
        }
        continue;
      }
      if (row.stored >= 2) {
        NoteKeyInside(report, EditFileId::kPattern, rows, 2, id, kindText, kStepKeys[kind]);
      }
      int* words = table->defs[id].words;
      words[0] = kStepCodes[kind];
      switch (words[0]) {
        case kStepLine:
          words[1] = targetX;
          words[2] = targetY;
          words[3] = speed;
          break;
        case kStepAccelerate: {
          words[1] = targetX;
          words[2] = targetY;
          words[3] = acceleration;
          const int mode = FindFirstKey(modeText, kModeKeys, 3);
          if (mode >= 0) {
            words[4] = kModeValues[mode];
            if (row.stored >= 9) {
              NoteKeyInside(report, EditFileId::kPattern, rows, 7, id, modeText, kModeKeys[mode]);
            }
          } else if (report != nullptr && row.stored >= 9) {
            report->Note(EditFileId::kPattern, rows, NoteKind::kUnknownKey, 7, id, modeText);
          }
          break;
        }
        case kStepCurve:
          words[1] = targetX;
          words[2] = targetY;
          words[3] = speed;
          words[4] = bend;
          break;
        case kStepWait:
          words[1] = waitFrames;
          break;
        default:  // Loop: the code alone
          break;
      }
      if (report != nullptr && row.stored > 0) {
        if (report->patternRow[id] >= 0) {
          report->Note(EditFileId::kPattern, rows, NoteKind::kDefinedTwice, 1, id,
                       std::to_string(report->patternRow[id]));
        }
        report->patternRow[id] = rows;
      }
    }
    if (report != nullptr && rows == kMaxEditRows && DataFileAtEnd(handle) == 0) {
      report->Note(EditFileId::kPattern, rows, NoteKind::kRowLimit, 0, kMaxEditRows);
    }
  }
  CloseDataFile(handle);
}

int AppendPattern(const PatternTable& patterns, Enemy* e, int patternId, MovePoint& point) {
  if (patternId < 0 || patternId >= kEditTableSize) {
    return 0;
  }
  const PatternDef& p = patterns.defs[patternId];
  const int code = p.words[0];
  const int count = StepWords(code);
  if (count == 0) {
    return 0;
  }
  // The program must keep room for the End marker after the new step; a step
  // that does not fit is refused whole rather than written past the words.
  if (e->moveLength < 0 || e->moveLength + count + 1 > kMoveProgramWords) {
    return kAppendRefused;
  }
  int* out = e->moveProgram + e->moveLength;
  for (int i = 0; i < count; ++i) {
    out[i] = p.words[i];
  }
  if (code == kStepLine || code == kStepAccelerate || code == kStepCurve) {
    const int x = patterns.relativeX[patternId] ? ClampedAdd(p.words[1], point.x) : p.words[1];
    const int y = patterns.relativeY[patternId] ? ClampedAdd(p.words[2], point.y) : p.words[2];
    out[1] = x;
    out[2] = y;
    point.x = x;
    point.y = y;
  }
  e->moveLength += count;
  e->moveProgram[e->moveLength] = kStepEnd;
  return count;
}
