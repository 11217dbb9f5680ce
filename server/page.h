// The server's boards page: the four boards, each entry with a link to its
// run's page (run_page.h) and its replay. Rendered on the server; no script
// and nothing from elsewhere, and one column that fits a phone.
#pragma once

#include <string>
#include <vector>

#include "storage.h"

namespace korvane_server {

struct PageBoard {
  std::string kind;
  std::vector<BoardEntry> entries;
};

// "Full game", "Stage 1", ...
const char* BoardTitle(const std::string& kind);
std::string RenderBoardsPage(const std::vector<PageBoard>& boards);
// Text made safe for HTML element content and attribute values.
std::string EscapeHtml(const std::string& text);

}  // namespace korvane_server
