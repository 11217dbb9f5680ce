/*
 * Links the frame loop to the scoreboard client. OpenOnlinePlay starts the client and notes the
 * replay's saved-run count, so only runs saved later are sent. After each frame, on close and
 * while waiting, the newest saved run is handed over once, and its ticket picks the report the
 * result screen shows. With app->online null, every call here does nothing.
 */
#include "app/online_play.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/main_loop.h"
#include "app/replay.h"
#include "data/save_folder.h"
#include "view/result_scene.h"

namespace {

void SubmitNewRun(App* app) {
  ReplayState* st = app->replay;
  if (st == nullptr || st->runsSaved == app->runsSavedSeen) {
    return;
  }
  // Marked seen before the branched check, so a taken-over run is skipped once rather than looked
  // at again every frame.
  app->runsSavedSeen = st->runsSaved;
  // A practice taken over from a replay is no run of the player's own.
  if (st->lastSavedBranched) {
    return;
  }
  app->onlineTicket = SubmitRun(app->online, EncodeReplay(st->run, st->frames));
}

}  // namespace

OnlineConfig OnlineConfigFor(const std::string& server, const std::string& name) {
  OnlineConfig config;
  config.server = server;
  config.name = name;
  // Named in full in messages, wherever the game was started from.
  std::error_code ignored;
  config.tokenPath = std::filesystem::absolute(SavePath("online-token"), ignored).string();
  config.outboxPath = std::filesystem::absolute(SavePath("outbox"), ignored).string();
  config.runLogPath = std::filesystem::absolute(SavePath("online-runs"), ignored).string();
  return config;
}

void OpenOnlinePlay(App* app, const OnlineConfig& config) {
  app->online = StartOnline(config);
  app->runsSavedSeen = app->replay != nullptr ? app->replay->runsSaved : 0;
  app->onlineTicket = 0;
}

void OnlineAfterFrame(App* app) {
  if (app->online == nullptr) {
    return;
  }
  SubmitNewRun(app);
  // Ticket 0 means no run has been handed over yet, so an empty report is shown.
  if (app->scene == SceneId::Result && app->onlineTicket != 0) {
    app->result->online = RunReportOf(app->online, app->onlineTicket);
  } else {
    app->result->online = RunReport{};
  }
}

void CloseOnlinePlay(App* app) {
  if (app->online == nullptr) {
    return;
  }
  SubmitNewRun(app);
  StopOnline(app->online);
  app->online = nullptr;
}

bool WaitForOnline(App* app, double seconds) {
  if (app->online == nullptr) {
    return true;
  }
  SubmitNewRun(app);
  // Checks every 50 ms. With seconds at 0 the loop never runs, so it returns false without
  // checking.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (OnlineSettled(app->online)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}
