/*
 * Finds the running executable's path and, only when the game data folder is the folder named game
 * beside it, returns SDL's per-user pref folder for korvane with its trailing separators removed;
 * any other layout, or any failure, gives an empty string.
 */
#include <SDL.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <system_error>
#include <vector>

#include "platform/os_folders.h"

std::filesystem::path RunningExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return {};
    }
    // A length equal to the buffer size means the path was cut short, so the buffer doubles and
    // the call repeats.
    if (length < buffer.size()) {
      return std::filesystem::path(std::wstring(buffer.data(), length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string SystemSaveFolder(const std::filesystem::path& gameFolder) {
  const std::filesystem::path exe = RunningExecutablePath();
  std::error_code error;
  if (exe.empty() || !std::filesystem::equivalent(gameFolder, exe.parent_path() / "game", error)) {
    return "";
  }
  char* pref = SDL_GetPrefPath("", "korvane");
  if (pref == nullptr) {
    return "";
  }
  std::string folder = pref;
  SDL_free(pref);
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
    folder.pop_back();
  }
  return folder;
}
