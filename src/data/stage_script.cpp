// "edit/stage1_edit.dat" to "edit/stage3_edit.dat": the timeline of a stage,
// turned into ready-to-run stage events.
#include <climits>
#include <cstring>

#include "data/edit_files.h"
#include "data/edit_rows.h"
#include "enemies/enemy.h"
#include "platform/datafile.h"

namespace {

constexpr const char* kStagePaths[] = {"edit/stage1_edit.dat", "edit/stage2_edit.dat",
                                       "edit/stage3_edit.dat"};

// Drop keys, tested in this order: a text holding "NONE" drops nothing even
// when it also names a power-up.
constexpr const char* kDropKeys[] = {"NONE", "POWER1", "POWER2", "POWER3"};
constexpr int kDropCodes[] = {kNoDrop, kDropPower1, kDropPower2, kDropPower3};

constexpr int kFramesPerMinute = 3600;
constexpr int kFramesPerSecond = 60;

enum class TimeMode { kAbsolute, kLater, kEarlier };

int ClampToInt(int64_t v) {
  if (v > INT_MAX) {
    return INT_MAX;
  }
  if (v < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<int>(v);
}

}  // namespace

const char* StageEditPath(int stage) {
  if (stage < 1 || stage > 3) {
    return nullptr;
  }
  return kStagePaths[stage - 1];
}

int ApplyRowTime(const char* text, bool firstRow, int slots[3]) {
  TimeMode mode = TimeMode::kAbsolute;
  if (!firstRow && std::strchr(text, '+') != nullptr) {
    mode = TimeMode::kLater;
  } else if (!firstRow && std::strchr(text, '-') != nullptr) {
    mode = TimeMode::kEarlier;
  }
  // A relative time's sign is its first character; the numbers follow it.
  const char* at = text;
  if (mode != TimeMode::kAbsolute && *at != '\0') {
    ++at;
  }
  int given[3] = {};
  int count = 0;
  while (count < 3 && at != nullptr && *at != '\0') {
    if (*at >= '0' && *at <= '9') {
      const char* end = nullptr;
      given[count++] = ReadDigits(at, &end);
      const char* slash = std::strchr(end, '\\');
      at = slash != nullptr ? slash + 1 : nullptr;
    } else {
      ++at;
    }
  }
  if (count == 3) {
    for (int i = 0; i < 3; ++i) {
      switch (mode) {
        case TimeMode::kLater:
          slots[i] = ClampedAdd(slots[i], given[i]);
          break;
        case TimeMode::kEarlier:
          slots[i] = ClampedAdd(slots[i], -static_cast<int64_t>(given[i]));
          break;
        case TimeMode::kAbsolute:
          slots[i] = given[i];
          break;
      }
    }
  } else {
    // Fewer numbers only replace the leading slots, in every mode.
    for (int i = 0; i < count; ++i) {
      slots[i] = given[i];
    }
  }
  return ClampToInt(static_cast<int64_t>(slots[0]) * kFramesPerMinute +
                    static_cast<int64_t>(slots[1]) * kFramesPerSecond + slots[2]);
}

int LoadStageFile(int stage, const PatternTable& patterns, const Enemy* prototypes, Enemy* events,
                  LoadReport* report) {
  const char* path = StageEditPath(stage);
  if (path == nullptr) {
    return 0;
  }
  const int handle = OpenDataFile(path, 0);
  if (handle == 0) {
    if (report != nullptr) {
      report->Note(EditFileId::kStage, 0, NoteKind::kMissingFile, 0, 0, path);
    }
    return 0;
  }
  // Fields a broken row does not reach keep the row before's values; only
  // the enemy identifier is cleared, so a row that never reaches it makes
  // no event. Unlike the other files a stage row starts with a text column,
  // which any character can start, so every row moves on and none needs
  // the rest of its line skipped: a typo splits its row into several
  // instead, each read as the rules give it.
  char timeText[kFieldChars] = "";
  int id = 0;
  int x = 0;
  int y = 0;
  char dropText[kFieldChars] = "";
  char listText[kFieldChars] = "";
  int slots[3] = {0, 0, 0};
  int n = 0;
  int rows = 0;
  if (SkipHeader(handle) && DataFileAtEnd(handle) == 0) {
    for (; rows < kMaxEditRows; ++rows) {
      id = 0;
      const RowResult row = RowOutcome(
          ScanDataFile(handle, kStageRowFormat, timeText, &id, &x, &y, dropText, listText),
          kStageRowFields);
      if (row.ended) {
        break;
      }
      if (report != nullptr) {
        report->rowFields[3].push_back(row.stored);
        if (!row.ok) {
          report->Note(EditFileId::kStage, rows, NoteKind::kBrokenRow, row.stored + 1, id);
        }
      }
      const int spawnFrame = ApplyRowTime(timeText, rows == 0, slots);
      if (id < 1 || id >= kEnemyPrototypeCount) {
        if (report != nullptr && row.stored >= 2) {
          report->Note(EditFileId::kStage, rows, NoteKind::kIdOutOfRange, 2, id);
        }
      } else {
        Enemy* event = &events[n];
        CopyEnemy(event, prototypes[id]);
        event->inUse = 1;
        event->spawnFrame = spawnFrame;
        event->x = x;
        event->y = y;
        const int drop = FindFirstKey(dropText, kDropKeys, 4);
        event->dropItem = drop >= 0 ? kDropCodes[drop] : kNoDrop;
        if (report != nullptr) {
          report->eventRows.push_back(rows);
          if (prototypes[id].inUse == 0) {
            report->Note(EditFileId::kStage, rows, NoteKind::kUndefinedPrototype, 2, id);
          }
          if (drop >= 0 && row.stored >= 5) {
            NoteKeyInside(report, EditFileId::kStage, rows, 5, id, dropText, kDropKeys[drop]);
          }
          if (drop < 0 && row.stored >= 5) {
            report->Note(EditFileId::kStage, rows, NoteKind::kUnknownKey, 5, id, dropText);
          }
        }
        MovePoint point{x, y};
        IdListWalker list{listText};
        int patternId = 0;
        while (list.Next(&patternId)) {
          if (patternId < 0 || patternId >= kEditTableSize) {
            if (report != nullptr) {
              report->Note(EditFileId::kStage, rows, NoteKind::kIdOutOfRange, 6, patternId);
            }
            continue;
          }
          if (report != nullptr && report->patternRow[patternId] < 0) {
            report->Note(EditFileId::kStage, rows, NoteKind::kUndefinedPattern, 6, patternId);
          }
          if (AppendPattern(patterns, event, patternId, point) == kAppendRefused) {
            // Cut the program here: the enemy flies the patterns that fit,
            // in order, and never a program with a step missing inside it.
            if (report != nullptr) {
              report->Note(EditFileId::kStage, rows, NoteKind::kProgramCut, 6, patternId);
            }
            break;
          }
        }
        ++n;
      }
      if (DataFileAtEnd(handle) != 0) {
        ++rows;
        break;
      }
    }
    if (report != nullptr && rows == kMaxEditRows && DataFileAtEnd(handle) == 0) {
      report->Note(EditFileId::kStage, rows, NoteKind::kRowLimit, 0, kMaxEditRows);
    }
  }
  CloseDataFile(handle);
  return n;
}

int LoadStageScript(int stage, const Enemy* prototypes, Enemy* events, LoadReport* report) {
  PatternTable patterns;
  LoadPatternTable(&patterns, report);
  return LoadStageFile(stage, patterns, prototypes, events, report);
}
