// The rankings: seven best scores per stage and for the whole run, kept as
// small text files in the save folder (data/save_folder.h), "save" unless the
// game is installed.
#pragma once

constexpr int kRankingPlaces = 7;

struct ScoreTable {
  int scores[kRankingPlaces];  // place 1 first; -1 marks an empty place
};

// Fills `table` from ranking 1..4 ("save/stage1_score.dat" ..
// "save/stageall_score.dat") and returns the file's "new_score" value, or 0.
// Creates a file of seven empty places when it cannot be opened.
int LoadScoreTable(ScoreTable* table, int ranking);
// Inserts `score` into ranking 1..4 and marks it as the latest.
void RegisterScore(int score, int ranking);
// While false, RegisterScore keeps nothing: a replay played back earns no
// place in the player's rankings.
void SetRankingsWritable(bool writable);
// A ranking file that cannot be written is named on stderr, with the reason,
// the first time only; the old file stays. Tests start afresh with this.
void ForgetReportedRankingFailures();
