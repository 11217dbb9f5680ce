// Diagnostics the edit-file readers collect when asked to (korvane-check
// asks; the game never does, and then the readers do no extra work).
#pragma once

#include <string>
#include <vector>

enum class EditFileId : int { kBullet = 0, kEnemy = 1, kPattern = 2, kStage = 3 };
constexpr int kEditFileKinds = 4;

enum class NoteKind : int {
  kMissingFile,         // the file could not be opened
  kBrokenRow,           // a field failed; `column` is the first field not read
  kSkippedText,         // a row read nothing at all: the rest of its line (`text`) skipped
  kKeyInside,           // a key column is not a key but holds one (`detail`), which is used
  kUnknownKey,          // a key column matched no key; `column` says which
  kIdOutOfRange,        // a row or list identifier outside its table; ignored
  kDefinedTwice,        // a row identifier defined again (`value`: the earlier row)
  kUndefinedBullet,     // an enemy lists a bullet id no row defined
  kUndefinedPattern,    // a stage lists a pattern id no row defined
  kUndefinedPrototype,  // a stage row names an enemy definition no row defined
  kProgramCut,          // a move program ran out of words; the rest of the list dropped
  kSlotsFull,           // an enemy already held every bullet slot; the slot dropped
  kRowLimit,            // more rows than the reader takes; the rest is not read
};

struct LoadNote {
  EditFileId file;
  int row;  // 0-based data row (header excluded) in read order
  NoteKind kind;
  int column;  // 1-based column, or 0
  int value;   // the identifier or number concerned
  std::string text;
  std::string detail;  // kKeyInside: the key the game finds in `text`
};

struct LoadReport {
  std::vector<LoadNote> notes;
  // Per file, one entry per row read: how many fields were stored.
  std::vector<int> rowFields[kEditFileKinds];
  // Stage: the row each event came from, in event order.
  std::vector<int> eventRows;
  // The last row that defined each identifier, or -1.
  int bulletRow[512];
  int prototypeRow[512];
  int patternRow[512];

  LoadReport() {
    for (int i = 0; i < 512; ++i) {
      bulletRow[i] = -1;
      prototypeRow[i] = -1;
      patternRow[i] = -1;
    }
  }

  void Note(EditFileId file, int row, NoteKind kind, int column, int value,
            std::string text = std::string(), std::string detail = std::string()) {
    notes.push_back(LoadNote{file, row, kind, column, value, std::move(text), std::move(detail)});
  }
};
