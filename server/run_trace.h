// Telling a copied run from a played one.
//
// A replay's bytes cannot say who played it: the header holds fields that do
// not change play (the backdrop's offsets, the sword lockout), the seed only
// moves effects, and a key tapped where it does nothing changes nothing. So
// the server judges the play itself. While a run is verified, the child
// records a trace of it: every `step` frames, the ship's whole-pixel
// position and the score. An accepted run keeps its trace. A new run whose
// trace follows an earlier accepted run's trace of the same kind, within the
// tolerances below, for nearly all of both runs' length is a copy: it is
// rejected with a reason that names the run it follows, whoever sent it, and
// the place stays with the first.
//
// The rule, with its numbers (the README's server page states them too):
//   - Only runs that scored are compared: a run without a point plays alike
//     whoever idles through it, and takes no place worth stealing.
//   - Candidates are earlier accepted runs of the same kind whose score is
//     within kScoreWindowPercent of the new run's.
//   - A sample of the new run matches when the earlier run, at the same
//     moment give or take a drift of at most kMostDriftSamples samples (a
//     continue question answered later shifts the rest of a run), has its
//     ship within kPositionTolerance pixels on each axis and its score
//     within kScoreTolerancePercent of the earlier run's final score.
//   - The new run follows the earlier one when at least kFollowSharePercent
//     of the longer trace's samples match. Two players idling through a calm
//     opening match only for that opening; a copy with a nudge or a changed
//     header matches almost everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage.h"

struct World;

namespace korvane_server {

inline constexpr int kTraceStepFrames = 16;
inline constexpr std::size_t kMostTraceSamples = 8192;
inline constexpr int kPositionTolerance = 8;
inline constexpr int kScoreTolerancePercent = 5;
inline constexpr int kScoreWindowPercent = 10;
inline constexpr int kMostDriftSamples = 64;
inline constexpr int kFollowSharePercent = 90;
// Earlier runs compared with one new run, nearest score first.
inline constexpr int kMostCandidates = 64;

struct TraceSample {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t score = 0;
};

struct RunTrace {
  int step = kTraceStepFrames;  // frames between samples; doubles when full
  std::vector<TraceSample> samples;
};

// A PlayFrameObserver (play/playback.h) that adds a sample to the RunTrace
// `user` points at every `step` frames. A run longer than the trace holds
// keeps every other sample and doubles the step, so a trace stays small
// (at most kMostTraceSamples samples) whatever the run's length.
void RecordTraceFrame(const World& world, std::uint64_t frame, void* user);

// The stored form: "KVT1", the step, the count, then the samples, all
// little-endian. Decode refuses anything else.
std::string EncodeTrace(const RunTrace& trace);
bool DecodeTrace(const std::string& bytes, RunTrace* trace);

// The share (0 to 100) of samples where `later` follows `earlier` under the
// rule above; traces of different steps are compared at the coarser one.
int FollowSharePercent(const RunTrace& earlier, const RunTrace& later);
bool Follows(const RunTrace& earlier, const RunTrace& later);

// The lowest and highest score of an earlier run that can be a candidate for
// a new run of `score`.
void CandidateScoreRange(std::int64_t score, std::int64_t* least, std::int64_t* most);

// The earlier accepted run that a run (`runId` of `kind`, verified with
// `score` and the encoded `trace`) follows, in `found->followed`; 0 when
// none does, when the run scored nothing, or when it has no trace. False, with
// `error`, when the storage could not be read: nothing is known then.
// `*nearest` and `*share` name the candidate that came closest and its
// share, for the log (0 and 0 when none was compared).
struct FollowSearch {
  std::int64_t followed = 0;
  std::int64_t nearest = 0;
  int share = 0;
};
bool FindRunFollowed(Storage* storage, const std::string& kind, std::int64_t runId,
                     std::int64_t score, const std::string& trace, FollowSearch* found,
                     std::string* error);

// The rejection of a run that follows another.
std::string FollowsReason(const FollowSearch& found);

// The copy rule applied to a verdict the re-play gave: an accepted run that
// follows another becomes a rejection naming it; one that does not keeps
// its trace for the runs after it. False, with `error`, when the storage
// could not be read: the run must then stay pending, as nothing is known.
bool RefuseCopy(Storage* storage, const PendingRun& run, const std::string& trace, Verdict* verdict,
                std::string* error);

}  // namespace korvane_server
