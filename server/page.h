// The server's one HTML page: the four boards, each entry with a link to
// its replay. Rendered on the server; no script and nothing from elsewhere,
// and one column that fits a phone.
#pragma once

#include <string>
#include <vector>

#include "storage.h"

namespace korvane_server {

struct PageBoard {
  std::string kind;
  std::vector<BoardEntry> entries;
};

std::string RenderBoardsPage(const std::vector<PageBoard>& boards);
// Text made safe for HTML element content and attribute values.
std::string EscapeHtml(const std::string& text);

}  // namespace korvane_server
