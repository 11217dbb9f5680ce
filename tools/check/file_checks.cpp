// Messages about the rows themselves: syntax, keys, identifiers, headers,
// numbers, times and rows a typo split in two.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check.h"
#include "data/edit_rows.h"
#include "platform/datafile.h"

namespace {

// Column names by file, for messages; index 0 is column 1.
constexpr const char* kBulletColumns[] = {
    "identifier", "kind",  "interval", "count",  "spread",          "delay",       "speed",
    "rotation",   "burst", "pause",    "damage", "homing interval", "homing turn", "image"};
// ColumnName indexes these arrays after checking the index against ColumnCount, so each array must
// hold at least as many names as ColumnCount gives for its file.
constexpr const char* kEnemyColumns[] = {"identifier", "type key",   "score",
                                         "radius",     "hit points", "bullets"};
constexpr const char* kPatternColumns[] = {"identifier",   "kind", "x",    "y",   "speed",
                                           "acceleration", "mode", "bend", "wait"};
constexpr const char* kStageColumns[] = {"time", "enemy", "x", "y", "drop", "patterns"};

// The pattern format reads a sign run before each coordinate, so its fields
// and columns differ: the column of each field.
constexpr int kPatternColumnOfField[] = {1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9};

// Columns per file, matching the lengths of the name arrays above. An id not listed gets 0, so
// ColumnName then falls back to "column N" for every column.
int ColumnCount(EditFileId file) {
  switch (file) {
    case EditFileId::kBullet:
      return 14;
    case EditFileId::kEnemy:
      return 6;
    case EditFileId::kPattern:
      return 9;
    case EditFileId::kStage:
      return 6;
  }
  return 0;
}

// Pattern rows store more conversions than they have columns because of the sign runs, so their
// field count comes from kPatternRowFields. Every other file stores one field per column.
int FieldCount(EditFileId file) {
  return file == EditFileId::kPattern ? kPatternRowFields : ColumnCount(file);
}

// Maps a 0-based field to its 1-based column. For example, pattern field 5 is column 4 ("y"),
// since fields 4 and 5 share it, while bullet field 5 is column 6 ("delay"). A pattern field
// outside the table goes to column 9, the last.
int ColumnOfField(EditFileId file, int field) {
  if (file == EditFileId::kPattern) {
    return field >= 0 && field < 11 ? kPatternColumnOfField[field] : 9;
  }
  return field + 1;
}

// An out-of-range column gets a plain label, such as "column 15" for a bullet row, rather than
// indexing past an array.
std::string ColumnName(EditFileId file, int column) {
  const int i = column - 1;
  if (i < 0 || i >= ColumnCount(file)) {
    return "column " + std::to_string(column);
  }
  switch (file) {
    case EditFileId::kBullet:
      return kBulletColumns[i];
    case EditFileId::kEnemy:
      return kEnemyColumns[i];
    case EditFileId::kPattern:
      return kPatternColumns[i];
    case EditFileId::kStage:
      return kStageColumns[i];
  }
  return "";
}

// Bullet and pattern rows each have two key columns, told apart by column: column 2 is the kind,
// and any other column is the image or the acceleration mode.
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

// After `stored` conversions of `format`, whether the next thing the format
// wants is a bare separator set (rather than another field).
bool SeparatorNext(const char* format, int stored) {
  // Walks the format, counting conversions. If the format next wants conversion number `stored`,
  // it returns false; if it first reaches a bare "[...]" set, it returns true. For "%d[;,]%d" with
  // stored 1, the first "%d" brings the count to 1 and the "[" is then met, so the result is true;
  // with stored 0 the first "%" already returns false.
  int conversions = 0;
  const char* f = format;
  while (*f != '\0') {
    if (*f == '%') {
      if (conversions == stored) {
        return false;
      }
      ++conversions;
      ++f;
      // A "%[...]" conversion is skipped to its closing "]", so its bracket is not taken for a
      // separator set. A missing "]" ends the walk with false.
      if (*f == '[') {
        f = std::strchr(f, ']');
        if (f == nullptr) {
          return false;
        }
      }
      ++f;
      continue;
    }
    if (*f == '[') {
      if (conversions == stored) {
        return true;
      }
      f = std::strchr(f, ']');
      if (f == nullptr) {
        return false;
      }
    }
    ++f;
  }
  return false;
}

// What the columns a broken row did not reach hold.
const char* UnreadColumnsEffect(EditFileId file) {
  // Chosen by file for the broken-row message: enemy rows leave the unreached columns at 0, and
  // every other file keeps the previous row's values.
  return file == EditFileId::kEnemy ? "the columns after it are 0"
                                    : "the columns after it keep the values of the row before";
}

// Only called for a file the game could not load. A path that stat finds but that is not a regular
// file, or that access cannot read, is named as unreadable. errno is read right after access
// fails, so the reason matches that call. Any other case falls to the missing-file text.
std::string DescribeMissing(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      return "is not a regular file: the game cannot read it and loads nothing from it (an "
             "unreadable file, not a missing one)";
    }
    if (::access(path.c_str(), R_OK) != 0) {
      return std::string("cannot be read (") + std::strerror(errno) +
             "): the game loads nothing from it (an unreadable file, not a missing one)";
    }
  }
  return "file missing (neither loose nor in edit.kpk): the game loads nothing from it";
}

void ReportBrokenRow(Checker* out, const LoadNote& note, const FileLines& lines) {
  const std::string where = lines.Where(note.row);
  // Without a located span, only the note's own column is known, so the message stays short.
  if (note.row < 0 || note.row >= static_cast<int>(lines.spans.size())) {
    out->Say(Severity::kError, where,
             "row breaks the syntax at column " + std::to_string(note.column));
    return;
  }
  const RowSpan& span = lines.spans[note.row];
  // stopByte is where the game's reader stopped in this row. An empty rest means it stopped at the
  // end of the line.
  const std::string restText = lines.RestOfLine(span.stopByte);
  const std::string rest = restText.empty() ? "the end of the line" : Quoted(restText);
  const std::string at =
      "line " + std::to_string(span.stopLine) + ", column " + std::to_string(span.stopColumn);
  if (span.stored == 0) {
    // Only a "-" with no digits after it uses up a character and stores
    // nothing.
    out->Say(Severity::kError, where,
             "row breaks the syntax at column 1 (identifier): a \"-\" with no digits after it; "
             "the game uses it up, makes no entry, and reads the next row from " +
                 at + " (" + rest + ")");
    return;
  }
  // If reading stopped exactly at the end of the last stored field and the format wants a
  // separator next, the fault is a missing separator after that field. Otherwise the fault is
  // field `stored`, which failed to convert. For example, a bullet row that stored 3 fields is
  // blamed on column 3 ("interval") in the first case and on column 4 ("count") in the second.
  const bool separator = span.stopByte == span.fields.back().end &&
                         SeparatorNext(EditRowFormat(lines.file), span.stored);
  const int column = separator ? ColumnOfField(lines.file, span.stored - 1)
                               : ColumnOfField(lines.file, span.stored);
  std::string what;
  // Reaching the end of the bytes takes precedence over both readings above.
  if (span.stopByte >= static_cast<long>(lines.bytes.size())) {
    what = "the file ends in the middle of the row";
  } else if (separator) {
    what = "after " + ColumnName(lines.file, column) + " " +
           Quoted(lines.Field(note.row, span.stored - 1)) + " comes " + rest +
           " where a \";\" or \",\" should";
  } else {
    what = ColumnName(lines.file, column) + " should be a number but reads " + rest;
  }
  out->Say(Severity::kError, where,
           "row breaks the syntax at column " + std::to_string(column) + " (" +
               ColumnName(lines.file, column) + ") at " + at + ": " + what +
               "; the game keeps the columns before it, " + UnreadColumnsEffect(lines.file) +
               ", and reads the next row from there");
}

void ReportSkippedText(Checker* out, const LoadNote& note, const FileLines& lines) {
  const std::string where = lines.Where(note.row);
  const std::string text = note.text;
  // Text left over that begins with a separator means the row had more columns than the format
  // reads, which is only a warning.
  if (!text.empty() && (text[0] == ';' || text[0] == ',')) {
    out->Say(Severity::kWarning, where,
             "extra columns " + Quoted(text) + " after the last column: the game skips them");
    return;
  }
  std::string why = "a row must start with its identifier, a number";
  // The reason is picked by the first character, so the two common slips, a "#" comment and a
  // leading tab, get a direct explanation.
  if (!text.empty() && text[0] == '#') {
    why = "the edit files have no comment lines";
  } else if (!text.empty() && text[0] == '\t') {
    why = "a tab is not a blank here";
  }
  out->Say(Severity::kError, where,
           Quoted(text) + " cannot start a row (" + why +
               "): the game skips the rest of this line and reads on with the next");
}

std::string DefinedTwiceEffect(EditFileId file) {
  switch (file) {
    case EditFileId::kBullet:
      return "the later row wins (a key it does not know keeps the earlier row's)";
    case EditFileId::kEnemy:
      return "the later row's type, score, radius and hit points win, and its bullets are "
             "added after the earlier row's";
    case EditFileId::kPattern:
      return "the later row wins; an x or y that either row made relative stays relative";
    case EditFileId::kStage:
      // Stage rows make separate events rather than defining identifiers, so they get the generic
      // text.
      break;
  }
  return "the later row wins";
}

std::string OutOfRangeMessage(const LoadNote& note) {
  const std::string id = std::to_string(note.value);
  // The column tells an identifier from an entry of a list. For the enemy file, column 1 is the
  // identifier and any other column is a bullet in the list. For the stage file, column 2 is the
  // enemy definition and any other column is a pattern. Only pattern identifiers may be 0.
  switch (note.file) {
    case EditFileId::kBullet:
      return "identifier " + id + " is outside 1..511: the game ignores the row";
    case EditFileId::kEnemy:
      return note.column == 1
                 ? "identifier " + id + " is outside 1..511: the game ignores the row"
                 : "bullet " + id + " in the list is outside 1..511: the game skips it";
    case EditFileId::kPattern:
      return "identifier " + id + " is outside 0..511: the game ignores the row";
    case EditFileId::kStage:
      return note.column == 2
                 ? "enemy definition " + id +
                       " is outside 1..511: the game makes no event (the row's time still counts "
                       "for the next row)"
                 : "pattern " + id + " in the list is outside 0..511: the game skips it";
  }
  return "";
}

}  // namespace

void Checker::Say(Severity severity, const std::string& where, const std::string& what) {
  const std::string text =
      where + ": " + (severity == Severity::kError ? "error: " : "warning: ") + what;
  // Messages are deduplicated on the full text, location and severity included. A message repeated
  // on another line prints again, and the counters count only printed messages.
  if (!seen.insert(text).second) {
    return;
  }
  lines.push_back(text);
  (severity == Severity::kError ? errors : warnings) += 1;
}

// Tab and CR become visible escapes and every other control byte becomes "?", so a message always
// stays on one line. Bytes of 32 and above, high bytes included, are copied as they are.
std::string Quoted(const std::string& text) {
  std::string q = "\"";
  for (const char c : text) {
    if (c == '\t') {
      q += "\\t";
    } else if (c == '\r') {
      q += "\\r";
    } else if (static_cast<unsigned char>(c) < 32) {
      q += '?';
    } else {
      q += c;
    }
  }
  return q + "\"";
}

const char* EditFilePath(EditFileId file, int stage) {
  switch (file) {
    case EditFileId::kBullet:
      return kBulletEditPath;
    case EditFileId::kEnemy:
      return kEnemyEditPath;
    case EditFileId::kPattern:
      return kPatternEditPath;
    case EditFileId::kStage:
      // The stage number matters only here; the other files have one fixed path each.
      return StageEditPath(stage);
  }
  return "?";
}

const char* EditRowFormat(EditFileId file) {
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

std::string FileLines::Where(int row) const {
  if (row >= 0 && row < static_cast<int>(spans.size())) {
    return AtLine(spans[row].line);
  }
  return path + ":1";
}

std::string FileLines::AtLine(int line) const {
  return path + ":" + std::to_string(line);
}

std::string FileLines::Field(int row, int field) const {
  // Bounds-checked, so a row that broke before storing a field yields "". The text is the
  // half-open byte range [begin, end) of the field.
  if (row < 0 || row >= static_cast<int>(spans.size()) || field < 0 ||
      field >= static_cast<int>(spans[row].fields.size())) {
    return "";
  }
  const FieldSpan& f = spans[row].fields[field];
  return std::string(bytes.begin() + f.begin, bytes.begin() + f.end);
}

std::string FileLines::RestOfLine(long pos, int limit) const {
  std::string text;
  for (long i = pos; i < static_cast<long>(bytes.size()) && bytes[i] != '\n' && bytes[i] != '\r';
       ++i) {
    // The "..." is added only when more characters remain on the line. With limit 24, a line rest
    // of 30 characters gives the first 24 plus "...", while exactly 24 characters are returned
    // without it.
    if (static_cast<int>(text.size()) == limit) {
      return text + "...";
    }
    text += static_cast<char>(bytes[i]);
  }
  return text;
}

FileLines LocateFile(EditFileId file, int stage, const LoadReport& report) {
  FileLines lines;
  lines.file = file;
  lines.path = EditFilePath(file, stage);
  // An unreadable file leaves `read` false and `spans` empty, so every later check sees no rows.
  // LocateRows is given the number of rows the load report recorded for this file.
  if (ReadDataFileBytes(lines.path.c_str(), &lines.bytes)) {
    lines.read = true;
    lines.spans = LocateRows(lines.bytes, EditRowFormat(file),
                             static_cast<int>(report.rowFields[static_cast<int>(file)].size()));
  }
  return lines;
}

bool StartsMidLine(const FileLines& lines, int row) {
  if (row < 0 || row >= static_cast<int>(lines.spans.size())) {
    return false;
  }
  // Scans back from the byte before the row to the previous newline or the file's start. Any byte
  // other than a space or CR means text precedes the row on its line, and a tab counts as text. A
  // row at byte 0 never enters the loop and gives false.
  for (long i = lines.spans[row].startByte - 1; i >= 0 && lines.bytes[i] != '\n'; --i) {
    if (lines.bytes[i] != ' ' && lines.bytes[i] != '\r') {
      return true;
    }
  }
  return false;
}

void ReportNotes(Checker* out, const LoadReport& report, EditFileId only, const FileLines& lines) {
  for (const LoadNote& note : report.notes) {
    if (note.file != only) {
      continue;
    }
    // The rows a typo split a stage row into are named together in one
    // message (CheckStageRows); their own breaks would only repeat it.
    if (only == EditFileId::kStage && StartsMidLine(lines, note.row) &&
        (note.kind == NoteKind::kBrokenRow || note.kind == NoteKind::kIdOutOfRange)) {
      continue;
    }
    const std::string where = lines.Where(note.row);
    const std::string id = std::to_string(note.value);
    switch (note.kind) {
      case NoteKind::kMissingFile:
        out->Say(Severity::kError, lines.path, DescribeMissing(lines.path));
        break;
      case NoteKind::kBrokenRow:
        ReportBrokenRow(out, note, lines);
        break;
      case NoteKind::kSkippedText:
        ReportSkippedText(out, note, lines);
        break;
      case NoteKind::kKeyInside:
        out->Say(Severity::kWarning, where,
                 KeyColumnName(note.file, note.column) + " " + Quoted(note.text) +
                     " is not a key: the game finds " + Quoted(note.detail) + " in it and uses " +
                     note.detail);
        break;
      case NoteKind::kUnknownKey: {
        // An unknown enemy type drops the whole row, so it is the only unknown key reported as an
        // error.
        const bool dropped = note.file == EditFileId::kEnemy;
        // A drop text that names no pickup means no drop; other keys that
        // match nothing leave the earlier value in place.
        const char* effect = dropped ? ": the game ignores the whole row, its bullets included"
                             : note.file == EditFileId::kStage
                                 ? ": the enemy drops nothing"
                                 : ": the game keeps the value an earlier row of this "
                                   "identifier set (0 if none)";
        out->Say(dropped ? Severity::kError : Severity::kWarning, where,
                 "unknown " + KeyColumnName(note.file, note.column) + " key " + Quoted(note.text) +
                     effect);
        break;
      }
      case NoteKind::kIdOutOfRange:
        out->Say(Severity::kError, where, OutOfRangeMessage(note));
        break;
      case NoteKind::kDefinedTwice:
        out->Say(Severity::kWarning, where,
                 "identifier " + id + " defined twice (also at " +
                     lines.Where(std::atoi(note.text.c_str())) +
                     "): " + DefinedTwiceEffect(note.file));
        break;
      case NoteKind::kUndefinedBullet:
        out->Say(Severity::kError, where,
                 "bullet " + id + " is used but never defined: its slot is empty and never fires");
        break;
      case NoteKind::kUndefinedPattern:
        out->Say(Severity::kError, where,
                 "pattern " + id +
                     " is used but never defined: the game appends a Wait of 0 frames in its "
                     "place");
        break;
      case NoteKind::kUndefinedPrototype:
        out->Say(Severity::kError, where,
                 "enemy definition " + id +
                     " is used but never defined: the game still spawns a default enemy (RED, 100 "
                     "hit points, no bullets)");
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

void CheckHeader(Checker* out, const FileLines& lines) {
  if (!lines.read || lines.bytes.empty()) {
    return;
  }
  std::string first;
  // Takes the first line up to its LF, then trims a trailing CR and spaces. A line of blanks only
  // gives no message.
  for (const unsigned char c : lines.bytes) {
    if (c == '\n') {
      break;
    }
    first += static_cast<char>(c);
  }
  while (!first.empty() && (first.back() == '\r' || first.back() == ' ')) {
    first.pop_back();
  }
  const std::size_t start = first.find_first_not_of(' ');
  if (start == std::string::npos) {
    return;
  }
  // The game takes only the first token as the header. The text after the blank always starts with
  // a non-blank, since trailing spaces were trimmed above.
  const std::size_t blank = first.find(' ', start);
  if (blank != std::string::npos) {
    out->Say(Severity::kWarning, lines.AtLine(1),
             "the header line holds a blank: the game takes only " +
                 Quoted(first.substr(start, blank - start)) + " as the header and reads " +
                 Quoted(first.substr(first.find_first_not_of(' ', blank))) + " as the first row");
    return;
  }
  // A first line that parses into as many fields as a full row is a data row, which the game would
  // still swallow as the header.
  if (FieldsStored(first.substr(start), EditRowFormat(lines.file)) == FieldCount(lines.file)) {
    out->Say(Severity::kWarning, lines.AtLine(1),
             "no header line: the game takes the first line as the header and ignores this row " +
                 Quoted(first.substr(start)));
  }
}

void CheckRowTexts(Checker* out, const FileLines& lines) {
  for (int row = 0; row < static_cast<int>(lines.spans.size()); ++row) {
    const RowSpan& span = lines.spans[row];
    for (int field = 0; field < static_cast<int>(span.fields.size()); ++field) {
      if (!span.fields[field].number) {
        continue;
      }
      const std::string text = lines.Field(row, field);
      // The sign is stripped so the digits are read as a magnitude.
      const char* digits = text.c_str() + (text[0] == '-' ? 1 : 0);
      const char* end = nullptr;
      const int magnitude = ReadDigits(digits, &end);
      // A magnitude of INT_MAX counts as clamped unless the digits are exactly 2147483647, or
      // 2147483648 after a "-", which is INT_MIN. So "3000000000" warns that the game reads
      // 2147483647, while "-2147483648" passes.
      const bool beyond = magnitude == INT_MAX && std::strcmp(digits, "2147483647") != 0 &&
                          !(text[0] == '-' && std::strcmp(digits, "2147483648") == 0);
      if (beyond) {
        out->Say(Severity::kWarning, lines.Where(row),
                 ColumnName(lines.file, ColumnOfField(lines.file, field)) + " " + text +
                     " is beyond the 32-bit range: the game reads " +
                     (text[0] == '-' ? "-2147483648" : "2147483647"));
      }
    }
    // The last column of the bullet, enemy and stage rows is a token that
    // runs to the next blank, separators included.
    const int last = FieldCount(lines.file) - 1;
    // Pattern rows are left out of this check, and a row whose last field was never reached is
    // skipped.
    if (lines.file != EditFileId::kPattern && static_cast<int>(span.fields.size()) > last) {
      const std::string token = lines.Field(row, last);
      if (token.find_first_of(";,") != std::string::npos) {
        std::string reads;
        if (lines.file == EditFileId::kBullet) {
          reads = "the image key found in it";
        } else {
          // Enemy and stage lists are walked the same way the game reads them, so the message
          // names exactly the identifiers that survive.
          IdListWalker walker{token.c_str()};
          int id = 0;
          while (walker.Next(&id)) {
            reads += (reads.empty() ? "" : ", ") + std::to_string(id);
          }
          reads = reads.empty() ? "an empty list" : "the list " + reads;
        }
        out->Say(Severity::kWarning, lines.Where(row),
                 "extra columns: the last column reads " + Quoted(token) +
                     ", separators included, and the game takes " + reads + " from it");
      }
    }
  }
}

std::vector<RowTime> StageRowTimes(const FileLines& lines) {
  std::vector<RowTime> times;
  // The slots carry from row to row, because a relative time builds on the previous row's result.
  // The first row is flagged to ApplyRowTime, and each RowTime copies the slots as they stand
  // after its row.
  int slots[3] = {0, 0, 0};
  std::string text;
  for (int row = 0; row < static_cast<int>(lines.spans.size()); ++row) {
    // A row that stores nothing keeps the row before's time text.
    if (!lines.spans[row].fields.empty()) {
      text = lines.Field(row, 0);
    }
    RowTime t{};
    t.text = text;
    t.frame = ApplyRowTime(text.c_str(), row == 0, slots);
    std::memcpy(t.slots, slots, sizeof slots);
    times.push_back(t);
  }
  return times;
}

std::string TimeAsWritten(const std::vector<RowTime>& times, int row) {
  if (row < 0 || row >= static_cast<int>(times.size())) {
    return "?";
  }
  const RowTime& t = times[row];
  std::string text = Quoted(t.text) + " (";
  // For rows after the first whose text holds "+" or "-", the resolved absolute time is shown as
  // well. An absolute row shows only its frame.
  if (row > 0 && t.text.find_first_of("+-") != std::string::npos) {
    text += std::to_string(t.slots[0]) + "\\" + std::to_string(t.slots[1]) + "\\" +
            std::to_string(t.slots[2]) + ", ";
  }
  return text + "frame " + std::to_string(t.frame) + ")";
}

void CheckStageRows(Checker* out, const FileLines& lines, const LoadReport& report,
                    const Enemy* events, int eventCount) {
  const std::vector<RowTime> times = StageRowTimes(lines);
  for (int row = 0; row < static_cast<int>(times.size()); ++row) {
    const RowTime& t = times[row];
    bool beyond = false;
    // Each digit run is read as a whole, and any other character advances by one. A run of 10 or
    // more digits that reads as INT_MAX went beyond the int range.
    for (const char* at = t.text.c_str(); *at != '\0';) {
      const char* end = at + 1;
      if (*at >= '0' && *at <= '9') {
        beyond = beyond || (ReadDigits(at, &end) == INT_MAX && std::strspn(at, "0123456789") >= 10);
      }
      at = end;
    }
    // The time is recomputed in 64 bits. A spawn frame that differs means the game's int
    // arithmetic clamped it. For example, slots 0\2\0 give 120, which matches frame 120, so no
    // message is printed.
    const long long exact = static_cast<long long>(t.slots[0]) * 3600 +
                            static_cast<long long>(t.slots[1]) * 60 + t.slots[2];
    if (beyond || exact != t.frame) {
      out->Say(Severity::kWarning, lines.Where(row),
               "time " + TimeAsWritten(times, row) +
                   " goes beyond the 32-bit range: the game clamps it to that frame");
    }
  }
  // The other edit files read a number first, so their readers skip a line
  // that starts with "#" or a tab; a stage row starts with its time, which
  // is text, so such a line is a row like any other.
  for (int row = 0; row < static_cast<int>(times.size()); ++row) {
    const std::string& text = times[row].text;
    if (text.empty() || (text[0] != '#' && text[0] != '\t')) {
      continue;
    }
    std::string made;
    // report.eventRows gives the row of each event; only the first event this row made is named.
    for (int i = 0; i < eventCount && i < static_cast<int>(report.eventRows.size()); ++i) {
      if (report.eventRows[i] == row) {
        const Enemy& e = events[i];
        made = "enemy " + lines.Field(row, 1) + " at " + TimeAsWritten(times, row) + " from (" +
               std::to_string(static_cast<int>(e.x)) + ", " +
               std::to_string(static_cast<int>(e.y)) + ")";
        break;
      }
    }
    out->Say(Severity::kWarning, lines.Where(row),
             std::string(text[0] == '#' ? "a row that starts with \"#\" is not a comment"
                                        : "a row that starts with a tab is not skipped") +
                 " in a stage file: the time column is text, so the game reads the row " +
                 Quoted(lines.RestOfLine(lines.spans[row].startByte, 40)) + " as any other" +
                 (made.empty() ? std::string(" (it makes no event, see the other messages)")
                               : "; the event happens: " + made));
  }
  // Only absolute rows are compared with the row above, and relative rows are skipped. A row at
  // 0\2\0 (frame 120) under one at 0\5\0 (frame 300) warns.
  for (int row = 1; row < static_cast<int>(times.size()); ++row) {
    const bool absolute = times[row].text.find_first_of("+-") == std::string::npos;
    if (absolute && times[row].frame < times[row - 1].frame) {
      out->Say(Severity::kWarning, lines.Where(row),
               "time " + TimeAsWritten(times, row) + " goes back before the row above, " +
                   TimeAsWritten(times, row - 1) +
                   ": the game spawns it at its own frame, earlier than rows written above it");
    }
  }
  // A row the game took from the middle of a line continues a row a typo
  // broke there: name every event such a line makes.
  const auto startsMidLine = [&](int row) { return StartsMidLine(lines, row); };
  const int rows = static_cast<int>(lines.spans.size());
  // A group starts at a row that begins its own line and is followed by one or more rows taken
  // from mid-line. Together they are one written line a typo split.
  for (int row = 0; row + 1 < rows; ++row) {
    if (startsMidLine(row) || !startsMidLine(row + 1)) {
      continue;
    }
    int last = row + 1;
    while (last + 1 < rows && startsMidLine(last + 1)) {
      ++last;
    }
    const RowSpan& broken = lines.spans[row];
    std::string made;
    int count = 0;
    // Every event made by any row of the group is listed, so the message shows everything the one
    // written line produced.
    for (int r = row; r <= last; ++r) {
      for (int i = 0; i < eventCount && i < static_cast<int>(report.eventRows.size()); ++i) {
        if (report.eventRows[i] != r) {
          continue;
        }
        const Enemy& e = events[i];
        made += std::string(count == 0 ? "" : "; ") + "enemy " + lines.Field(r, 1) + " at " +
                TimeAsWritten(times, r) + " from (" + std::to_string(static_cast<int>(e.x)) + ", " +
                std::to_string(static_cast<int>(e.y)) + ")";
        ++count;
      }
    }
    out->Say(
        Severity::kError, lines.Where(row),
        "a typo at line " + std::to_string(broken.stopLine) + ", column " +
            std::to_string(broken.stopColumn) + " (" +
            Quoted(lines.RestOfLine(broken.stopByte, 12)) + ") splits this row: the game " +
            "reads " + std::to_string(last - row + 1) + " rows from it and makes " +
            (count == 0 ? std::string("no event") : std::to_string(count) + " event(s): " + made));
    // Jumping to the group's last row means its continuation rows are not examined again; the
    // loop's increment moves on to the row after.
    row = last;
  }
}
