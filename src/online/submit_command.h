// `korvane --submit FILE`: one replay to the configured server, no window.
#pragma once

#include <string>

#include "online/client.h"

// Exit status: 0 accepted, 1 rejected, 2 a bad file or a server that
// cannot be reached (or will not take it now), 3 no verdict within
// `waitSeconds`. Prints the outcome and the rank on stdout, problems on
// stderr; never the token.
int SubmitReplayFile(OnlineConfig config, const std::string& file, double waitSeconds);

// `korvane --download-run N FILE`: the replay of run N from the server into
// FILE, through the same client the boards screen uses. Exit status 0, or 2
// when the server cannot give it or the file cannot be written.
int DownloadRunReplay(OnlineConfig config, long long runId, const std::string& file,
                      double waitSeconds);
