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

// One "text,score" row. `text` is cleared first; the score stays -1 unless
// the row reads.
void ReadRankingRow(int handle, char* text, int* score) {
  text[0] = '\0';
  *score = kEmptyPlace;
  ScanDataFile(handle, kRankingRowFormat, text, score);
}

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
    const int empty[kRankingPlaces] = {kEmptyPlace, kEmptyPlace, kEmptyPlace, kEmptyPlace,
                                       kEmptyPlace, kEmptyPlace, kEmptyPlace};
    ReplaceRanking(ranking, path, RankingText(empty, false, 0));
    handle = OpenDataFile(path.c_str(), 0);
  }
  if (handle == 0) {
    // The folder cannot be written: the ranking reads as empty places.
    for (int& score : table->scores) {
      score = kEmptyPlace;
    }
    return 0;
  }
  int result = 0;
  char text[kFieldChars];
  for (int i = 0; i < kRankingRows; ++i) {
    int score = kEmptyPlace;
    ReadRankingRow(handle, text, &score);
    if (std::strstr(text, kNewScoreKey) != nullptr) {
      result = score;
      break;
    }
    if (i < kRankingPlaces) {
      table->scores[i] = score;
    }
  }
  CloseDataFile(handle);
  return result;
}

void SetRankingsWritable(bool writable) {
  rankingsWritable = writable;
}

void ForgetReportedRankingFailures() {
  std::fill(std::begin(reported), std::end(reported), false);
}

void RegisterScore(int score, int ranking) {
  const std::string path = RankingPath(ranking);
  if (path.empty() || !rankingsWritable) {
    return;
  }
  int values[kRankingRows];
  std::fill(values, values + kRankingRows, kEmptyPlace);
  const int handle = OpenDataFile(path.c_str(), 0);
  if (handle != 0) {
    char text[kFieldChars];
    for (int i = 0; i < kRankingPlaces; ++i) {
      ReadRankingRow(handle, text, &values[i]);
    }
    CloseDataFile(handle);
  }
  values[kRankingPlaces] = score;
  std::sort(values, values + kRankingRows, std::greater<int>());
  ReplaceRanking(ranking, path, RankingText(values, true, score));
}
