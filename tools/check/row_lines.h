// Where each row of an edit file starts and where a broken row stopped, for
// korvane-check's file:line messages. It walks the file's bytes with the
// same row format and the same conversion rules as the platform reader; the
// game's readers decide what the rows mean, this only locates them.
#pragma once

#include <string>
#include <vector>

// One field a row stored: its text in the file's bytes.
struct FieldSpan {
  long begin;
  long end;     // one past the last character
  bool number;  // read as an integer
};

struct RowSpan {
  int line;        // 1-based line where the row's first field starts
  int column;      // 1-based column of that first character
  int stored;      // fields the row stored
  int stopLine;    // where reading stopped (the offending character)
  int stopColumn;  // 1-based
  bool skipped;    // read nothing from its first character: the rest of the line skipped
  long startByte;  // where the row's first field starts in the file
  long stopByte;   // where reading stopped
  std::vector<FieldSpan> fields;
};

// Fields a whole text stores when read once with `format` (-1 when it is
// empty), for telling a header line from a data row.
int FieldsStored(const std::string& text, const char* format);

// Spans of up to `rows` rows after the header, read with `format`.
std::vector<RowSpan> LocateRows(const std::vector<unsigned char>& bytes, const char* format,
                                int rows);
