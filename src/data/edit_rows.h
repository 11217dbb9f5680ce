// Row syntax shared by every edit file, on top of the platform's formatted
// reader: fields separated by exactly one ";" or ",", integer fields,
// text fields up to the next separator, a last token, identifier lists.
// Only the readers in src/data use this.
#pragma once

#include <cstdint>

#include "data/load_report.h"

// Text and token fields hold at most 511 characters.
constexpr int kFieldChars = 512;

// Row formats, as the platform reader takes them: a bare "[;,]" stands for
// exactly one separator character. A row that fails at a field stops there,
// with the offending character left for the next row.
constexpr const char* kBulletRowFormat =
    "%d[;,]%[^;,][;,]%d[;,]%d[;,]%d[;,]%d[;,]%d[;,]%d[;,]%d[;,]%d[;,]%d[;,]%d[;,]%d[;,]%s\n";
constexpr int kBulletRowFields = 14;
constexpr const char* kEnemyRowFormat = "%d[;,]%[^;,][;,]%d[;,]%d[;,]%d[;,]%s\n";
constexpr int kEnemyRowFields = 6;
constexpr const char* kPatternRowFormat =
    "%d[;,]%[^;,][;,]%[+-]%d[;,]%[+-]%d[;,]%d[;,]%d[;,]%[^;,][;,]%d[;,]%d\n";
constexpr int kPatternRowFields = 11;
constexpr const char* kStageRowFormat = "%[^;,][;,]%d[;,]%d[;,]%d[;,]%[^;,][;,]%s\n";
constexpr int kStageRowFields = 6;
constexpr const char* kRankingRowFormat = "%[^;,][;,]%d\n";

// What one ScanDataFile call over a row came to.
struct RowResult {
  int stored;  // fields stored
  bool ok;     // every field of the row was read
  bool ended;  // the file ended before the row's first field
};
RowResult RowOutcome(int scanResult, int fields);

// Reads and drops the header token; false when the file holds nothing.
bool SkipHeader(int handle);

// Rows that read nothing. A row whose first field fails on its first
// character uses up nothing but blanks, and every later read would fail on
// the same character: the rest of that line is skipped instead, so one typo
// costs one row and not the rest of the file. A row that used up something
// (a bare "-") is left alone: the next row reads on from where it stopped.
//
// Skips blanks and returns the read position where the row starts.
long BeginRow(int handle);
// After a row that stored no field: when the read position is still `start`,
// skips the rest of the line, copies it into `skipped` (kFieldChars) and
// returns true.
bool SkipStalledRow(int handle, long start, char* skipped);

// The first key of `keys` (in order) that `text` contains, or -1.
int FindFirstKey(const char* text, const char* const* keys, int count);

// Notes a key column whose text is not exactly the key found in it (blanks
// after it aside): "REDD" is read as "RED", and the author should know.
void NoteKeyInside(LoadReport* report, EditFileId file, int row, int column, int id,
                   const char* text, const char* key);

// Walks an identifier list ("3\12\7"): at each position a non-zero number
// is one entry and the walk moves past the next backslash; any other
// character is stepped over.
struct IdListWalker {
  const char* at;
  // Stores the next entry; false when the list is done.
  bool Next(int* id);
};

// Decimal digits at `text` (at least one), saturating at the int range.
// Sets *end past the digits.
int ReadDigits(const char* text, const char** end);

// Sum and difference kept inside the int range.
int ClampedAdd(int64_t a, int64_t b);
