// korvane.exe has no console: what it says on stderr also goes to
// korvane.log in its save folder (SDL's pref path, %APPDATA%\korvane), the
// file a player can send with a bug report. A pipe stands in for stderr and
// a thread copies what comes through to the log and, where the game was
// started with one, to the stderr it was given. Set up before main() and
// drained when the program ends.
#include <SDL.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

class LogTee {
 public:
  LogTee() {
    char* pref = SDL_GetPrefPath("", "korvane");
    if (pref == nullptr) {
      return;
    }
    const std::string path = std::string(pref) + "korvane.log";
    SDL_free(pref);
    log_ = std::fopen(path.c_str(), "wb");
    int ends[2];
    if (log_ == nullptr || _pipe(ends, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) {
      return;
    }
    std::fflush(stderr);
    given_ = _dup(2);
    _dup2(ends[1], 2);
    _close(ends[1]);
    from_ = ends[0];
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    pump_ = std::thread([this] { Pump(); });
  }

  ~LogTee() {
    if (!pump_.joinable()) {
      return;
    }
    // Closing the pipe's last writing end ends the pump once it has copied
    // everything.
    std::fflush(stderr);
    if (given_ >= 0) {
      _dup2(given_, 2);
    } else {
      _close(2);
    }
    pump_.join();
    _close(from_);
    std::fclose(log_);
  }

  LogTee(const LogTee&) = delete;
  LogTee& operator=(const LogTee&) = delete;

 private:
  void Pump() {
    char buffer[4096];
    int got;
    while ((got = _read(from_, buffer, sizeof buffer)) > 0) {
      std::fwrite(buffer, 1, static_cast<std::size_t>(got), log_);
      std::fflush(log_);
      if (given_ >= 0) {
        _write(given_, buffer, static_cast<unsigned>(got));
      }
    }
  }

  std::FILE* log_ = nullptr;
  int given_ = -1;
  int from_ = -1;
  std::thread pump_;
};

LogTee tee;

}  // namespace
