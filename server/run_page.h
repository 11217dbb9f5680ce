// A run's own page (/runs/N) and its timeline's JSON: who played it, its
// result, and a chart of its score over time against the leader of its
// board, drawn as inline SVG on the server (no script), with a link to
// watch it in the browser build when this server serves that.
#pragma once

#include <string>

#include "handlers.h"
#include "run_timeline.h"
#include "storage.h"

namespace korvane_server {

ApiResponse ShowRunTimeline(ServerContext*, const ApiRequest&, const Captures&);
ApiResponse RunPage(ServerContext*, const ApiRequest&, const Captures&);

// What a run page shows, read by RunPage.
struct RunPageData {
  RunRecord run;
  bool hasTimeline = false;
  RunTimeline timeline;
  // The board's leader, when it is another run than this one.
  bool hasLeader = false;
  RunRecord leader;
  bool hasLeaderTimeline = false;
  RunTimeline leaderTimeline;
  bool leads = false;     // this run leads its board
  bool canWatch = false;  // the server serves the browser build
};

std::string RenderRunPage(const RunPageData& data);
// The page of a run that cannot be shown: why, with `status`.
std::string RenderRunAbsentPage(const std::string& title, const std::string& why);

}  // namespace korvane_server
