// The result scene: the credits roll after a full clear, then the ranking
// board with the new score highlighted.
#pragma once

#include <string>
#include <vector>

#include "data/score_table.h"
#include "online/records.h"

struct ResultScene {
  int phase;         // 1 credits roll, -1 ranking board, 0 finished
  int mode;          // 1..3 ranking of stage 1..3; 4 the whole game
  int creditScroll;  // -300 at the start, +1 per frame, at most 3360
  int boardTimer;    // frames of the ranking board
  int fadeIn;        // 0..90
  int fadeOut;       // 0 at rest; 1 once leaving is asked, then counting to 90
  ScoreTable scores;
  int latestScore;     // the ranking file's "new_score", 0 when it has none
  int highlightRow;    // -1, or the place 0..6 holding latestScore
  int rowX[7];         // x of each place's row
  double rowAngle[7];  // slide-in angle of each row, degrees 0..90
  // Where the run just played stands on the scoreboard when playing online
  // (the frame loop keeps it current); `standing` None draws nothing.
  RunReport online;
  // A line at the foot of the board about the run itself ("" draws
  // nothing): a practice taken over from a replay says so there.
  std::string note;
};

constexpr const char* kPracticeFromReplayNote =
    "A practice from a replay: it counts on no ranking and no board";

constexpr int kResultCredits = 1;
constexpr int kResultBoard = -1;
constexpr int kResultFinished = 0;

// The rest state; the scores read as empty until OpenResult loads a ranking.
void ConstructResult(ResultScene* scene);
// Mode 1..3 shows the ranking of stage 1..3, mode 4 rolls the credits first
// and then shows the whole-game ranking. Another mode loads nothing and shows
// the board of whatever scores the scene holds.
void OpenResult(ResultScene* scene, int mode);
void UpdateResult(ResultScene* scene);
void DrawResult(const ResultScene* scene);

// Top edge of the credits picture: resting for 300 frames, then rolling up
// 2880 px over 3360 frames, then resting at its end.
int CreditsY(int creditScroll);
// Opacity of the black overlay over either phase.
int ResultOverlayOpacity(const ResultScene* scene);
// Intensity of the pulsing highlight after `boardTimer` frames.
int HighlightIntensity(int boardTimer);
// The scenery, headings, the sliding rows and the highlight. Advances the
// shared title backdrop by one frame.
void DrawRankingBoard(const ResultScene* scene);
// The online status strip along the board's foot: one lamp per standing
// (sending, checking, accepted, rejected, queued), the current one lit, and
// beside them the standing in words: the run's place on its board once
// accepted, the server's reason once rejected, why it waits once queued.
// Lamp i of kOnlineLamps is lit for OnlineLampOf(standing); -1 lights none.
constexpr int kOnlineLamps = 5;
int OnlineLampOf(RunStanding standing);
// The words beside the lamps, cut with "..." to at most `maxWidth` pixels
// of body lettering; "" when no run is being sent.
std::string OnlineStatusLine(const RunReport& report, int maxWidth);
// The same words over at most `maxLines` lines, broken between words; only
// the last line is cut. The strip draws kOnlineStatusLines.
std::vector<std::string> OnlineStatusLines(const RunReport& report, int maxWidth, int maxLines);
constexpr int kOnlineStatusLines = 3;
// The room the words have beside the lamps.
constexpr int kOnlineLineWidth = 478;
void DrawOnlineStatus(const RunReport& report, int boardTimer);
