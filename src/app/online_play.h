// Online play in the frame loop: every run the game saves as a replay is
// handed to the scoreboard client (online/client.h) as it ends, and the
// result screen is told where the last one stands. Nothing here waits on
// the network.
#pragma once

#include <string>

#include "online/client.h"

struct App;

// The client's files in the save folder: the token and the outbox.
OnlineConfig OnlineConfigFor(const std::string& server, const std::string& name);
// Starts the client; the runs waiting in the outbox go at once.
void OpenOnlinePlay(App* app, const OnlineConfig& config);
// After each frame's scene step: a run saved in it is submitted, and the
// result screen gets the last run's standing.
void OnlineAfterFrame(App* app);
// Submits a run saved while quitting, then stops the client (what was not
// sent stays in the outbox).
void CloseOnlinePlay(App* app);
// For tools: waits up to `seconds` until the client has nothing left to do
// (every run settled or back in the outbox). True when it got there.
bool WaitForOnline(App* app, double seconds);
