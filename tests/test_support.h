// Helpers shared by tests that run parts of the game headless.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/datafile.h"

// Serves `text` as the data file `path` (an edit file, a stage script) from
// memory, as the game would read it from its folder.
inline void ServeDataFile(const char* path, const std::string& text) {
  SetMemoryDataFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// Runs a test in a fresh, empty working directory and returns to the old
// one afterwards, so files the game writes (rankings) never leak between
// tests.
class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& name) {
    char buffer[4096];
    old_ = getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
    path_ = std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    if (chdir(path_.c_str()) != 0) {
      path_.clear();
    }
  }
  ~ScopedTempDir() {
    if (chdir(old_.c_str()) == 0 && !path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  inline static int counter_ = 0;
  std::string old_;
  std::filesystem::path path_;
};

// While alive, every write that would make a file longer fails with EFBIG
// ("File too large"), for root too, as a full disk would fail a save. The
// signal the kernel sends with it is ignored meanwhile.
class ScopedNoFileGrowth {
 public:
  ScopedNoFileGrowth() {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit none = old_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~ScopedNoFileGrowth() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }
  ScopedNoFileGrowth(const ScopedNoFileGrowth&) = delete;
  ScopedNoFileGrowth& operator=(const ScopedNoFileGrowth&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};
