// korvane-server: online scoreboards that cannot be faked. Players register
// for a token, upload the replays of their runs, and the server re-plays
// every run itself before its score counts. The routes are in api.cpp, the
// storage interface in storage.h, the re-play in verify.h and the workers
// that run it in verify_pool.h.
#include <signal.h>
#include <sodium.h>
#include <unistd.h>

#include <httplib.h>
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

#include "api.h"
#include "config_file.h"
#include "play/game_folder.h"
#include "storage.h"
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
  --game DIR         the game data to judge runs by (default: found as the
                     game finds its folder)
  --data DIR         another set of game data runs may be recorded on
                     (repeatable)
  --workers N        verification workers (default: cores - 1, at least 1;
                     0 stores runs for other servers to verify)
  --queue N          runs waiting at most before uploads get 503 (default 1000)
  --cpu-seconds N    CPU time one verification may take (default 60)
  --address-rate N   API requests per second per address (default 50; 0 off)
  --token-rate N     uploads per minute per token (default 30; 0 off)
  --http-threads N   threads answering requests (default 32)
  --web DIR          serve the browser build in DIR (./web.sh makes
                     build-web/) at /play/
  --config FILE      read options from FILE, one a line without its dashes
                     ("port = 8080"); later options override it
  --version          print the version
  --help             this text
)";

struct Options {
  int port = 8080;
  std::string bind = "127.0.0.1";
  std::string db;
  std::string game;
  std::vector<std::string> data;
  int workers = -1;
  long long queue = 1000;
  int cpuSeconds = 60;
  double addressRate = 50;
  double tokenRate = 30;
  int httpThreads = 32;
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
    } else if (arg == "--address-rate") {
      o.addressRate = static_cast<double>(number(arg, 0, 1000000));
    } else if (arg == "--token-rate") {
      o.tokenRate = static_cast<double>(number(arg, 0, 1000000));
    } else if (arg == "--http-threads") {
      o.httpThreads = static_cast<int>(number(arg, 1, 1024));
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

// What a log line may show of a request's path: printable ASCII only.
std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, 200)) {
    out += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return out;
}

std::atomic<bool> stopRequested{false};

void OnSignal(int) {
  stopRequested = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--verify-child") == 0) {
    // The verdict is written whole; what the engine left allocated goes with
    // the process, and no exit handler may change the status after it.
    const int status = RunVerifyChild(argv[2], argv[3]);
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
  std::unique_ptr<Storage> storage = OpenStorage(db, &error);
  if (storage == nullptr) {
    std::fprintf(stderr, "korvane-server: %s\n", error.c_str());
    return 1;
  }

  ServerContext context;
  context.storage = storage.get();
  context.limits.queueCap = options.queue;
  context.clockOffsetMs = options.clockOffsetSeconds * 1000;
  if (!options.web.empty()) {
    std::error_code error;
    context.webFolder = fs::absolute(options.web, error).string();
  }
  RateLimiter addressLimiter(options.addressRate, options.addressRate * 2);
  RateLimiter tokenLimiter(options.tokenRate / 60.0, std::max(1.0, options.tokenRate));
  context.addressLimiter = &addressLimiter;
  context.tokenLimiter = &tokenLimiter;

  // Runs left pending by a crash are verified first: the workers take the
  // oldest pending run, whoever stored it.
  int workers = options.workers;
  if (workers < 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    workers = cores > 1 ? static_cast<int>(cores) - 1 : 1;
  }

  httplib::Server server;
  server.new_task_queue = [&] { return new httplib::ThreadPool(options.httpThreads); };
  server.set_payload_max_length(context.limits.bodyCap);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  server.set_keep_alive_timeout(5);
  server.set_keep_alive_max_count(100);
  auto handle = [&](const httplib::Request& req, httplib::Response& res) {
    ApiRequest request;
    request.method = req.method;
    request.path = req.path;
    for (const auto& [name, value] : req.params) {
      request.query.emplace(name, value);
    }
    for (const auto& [name, value] : req.headers) {
      std::string lower = name;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      request.headers[lower] = value;
    }
    request.body = req.body;
    request.remoteAddress = req.remote_addr;
    const ApiResponse response = HandleRequest(&context, request);
    res.status = response.status;
    for (const auto& [name, value] : response.headers) {
      res.set_header(name, value);
    }
    res.set_content(response.body, response.contentType);
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Delete(".*", handle);
  server.Patch(".*", handle);
  server.Options(".*", handle);
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      const std::string message = res.status == 413 ? "a request body is at most 256 KiB"
                                                    : "the request could not be understood";
      res.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
    }
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(R"({"error":"the server failed on this request"})", "application/json");
      });
  // One line per request; never a header or a body, so no token is logged.
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::fprintf(stderr, "korvane-server: %s %s %s -> %d\n", Printable(req.remote_addr).c_str(),
                 Printable(req.method).c_str(), Printable(req.path).c_str(), res.status);
  });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.bind);
    if (port < 0) {
      std::fprintf(stderr, "korvane-server: cannot listen on %s\n", options.bind.c_str());
      return 1;
    }
  } else if (!server.bind_to_port(options.bind, port)) {
    std::fprintf(stderr, "korvane-server: cannot listen on %s:%d (in use, or not allowed)\n",
                 options.bind.c_str(), port);
    return 1;
  }

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  VerifyPool pool;
  StartVerifyPool(&pool, &context, &dataSets, options.cpuSeconds, workers);
  // A signal handler may not stop the server itself: this thread watches.
  std::thread watcher([&] {
    while (!stopRequested) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.stop();
  });

  std::fprintf(stderr, "korvane-server: %d verification worker%s, database %s\n", workers,
               workers == 1 ? "" : "s", db.rfind("sqlite:", 0) == 0 ? db.c_str() : "PostgreSQL");
  if (!context.webFolder.empty()) {
    std::fprintf(stderr, "korvane-server: the browser build in %s is at http://%s:%d/play/\n",
                 context.webFolder.c_str(), options.bind.c_str(), port);
  }
  std::fprintf(stderr, "korvane-server: listening on http://%s:%d\n", options.bind.c_str(), port);
  const bool listened = server.listen_after_bind();
  stopRequested = true;
  watcher.join();
  StopVerifyPool(&pool);
  std::fprintf(stderr, "korvane-server: stopped\n");
  return listened ? 0 : 1;
}
