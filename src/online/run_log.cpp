/*
 * Reads and writes the tab-separated run log and builds new entries for it. ReadRunLog checks the
 * header line, then hands each later line to ReadLine, which keeps the line only when all eight
 * fields parse and the standing word is known. WriteRunLog flattens the text fields with Flat and
 * maps each standing back through kWords, so a written log reads back the same. Both stop at
 * kRunLogCapacity runs. LogEntryFor makes a Queued entry from a replay's bytes, dated with
 * RunLogDate.
 */
#include "online/run_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/replay_file.h"
#include "data/save_folder.h"
#include "online/protocol.h"

namespace {

// The first line must match this exactly; with any other first line ReadRunLog fails rather than
// guess at the format.
constexpr const char* kHeader = "korvane-runs 1";

// The standings as the file names them: stable words, not the enum's
// numbers, so a reordered enum cannot misread an old file.
struct StandingWord {
  RunStanding standing;
  const char* word;
};
constexpr StandingWord kWords[] = {
    {RunStanding::Sending, "sending"},   {RunStanding::Checking, "checking"},
    {RunStanding::Accepted, "accepted"}, {RunStanding::Rejected, "rejected"},
    {RunStanding::Queued, "queued"},
};

// A field must hold no tab or line break of its own.
std::string Flat(const std::string& text) {
  std::string flat = text;
  for (char& c : flat) {
    if (c == '\t' || c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return flat;
}

// Parses a decimal that may start with a minus sign and holds nothing else. It takes at most 18
// characters, so even 18 nines, just under 10^18, cannot overflow int64_t. A lone "-" is refused.
bool ReadNumber(const std::string& text, std::int64_t* out) {
  if (text.empty() || text.size() > 18) {
    return false;
  }
  std::int64_t value = 0;
  for (std::size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
    value = value * 10 + (text[i] - '0');
  }
  *out = text[0] == '-' ? -value : value;
  return text != "-";
}

bool ReadLine(const std::string& line, LoggedRun* run) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  // Splits off at most eight fields. The eighth ends at its own tab, so fields a later game
  // appends are dropped. A line with fewer than eight fields, or with an empty key, is rejected.
  while (fields.size() < 8) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) {
      break;
    }
    at = tab + 1;
  }
  if (fields.size() < 8 || fields[0].empty()) {
    return false;
  }
  LoggedRun r;
  r.key = fields[0];
  r.kind = fields[1];
  r.date = fields[3];
  r.reason = fields[7];
  std::int64_t rank = 0;
  // The rank is bounded here so that the narrowing to int below cannot overflow.
  if (!ReadNumber(fields[2], &r.score) || !ReadNumber(fields[5], &r.runId) ||
      !ReadNumber(fields[6], &rank) || rank < 0 || rank > 1000000000) {
    return false;
  }
  r.rank = static_cast<int>(rank);
  bool known = false;
  for (const StandingWord& w : kWords) {
    if (fields[4] == w.word) {
      r.standing = w.standing;
      known = true;
    }
  }
  if (!known) {
    return false;
  }
  *run = std::move(r);
  return true;
}

}  // namespace

bool ReadRunLog(const std::string& path, std::vector<LoggedRun>* runs, std::string* error) {
  runs->clear();
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) {
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  if (!std::getline(in, line) || line != kHeader) {
    *error = path + " is no list of runs (its first line is not \"" + kHeader + "\")";
    return false;
  }
  // Only kept runs count toward the capacity, so skipped lines do not use up its 20 places.
  while (std::getline(in, line) && static_cast<int>(runs->size()) < kRunLogCapacity) {
    LoggedRun run;
    if (ReadLine(line, &run)) {
      runs->push_back(std::move(run));
    }
  }
  return true;
}

bool WriteRunLog(const std::string& path, const std::vector<LoggedRun>& runs, std::string* error) {
  std::string text = std::string(kHeader) + "\n";
  for (std::size_t i = 0; i < runs.size() && static_cast<int>(i) < kRunLogCapacity; ++i) {
    const LoggedRun& r = runs[i];
    // A standing missing from kWords is written as "queued", so the line still reads back.
    const char* word = "queued";
    for (const StandingWord& w : kWords) {
      if (w.standing == r.standing) {
        word = w.word;
      }
    }
    text += Flat(r.key) + "\t" + Flat(r.kind) + "\t" + std::to_string(r.score) + "\t" +
            Flat(r.date) + "\t" + word + "\t" + std::to_string(r.runId) + "\t" +
            std::to_string(r.rank) + "\t" + Flat(r.reason) + "\n";
  }
  const int failure = WriteFileAtomically(path, text);
  if (failure != 0) {
    *error = "cannot write " + path + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

std::string RunLogDate(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
  return text;
}

bool LogEntryFor(const std::string& key, const std::string& bytes, LoggedRun* entry) {
  Replay replay;
  std::string why;
  if (!ParseReplay(bytes, &replay, &why)) {
    return false;
  }
  LoggedRun r;
  r.key = key;
  // A practice counts on its stage's board, a full game on the first.
  const int board =
      replay.practice && replay.stage >= 1 && replay.stage < api::kBoardCount ? replay.stage : 0;
  r.kind = api::kBoardKinds[board];
  r.score = replay.finalScore;
  r.date = RunLogDate(static_cast<std::int64_t>(std::time(nullptr)));
  r.standing = RunStanding::Queued;
  *entry = std::move(r);
  return true;
}
