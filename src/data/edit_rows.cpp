// Row syntax of the edit files on top of ScanDataFile.
//
// The platform reader's "%[;,]" would take a run of separators, so that an
// empty field ("1,,5") would swallow the next one. A literal separator
// followed by a conversion that cannot fail ("%[\x01]", possibly empty)
// tells exactly whether one ";" or one "," stood there.
#include "data/edit_rows.h"

#include <climits>
#include <cstring>

#include "platform/datafile.h"

namespace {

// Records a field result: -1 before the first field means the file ended.
bool Stored(RowReader* r, int result) {
  if (result == 1) {
    r->stored += 1;
    return true;
  }
  if (result < 0 && r->stored == 0) {
    r->ended = true;
  }
  r->ok = false;
  return false;
}

}  // namespace

bool RowReader::Int(int* value) {
  if (!ok) {
    return false;
  }
  return Stored(this, ScanDataFile(handle, "%d", value));
}

bool RowReader::Text(char* text) {
  if (!ok) {
    return false;
  }
  return Stored(this, ScanDataFile(handle, "%[^;,]", text));
}

bool RowReader::Token(char* text) {
  if (!ok) {
    return false;
  }
  return Stored(this, ScanDataFile(handle, "%s", text));
}

bool RowReader::SignRun(char* text) {
  if (!ok) {
    return false;
  }
  return Stored(this, ScanDataFile(handle, "%[+-]", text));
}

bool RowReader::Separator() {
  if (!ok) {
    return false;
  }
  char scratch[kFieldChars];
  if (ScanDataFile(handle, ",%[\x01]", scratch) == 1 ||
      ScanDataFile(handle, ";%[\x01]", scratch) == 1) {
    return true;
  }
  ok = false;
  return false;
}

void RowReader::Finish() {
  if (ok) {
    ScanDataFile(handle, "\n");
  }
}

bool SkipHeader(int handle) {
  char header[kFieldChars];
  return ScanDataFile(handle, "%s", header) == 1;
}

int FindFirstKey(const char* text, const char* const* keys, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::strstr(text, keys[i]) != nullptr) {
      return i;
    }
  }
  return -1;
}

int ReadDigits(const char* text, const char** end) {
  int64_t value = 0;
  while (*text >= '0' && *text <= '9') {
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
      if (magnitude != 0) {
        const char* slash = std::strchr(end, '\\');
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
  const int64_t sum = a + b;
  if (sum > INT_MAX) {
    return INT_MAX;
  }
  if (sum < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<int>(sum);
}
