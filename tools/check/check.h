// korvane-check's shared pieces: where a row lives in its file, how a
// message is printed, and the checks the driver runs. Every message names
// the file and line, says what is wrong in the file's own notation, and what
// the game will do with it.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/edit_files.h"
#include "data/load_report.h"
#include "enemies/enemy.h"
#include "row_lines.h"

enum class Severity { kWarning, kError };

struct Checker {
  int errors = 0;
  int warnings = 0;
  std::set<std::string> seen;  // printed messages, so a row met twice prints once
  std::vector<std::string> lines;

  void Say(Severity severity, const std::string& where, const std::string& what);
};

// One edit file as korvane-check sees it: its bytes and where each row the
// game's reader took lies in them.
struct FileLines {
  EditFileId file = EditFileId::kBullet;
  std::string path;
  bool read = false;  // the bytes could be read
  std::vector<unsigned char> bytes;
  std::vector<RowSpan> spans;

  // "path:line" of a row (the header line when the row is unknown).
  std::string Where(int row) const;
  std::string AtLine(int line) const;
  // The text of field `field` (0-based, as the row format numbers its
  // conversions) of a row, or "" when the row did not store it.
  std::string Field(int row, int field) const;
  // The text from byte `pos` to the end of its line, at most `limit` characters.
  std::string RestOfLine(long pos, int limit = 24) const;
};

const char* EditFilePath(EditFileId file, int stage);
const char* EditRowFormat(EditFileId file);
FileLines LocateFile(EditFileId file, int stage, const LoadReport& report);

// Quotes a text for a message.
std::string Quoted(const std::string& text);

// --- Messages about rows and keys (file_checks.cpp) -------------------------------

// Whether a row starts after other text on its line (it continues a row a
// typo broke).
bool StartsMidLine(const FileLines& lines, int row);
// Every note the readers left for `only`.
void ReportNotes(Checker* out, const LoadReport& report, EditFileId only, const FileLines& lines);
// A missing first line, or a header with a blank in it.
void CheckHeader(Checker* out, const FileLines& lines);
// Numbers beyond the int range, and a last column that swallowed more
// columns.
void CheckRowTexts(Checker* out, const FileLines& lines);
// The time of each stage row as written and as the game works it out.
struct RowTime {
  std::string text;  // as written
  int slots[3];      // minutes, seconds, frames after the row
  int frame;         // spawn frame
};
std::vector<RowTime> StageRowTimes(const FileLines& lines);
// "0\2\0 (frame 120)", or for a relative row "+0\0\20 (0\2\20, frame 140)".
std::string TimeAsWritten(const std::vector<RowTime>& times, int row);

// Absolute stage times that go back, and rows a typo split into several.
void CheckStageRows(Checker* out, const FileLines& lines, const LoadReport& report,
                    const Enemy* events, int eventCount);

// --- What the loaded tables will do in play (play_checks.cpp) ---------------------

// Definitions: hit points, bullet speeds and intervals, boss bullet lists
// that never fire, ordinary enemies that can overflow the volley buffer.
void CheckDefinitions(Checker* out, const Enemy* prototypes, const BulletDef* bullets,
                      const LoadReport& report, const FileLines& bulletLines,
                      const FileLines& enemyLines);
// Movement steps that never end.
void CheckPatterns(Checker* out, const PatternTable& patterns, const LoadReport& report,
                   const FileLines& lines);
// One stage's events: programs that end on screen, bosses whose slots can
// overflow the volley buffer, phases of a multi-phase boss that never fire.
void CheckStageEvents(Checker* out, const Enemy* events, int eventCount, const LoadReport& report,
                      const FileLines& lines, const std::vector<RowTime>& times);

// Bullets of one frame: the most an enemy of `type` with these slots can
// write when every slot that can fire in the same frame does, each volley
// counted (ENEMY6, ENEMY8's aimed slots and ENEMY10 fire two). For a boss
// with phases, `phase` picks the phase whose slots fire together.
int MostBulletsInOneFrame(int type, const std::vector<BulletDef>& slots, int phase);
// The key of a type number ("MIDBOSS2"), or the number itself.
std::string KeyOfType(int type);
// Whether a slot can ever put a bullet into the pool.
bool SlotCanFire(const BulletDef& slot);
