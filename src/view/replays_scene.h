// The Replays page of the boards screen: the runs this game recorded into
// the save folder's "replays" folder, newest first, each with its kind, date,
// score and ending. Choosing one plays it through the game's own playback,
// as `korvane --replay FILE` does, and the page comes back when it ends.
//
// A file that cannot be played here (damaged, not a replay, another replay
// format, another game version, other stage data) is listed with the reason
// rather than hidden: the game keeps such files and never deletes them, so
// the player should see why they sit there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/replay_file.h"

// Rows shown at once, and lines below them for the chosen file in full.
constexpr int kReplaysShown = 11;
constexpr int kReplayDetailLines = 4;
// Files read at most: the newest by name. The game keeps some 14 of its
// own; the rest are what other versions left.
constexpr int kReplaysListed = 100;

struct ReplayListing {
  std::string path;  // as opened
  std::string file;  // its name in the folder
  // When the run ended, in seconds since 1970 (UTC): from the name the game
  // gives its replays, or the file's time for any other name.
  long long when = 0;
  bool read = false;  // the file parsed as a replay; the fields below are its
  bool practice = false;
  int stage = 1;
  std::int32_t score = 0;
  ReplayEnding ending = ReplayEnding::Quit;
  std::uint64_t frames = 0;
  // Why it cannot be played here, in a few words for its row ("damaged",
  // "Korvane 0.9.0", "other stage data") and in full; both empty when it can.
  std::string refusal;
  std::string reason;
};

// What one frame's keys ask of the page (the boards screen reads them and
// keeps the keys that switch pages and leave for itself).
struct ReplaysKeys {
  bool up = false;
  bool down = false;
  bool choose = false;
};

struct ReplaysScene {
  bool listed = false;  // the folder has been read since the page was entered
  std::string folder;
  // Why there is no list at all: no save folder, a folder that cannot be
  // read. Empty when the folder was read (or is not there yet: no runs).
  std::string folderProblem;
  std::vector<ReplayListing> list;  // newest first
  int unlisted = 0;                 // files beyond kReplaysListed left out
  int cursor = 0;
  // Why the last choice could not be played, shown until the next key.
  std::string notice;
  // The chosen replay, read again and checked, for the frame loop to play.
  bool watchReady = false;
  Replay watch;
  std::string watching;  // the file name of the one playing or last played
};

// Reads `folder` (the save folder's "replays"): every "*.kvr" file in it,
// newest first, each judged against this game. A folder that is not there
// is an empty list; one that cannot be read leaves `problem` set.
std::vector<ReplayListing> ListReplays(const std::string& folder, int* unlisted,
                                       std::string* problem);
// "20261213-193000-stage1.kvr" (also "...~2.kvr"): the time its name gives,
// false for any other name.
bool ReplayNameTime(const std::string& file, long long* unixSeconds);

// Entering the page: the save folder's replays read afresh.
void OpenReplays(ReplaysScene* scene);
// One frame's keys on the page.
void UpdateReplays(ReplaysScene* scene, const ReplaysKeys& keys);
// The rows, and below them the chosen one in full; `frames` drives the
// cursor's glow.
void DrawReplays(const ReplaysScene* scene, int frames);

// "Whole game", "Stage 2"; "" for a file that is no readable replay.
std::string ReplayKindTitle(const ReplayListing& replay);
// "2026-12-13 19:30" (UTC).
std::string ReplayDateText(long long unixSeconds);
// The row's last column: the ending, or in a few words why it cannot play.
std::string ReplayRowState(const ReplayListing& replay);
// The line below the rows: the file, and its length or why it cannot play.
std::string ReplayDetail(const ReplayListing& replay);
// What the page says instead of, or over, its rows: no save folder, no
// replays yet, why the last choice cannot be played. Empty when the rows
// say it all.
std::string ReplaysStatusLine(const ReplaysScene& scene);
