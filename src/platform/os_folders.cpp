/*
 * Outside Windows, reads the running program's path from /proc/self/exe and names no system save
 * folder, leaving that choice to the game.
 */
#include "platform/os_folders.h"

// Windows has its own (win/os_folders_win.cpp).
#if !defined(_WIN32)
#include <system_error>

std::filesystem::path RunningExecutablePath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path{} : self;
}

std::string SystemSaveFolder(const std::filesystem::path&) {
  return "";
}
#endif
