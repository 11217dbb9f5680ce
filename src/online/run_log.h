// save/online-runs: the last runs this game sent or holds, with where each
// stands, for the boards' My runs page. The client keeps it beside the
// outbox and rewrites it whenever a run's standing changes, so a verdict
// that came after the result screen faded, or after a restart, is still
// there to read.
//
// File: a first line "korvane-runs 1", then one run a line, newest first,
// fields split by tabs: outbox name, board kind, score, date (UTC,
// "YYYY-MM-DD HH:MM"), standing, run id, rank, reason. A line that cannot
// be read is skipped; fields after the eighth are ignored, so a later game
// may add some and this one still reads the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "online/records.h"

constexpr int kRunLogCapacity = 20;

struct LoggedRun {
  std::string key;  // the run's outbox name (online/outbox.h OutboxName)
  std::string kind;
  std::int64_t score = 0;
  std::string date;
  RunStanding standing = RunStanding::Queued;
  std::int64_t runId = 0;
  int rank = 0;
  std::string reason;
};

// The runs in `path`, newest first; none when there is no file. False with
// `error` when the file is there but cannot be read.
bool ReadRunLog(const std::string& path, std::vector<LoggedRun>* runs, std::string* error);
// Writes `runs` (the first kRunLogCapacity) atomically.
bool WriteRunLog(const std::string& path, const std::vector<LoggedRun>& runs, std::string* error);

// The entry of a run kept now: its board and score read from the replay
// `bytes`, the date now. False when the bytes are no replay.
bool LogEntryFor(const std::string& key, const std::string& bytes, LoggedRun* entry);
// The date as the log writes it, for a time in seconds since 1970.
std::string RunLogDate(std::int64_t unixSeconds);
