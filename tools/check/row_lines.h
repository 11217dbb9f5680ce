// Where each row of an edit file starts and where a broken row stopped, for
// korvane-check's file:line messages. It walks the file's bytes with the
// same row format and the same conversion rules as the platform reader; the
// game's readers decide what the rows mean, this only locates them.
#pragma once

#include <string>
#include <vector>

struct RowSpan {
  int line;        // 1-based line where the row's first field starts
  int stored;      // fields the row stored
  int stopLine;    // where reading stopped (the offending character)
  int stopColumn;  // 1-based
};

// Spans of up to `rows` rows after the header, read with `format`.
std::vector<RowSpan> LocateRows(const std::vector<unsigned char>& bytes, const char* format,
                                int rows);
