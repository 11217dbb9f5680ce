// Row syntax shared by every edit file, on top of the platform's formatted
// reader: fields separated by exactly one ";" or ",", integer fields,
// text fields up to the next separator, a last token, identifier lists.
// Only the readers in src/data use this.
#pragma once

#include <cstdint>

// Text and token fields hold at most 511 characters.
constexpr int kFieldChars = 512;

// Reads one row field by field. After the first field that fails, nothing
// more of the row is read and the offending character stays unread: the
// next row starts there.
struct RowReader {
  int handle;
  int stored;  // fields stored in the current row
  bool ok;     // no field of the current row has failed yet
  bool ended;  // the file ended before the row's first field

  void Begin() {
    stored = 0;
    ok = true;
    ended = false;
  }
  // Each returns whether the field was stored.
  bool Int(int* value);
  bool Text(char* text);     // up to the next separator, possibly empty
  bool Token(char* text);    // up to the next blank
  bool SignRun(char* text);  // a run of "+" and "-", possibly empty
  // Exactly one separator character before the next field.
  bool Separator();
  // The line break that closes a complete row: skips blanks.
  void Finish();
};

// Reads and drops the header token; false when the file holds nothing.
bool SkipHeader(int handle);

// The first key of `keys` (in order) that `text` contains, or -1.
int FindFirstKey(const char* text, const char* const* keys, int count);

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
