// korvane-server: online scoreboards that cannot be faked. Players register
// for a token, upload the replays of their runs, and the server re-plays
// every run itself before its score counts. The routes are in routes.cpp, the
// storage interface in storage.h, the re-play in verify.h and the workers
// that run it in verify_pool.h.
#include <signal.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "config_file.h"
#include "data/game_folder.h"
#include "http_server.h"
#include "routes.h"
#include "storage.h"
#include "timeline_backfill.h"
#include "tool_options.h"
#include "verify.h"
#include "verify_pool.h"
#include "world/data_fingerprint.h"

namespace fs = std::filesystem;
using namespace korvane_server;

namespace {

constexpr const char* kUsage = R"(Usage: korvane-server [options]

Serves Korvane's online scoreboards: players register, upload replays, and
every run is re-played here before its score counts.

  --port N           port to listen on (default 8080; 0 picks a free one)
  --bind ADDR        address to listen on (default 127.0.0.1)
  --db URL           sqlite:PATH or postgresql://... (default: server.db in
                     $XDG_DATA_HOME/korvane or ~/.local/share/korvane)
  --read-db URL      postgresql://... of a streaming replica of --db: board,
                     run and replay reads go there (PostgreSQL only)
  --game DIR         the game data to judge runs by (default: found as the
                     game finds its folder)
  --data DIR         another set of game data runs may be recorded on
                     (repeatable)
  --workers N        verification workers (default: cores - 1, at least 1;
                     0 stores runs for other servers to verify)
  --queue N          runs waiting at most before uploads get 503 (default 1000)
  --cpu-seconds N    CPU time one verification may take (default 60); a
                     longer run is rejected
  --player-cpu-per-hour N
                     verification CPU seconds one player's runs may use
                     in an hour (default 600; 0 no cap); their further runs
                     wait, pending, for the next hour
  --address-rate N   API requests per second per address (default 50; 0 off)
  --token-rate N     uploads per minute per token (default 30; 0 off)
  --ready-max-wait S /readyz answers 503 once the oldest pending run has
                     waited S seconds (default 600)
  --web DIR          serve the browser build in DIR (./web.sh makes
                     build-web/) at /play/
)";

constexpr const char* kUsageEnd =
    R"(  --config FILE      read options from FILE, one a line without its dashes
                     ("port = 8080"); later options override it
  --version          print the version
  --help             this text
)";

struct Options {
  int port = 8080;
  std::string bind = "127.0.0.1";
  std::string db;
  std::string readDb;
  std::string game;
  std::vector<std::string> data;
  int workers = -1;
  long long queue = 1000;
  int cpuSeconds = 60;
  int playerCpuPerHour = 600;
  double addressRate = 50;
  double tokenRate = 30;
  HttpLimits http;
  std::vector<Cidr> trustedProxies;
  long long readyMaxWaitSeconds = ServerLimits{}.oldestPendingMaxAgeMs / 1000;
  std::string web;
  long long clockOffsetSeconds = 0;
};

// Refusals keep the server's one-line form, "korvane-server: what is wrong
// (--help lists the options)", and exit 2 before anything is opened.
Options ParseOptions(int argc, char** argv, const char* const* origins) {
  Options o;
  OptionReader args{"korvane-server", argc, argv};
  args.helpNote = "--help lists the options";
  args.origins = origins;
  auto number = [&](const std::string& option, long long least, long long most) {
    return ParseNumberInRange(args, OptionValue(&args), option.c_str(), least, most);
  };
  std::string arg;
  while (NextOption(&args, &arg)) {
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(HttpOptionsHelp().c_str(), stdout);
      std::fputs(kUsageEnd, stdout);
      std::exit(0);
    } else if (arg == "--version") {
      std::printf("korvane-server %s\n", GameVersion());
      std::exit(0);
    } else if (arg == "--port") {
      o.port = static_cast<int>(number(arg, 0, 65535));
    } else if (arg == "--bind") {
      o.bind = OptionValue(&args);
    } else if (arg == "--db") {
      o.db = OptionValue(&args);
    } else if (arg == "--read-db") {
      o.readDb = OptionValue(&args);
    } else if (arg == "--game") {
      o.game = OptionValue(&args);
    } else if (arg == "--data") {
      o.data.push_back(OptionValue(&args));
    } else if (arg == "--workers") {
      o.workers = static_cast<int>(number(arg, 0, 256));
    } else if (arg == "--queue") {
      o.queue = number(arg, 1, 100000000);
    } else if (arg == "--cpu-seconds") {
      o.cpuSeconds = static_cast<int>(number(arg, 1, 3600));
    } else if (arg == "--player-cpu-per-hour") {
      o.playerCpuPerHour = static_cast<int>(number(arg, 0, 3600));
    } else if (arg == "--address-rate") {
      o.addressRate = static_cast<double>(number(arg, 0, 1000000));
    } else if (arg == "--token-rate") {
      o.tokenRate = static_cast<double>(number(arg, 0, 1000000));
    } else if (arg == "--http-threads") {
      o.http.handlerThreads = static_cast<int>(number(arg, 1, 1024));
    } else if (arg == "--connections") {
      o.http.connections = static_cast<int>(number(arg, 1, 1000000));
    } else if (arg == "--address-connections") {
      o.http.addressConnections = static_cast<int>(number(arg, 1, 1000000));
    } else if (arg == "--trust-proxy") {
      Cidr cidr;
      std::string reason;
      if (!ParseCidr(OptionValue(&args), &cidr, &reason)) {
        OptionFail(args, "--trust-proxy: " + reason);
      }
      o.trustedProxies.push_back(cidr);
    } else if (arg == "--ready-max-wait") {
      o.readyMaxWaitSeconds = number(arg, 1, 100000000);
    } else if (arg == "--web") {
      o.web = OptionValue(&args);
      std::error_code error;
      if (!fs::is_regular_file(fs::path(o.web) / "index.html", error)) {
        OptionFail(args, "--web " + o.web + " holds no index.html (./web.sh builds build-web/)");
      }
    } else if (arg == "--clock-offset") {
      // Tests only: the server's clock shifted by this many seconds, to
      // submit runs in weeks gone by.
      o.clockOffsetSeconds = number(arg, -100000000, 100000000);
    } else {
      OptionFail(args, "unknown option \"" + arg + "\"");
    }
  }
  return o;
}

std::string DefaultDatabase() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  fs::path folder;
  if (xdg != nullptr && xdg[0] == '/') {
    folder = fs::path(xdg) / "korvane";
  } else if (home != nullptr && home[0] == '/') {
    folder = fs::path(home) / ".local" / "share" / "korvane";
  } else {
    folder = fs::current_path() / "korvane-data";
  }
  std::error_code error;
  fs::create_directories(folder, error);
  return "sqlite:" + (folder / "server.db").string();
}

// The game folder as the game finds it; the server lives a folder deeper
// in a build (build/server beside build/game), so its parent is tried too.
std::string FindGameData(const char* argv0) {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  const fs::path exeDir = ExecutableFolder(argv0);
  fs::path found = FindGameFolder(current, exeDir);
  if (found.empty() && !exeDir.empty()) {
    found = FindGameFolder(current, exeDir.parent_path());
  }
  if (found.empty()) {
    std::string message = "cannot find the game's data (give --game DIR); looked in";
    for (const fs::path& c : GameFolderCandidates(current, exeDir)) {
      message += "\n  " + c.lexically_normal().string();
    }
    for (const fs::path& c : GameFolderCandidates(current, exeDir.parent_path())) {
      message += "\n  " + c.lexically_normal().string();
    }
    std::fprintf(stderr, "korvane-server: %s\n", message.c_str());
    std::exit(1);
  }
  return fs::absolute(found).lexically_normal().string();
}

std::atomic<bool> stopRequested{false};

void OnSignal(int) {
  stopRequested = true;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--verify-child") == 0) {
    // The verdict is written whole; what the engine left allocated goes with
    // the process, and no exit handler may change the status after it.
    const int status = RunVerifyChild(argv[2], argv[3], argc == 5 ? argv[4] : "");
    std::fflush(nullptr);
    _exit(status);
  }
  ExpandedArguments arguments;
  std::string configError;
  if (!ExpandConfigFiles(argc, argv, &arguments, &configError)) {
    std::fprintf(stderr, "korvane-server: %s (--help lists the options)\n", configError.c_str());
    return 2;
  }
  const Options options = ParseOptions(static_cast<int>(arguments.text.size()),
                                       arguments.argv.data(), arguments.origins.data());
  if (sodium_init() < 0) {
    std::fprintf(stderr, "korvane-server: libsodium would not start\n");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);

  std::vector<DataSet> dataSets;
  std::vector<std::string> dirs{options.game.empty() ? FindGameData(argv[0]) : options.game};
  dirs.insert(dirs.end(), options.data.begin(), options.data.end());
  for (const std::string& dir : dirs) {
    std::error_code error;
    const fs::path absolute = fs::absolute(dir, error).lexically_normal();
    if (error || !fs::is_directory(absolute / "edit", error)) {
      std::fprintf(stderr, "korvane-server: %s holds no game data (no edit folder)\n", dir.c_str());
      return 1;
    }
    DataSet set;
    set.dir = absolute.string();
    std::string message;
    if (!FingerprintOf(set.dir, &set.fingerprint, &message)) {
      std::fprintf(stderr, "korvane-server: %s\n", message.c_str());
      return 1;
    }
    std::fprintf(stderr, "korvane-server: judging runs on the data in %s (fingerprint %016llx)\n",
                 set.dir.c_str(), static_cast<unsigned long long>(set.fingerprint));
    dataSets.push_back(set);
  }

  const std::string db = options.db.empty() ? DefaultDatabase() : options.db;
  std::string error;
  std::unique_ptr<Storage> storage = OpenStorage(db, options.readDb, &error);
  if (storage == nullptr) {
    std::fprintf(stderr, "korvane-server: %s\n", error.c_str());
    return 1;
  }

  ServerContext context;
  context.storage = storage.get();
  context.limits.queueCap = options.queue;
  context.limits.oldestPendingMaxAgeMs = options.readyMaxWaitSeconds * 1000;
  context.clockOffsetMs = options.clockOffsetSeconds * 1000;
  if (!options.web.empty()) {
    std::error_code error;
    context.webFolder = fs::absolute(options.web, error).string();
  }
  RateLimiter addressLimiter(options.addressRate, options.addressRate * 2);
  RateLimiter tokenLimiter(options.tokenRate / 60.0, std::max(1.0, options.tokenRate));
  context.addressLimiter = &addressLimiter;
  context.tokenLimiter = &tokenLimiter;

  // Runs left pending by a crash are verified like any other: they are still
  // pending, whoever stored them.
  int workers = options.workers;
  if (workers < 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    workers = cores > 1 ? static_cast<int>(cores) - 1 : 1;
  }
  context.workersConfigured = workers;

  HttpSettings http;
  http.bind = options.bind;
  http.port = options.port;
  http.limits = options.http;
  http.trustedProxies = options.trustedProxies;
  auto server = ListenHttp(http, &context, &error);
  if (server == nullptr) {
    std::fprintf(stderr, "korvane-server: %s\n", error.c_str());
    return 1;
  }
  const int port = HttpPort(*server);
  const std::string where = HostPort(options.bind, port);

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  VerifyPoolSettings verifying;
  verifying.workers = workers;
  verifying.cpuSeconds = options.cpuSeconds;
  verifying.playerCpuSecondsPerHour = options.playerCpuPerHour;
  verifying.verifier = VerifierExecutable();
  verifying.firstRetryMs = FirstRetryMsFromEnvironment(verifying.firstRetryMs);
  VerifyPool pool;
  StartVerifyPool(&pool, &context, &dataSets, verifying);
  // A server that only stores runs re-plays none, old ones neither.
  TimelineBackfill backfill;
  if (workers > 0) {
    StartTimelineBackfill(&backfill, &context, &dataSets, verifying.cpuSeconds, verifying.verifier);
  }
  // A signal handler may not stop the server itself: this thread watches.
  std::thread watcher([&] {
    while (!stopRequested) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    StopHttp(server.get());
  });

  std::fprintf(stderr, "korvane-server: %d verification worker%s, database %s\n", workers,
               workers == 1 ? "" : "s", db.rfind("sqlite:", 0) == 0 ? db.c_str() : "PostgreSQL");
  if (!options.readDb.empty()) {
    std::fprintf(stderr,
                 "korvane-server: board, run and replay reads from the --read-db replica\n");
  }
  std::fprintf(stderr,
               "korvane-server: open-file limit %llu: up to %d connections, %d per address\n",
               static_cast<unsigned long long>(OpenFileLimit(*server)), HttpConnectionCap(*server),
               options.http.addressConnections);
  if (!context.webFolder.empty()) {
    std::fprintf(stderr, "korvane-server: the browser build in %s is at http://%s/play/\n",
                 context.webFolder.c_str(), where.c_str());
  }
  std::fprintf(stderr, "korvane-server: listening on http://%s\n", where.c_str());
  RunHttp(server.get());
  stopRequested = true;
  watcher.join();
  StopTimelineBackfill(&backfill);
  StopVerifyPool(&pool);
  std::fprintf(stderr, "korvane-server: stopped\n");
  return 0;
}
