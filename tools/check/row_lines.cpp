/*
 * Finds where each row of an edit file starts and where its reading stopped, by walking the bytes
 * with a small reader that follows a scanf-like format. In the format, a blank skips any run of
 * blanks, "[set]" matches one byte, "%d" reads an optional minus and digits, and "%[set]" or any
 * other conversion reads up to 511 bytes. A Cursor holds the position shared by every ScanOnce
 * pass. LocateRows first consumes one header token, then runs one pass per row, turning byte
 * offsets into 1-based line and column numbers with LineOf.
 */
#include "row_lines.h"

#include <cstddef>

namespace {

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\r' || c == '\n';
}
bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

struct Cursor {
  const std::vector<unsigned char>& bytes;
  size_t pos = 0;
  bool AtEnd() const { return pos >= bytes.size(); }
  unsigned char Peek() const { return bytes[pos]; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(Peek())) {
      ++pos;
    }
  }
};

// Parses "set]" after a "[" into `member`; returns the format after "]".
const char* ParseSet(const char* f, bool member[256]) {
  bool negate = false;
  if (*f == '^') {
    negate = true;
    ++f;
  }
  bool in[256] = {};
  while (*f != '\0' && *f != ']') {
    in[static_cast<unsigned char>(*f)] = true;
    ++f;
  }
  for (int c = 0; c < 256; ++c) {
    member[c] = in[c] != negate;
  }
  return *f == ']' ? f + 1 : f;
}

// One pass of `format`; returns the fields stored, -1 at the end of input.
// Each stored field's place goes to `fields` when given.
int ScanOnce(Cursor* in, const char* f, std::vector<FieldSpan>* fields = nullptr) {
  int stored = 0;
  bool converted = false;
  // A pass reports -1 only when input ran out before any field was stored, as scanf reports end of
  // input. Once a field was stored, it reports the count instead.
  auto end = [&]() { return converted ? stored : -1; };
  while (*f != '\0') {
    const unsigned char fc = static_cast<unsigned char>(*f);
    if (IsBlank(fc)) {
      in->SkipBlanks();
      ++f;
      continue;
    }
    bool member[256];
    if (fc == '[') {
      f = ParseSet(f + 1, member);
      if (in->AtEnd()) {
        return end();
      }
      if (!member[in->Peek()]) {
        return stored;
      }
      ++in->pos;
      continue;
    }
    if (fc == '%') {
      const char conv = f[1];
      size_t begin = 0;
      bool number = false;
      if (conv == 'd') {
        f += 2;
        in->SkipBlanks();
        if (in->AtEnd()) {
          return end();
        }
        begin = in->pos;
        number = true;
        if (in->Peek() == '-') {
          ++in->pos;
        }
        if (in->AtEnd()) {
          return end();
        }
        if (!IsDigit(in->Peek())) {
          // The minus sign is already consumed here, so on input "-x" the stop position lands on
          // 'x'.
          return stored;
        }
        while (!in->AtEnd() && IsDigit(in->Peek())) {
          ++in->pos;
        }
      } else {
        if (conv == '[') {
          f = ParseSet(f + 2, member);
        } else {
          f += 2;
          // Any conversion other than d or '[' (such as "%s") reads a run of non-blank bytes.
          for (int c = 0; c < 256; ++c) {
            member[c] = !IsBlank(static_cast<unsigned char>(c));
          }
        }
        in->SkipBlanks();
        if (in->AtEnd()) {
          return end();
        }
        begin = in->pos;
        number = false;
        int n = 0;
        // The field is capped at 511 bytes; matching bytes beyond that are left for the next step
        // of the format.
        while (n < 511 && !in->AtEnd() && member[in->Peek()]) {
          ++in->pos;
          ++n;
        }
      }
      converted = true;
      ++stored;
      if (fields != nullptr) {
        fields->push_back(FieldSpan{static_cast<long>(begin), static_cast<long>(in->pos), number});
      }
      continue;
    }
    if (in->AtEnd()) {
      return end();
    }
    if (in->Peek() != fc) {
      // A literal that does not match stops the pass, so "%d %d" on "12 x" returns 1.
      return stored;
    }
    ++in->pos;
    ++f;
  }
  return stored;
}

void LineOf(const std::vector<unsigned char>& bytes, size_t pos, int* line, int* column) {
  int l = 1;
  int c = 1;
  for (size_t i = 0; i < pos && i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ++l;
      c = 1;
    } else {
      ++c;
    }
  }
  *line = l;
  *column = c;
}

}  // namespace

int FieldsStored(const std::string& text, const char* format) {
  // The bytes are copied because Cursor reads from a vector.
  const std::vector<unsigned char> bytes(text.begin(), text.end());
  Cursor in{bytes};
  return ScanOnce(&in, format);
}

std::vector<RowSpan> LocateRows(const std::vector<unsigned char>& bytes, const char* format,
                                int rows) {
  std::vector<RowSpan> spans;
  Cursor in{bytes};
  // Skips the header: its first non-blank token, up to 511 bytes.
  ScanOnce(&in, "%s");
  for (int i = 0; i < rows; ++i) {
    // As the readers do: blanks first, so a row that reads nothing is one
    // that did not move at all.
    in.SkipBlanks();
    const size_t start = in.pos;
    RowSpan span{};
    LineOf(bytes, start, &span.line, &span.column);
    span.startByte = static_cast<long>(start);
    span.stored = ScanOnce(&in, format, &span.fields);
    LineOf(bytes, in.pos, &span.stopLine, &span.stopColumn);
    span.stopByte = static_cast<long>(in.pos);
    // A row that stored nothing and did not move would repeat forever. Dropping the rest of its
    // line, including the newline, lets the next row make progress. Past the end of input, rows
    // get stored -1 and are not marked skipped.
    if (span.stored == 0 && in.pos == start) {
      span.skipped = true;
      while (!in.AtEnd() && in.Peek() != '\n') {
        ++in.pos;
      }
      if (!in.AtEnd()) {
        ++in.pos;
      }
    }
    spans.push_back(span);
  }
  return spans;
}
