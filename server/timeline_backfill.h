// Timelines for the runs accepted before the server kept them: once after
// each start, one thread re-plays each such run in the background and keeps
// the timeline its re-play recorded.
//
// It gives way to everything else: its thread and the verifier children it
// starts run at idle priority (SCHED_IDLE, nice 19), so a core busy with a
// pending run's verification or a request is never shared with it; it
// re-plays nothing while any run is pending; one run at a time, each under
// the verification CPU cap, with a pause as long as the re-play took before
// the next. Only a timeline is ever written: a re-play that fails, or that
// no longer plays as the run was accepted, is logged and leaves the run as
// it stands, and it is tried again at the next start.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "verify.h"

namespace korvane_server {

struct ServerContext;

struct TimelineBackfill {
  std::atomic<bool> stopping{false};
  std::thread thread;
};

void StartTimelineBackfill(TimelineBackfill* backfill, ServerContext* context,
                           const std::vector<DataSet>* dataSets, int cpuSeconds,
                           const std::string& verifier);
// Ends a re-play under way at once; its run keeps no timeline yet.
void StopTimelineBackfill(TimelineBackfill* backfill);

}  // namespace korvane_server
