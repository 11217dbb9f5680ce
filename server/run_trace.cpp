/*
 * Records a sampled trace of ship position and score during a re-play, stores it in a fixed
 * little-endian binary form, and judges whether one run's trace follows another's.
 * RecordTraceFrame fills a RunTrace whose step doubles as it fills; EncodeTrace and DecodeTrace
 * carry it to and from storage. FindRunFollowed reads candidate traces from Storage, decodes each
 * and scores it with FollowSharePercent. RefuseCopy turns an accepted verdict into a rejection
 * when a candidate reaches kFollowSharePercent, and otherwise attaches the trace to the verdict.
 */
#include "run_trace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "world/world.h"

namespace korvane_server {
namespace {

constexpr char kTraceMagic[4] = {'K', 'V', 'T', '1'};
// The header is the magic, the step and the sample count; each sample is the packed x and y in one
// word and the score in the next.
constexpr std::size_t kTraceHeaderBytes = 4 + 4 + 4;
constexpr std::size_t kSampleBytes = 8;

void PutU32(std::string* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
}

// Reads four bytes from `at`, low byte first; the caller must make sure at + 4 lies within `in`.
std::uint32_t GetU32(const std::string& in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  }
  return v;
}

std::int16_t ClampToInt16(double v) {
  // The ship stays on the field; a wild value must still not wrap around.
  if (!(v > -32768.0)) {
    return -32768;
  }
  if (v > 32767.0) {
    return 32767;
  }
  return static_cast<std::int16_t>(v);
}

// Every `factor`-th sample: a trace seen at a coarser step.
std::vector<TraceSample> AtStep(const RunTrace& trace, int step) {
  if (trace.step == step) {
    return trace.samples;
  }
  // Recorded and decoded steps are the recording step times a power of two, so this divides
  // exactly: a trace at 16 seen at 32 keeps samples 0, 2, 4, ..., the frames 0, 32, 64 the coarser
  // trace holds.
  const std::size_t factor = static_cast<std::size_t>(step / trace.step);
  std::vector<TraceSample> out;
  for (std::size_t i = 0; i < trace.samples.size(); i += factor) {
    out.push_back(trace.samples[i]);
  }
  return out;
}

bool Close(const TraceSample& a, const TraceSample& b, std::int64_t scoreTolerance) {
  return std::abs(a.x - b.x) <= kPositionTolerance && std::abs(a.y - b.y) <= kPositionTolerance &&
         std::llabs(static_cast<std::int64_t>(a.score) - b.score) <= scoreTolerance;
}

}  // namespace

void RecordTraceFrame(const World& world, std::uint64_t frame, void* user) {
  RunTrace* trace = static_cast<RunTrace*>(user);
  if (frame % static_cast<std::uint64_t>(trace->step) != 0) {
    return;
  }
  // With step 16, the 8193rd sample falls due at frame 131072; thinning keeps 4096 samples at
  // frames 0, 32, ..., 131040, the step becomes 32, and 131072 is a multiple of 32, so that sample
  // is still added.
  if (trace->samples.size() >= kMostTraceSamples) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < trace->samples.size(); i += 2) {
      trace->samples[kept++] = trace->samples[i];
    }
    trace->samples.resize(kept);
    trace->step *= 2;
    if (frame % static_cast<std::uint64_t>(trace->step) != 0) {
      return;
    }
  }
  TraceSample s;
  s.x = ClampToInt16(world.player.x);
  s.y = ClampToInt16(world.player.y);
  s.score = world.score;
  trace->samples.push_back(s);
}

std::string EncodeTrace(const RunTrace& trace) {
  std::string out(kTraceMagic, sizeof kTraceMagic);
  PutU32(&out, static_cast<std::uint32_t>(trace.step));
  PutU32(&out, static_cast<std::uint32_t>(trace.samples.size()));
  for (const TraceSample& s : trace.samples) {
    // x fills the low 16 bits and y the high 16, each as its two's-complement bits, so
    // DecodeTrace's casts back to int16 restore negative values.
    const std::uint32_t xy = static_cast<std::uint16_t>(s.x) |
                             (static_cast<std::uint32_t>(static_cast<std::uint16_t>(s.y)) << 16);
    PutU32(&out, xy);
    PutU32(&out, static_cast<std::uint32_t>(s.score));
  }
  return out;
}

bool DecodeTrace(const std::string& bytes, RunTrace* trace) {
  if (bytes.size() < kTraceHeaderBytes ||
      std::memcmp(bytes.data(), kTraceMagic, sizeof kTraceMagic) != 0) {
    return false;
  }
  const std::uint32_t step = GetU32(bytes, 4);
  const std::uint32_t count = GetU32(bytes, 8);
  // A step is the recording step doubled some number of times.
  if (step < static_cast<std::uint32_t>(kTraceStepFrames) || step > (1u << 30) ||
      step % kTraceStepFrames != 0 ||
      ((step / kTraceStepFrames) & (step / kTraceStepFrames - 1)) != 0 ||
      count > kMostTraceSamples || bytes.size() != kTraceHeaderBytes + count * kSampleBytes) {
    return false;
  }
  RunTrace out;
  out.step = static_cast<int>(step);
  out.samples.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = kTraceHeaderBytes + i * kSampleBytes;
    const std::uint32_t xy = GetU32(bytes, at);
    out.samples[i].x = static_cast<std::int16_t>(xy & 0xFFFF);
    out.samples[i].y = static_cast<std::int16_t>(xy >> 16);
    out.samples[i].score = static_cast<std::int32_t>(GetU32(bytes, at + 4));
  }
  *trace = std::move(out);
  return true;
}

int FollowSharePercent(const RunTrace& earlier, const RunTrace& later) {
  const int step = std::max(earlier.step, later.step);
  const std::vector<TraceSample> a = AtStep(earlier, step);
  const std::vector<TraceSample> b = AtStep(later, step);
  if (a.empty() || b.empty()) {
    return 0;
  }
  // The tolerance is a share of the earlier trace's highest sampled score: with a best of 20000,
  // scores within 1000 match.
  std::int64_t best = 0;
  for (const TraceSample& s : a) {
    best = std::max<std::int64_t>(best, s.score);
  }
  const std::int64_t scoreTolerance = best * kScoreTolerancePercent / 100;
  // The drift found so far carries on: once a copy's later continue has
  // shifted it, the rest of it matches at that shift.
  long drift = 0;
  std::size_t matched = 0;
  const long count = static_cast<long>(a.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    const long here = static_cast<long>(i);
    // Each sample of `later` tries up to 129 offsets and counts at most one match; the first
    // offset that fits becomes the drift the next sample starts from.
    for (long delta = 0; delta <= 2 * kMostDriftSamples; ++delta) {
      // 0, +1, -1, +2, -2, ... from the drift already found.
      const long tried = drift + ((delta % 2 == 1) ? (delta + 1) / 2 : -(delta / 2));
      if (tried < -kMostDriftSamples || tried > kMostDriftSamples) {
        continue;
      }
      const long j = here + tried;
      if (j < 0 || j >= count) {
        continue;
      }
      if (Close(a[static_cast<std::size_t>(j)], b[i], scoreTolerance)) {
        drift = tried;
        ++matched;
        break;
      }
    }
  }
  const std::size_t longer = std::max(a.size(), b.size());
  // Rounded down, as a share of the longer trace: 92 matches between traces of 100 and 95 samples
  // give 92.
  return static_cast<int>(matched * 100 / longer);
}

bool Follows(const RunTrace& earlier, const RunTrace& later) {
  return FollowSharePercent(earlier, later) >= kFollowSharePercent;
}

void CandidateScoreRange(std::int64_t score, std::int64_t* least, std::int64_t* most) {
  // Integer division narrows the window: 1234 gives 123, so the range is 1111 to 1357; any score
  // below 10 gives a window of 0, so only equal scores qualify.
  const std::int64_t window = score * kScoreWindowPercent / 100;
  *least = score - window;
  *most = score + window;
}

bool FindRunFollowed(Storage* storage, const std::string& kind, std::int64_t runId,
                     std::int64_t score, const std::string& trace, FollowSearch* found,
                     std::string* error) {
  *found = FollowSearch{};
  RunTrace later;
  // True with the reset search means no run is followed, so an unscored or traceless run is never
  // refused here.
  if (score <= 0 || !DecodeTrace(trace, &later)) {
    return true;
  }
  std::int64_t least = 0;
  std::int64_t most = 0;
  CandidateScoreRange(score, &least, &most);
  std::vector<StoredTrace> candidates;
  if (!storage->ReadTraces(kind, least, most, score, runId, kMostCandidates, &candidates, error)) {
    return false;
  }
  for (const StoredTrace& candidate : candidates) {
    RunTrace earlier;
    if (!DecodeTrace(candidate.trace, &earlier)) {
      continue;
    }
    const int share = FollowSharePercent(earlier, later);
    // Nearest keeps the highest share, ties going to the lower run id; starting from 0 and 0, a
    // candidate with share 0 and a positive id never replaces it.
    if (share > found->share || (share == found->share && candidate.runId < found->nearest)) {
      found->share = share;
      found->nearest = candidate.runId;
    }
    // The earliest run it follows: the place belongs to whoever played first.
    if (share >= kFollowSharePercent &&
        (found->followed == 0 || candidate.runId < found->followed)) {
      found->followed = candidate.runId;
    }
  }
  return true;
}

std::string FollowsReason(const FollowSearch& found) {
  return "The play follows run " + std::to_string(found.followed) +
         ", accepted earlier: a copy of another run takes no place.";
}

bool RefuseCopy(Storage* storage, const PendingRun& run, const std::string& trace, Verdict* verdict,
                std::string* error) {
  // Only an accepted verdict is tested; any other is returned as it came.
  if (verdict->status != RunStatus::Accepted) {
    return true;
  }
  FollowSearch search;
  if (!FindRunFollowed(storage, run.kind, run.id, verdict->score, trace, &search, error)) {
    return false;
  }
  if (search.nearest != 0) {
    // What an operator needs to see the rule at work, and to judge its line.
    std::fprintf(stderr, "korvane-server: run %lld plays %d %% alike run %lld\n",
                 static_cast<long long>(run.id), search.share,
                 static_cast<long long>(search.nearest));
  }
  if (search.followed != 0) {
    verdict->status = RunStatus::Rejected;
    verdict->reason = FollowsReason(search);
  } else {
    // The verdict carries the trace only when it stays accepted.
    verdict->trace = trace;
  }
  return true;
}

}  // namespace korvane_server
