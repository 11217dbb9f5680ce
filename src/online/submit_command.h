// `korvane --submit FILE`: one replay to the configured server, no window.
#pragma once

#include <string>

#include "online/client.h"

// Exit status: 0 accepted, 1 rejected, 2 a bad file or a server that
// cannot be reached (or will not take it now), 3 no verdict within
// `waitSeconds`. Prints the outcome and the rank on stdout, problems on
// stderr; never the token.
int SubmitReplayFile(OnlineConfig config, const std::string& file, double waitSeconds);
