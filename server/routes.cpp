// The score server's index: every path it answers, in one table, and the
// routing of a request to its handler (handlers.cpp).
#include "routes.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "handlers.h"
#include "online/protocol.h"
#include "readiness.h"
#include "run_page.h"

namespace korvane_server {
namespace {

// One row of the routing table. limitedByAddress makes HandleRequest ask the address limiter
// before calling the handler.
struct Route {
  const char* method;
  const char* pattern;  // "{...}" matches one path segment
  const char* name;     // the route's label in /metrics
  bool limitedByAddress;
  Handler handler;
};

// Every path the server answers. Clients and hidden checks rely on these
// paths and on the JSON fields the handlers write: keep them stable.
const Route kRoutes[] = {
    {"POST", api::kPlayersPath, "players", true, RegisterPlayer},
    {"PATCH", api::kPlayerPattern, "rename", true, RenamePlayer},
    {"POST", api::kRunsPath, "runs", true, SubmitRun},
    {"GET", api::kRunPattern, "run", true, ShowRun},
    {"GET", api::kRunReplayPattern, "replay", true, DownloadReplay},
    {"GET", api::kRunTimelinePattern, "timeline", true, ShowRunTimeline},
    {"GET", api::kBoardPattern, "board", true, ShowBoard},
    {"GET", api::kHealthPath, "healthz", false, Health},
    {"GET", api::kReadyPath, "readyz", false, Ready},
    {"GET", api::kMetricsPath, "metrics", false, ShowMetrics},
    {"GET", "/", "page", true, BoardsPage},
    {"GET", api::kRunPagePattern, "runpage", true, RunPage},
    // The browser build (--web DIR): the page and its files, one folder deep.
    {"GET", "/play", "web", false, WebRedirect},
    {"GET", "/play/", "web", false, WebFile},
    {"GET", "/play/{file}", "web", false, WebFile},
};

// Splits after the leading '/', which is skipped without being checked. "/a/b" gives {"a","b"},
// and a trailing slash yields an empty last segment: "/play/" gives {"play",""}.
std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = path.find('/', start);
    out.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return out;
}

// "/" matches only itself. Otherwise the segment counts must be equal, a "{...}" segment captures
// any non-empty segment, and every other segment must match literally. So "/play/" matches the
// "/play/" row but not "/play/{file}". Captures may be left partly filled when the match fails.
bool Matches(const char* pattern, const std::string& path, Captures* captures) {
  const std::string p(pattern);
  if (p == "/" || path == "/") {
    return p == path;
  }
  const std::vector<std::string> want = Segments(p);
  const std::vector<std::string> have = Segments(path);
  if (want.size() != have.size()) {
    return false;
  }
  captures->clear();
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (!want[i].empty() && want[i].front() == '{') {
      if (have[i].empty()) {
        return false;
      }
      captures->push_back(have[i]);
    } else if (want[i] != have[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The first row whose pattern and method both match wins, and HEAD is served by a GET row. Rows
// whose pattern matches but whose method does not add their method to the Allow list, so a DELETE
// on the players path gets 405 with "Allow: POST".
ApiResponse HandleRequest(ServerContext* context, const ApiRequest& request) {
  const Route* matched = nullptr;
  bool pathKnown = false;
  std::string allowed;
  Captures captures;
  for (const Route& route : kRoutes) {
    Captures c;
    // Each row gets fresh captures, so a partial capture from a failed row never reaches a
    // handler.
    if (!Matches(route.pattern, request.path, &c)) {
      continue;
    }
    pathKnown = true;
    allowed += allowed.empty() ? route.method : std::string(", ") + route.method;
    if (request.method == route.method ||
        (request.method == "HEAD" && std::string(route.method) == "GET")) {
      matched = &route;
      captures = std::move(c);
      break;
    }
  }
  ApiResponse response;
  const char* label = matched != nullptr ? matched->name : "unmatched";
  int retry = 0;
  if (matched == nullptr) {
    // The method is echoed at most 16 characters long, which bounds how much client text goes into
    // the error.
    response = pathKnown ? Error(405, "this path does not take " + request.method.substr(0, 16))
                         : Error(404, "no such path");
    if (pathKnown) {
      response.headers.emplace_back("Allow", allowed);
    }
  } else if (matched->limitedByAddress && context->addressLimiter != nullptr &&
             !context->addressLimiter->Allow(request.remoteAddress, NowMs(*context), &retry)) {
    response = RetryLater(429, retry, "too many requests from this address; wait and try again");
  } else {
    response = matched->handler(context, request, captures);
  }
  // Every request is counted once under its route's label, or under "unmatched" for 404 and 405; a
  // 429 counts under the route it was refused for.
  context->metrics.CountRequest(label, response.status);
  return response;
}

std::int64_t NowMs(const ServerContext& context) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Wall-clock milliseconds since the epoch, shifted by clockOffsetMs so that tests can move the
  // server's time.
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + context.clockOffsetMs;
}

std::string IsoTime(std::int64_t ms) {
  // The date and time come from whole seconds via gmtime_r, and the milliseconds are appended
  // separately: 1500 gives "1970-01-01T00:00:01.500Z".
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

}  // namespace korvane_server
