/*
 * Finds the .kvr files in the save folder's replays folder and dates each one. It sorts them
 * newest first, caps the list, and parses each listed file to judge whether this game can play it.
 * UpdateReplays builds the list on its first frame, then moves the cursor. On a choice it reads
 * the chosen file again and hands it over in watch with watchReady set. The rest turn a listing
 * into the text its row, its detail and the status line show.
 */
#include "view/replays_scene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "assets/sound_bank.h"
#include "core/globals.h"
#include "data/save_folder.h"
#include "play/playback.h"
#include "world/data_fingerprint.h"

namespace {

// True only if all `count` characters from `from` are digits inside the text; an empty range is
// true.
bool Digits(const std::string& text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  return true;
}

int Number(const std::string& text, std::size_t from, std::size_t count) {
  return std::stoi(text.substr(from, count));
}

// Seconds since the Unix epoch of the file's last write, or 0 when that time cannot be read.
long long FileTime(const std::filesystem::path& path) {
  std::error_code failure;
  const auto written = std::filesystem::last_write_time(path, failure);
  if (failure) {
    return 0;
  }
  // Through the two clocks' present moments rather than file_clock::to_sys,
  // which not every standard library of the game's builds has.
  const auto sinceNow = std::chrono::duration_cast<std::chrono::system_clock::duration>(
      written - std::filesystem::file_time_type::clock::now());
  // Shifts the system clock's present by the file's age. A file written 90 seconds ago gives
  // sinceNow of minus 90 seconds, so the result is now minus 90.
  return std::chrono::duration_cast<std::chrono::seconds>(
             (std::chrono::system_clock::now() + sinceNow).time_since_epoch())
      .count();
}

// Why a parsed replay cannot be played here, judged as `korvane --replay`
// judges it; `fingerprint` is this game's stage data, read once a listing.
void Judge(ReplayListing* listing, const Replay& replay, std::uint64_t fingerprint) {
  std::string why;
  // A version mismatch is checked first and wins. refusal is the short text for the row, reason
  // the full sentence for the detail.
  if (!ReplayVersionMatches(replay, &why)) {
    listing->refusal = "Korvane " + replay.gameVersion;
    listing->reason = why;
  } else if (replay.dataFingerprint != fingerprint) {
    listing->refusal = "other stage data";
    // Called only for the sentence it writes into why; the fingerprints are already known to
    // differ.
    ReplayDataMatches(replay, &why);
    listing->reason = why;
  }
}

// A parse failure in a few words for its row.
std::string ShortFailure(const std::string& why) {
  // Checked in this order; any other message counts as damaged.
  if (why.find("not a Korvane replay") != std::string::npos) {
    return "not a replay";
  }
  if (why.find("replay format") != std::string::npos) {
    return "other format";
  }
  if (why.find("cannot read") != std::string::npos) {
    return "cannot be read";
  }
  return "damaged";
}

ReplayListing Read(const std::filesystem::path& path, long long when, std::uint64_t fingerprint) {
  ReplayListing listing;
  listing.path = path.string();
  listing.file = path.filename().string();
  listing.when = when;
  Replay replay;
  std::string why;
  if (!LoadReplayFile(listing.path, &replay, &why)) {
    listing.refusal = ShortFailure(why);
    listing.reason = why;
    return listing;
  }
  // read is set only once the file parses, so a listing that failed shows no kind and no score.
  listing.read = true;
  listing.practice = replay.practice;
  listing.stage = replay.stage;
  listing.score = replay.finalScore;
  listing.ending = replay.ending;
  listing.frames = ReplayFrameCount(replay);
  Judge(&listing, replay, fingerprint);
  return listing;
}

void Choose(ReplaysScene* scene) {
  if (scene->cursor >= static_cast<int>(scene->list.size())) {
    return;
  }
  const ReplayListing& chosen = scene->list[static_cast<std::size_t>(scene->cursor)];
  // Read again: the file may have changed since the list was made (another
  // copy of the game saving beside this one), and what plays is what is
  // there now, checked as `korvane --replay` checks it.
  Replay replay;
  // A listing already refused keeps its reason and is not loaded again. Otherwise a failing load
  // or fit check writes its own reason into why.
  std::string why = chosen.reason;
  if (why.empty() && LoadReplayFile(chosen.path, &replay, &why) &&
      ReplayFitsThisGame(replay, &why)) {
    PlayDecideSound(TheSoundBank);
    scene->watch = std::move(replay);
    scene->watchReady = true;
    scene->watching = chosen.file;
    return;
  }
  scene->notice = "Cannot play " + chosen.file + ": " + why + ".";
  std::fprintf(stderr, "korvane: cannot play the replay %s: %s\n", chosen.path.c_str(),
               why.c_str());
}

}  // namespace

// Reads a name's leading stamp as a UTC time; on false, *unixSeconds is left as it was.
bool ReplayNameTime(const std::string& file, long long* unixSeconds) {
  // YYYYMMDD-HHMMSS-
  if (!Digits(file, 0, 8) || file.size() < 16 || file[8] != '-' || !Digits(file, 9, 6) ||
      file[15] != '-') {
    return false;
  }
  const std::chrono::year_month_day day{
      std::chrono::year(Number(file, 0, 4)),
      std::chrono::month(static_cast<unsigned>(Number(file, 4, 2))),
      std::chrono::day(static_cast<unsigned>(Number(file, 6, 2)))};
  const int hour = Number(file, 9, 2);
  const int minute = Number(file, 11, 2);
  const int second = Number(file, 13, 2);
  // day.ok() rejects a month 13 or a 31st of a 30-day month; digits can't be negative, so only the
  // upper limits need checking.
  if (!day.ok() || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  const std::chrono::sys_seconds at = std::chrono::sys_days(day) + std::chrono::hours(hour) +
                                      std::chrono::minutes(minute) + std::chrono::seconds(second);
  *unixSeconds = static_cast<long long>(at.time_since_epoch().count());
  return true;
}

std::vector<ReplayListing> ListReplays(const std::string& folder, int* unlisted,
                                       std::string* problem) {
  struct Found {
    std::filesystem::path path;
    long long when;
  };
  std::vector<Found> found;
  *unlisted = 0;
  std::error_code failure;
  // A folder that does not exist is no error: the list is simply empty and problem stays
  // untouched.
  if (!std::filesystem::exists(folder, failure) && !failure) {
    return {};
  }
  std::filesystem::directory_iterator it(folder, failure);
  // The first error of the walk ends it, and that error is reported instead of a partial list.
  for (; !failure && it != std::filesystem::directory_iterator(); it.increment(failure)) {
    const std::filesystem::path& path = it->path();
    std::error_code ignored;
    if (path.extension() != ".kvr" || !it->is_regular_file(ignored)) {
      continue;
    }
    long long when = 0;
    if (!ReplayNameTime(path.filename().string(), &when)) {
      // Without a readable stamp in its name, the file's write time dates it.
      when = FileTime(path);
    }
    found.push_back({path, when});
  }
  if (failure) {
    *problem = "cannot read " + folder + ": " + failure.message();
    return {};
  }
  // Newest first; of one second, the later name ("~2" after ".kvr").
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.when != b.when ? a.when > b.when : a.path.filename() > b.path.filename();
  });
  // Only the newest kReplaysListed files are parsed; the rest are counted in *unlisted for the
  // detail line.
  if (found.size() > static_cast<std::size_t>(kReplaysListed)) {
    *unlisted = static_cast<int>(found.size()) - kReplaysListed;
    found.resize(kReplaysListed);
  }
  // The stage data's fingerprint is computed once and shared by every listing.
  const std::uint64_t fingerprint = EditDataFingerprint();
  std::vector<ReplayListing> list;
  list.reserve(found.size());
  for (const Found& f : found) {
    list.push_back(Read(f.path, f.when, fingerprint));
  }
  return list;
}

void OpenReplays(ReplaysScene* scene) {
  const std::string watching = scene->watching;
  *scene = ReplaysScene{};
  scene->watching = watching;
  // Set even when there is no save folder, so UpdateReplays does not try again every frame.
  scene->listed = true;
  if (!HasSaveFolder()) {
    scene->folderProblem = "Replays are not saved: this game has no save folder.";
    return;
  }
  scene->folder = SavePath("replays");
  std::string problem;
  scene->list = ListReplays(scene->folder, &scene->unlisted, &problem);
  if (!problem.empty()) {
    scene->folderProblem = "The replays cannot be listed: " + problem + ".";
  }
}

void UpdateReplays(ReplaysScene* scene, const ReplaysKeys& keys) {
  // The list is built on the first update of a scene whose listed flag is clear.
  if (!scene->listed) {
    OpenReplays(scene);
  }
  if (keys.up || keys.down || keys.choose) {
    // Any move or choice clears the last notice, so a refusal stays shown until the next key.
    scene->notice.clear();
  }
  const int rows = static_cast<int>(scene->list.size());
  // Up and down can both apply in one frame; the cursor stays between 0 and the last row.
  if (keys.up && scene->cursor > 0) {
    scene->cursor -= 1;
    PlayEffect(TheSoundBank, Sfx::Pi38);
  }
  if (keys.down && scene->cursor + 1 < rows) {
    scene->cursor += 1;
    PlayEffect(TheSoundBank, Sfx::Pi38);
  }
  if (keys.choose) {
    Choose(scene);
  }
}

std::string ReplayKindTitle(const ReplayListing& replay) {
  if (!replay.read) {
    return "";
  }
  return replay.practice ? "Stage " + std::to_string(replay.stage) : std::string("Whole game");
}

std::string ReplayDateText(long long unixSeconds) {
  const std::time_t when = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
  return text;
}

std::string ReplayRowState(const ReplayListing& replay) {
  return replay.refusal.empty() ? std::string(EndingName(replay.ending)) : replay.refusal;
}

std::string ReplayDetail(const ReplayListing& replay) {
  if (!replay.reason.empty()) {
    return replay.file + " cannot be played here: " + replay.reason + ".";
  }
  // At 60 frames to a second, 7530 frames are 125 seconds, shown as 2:05.
  const std::uint64_t seconds = replay.frames / 60;
  char length[32];
  std::snprintf(length, sizeof length, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return replay.file + ": " + length + " of play, ended by " + EndingName(replay.ending) + ".";
}

std::string ReplaysStatusLine(const ReplaysScene& scene) {
  // A folder problem outranks a notice, and a notice outranks the empty-list hint.
  if (!scene.folderProblem.empty()) {
    return scene.folderProblem;
  }
  if (!scene.notice.empty()) {
    return scene.notice;
  }
  if (scene.list.empty()) {
    return "No replays yet: every run you play is saved as one, in " + scene.folder + ".";
  }
  return "";
}
