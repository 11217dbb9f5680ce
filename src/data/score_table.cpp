// The rankings: seven best scores per stage and for the whole run, kept as
// small text files under "save".
//
// A ranking file is never rewritten in place: the new content goes to a
// ".tmp" file beside it, is flushed to the disk, and then renamed over the
// old file. A crash, a kill or a full disk therefore leaves either the old
// ranking or the new one, never an empty or half-written file.
#include "data/score_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "data/edit_rows.h"
#include "platform/datafile.h"

namespace {

constexpr const char* kSaveFolder = "save";
constexpr const char* kRankingPaths[] = {"save/stage1_score.dat", "save/stage2_score.dat",
                                         "save/stage3_score.dat", "save/stageall_score.dat"};
constexpr const char* kNewScoreKey = "new_score";
constexpr int kEmptyPlace = -1;
// Rows a reader looks at: seven places and the "new_score" line.
constexpr int kRankingRows = kRankingPlaces + 1;

const char* RankingPath(int ranking) {
  if (ranking < 1 || ranking > 4) {
    return nullptr;
  }
  return kRankingPaths[ranking - 1];
}

// One "text,score" row. `text` is cleared first; the score stays -1 unless
// the row reads.
void ReadRankingRow(int handle, char* text, int* score) {
  text[0] = '\0';
  *score = kEmptyPlace;
  ScanDataFile(handle, kRankingRowFormat, text, score);
}

bool WriteAll(int fd, const std::string& text) {
  errno = 0;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A score that cannot be kept is news to the player, but a full disk would
// otherwise repeat it at every stage clear: each file is named once a run.
bool reported[std::size(kRankingPaths)] = {};

void ReportUnsaved(const char* path, int error) {
  for (std::size_t i = 0; i < std::size(kRankingPaths); ++i) {
    if (std::strcmp(kRankingPaths[i], path) == 0) {
      if (reported[i]) {
        return;
      }
      reported[i] = true;
    }
  }
  std::error_code ignored;
  std::fprintf(
      stderr, "korvane: cannot save the ranking %s: %s%s\n", path, std::strerror(error),
      std::filesystem::is_regular_file(path, ignored) ? "; the old file stays as it was" : "");
}

// Replaces `path` by `text` through a flushed ".tmp" file and a rename.
// A failure leaves the old file as it was and is reported.
void ReplaceFileAtomically(const char* path, const std::string& text) {
  std::error_code error;
  std::filesystem::create_directories(kSaveFolder, error);
  const std::string tmp = std::string(path) + ".tmp";
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    ReportUnsaved(path, errno);
    return;
  }
  // errno of the first step that failed; a short write without one is a
  // full disk.
  int failure = 0;
  if (!WriteAll(fd, text)) {
    failure = errno != 0 ? errno : ENOSPC;
  } else if (fsync(fd) != 0) {
    failure = errno;
  }
  if (close(fd) != 0 && failure == 0) {
    failure = errno;
  }
  if (failure == 0 && std::rename(tmp.c_str(), path) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    unlink(tmp.c_str());
    ReportUnsaved(path, failure);
    return;
  }
  // Make the rename itself durable.
  const int dir = open(kSaveFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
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
  const char* path = RankingPath(ranking);
  if (path == nullptr) {
    return 0;
  }
  int handle = OpenDataFile(path, 0);
  if (handle == 0) {
    const int empty[kRankingPlaces] = {kEmptyPlace, kEmptyPlace, kEmptyPlace, kEmptyPlace,
                                       kEmptyPlace, kEmptyPlace, kEmptyPlace};
    ReplaceFileAtomically(path, RankingText(empty, false, 0));
    handle = OpenDataFile(path, 0);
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

void ForgetReportedRankingFailures() {
  std::fill(std::begin(reported), std::end(reported), false);
}

void RegisterScore(int score, int ranking) {
  const char* path = RankingPath(ranking);
  if (path == nullptr) {
    return;
  }
  int values[kRankingRows];
  std::fill(values, values + kRankingRows, kEmptyPlace);
  const int handle = OpenDataFile(path, 0);
  if (handle != 0) {
    char text[kFieldChars];
    for (int i = 0; i < kRankingPlaces; ++i) {
      ReadRankingRow(handle, text, &values[i]);
    }
    CloseDataFile(handle);
  }
  values[kRankingPlaces] = score;
  std::sort(values, values + kRankingRows, std::greater<int>());
  ReplaceFileAtomically(path, RankingText(values, true, score));
}
