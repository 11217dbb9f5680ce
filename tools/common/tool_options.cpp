/*
 * Walks the command line and checks values and output paths for the tools, refusing bad input
 * through OptionFail, which exits with status 2. An OptionReader carries the shared state: index
 * points at the argument read last, and option holds the text NextOption returned. OptionValue
 * consumes the argument after it, so it must follow NextOption, and its refusal names that option.
 * The Parse and Require helpers either return a good value or do not return at all.
 */
#include "tool_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

void OptionFail(const OptionReader& args, const std::string& what) {
  std::string message = what;
  // The origin prefix is added only for an argument index that was really read. For a missing
  // value, index still points at the option, so the prefix names the option's own file and line.
  if (args.origins != nullptr && args.index > 0 && args.index < args.argc &&
      args.origins[args.index] != nullptr) {
    message = std::string(args.origins[args.index]) + ": " + what;
  }
  if (args.helpNote != nullptr) {
    std::fprintf(stderr, "%s: %s (%s)\n", args.tool, message.c_str(), args.helpNote);
  } else {
    std::fprintf(stderr, "%s: %s\n(see %s --help)\n", args.tool, message.c_str(), args.tool);
  }
  std::exit(2);
}

bool NextOption(OptionReader* args, std::string* option) {
  if (args->index + 1 >= args->argc) {
    return false;
  }
  args->index += 1;
  args->option = args->argv[args->index];
  *option = args->option;
  return true;
}

std::string OptionValue(OptionReader* args) {
  if (args->index + 1 >= args->argc) {
    OptionFail(*args, args->option + " needs a value");
  }
  args->index += 1;
  return args->argv[args->index];
}

long long ParseWholeNumber(const OptionReader& args, const std::string& text, const char* what) {
  const bool digitsOnly =
      !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
  char* end = nullptr;
  // errno is cleared first so that an earlier ERANGE is not taken for this call's.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (!digitsOnly || *end != '\0') {
    OptionFail(args, std::string("bad number for ") + what + ": \"" + text + "\"");
  }
  if (errno == ERANGE) {
    OptionFail(args, std::string("number out of range for ") + what + ": " + text);
  }
  return value;
}

long long ParseNumberInRange(const OptionReader& args, const std::string& text, const char* what,
                             long long least, long long most) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // Empty text is refused explicitly because strtoll leaves end at its '\0'. Leading blanks and a
  // sign do pass, so " +5" with range 1 to 10 gives 5.
  if (text.empty() || *end != '\0' || errno != 0 || value < least || value > most) {
    OptionFail(args, std::string(what) + " takes a whole number from " + std::to_string(least) +
                         " to " + std::to_string(most) + ", not \"" + text + "\"");
  }
  return value;
}

long long ParseFrameNumber(const OptionReader& args, const std::string& text, const char* what) {
  const long long frame = ParseWholeNumber(args, text, what);
  // Zero and negatives pass as whole numbers and are refused only here.
  if (frame < 1) {
    OptionFail(args, std::string(what) + " takes frame numbers from 1 on, not " + text);
  }
  return frame;
}

void RequireWritableFile(const OptionReader& args, const std::string& path, const char* what) {
  const std::string folder =
      path.find('/') == std::string::npos ? "." : path.substr(0, path.find_last_of('/') + 1);
  struct stat info;
  // A path that does not exist yet is fine; only an existing folder is refused.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    OptionFail(args, std::string(what) + ": " + path + " is a folder");
  }
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    OptionFail(args, std::string(what) + ": no folder " + folder + " to write " + path + " into");
  }
  if (access(folder.c_str(), W_OK) != 0) {
    OptionFail(args,
               std::string(what) + ": cannot write into " + folder + ": " + std::strerror(errno));
  }
}

void RequireWritableFolder(const OptionReader& args, const std::string& path, const char* what) {
  std::error_code error;
  // The error_code form throws nothing; a path that cannot be examined counts as no folder.
  if (!std::filesystem::is_directory(path, error)) {
    OptionFail(args, std::string(what) + ": no folder " + path);
  }
  if (access(path.c_str(), W_OK) != 0) {
    OptionFail(args,
               std::string(what) + ": cannot write into " + path + ": " + std::strerror(errno));
  }
}

std::string StartDirectory() {
  char cwd[4096];
  // A failing getcwd, for instance on a path longer than 4096 bytes, gives ".".
  return getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
}

std::string FromStartDirectory(const std::string& startDir, const std::string& path) {
  if (path.empty() || path[0] == '/') {
    return path;
  }
  // With start folder "/work", "data/x" becomes "/work/data/x".
  return startDir + "/" + path;
}
