// The answers of the score server's routes (routes.cpp is their index), and
// the few ways every answer is made. Each handler takes the request and the
// path segments its route captured, and never throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "routes.h"

namespace korvane_server {

// Path segments a route captures ("{id}", "{kind}"), in order.
using Captures = std::vector<std::string>;
using Handler = ApiResponse (*)(ServerContext*, const ApiRequest&, const Captures&);

ApiResponse RegisterPlayer(ServerContext*, const ApiRequest&, const Captures&);
ApiResponse SubmitRun(ServerContext*, const ApiRequest&, const Captures&);
ApiResponse ShowRun(ServerContext*, const ApiRequest&, const Captures&);
ApiResponse DownloadReplay(ServerContext*, const ApiRequest&, const Captures&);
ApiResponse ShowBoard(ServerContext*, const ApiRequest&, const Captures&);
ApiResponse Health(ServerContext*, const ApiRequest&, const Captures&);
ApiResponse ShowMetrics(ServerContext*, const ApiRequest&, const Captures&);
ApiResponse BoardsPage(ServerContext*, const ApiRequest&, const Captures&);
ApiResponse WebRedirect(ServerContext*, const ApiRequest&, const Captures&);
ApiResponse WebFile(ServerContext*, const ApiRequest&, const Captures&);
ApiResponse RenamePlayer(ServerContext*, const ApiRequest&, const Captures&);

// A positive whole number of at most 18 digits; nothing else.
bool ParseId(const std::string& text, std::int64_t* id);
// A 500 for a storage that failed; its sentence goes to the log only.
ApiResponse StorageFailure(const std::string& what, const std::string& error);

// {"error": message} with `status`.
ApiResponse Error(int status, const std::string& message);
// The same with a Retry-After of `seconds` (at least 1).
ApiResponse RetryLater(int status, int seconds, const std::string& message);

struct RunRecord;
// The accepted run that `capture` names; else false with the 400, 404 or
// 500 to answer, a run of another state refused with `why`.
bool FindAcceptedRun(ServerContext* context, const std::string& capture, const char* why,
                     RunRecord* run, ApiResponse* refusal);

}  // namespace korvane_server
