// The keys a bot held, frame by frame, kept as runs of identical frames and
// written in korvane-sim's --input format, so any bot run can be replayed
// (and drawn, dumped or timed) by the headless runner.
#pragma once

#include <string>
#include <vector>

#include "bot_brain.h"

struct KeySpan {
  long long from;
  long long to;
  BotKeys keys;
};

struct KeyRecord {
  std::vector<KeySpan> spans;
};

// Frames must come in order, starting from 1.
void AppendKeys(KeyRecord* record, long long frame, const BotKeys& keys);
// The record as script text: "FROM-TO key..." lines, runs with no key left out.
std::string KeyRecordScript(const KeyRecord& record);
bool WriteKeyRecord(const KeyRecord& record, const std::string& path);
