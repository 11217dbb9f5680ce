/*
 * Renders the boards page as one HTML string with its style inline. Each board becomes a section
 * titled by BoardTitle, holding either a "No runs yet" note or a table with rank, escaped player
 * name, score and a replay download link. The score links to the run's page.
 */
#include "page.h"

#include "online/protocol.h"

namespace korvane_server {

// Any kind other than "game", "stage1" or "stage2" falls through to "Stage 3", unknown strings
// included.
const char* BoardTitle(const std::string& kind) {
  if (kind == "game") {
    return "Full game";
  }
  if (kind == "stage1") {
    return "Stage 1";
  }
  if (kind == "stage2") {
    return "Stage 2";
  }
  return "Stage 3";
}

// Replaces the five characters that matter inside element content and quoted attributes, and
// copies every other byte unchanged, so UTF-8 sequences pass through intact; `Tom & "Jo"` becomes
// `Tom &amp; &quot;Jo&quot;`.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  // The input size is only a lower bound; the string grows further whenever a character expands
  // into an entity.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string RenderBoardsPage(const std::vector<PageBoard>& boards) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Korvane scoreboards</title>\n<style>\n"
      "body{margin:0;padding:1rem;background:#0b1a33;color:#e8f1ff;"
      "font:16px/1.4 system-ui,sans-serif}\n"
      "main{max-width:60rem;margin:0 auto}\n"
      "h1{font-size:1.6rem;margin:0 0 1rem;color:#7fd0ff}\n"
      ".boards{display:grid;grid-template-columns:repeat(auto-fit,minmax(17rem,1fr));gap:1rem}\n"
      "section{background:#13294d;border-radius:.5rem;padding:.75rem}\n"
      "h2{font-size:1.2rem;margin:0 0 .5rem;color:#ffffff}\n"
      "table{width:100%;border-collapse:collapse}\n"
      "th,td{padding:.3rem .25rem;text-align:left;border-bottom:1px solid #24406e}\n"
      ".n{text-align:right;font-variant-numeric:tabular-nums}\n"
      "a{color:#7fd0ff}\n.empty{color:#9fb3d1}\n"
      "</style>\n</head>\n<body>\n<main>\n<h1>Korvane scoreboards</h1>\n"
      "<p>Every score here was re-played by the server from its replay.</p>\n"
      "<div class=\"boards\">\n";
  for (const PageBoard& board : boards) {
    // The kind goes inside a quoted id attribute, so it is escaped; the heading text is a fixed
    // literal from BoardTitle.
    html += "<section id=\"" + EscapeHtml(board.kind) + "\">\n<h2>" + BoardTitle(board.kind) +
            "</h2>\n";
    // An empty board closes its section here and skips the table entirely.
    if (board.entries.empty()) {
      html += "<p class=\"empty\">No runs yet.</p>\n</section>\n";
      continue;
    }
    html +=
        "<table>\n<thead><tr><th>#</th><th>Player</th><th class=\"n\">Score</th>"
        "<th>Replay</th></tr></thead>\n<tbody>\n";
    for (const BoardEntry& e : board.entries) {
      // The run id is used three times, so it is converted once: for run 42 the download path is
      // /api/v1/runs/42/replay and the file name is run-42.kvr.
      const std::string run = std::to_string(e.runId);
      // Only the name is player text and needs escaping; the rank, the score and the ids are
      // numbers.
      html += "<tr><td>" + std::to_string(e.rank) + "</td><td>" + EscapeHtml(e.name) +
              "</td><td class=\"n\"><a href=\"" + api::RunPagePath(e.runId) + "\">" +
              std::to_string(e.score) + "</a></td><td><a href=\"/api/v1/runs/" + run +
              "/replay\" download=\"run-" + run + ".kvr\">run " + run + "</a></td></tr>\n";
    }
    html += "</tbody>\n</table>\n</section>\n";
  }
  html += "</div>\n</main>\n</body>\n</html>\n";
  return html;
}

}  // namespace korvane_server
