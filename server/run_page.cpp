/*
 * Builds the run page and the JSON timeline answer. RunPage resolves the id and gives a short page
 * for unknown, pending or rejected runs. For an accepted run it loads the run's timeline, its
 * board's top entry and, when another run leads, that run and its timeline, then fills RunPageData
 * for RenderRunPage. Chart turns that data into an inline SVG whose scale fits both curves, with
 * time and score grid lines, stage and boss marks and the leader's marks. ShowRunTimeline returns
 * the stored timeline JSON with the run's id, kind and name added.
 */
#include "run_page.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "online/protocol.h"
#include "page.h"

namespace korvane_server {
namespace {

using Json = nlohmann::json;

// The chart's drawing area inside its viewBox, in SVG units.
constexpr int kChartWidth = 640;
// With the margins below, the plot spans x from 64 to 624 and y from 16 (top) to 244 (the time
// axis).
constexpr int kChartHeight = 280;
constexpr int kLeft = 64;
constexpr int kRight = 16;
constexpr int kTop = 16;
constexpr int kBottom = 36;

const char* const kPageStyle =
    "body{margin:0;padding:1rem;background:#0b1a33;color:#e8f1ff;"
    "font:16px/1.4 system-ui,sans-serif}\n"
    "main{max-width:48rem;margin:0 auto}\n"
    "h1{font-size:1.5rem;margin:0 0 .75rem;color:#7fd0ff}\n"
    "dl{display:grid;grid-template-columns:max-content 1fr;gap:.2rem 1rem;margin:0 0 1rem}\n"
    "dt{color:#9fb3d1}dd{margin:0}\n"
    "figure{margin:0 0 1rem;background:#13294d;border-radius:.5rem;padding:.5rem}\n"
    "figcaption{font-size:.9rem;color:#9fb3d1}\n"
    "svg{display:block;width:100%;height:auto}\n"
    ".key{display:inline-block;width:1.2em;height:.3em;vertical-align:middle;margin-right:.3em}\n"
    ".run{background:#ffd24a}.leader{background:#7fd0ff}\n"
    "a{color:#7fd0ff}.note{color:#9fb3d1}\n";

// The title is escaped here, so callers pass raw text. The page opens a <main> that kPageFoot
// closes.
std::string PageHead(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         EscapeHtml(title) + "</title>\n<style>\n" + kPageStyle +
         "</style>\n</head>\n<body>\n<main>\n";
}

const char* const kPageFoot = "</main>\n</body>\n</html>\n";

// "12:34" (or "1:02:03") for a number of frames.
std::string Clock(std::int64_t frames) {
  // Frames become whole seconds, truncated; 754 s prints "12:34" and 3723 s prints "1:02:03".
  const std::int64_t seconds = frames / kGameFramesPerSecond;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

// "2026-12-14 21:05 UTC" from IsoTime's form.
std::string DateOf(std::int64_t ms) {
  // Takes the first 10 characters (the date) and characters 11 to 15 (hours and minutes) of the
  // ISO form, dropping the seconds.
  const std::string iso = IsoTime(ms);
  return iso.substr(0, 10) + " " + iso.substr(11, 5) + " UTC";
}

// Maps frame 0..frames onto x 64..624 and score 0..score onto y 244..16, inverted because SVG y
// grows downward. With frames 1000, frame 500 lands at 64 + 0.5 × 560 = 344; with score 200, a
// score of 100 lands at 244 − 0.5 × 228 = 130. The defaults of 1 prevent division by zero.
struct Scale {
  double frames = 1;
  double score = 1;
  double X(double frame) const { return kLeft + frame / frames * (kChartWidth - kLeft - kRight); }
  double Y(double score_) const {
    return kChartHeight - kBottom - score_ / score * (kChartHeight - kTop - kBottom);
  }
};

// One decimal keeps the point lists short while staying finer than a pixel at this viewBox size.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// The curve's points: every sample, then the run's end.
std::string CurvePoints(const RunTimeline& t, const Scale& s) {
  // Samples fall at i × stepFrames and stop once past the run's end, then a final point at
  // (frames, score) is added so the curve ends at the final score. With stepFrames 600 and frames
  // 1500, the points are at 0, 600, 1200 and 1500.
  std::string points;
  for (std::size_t i = 0; i < t.scores.size(); ++i) {
    const auto frame = static_cast<std::int64_t>(i) * t.stepFrames;
    if (frame > t.frames) {
      break;
    }
    points += Number(s.X(static_cast<double>(frame))) + "," +
              Number(s.Y(static_cast<double>(t.scores[i]))) + " ";
  }
  points +=
      Number(s.X(static_cast<double>(t.frames))) + "," + Number(s.Y(static_cast<double>(t.score)));
  return points;
}

// A round step for axis ticks: 1, 2 or 5 times a power of ten, giving
// about `ticks` ticks over `range`.
double TickStep(double range, int ticks) {
  // Tries 1, 2, 5, 10, 20, 50 and so on, returning the first step that gives at most `ticks`
  // ticks. For range 730 and 4 ticks, 730/100 = 7.3 is too many and 730/200 = 3.65 fits, so the
  // step is 200. A range of 0 or less returns 1 at once.
  for (double step = 1;; step *= 10) {
    for (const double m : {1.0, 2.0, 5.0}) {
      if (range / (step * m) <= ticks) {
        return step * m;
      }
    }
  }
}

std::string Chart(const RunPageData& d) {
  const RunTimeline& t = d.timeline;
  Scale s;
  // Both axes cover the larger of the two runs: the frames take the leader's length if longer, and
  // the top is the highest final score or sample of either timeline, so neither curve is clipped.
  s.frames = static_cast<double>(std::max<std::int64_t>(t.frames, 1));
  std::int64_t top = t.score;
  for (const std::int64_t v : t.scores) {
    top = std::max(top, v);
  }
  if (d.hasLeaderTimeline) {
    s.frames = std::max(s.frames, static_cast<double>(d.leaderTimeline.frames));
    top = std::max(top, d.leaderTimeline.score);
    for (const std::int64_t v : d.leaderTimeline.scores) {
      top = std::max(top, v);
    }
  }
  // At least 1, so a run that scored nothing still gets a valid scale.
  s.score = static_cast<double>(std::max<std::int64_t>(top, 1));
  // Player names are escaped once here and reused in the SVG title, the tooltips and the caption.
  const std::string runName =
      "run " + std::to_string(d.run.id) + " (" + EscapeHtml(d.run.playerName) + ")";
  const std::string leaderName = d.hasLeader ? "run " + std::to_string(d.leader.id) + " (" +
                                                   EscapeHtml(d.leader.playerName) + ")"
                                             : std::string();
  std::string svg =
      "<svg viewBox=\"0 0 " + std::to_string(kChartWidth) + " " + std::to_string(kChartHeight) +
      "\" role=\"img\" aria-labelledby=\"chart-title\" "
      "xmlns=\"http://www.w3.org/2000/svg\">\n<title id=\"chart-title\">Score over "
      "time of " +
      runName + (d.hasLeaderTimeline ? " and the leader, " + leaderName : "") + "</title>\n";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(kChartWidth) + "\" height=\"" +
         std::to_string(kChartHeight) + "\" fill=\"#0e2040\"/>\n";
  // Axes and their ticks: minutes (or seconds) along, points up.
  const double seconds = s.frames / kGameFramesPerSecond;
  // Past 240 seconds the step is picked in whole minutes: for 600 s, TickStep(10, 8) tries 10/1 =
  // 10 (too many) and 10/2 = 5, so ticks fall every 120 s. Shorter runs step in plain seconds.
  const double timeStep = seconds > 240 ? 60 * TickStep(seconds / 60, 8) : TickStep(seconds, 8);
  svg += "<g fill=\"#9fb3d1\" font-size=\"12\" font-family=\"sans-serif\">\n";
  // The small tolerance keeps the final tick when repeated additions land a hair past the exact
  // end.
  for (double at = 0; at <= seconds + 1e-9; at += timeStep) {
    const double x = s.X(at * kGameFramesPerSecond);
    svg += "<line x1=\"" + Number(x) + "\" y1=\"" + std::to_string(kTop) + "\" x2=\"" + Number(x) +
           "\" y2=\"" + std::to_string(kChartHeight - kBottom) + "\" stroke=\"#1d3560\"/>\n";
    svg += "<text x=\"" + Number(x) + "\" y=\"" + std::to_string(kChartHeight - kBottom + 16) +
           "\" text-anchor=\"middle\">" +
           Clock(static_cast<std::int64_t>(at) * kGameFramesPerSecond) + "</text>\n";
  }
  const double scoreStep = TickStep(s.score, 4);
  // TickStep never returns less than 1, so this loop always advances; labels show the tick
  // truncated to an integer.
  for (double at = 0; at <= s.score + 1e-9; at += scoreStep) {
    const double y = s.Y(at);
    svg += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + Number(y) + "\" x2=\"" +
           std::to_string(kChartWidth - kRight) + "\" y2=\"" + Number(y) +
           "\" stroke=\"#1d3560\"/>\n";
    svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Number(y + 4) +
           "\" text-anchor=\"end\">" + std::to_string(static_cast<long long>(at)) + "</text>\n";
  }
  // Where this run's stages and bosses began.
  for (const TimelineMark& m : t.stages) {
    const double x = s.X(static_cast<double>(m.frame));
    svg += "<g class=\"stage-start\"><line x1=\"" + Number(x) + "\" y1=\"" + std::to_string(kTop) +
           "\" x2=\"" + Number(x) + "\" y2=\"" + std::to_string(kChartHeight - kBottom) +
           "\" stroke=\"#6fd38a\"/><text x=\"" + Number(x + 3) + "\" y=\"" +
           std::to_string(kTop + 12) + "\" fill=\"#6fd38a\">Stage " + std::to_string(m.stage) +
           "</text></g>\n";
  }
  // Boss lines start lower and are dashed so that their labels at kTop+30 sit below the stage
  // labels at kTop+12 when both fall at the same frame.
  for (const TimelineMark& m : t.bosses) {
    const double x = s.X(static_cast<double>(m.frame));
    svg += "<g class=\"boss-start\"><line x1=\"" + Number(x) + "\" y1=\"" +
           std::to_string(kTop + 18) + "\" x2=\"" + Number(x) + "\" y2=\"" +
           std::to_string(kChartHeight - kBottom) +
           "\" stroke=\"#ff7a6b\" stroke-dasharray=\"4 3\"/><text x=\"" + Number(x + 3) +
           "\" y=\"" + std::to_string(kTop + 30) + "\" fill=\"#ff7a6b\">Boss " +
           std::to_string(m.stage) + "</text></g>\n";
  }
  // The leader's, as short ticks along the time axis: where the run fell
  // behind or got ahead of it on the way.
  if (d.hasLeaderTimeline) {
    // Each leader mark is an 8-unit tick rising from the time axis, with a tooltip naming the
    // stage or boss.
    const int base = kChartHeight - kBottom;
    auto tick = [&](const TimelineMark& m, const char* what) {
      const double x = s.X(static_cast<double>(m.frame));
      svg += "<line class=\"leader-mark\" x1=\"" + Number(x) + "\" y1=\"" +
             std::to_string(base - 8) + "\" x2=\"" + Number(x) + "\" y2=\"" + std::to_string(base) +
             "\" stroke=\"#7fd0ff\" stroke-width=\"2\"><title>The leader's " + what + " " +
             std::to_string(m.stage) + "</title></line>\n";
    };
    for (const TimelineMark& m : d.leaderTimeline.stages) {
      tick(m, "stage");
    }
    for (const TimelineMark& m : d.leaderTimeline.bosses) {
      tick(m, "boss");
    }
  }
  // Closes the group opened before the axis ticks, whose fill and font the labels and marks
  // inherit.
  svg += "</g>\n";
  if (d.hasLeaderTimeline) {
    // The leader's curve is drawn before the run's, so the run's wider yellow line is painted on
    // top where they overlap.
    svg +=
        "<polyline id=\"leader-curve\" fill=\"none\" stroke=\"#7fd0ff\" stroke-width=\"2\" "
        "stroke-linejoin=\"round\" points=\"" +
        CurvePoints(d.leaderTimeline, s) + "\"><title>Leader: " + leaderName +
        "</title></polyline>\n";
  }
  svg +=
      "<polyline id=\"run-curve\" fill=\"none\" stroke=\"#ffd24a\" stroke-width=\"3\" "
      "stroke-linejoin=\"round\" points=\"" +
      CurvePoints(t, s) + "\"><title>" + runName + "</title></polyline>\n";
  svg += "</svg>\n";

  std::string html =
      "<figure id=\"chart\">\n" + svg + "<figcaption><span class=\"key run\"></span>" + runName;
  // This covers three cases: another run leads and has a chart, this run leads, or the leader has
  // no chart. When the board returned no entry, nothing is added.
  if (d.hasLeaderTimeline) {
    html += " &nbsp; <span class=\"key leader\"></span>leader: <a href=\"" +
            api::RunPagePath(d.leader.id) + "\">" + leaderName + "</a>, " +
            std::to_string(d.leader.score);
  } else if (d.leads) {
    html += ", which leads its board";
  } else if (d.hasLeader) {
    html += " &nbsp; (the leader, <a href=\"" + api::RunPagePath(d.leader.id) + "\">" + leaderName +
            "</a>, has no chart yet)";
  }
  html +=
      ". Green lines: a stage begins; red: a boss; blue ticks: the "
      "leader's.</figcaption>\n</figure>\n";
  return html;
}

// Every page this file serves is HTML; the JSON timeline builds its own response.
ApiResponse Html(int status, std::string body) {
  ApiResponse r;
  r.status = status;
  r.contentType = "text/html; charset=utf-8";
  r.body = std::move(body);
  return r;
}

}  // namespace

std::string RenderRunAbsentPage(const std::string& title, const std::string& why) {
  // Both the title and the reason are escaped, so reasons may carry raw player names or rejection
  // text.
  return PageHead(title) + "<h1>" + EscapeHtml(title) + "</h1>\n<p>" + EscapeHtml(why) +
         "</p>\n<p><a href=\"/\">The boards</a></p>\n" + kPageFoot;
}

std::string RenderRunPage(const RunPageData& d) {
  const RunRecord& run = d.run;
  // Kept unescaped here; PageHead and the <h1> below each escape it as they insert it.
  const std::string title = "Run " + std::to_string(run.id) + " by " + run.playerName;
  std::string html = PageHead(title + " – Korvane");
  html += "<h1>" + EscapeHtml(title) + "</h1>\n<dl>\n";
  html += "<dt>Player</dt><dd id=\"player\">" + EscapeHtml(run.playerName) + "</dd>\n";
  // BoardTitle returns fixed literals, so no escaping is needed.
  html += "<dt>Board</dt><dd id=\"kind\">" + std::string(BoardTitle(run.kind)) + "</dd>\n";
  html += "<dt>Score</dt><dd id=\"score\">" + std::to_string(run.score) + "</dd>\n";
  html += "<dt>Ending</dt><dd id=\"ending\">" + EscapeHtml(run.ending) + " after " +
          Clock(run.frames) + "</dd>\n";
  html += "<dt>Date</dt><dd id=\"date\">" + DateOf(run.submittedAtMs) + "</dd>\n</dl>\n";
  // A missing or unparsable timeline drops only the chart; the rest of the page still renders.
  if (d.hasTimeline) {
    html += Chart(d);
  } else {
    html +=
        "<p class=\"note\">This run's chart is drawn once the server has re-played it again; "
        "come back in a while.</p>\n";
  }
  html += "<p>";
  // The watch link appears only when this server serves a browser build (canWatch comes from
  // webFolder).
  if (d.canWatch) {
    html +=
        "<a id=\"watch\" href=\"" + api::WatchPath(run.id) + "\">Watch it in the browser</a> · ";
  }
  html += "<a href=\"" + api::RunReplayPath(run.id) + "\" download=\"run-" +
          std::to_string(run.id) + ".kvr\">Download the replay</a> · <a href=\"/\">The boards</a>";
  html += "</p>\n";
  html += kPageFoot;
  return html;
}

ApiResponse ShowRunTimeline(ServerContext* context, const ApiRequest&, const Captures& captures) {
  RunRecord run;
  ApiResponse refusal;
  // FindAcceptedRun resolves the captured id and, for a run that is not accepted, fills the
  // refusal with its own answer.
  if (!FindAcceptedRun(context, captures[0], "only accepted runs have a timeline", &run,
                       &refusal)) {
    return refusal;
  }
  const std::int64_t id = run.id;
  bool found = false;
  std::string error;
  std::string text;
  if (!context->storage->GetTimeline(id, &text, &found, &error)) {
    return StorageFailure("reading a timeline", error);
  }
  // Parsing with exceptions off turns bad text into a discarded value, and a missing timeline
  // gives null. Either one fails the object check below, so a client receives 503 and may retry
  // after 60 seconds.
  Json body = found ? Json::parse(text, nullptr, false) : Json();
  if (!body.is_object()) {
    // Accepted before timelines were kept: the server re-plays it soon.
    return RetryLater(
        503, 60, "run " + std::to_string(id) + " has no timeline yet; the server is making it");
  }
  // These fields overwrite any keys of the same name in the stored JSON.
  body[api::kRunId] = run.id;
  body[api::kKind] = run.kind;
  body[api::kName] = run.playerName;
  ApiResponse r;
  // The replace handler writes U+FFFD for invalid UTF-8 (say, in a name) instead of throwing
  // during dump.
  r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

ApiResponse RunPage(ServerContext* context, const ApiRequest&, const Captures& captures) {
  std::int64_t id = 0;
  // A malformed id gets an HTML 404 page, not a JSON error, because this path is meant for
  // browsers.
  if (!ParseId(captures[0], &id)) {
    return Html(404,
                RenderRunAbsentPage("No such run", "A run's page is /runs/ and the run's number."));
  }
  RunPageData d;
  bool found = false;
  std::string error;
  if (!context->storage->GetRun(id, &d.run, &found, &error)) {
    return StorageFailure("reading a run", error);
  }
  const std::string name = "Run " + std::to_string(id);
  if (!found) {
    return Html(404, RenderRunAbsentPage(name, "There is no run " + std::to_string(id) + "."));
  }
  // Pending and rejected runs answer 200 with an explanation rather than 404, since the run
  // exists.
  if (d.run.status == RunStatus::Pending) {
    return Html(200,
                RenderRunAbsentPage(name, "This run by " + d.run.playerName +
                                              " is waiting to be re-played by the server; its page "
                                              "shows once it is accepted."));
  }
  if (d.run.status == RunStatus::Rejected) {
    return Html(200, RenderRunAbsentPage(name, "This run by " + d.run.playerName +
                                                   " was rejected: " + d.run.reason));
  }
  std::string text;
  if (!context->storage->GetTimeline(id, &text, &found, &error)) {
    return StorageFailure("reading a timeline", error);
  }
  // The flag is true only when the text exists and ParseTimelineJson accepts it.
  d.hasTimeline = found && ParseTimelineJson(text, &d.timeline);
  BoardQuery query;
  query.kind = d.run.kind;
  // A limit of 1 returns just the board's leader, if the board has any entry.
  query.limit = 1;
  std::vector<BoardEntry> top;
  if (!context->storage->ReadBoard(query, &top, &error)) {
    return StorageFailure("reading a board", error);
  }
  // When this run is first, it leads and no second lookup is needed. Otherwise the leader's run
  // and then its timeline are loaded, reusing `found` for each read.
  if (!top.empty() && top[0].runId == id) {
    d.leads = true;
  } else if (!top.empty()) {
    if (!context->storage->GetRun(top[0].runId, &d.leader, &found, &error)) {
      return StorageFailure("reading a run", error);
    }
    d.hasLeader = found;
    if (found) {
      if (!context->storage->GetTimeline(d.leader.id, &text, &found, &error)) {
        return StorageFailure("reading a timeline", error);
      }
      d.hasLeaderTimeline = found && ParseTimelineJson(text, &d.leaderTimeline);
    }
  }
  // Watching needs the browser build, so canWatch follows whether a web folder is configured.
  d.canWatch = !context->webFolder.empty();
  return Html(200, RenderRunPage(d));
}

}  // namespace korvane_server
