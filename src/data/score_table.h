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
// Creates a file of seven empty places when it cannot be opened. Rows that
// are no place and score, text after the rows the rules read and a file
// that ends before its seventh place are named on stderr with the file and
// the line (once for each content of the file); the table reads as the
// rules give it all the same.
int LoadScoreTable(ScoreTable* table, int ranking);
// Inserts `score` into ranking 1..4 and marks it as the latest. The read,
// the merge and the write hold a lock (the ranking file's ".lock" beside
// it), so copies of the game registering at once all keep their scores.
void RegisterScore(int score, int ranking);
// Called between the read and the write of RegisterScore, under the lock;
// tests hold a writer there to prove that another one waits.
void SetRankingMergeHookForTests(void (*hook)());
// While false, RegisterScore keeps nothing: a replay played back earns no
// place in the player's rankings.
void SetRankingsWritable(bool writable);
// A ranking file that cannot be written is named on stderr, with the reason,
// the first time only; the old file stays. Tests start afresh with this
// (which also forgets the damaged files already named).
void ForgetReportedRankingFailures();
