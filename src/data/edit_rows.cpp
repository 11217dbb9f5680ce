// Pieces of the edit-file row syntax the readers share.
#include "data/edit_rows.h"

#include <climits>
#include <cstring>

#include "platform/datafile.h"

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
