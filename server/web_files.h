// The browser build served at /play/ (korvane-server --web DIR): plain
// files from one folder, with the types browsers insist on (a wasm
// module compiles while it downloads only as application/wasm).
#pragma once

#include <string>

#include "routes.h"

namespace korvane_server {

// The answer for `name`, the path below /play/ as the request gave it
// ("" is the page itself). Only a file inside `folder` is ever read: a
// name with a ".." or "." segment, a backslash, a NUL or a leading "/" is
// refused, and so is any file whose resolved path (links followed) lies
// outside the folder. A client that takes gzip gets NAME.gz, when the folder
// holds one, as the same file sent compressed (web.sh writes them for the
// wasm and the data, which the HTTP library does not compress itself).
ApiResponse ServeWebFile(const std::string& folder, const std::string& name, bool acceptsGzip);

// "application/wasm" for "index.wasm"; application/octet-stream for a
// name it does not know.
const char* WebContentType(const std::string& name);

}  // namespace korvane_server
