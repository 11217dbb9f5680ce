// The rankings: seven best scores per stage and for the whole run, kept as
// small text files in the save folder.
//
// A ranking file is never rewritten in place (WriteFileAtomically): a crash,
// a kill or a full disk leaves either the old ranking or the new one, never
// an empty or half-written file.
#include "data/score_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "data/edit_rows.h"
#include "data/save_folder.h"
#include "platform/datafile.h"

namespace {

constexpr const char* kRankingNames[] = {"stage1_score.dat", "stage2_score.dat", "stage3_score.dat",
                                         "stageall_score.dat"};
constexpr const char* kNewScoreKey = "new_score";
constexpr int kEmptyPlace = -1;
// Rows a reader looks at: seven places and the "new_score" line.
constexpr int kRankingRows = kRankingPlaces + 1;

bool rankingsWritable = true;

// The file of ranking 1..4 inside the save folder, or "" for another number
// or when there is no save folder.
std::string RankingPath(int ranking) {
  if (ranking < 1 || ranking > 4 || !HasSaveFolder()) {
    return {};
  }
  return SavePath(kRankingNames[ranking - 1]);
}

// What a read of a ranking found that is no place and score: the read
// position where the row began, and what the rules make of it.
struct RowProblem {
  long position;
  std::string outcome;
};
constexpr int kMaxRowProblems = kRankingRows + 1;

struct RankingRead {
  RowProblem problems[kMaxRowProblems];
  int problemCount = 0;
  int rowsRead = 0;  // rows that found anything before the end of the file

  void Note(long position, std::string outcome) {
    if (problemCount < kMaxRowProblems) {
      problems[problemCount++] = RowProblem{position, std::move(outcome)};
    }
  }
};

// One "text,score" row. `text` is cleared first; the score stays -1 unless
// the row reads. A row that is not a place and a score is noted in `read`
// with `outcome`, what the rules then make of it.
// An eighth row must be the "new_score" one: another is noted as well.
void ReadRankingRow(int handle, char* text, int* score, RankingRead* read,
                    const std::string& outcome, bool onlyNewScore = false) {
  text[0] = '\0';
  *score = kEmptyPlace;
  const long start = BeginRow(handle);
  const RowResult row = RowOutcome(ScanDataFile(handle, kRankingRowFormat, text, score), 2);
  if (row.ended) {
    return;
  }
  read->rowsRead += 1;
  if (!row.ok || (onlyNewScore && std::strstr(text, kNewScoreKey) == nullptr)) {
    read->Note(start, outcome);
  }
}

// The file's text, for line numbers and quotes, read only when there is
// something to say.
int LineAt(const std::vector<unsigned char>& bytes, long position) {
  const auto end = bytes.begin() + std::min<long>(position, static_cast<long>(bytes.size()));
  return 1 + static_cast<int>(std::count(bytes.begin(), end, '\n'));
}

std::string QuoteLineAt(const std::vector<unsigned char>& bytes, long position) {
  constexpr std::size_t kQuoteChars = 40;
  std::string quote;
  for (auto i = static_cast<std::size_t>(std::max<long>(position, 0));
       i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r'; ++i) {
    if (quote.size() == kQuoteChars) {
      quote += "...";
      break;
    }
    const unsigned char c = bytes[i];
    quote.push_back(c >= 0x20 && c < 0x7F && c != '"' ? static_cast<char>(c) : '?');
  }
  return "\"" + quote + "\"";
}

// The file each ranking's complaints were last made about: a damaged file
// is named once, not at every return to the title, and again once it
// changes.
std::string reportedText[4];

void ReportDamage(int ranking, const std::string& path, const RankingRead& read, bool endedEarly) {
  if (read.problemCount == 0 && !endedEarly) {
    return;
  }
  std::vector<unsigned char> bytes;
  ReadDataFileBytes(path.c_str(), &bytes);
  std::string text(bytes.begin(), bytes.end());
  if (text == reportedText[ranking - 1]) {
    return;
  }
  reportedText[ranking - 1] = std::move(text);
  for (int i = 0; i < read.problemCount; ++i) {
    const RowProblem& p = read.problems[i];
    std::fprintf(stderr, "korvane: %s:%d: %s is not a place and a score; %s\n", path.c_str(),
                 LineAt(bytes, p.position), QuoteLineAt(bytes, p.position).c_str(),
                 p.outcome.c_str());
  }
  if (endedEarly && read.rowsRead == 0) {
    std::fprintf(stderr, "korvane: %s: the file holds no places; all %d read as empty\n",
                 path.c_str(), kRankingPlaces);
  } else if (endedEarly) {
    std::fprintf(stderr,
                 "korvane: %s:%d: the file ends after %d of its %d places; the places after "
                 "that read as empty\n",
                 path.c_str(), LineAt(bytes, static_cast<long>(bytes.size())), read.rowsRead,
                 kRankingPlaces);
  }
}

std::string PlaceOutcome(int row) {
  return "place " + std::to_string(row + 1) + " reads as empty";
}

void (*mergeHookForTests)() = nullptr;

// A score that cannot be kept is news to the player, but a full disk would
// otherwise repeat it at every stage clear: each ranking is named once a run.
bool reported[std::size(kRankingNames)] = {};

void ReportUnsaved(int ranking, const std::string& path, int error) {
  if (reported[ranking - 1]) {
    return;
  }
  reported[ranking - 1] = true;
  std::error_code ignored;
  std::fprintf(
      stderr, "korvane: cannot save the ranking %s: %s%s\n", path.c_str(), std::strerror(error),
      std::filesystem::is_regular_file(path, ignored) ? "; the old file stays as it was" : "");
}

// Replaces the ranking's file by `text`; a failure leaves the old file as it
// was and is reported.
void ReplaceRanking(int ranking, const std::string& path, const std::string& text) {
  const int failure = WriteFileAtomically(path, text);
  if (failure != 0) {
    ReportUnsaved(ranking, path, failure);
  }
}

std::string RankingText(const int* places, bool withNewScore, int newScore) {
  std::string text;
  char line[64];
  for (int i = 0; i < kRankingPlaces; ++i) {
    std::snprintf(line, sizeof line, "%d,%d\n", i + 1, places[i]);
    text += line;
  }
  if (withNewScore) {
    std::snprintf(line, sizeof line, "%s,%d\n", kNewScoreKey, newScore);
    text += line;
  }
  return text;
}

}  // namespace

int LoadScoreTable(ScoreTable* table, int ranking) {
  const std::string path = RankingPath(ranking);
  if (path.empty()) {
    if (ranking >= 1 && ranking <= 4) {
      // No save folder: nothing was ever kept.
      std::fill(std::begin(table->scores), std::end(table->scores), kEmptyPlace);
    }
    return 0;
  }
  int handle = OpenDataFile(path.c_str(), 0);
  if (handle == 0) {
    // Under the lock, and only if the file is still missing: another copy
    // of the game may have registered a score since.
    const int lock = LockFileBeside(path);
    handle = OpenDataFile(path.c_str(), 0);
    if (handle == 0) {
      const int empty[kRankingPlaces] = {kEmptyPlace, kEmptyPlace, kEmptyPlace, kEmptyPlace,
                                         kEmptyPlace, kEmptyPlace, kEmptyPlace};
      ReplaceRanking(ranking, path, RankingText(empty, false, 0));
      handle = OpenDataFile(path.c_str(), 0);
    }
    UnlockFile(lock);
  }
  if (handle == 0) {
    // The folder cannot be written: the ranking reads as empty places.
    for (int& score : table->scores) {
      score = kEmptyPlace;
    }
    return 0;
  }
  int result = 0;
  bool newScoreRead = false;
  RankingRead read;
  char text[kFieldChars];
  for (int i = 0; i < kRankingRows; ++i) {
    int score = kEmptyPlace;
    ReadRankingRow(handle, text, &score, &read,
                   i < kRankingPlaces ? PlaceOutcome(i)
                                      : std::string("a row after the seventh place is ignored"),
                   i == kRankingPlaces);
    if (std::strstr(text, kNewScoreKey) != nullptr) {
      result = score;
      newScoreRead = true;
      break;
    }
    if (i < kRankingPlaces) {
      table->scores[i] = score;
    }
  }
  // What follows the last row the rules read is never looked at.
  const long rest = BeginRow(handle);
  if (DataFileAtEnd(handle) == 0) {
    read.Note(rest, "the rest of the file is ignored");
  }
  CloseDataFile(handle);
  ReportDamage(ranking, path, read, !newScoreRead && read.rowsRead < kRankingPlaces);
  return result;
}

void SetRankingsWritable(bool writable) {
  rankingsWritable = writable;
}

void ForgetReportedRankingFailures() {
  std::fill(std::begin(reported), std::end(reported), false);
  for (std::string& text : reportedText) {
    text.clear();
  }
}

void SetRankingMergeHookForTests(void (*hook)()) {
  mergeHookForTests = hook;
}

void RegisterScore(int score, int ranking) {
  const std::string path = RankingPath(ranking);
  if (path.empty() || !rankingsWritable) {
    return;
  }
  // Read, merge and write back under the lock: a score registered by
  // another copy of the game between our read and our write would be lost.
  const int lock = LockFileBeside(path);
  int values[kRankingRows];
  std::fill(values, values + kRankingRows, kEmptyPlace);
  const int handle = OpenDataFile(path.c_str(), 0);
  RankingRead read;
  if (handle != 0) {
    char text[kFieldChars];
    for (int i = 0; i < kRankingPlaces; ++i) {
      ReadRankingRow(handle, text, &values[i], &read,
                     PlaceOutcome(i) + "; the new ranking leaves it out");
    }
    CloseDataFile(handle);
    ReportDamage(ranking, path, read, false);
  }
  if (mergeHookForTests != nullptr) {
    mergeHookForTests();
  }
  values[kRankingPlaces] = score;
  std::sort(values, values + kRankingRows, std::greater<int>());
  ReplaceRanking(ranking, path, RankingText(values, true, score));
  UnlockFile(lock);
}
