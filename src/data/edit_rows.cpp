// Pieces of the edit-file row syntax the readers share.
#include "data/edit_rows.h"

#include <climits>
#include <cstring>

#include "data/load_report.h"
#include "platform/datafile.h"

// A negative scan result means the file ended before any field, so the row is ended with nothing
// stored. Otherwise ok needs every field, so an enemy row that stored 4 of 6 gives {4, false,
// false}.
RowResult RowOutcome(int scanResult, int fields) {
  if (scanResult < 0) {
    return RowResult{0, false, true};
  }
  return RowResult{scanResult, scanResult >= fields, false};
}

bool SkipHeader(int handle) {
  char header[kFieldChars];
  return ScanDataFile(handle, "%s", header) == 1;
}

long BeginRow(int handle) {
  // Every row format starts with a field that skips blanks anyway, so this
  // changes no row; it only makes `start` the first character a field sees.
  ScanDataFile(handle, " ");
  return DataFilePosition(handle);
}

bool SkipStalledRow(int handle, long start, char* skipped) {
  if (DataFilePosition(handle) != start) {
    return false;
  }
  SkipDataFileLine(handle, skipped, kFieldChars);
  return true;
}

int FindFirstKey(const char* text, const char* const* keys, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::strstr(text, keys[i]) != nullptr) {
      return i;
    }
  }
  return -1;
}

void NoteKeyInside(LoadReport* report, EditFileId file, int row, int column, int id,
                   const char* text, const char* key) {
  if (report == nullptr || key == nullptr) {
    return;
  }
  // Only trailing spaces and line ends are trimmed: "RED \r" matches RED silently, while "REDD" or
  // " RED" is noted.
  std::size_t length = std::strlen(text);
  while (length > 0 &&
         (text[length - 1] == ' ' || text[length - 1] == '\r' || text[length - 1] == '\n')) {
    --length;
  }
  if (std::strlen(key) != length || std::strncmp(text, key, length) != 0) {
    report->Note(file, row, NoteKind::kKeyInside, column, id, text, key);
  }
}

int ReadDigits(const char* text, const char** end) {
  int64_t value = 0;
  while (*text >= '0' && *text <= '9') {
    // Stops accumulating once past INT_MAX, so the 64-bit value cannot overflow however many
    // digits follow. "99999999999" gives INT_MAX and still moves *end past all of them.
    if (value <= INT_MAX) {
      value = value * 10 + (*text - '0');
    }
    ++text;
  }
  *end = text;
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool IdListWalker::Next(int* id) {
  while (at != nullptr && *at != '\0') {
    const char* p = at;
    bool negative = false;
    if (*p == '-') {
      negative = true;
      ++p;
    }
    if (*p >= '0' && *p <= '9') {
      const char* end = nullptr;
      const int magnitude = ReadDigits(p, &end);
      // A zero number ("0" or "-0") is not an entry; the walk steps one character on and reads
      // again.
      if (magnitude != 0) {
        const char* slash = std::strchr(end, '\\');
        // Without another backslash the walk ends here: "3 7" gives only 3, while "3\x\12" gives 3
        // and then 12.
        at = slash != nullptr ? slash + 1 : nullptr;
        *id = negative ? -magnitude : magnitude;
        return true;
      }
    }
    ++at;
  }
  return false;
}

int ClampedAdd(int64_t a, int64_t b) {
  // Both operands are 64-bit, so the sum of any two int values is exact before it is clamped.
  const int64_t sum = a + b;
  if (sum > INT_MAX) {
    return INT_MAX;
  }
  if (sum < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<int>(sum);
}
