/*
 * Serves the browser build from one folder. A request name is first checked as a plain relative
 * name, then resolved with links followed, and the resolved path must lie strictly inside the
 * resolved folder. The type comes from the name's suffix. A file that is not text may go out as a
 * matching .gz file sent compressed, and every answer asks the browser to check again before using
 * a cached copy.
 */
#include "web_files.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/archive.h"

namespace fs = std::filesystem;

namespace korvane_server {

namespace {

ApiResponse Plain(int status, const std::string& text) {
  ApiResponse r;
  r.status = status;
  r.contentType = "text/plain; charset=utf-8";
  r.body = text + "\n";
  return r;
}

// Compares path components, not text: with folder /srv/web, /srv/web/a.js is inside, while
// /srv/webx/a.js and /srv/web itself are not.
bool Inside(const fs::path& folder, const fs::path& file) {
  auto f = folder.begin();
  auto p = file.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (p == file.end() || *f != *p) {
      return false;
    }
  }
  return p != file.end();
}

}  // namespace

const char* WebContentType(const std::string& name) {
  struct Type {
    const char* suffix;
    const char* type;
  };
  static const Type kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".json", "application/json"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The first suffix that matches wins. Any suffix not in the table, ".gz" among them, gets the
  // octet-stream default.
  for (const Type& t : kTypes) {
    const std::size_t n = std::strlen(t.suffix);
    if (name.size() >= n && name.compare(name.size() - n, n, t.suffix) == 0) {
      return t.type;
    }
  }
  return "application/octet-stream";
}

ApiResponse ServeWebFile(const std::string& folder, const std::string& name, bool acceptsGzip) {
  if (folder.empty()) {
    return Plain(404, "no browser build is served here (korvane-server --web DIR serves one)");
  }
  const std::string wanted = name.empty() ? "index.html" : name;
  if (!IsPlainRelativeName(wanted)) {
    return Plain(404, "no such file");
  }
  std::error_code error;
  // The folder is also resolved, so a folder reached through a link still compares equal to the
  // file's resolved prefix.
  const fs::path root = fs::canonical(folder, error);
  if (error) {
    return Plain(404, "no such file");
  }
  const fs::path file = fs::canonical(root / wanted, error);
  // A missing file, an escape through a link and a directory all get the same 404 answer.
  if (error || !Inside(root, file) || !fs::is_regular_file(file, error)) {
    return Plain(404, "no such file");
  }
  ApiResponse r;
  fs::path source = file;
  const std::string type = WebContentType(wanted);
  // Text goes out compressed by the HTTP library already.
  if (type.rfind("text/", 0) != 0) {
    const fs::path packed = fs::canonical(root / (wanted + ".gz"), error);
    if (!error && Inside(root, packed) && fs::is_regular_file(packed, error)) {
      // Sent whenever a compressed copy exists, even to a client that does not take gzip, because
      // the body depends on that header.
      r.headers.emplace_back("Vary", "Accept-Encoding");
      if (acceptsGzip) {
        source = packed;
        r.headers.emplace_back("Content-Encoding", "gzip");
      }
    }
  }
  std::ifstream in(source, std::ios::binary);
  r.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the stream failed without eof, so it gets a 500 rather
  // than an empty 200.
  if (!in.good() && !in.eof()) {
    return Plain(500, "the file cannot be read");
  }
  r.status = 200;
  // The type comes from the requested name, so the .gz body of index.wasm still goes out as
  // application/wasm.
  r.contentType = type;
  // The page's files change with every build and are small enough to ask
  // again; a stale wasm beside a fresh script would not start.
  r.headers.emplace_back("Cache-Control", "no-cache");
  return r;
}

}  // namespace korvane_server
