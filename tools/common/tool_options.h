// Command-line plumbing shared by the headless programs (korvane-sim,
// korvane-bot, and any later tool that runs the engine from a shell):
// walking the arguments, whole numbers that refuse junk and overflow, and
// paths the tool will write, checked before any work is done.
//
// The contract every tool keeps: a command line it cannot use is refused at
// once with one message on standard error,
//   TOOL: what is wrong
//   (see TOOL --help)
// and exit status 2, before anything is read, played or written. The
// functions below that refuse (OptionFail and everything that calls it) do
// not return then.
//
// Use:
//   OptionReader args{"korvane-x", argc, argv};
//   std::string option;
//   while (NextOption(&args, &option)) {
//     if (option == "--frames") {
//       frames = ParseWholeNumber(args, OptionValue(&args), "--frames");
//     } else {
//       OptionFail(args, "unknown option " + option);
//     }
//   }
#pragma once

#include <string>

struct OptionReader {
  const char* tool;  // the program's name, the prefix of every message
  int argc;
  char** argv;
  int index = 0;            // the argument read last; 0 before the first
  std::string option = {};  // the option NextOption returned last
  // A program whose refusals have always been one line sets this: then a
  // refusal reads "TOOL: what is wrong (HELP_NOTE)" instead of the two lines.
  const char* helpNote = nullptr;
  // Where each argument came from when some were read from a file (one entry
  // per argv entry, "FILE:LINE", null for the command line's own): a refusal
  // then names the file and line before what is wrong.
  const char* const* origins = nullptr;
};

// Prints "TOOL: message" and the pointer to --help on standard error and
// exits with status 2.
[[noreturn]] void OptionFail(const OptionReader& args, const std::string& message);

// The next argument, into `option`; false when there are no more.
bool NextOption(OptionReader* args, std::string* option);

// The argument after the current option; refuses "OPTION needs a value"
// when the command line ends there.
std::string OptionValue(OptionReader* args);

// A whole decimal number and nothing else: no blanks, no trailing junk
// ("1x"), nothing beyond 64 bits (strtoll would quietly give the largest).
// Refuses with "bad number for WHAT: "TEXT"" or "number out of range for
// WHAT: TEXT".
long long ParseWholeNumber(const OptionReader& args, const std::string& text, const char* what);

// A whole number from `least` to `most` as strtoll reads it (leading blanks
// and a sign allowed, nothing after it); refuses "WHAT takes a whole number
// from LEAST to MOST, not "TEXT"" for anything else, overflow included.
long long ParseNumberInRange(const OptionReader& args, const std::string& text, const char* what,
                             long long least, long long most);

// A frame number as the tools count them, from 1 on; refuses "WHAT takes
// frame numbers from 1 on, not TEXT" below that.
long long ParseFrameNumber(const OptionReader& args, const std::string& text, const char* what);

// A file the tool will write must have a folder to go to, and must not be a
// folder itself: found out now, not after a long run. Refuses "WHAT: PATH is
// a folder", "WHAT: no folder F to write PATH into" or "WHAT: cannot write
// into F: reason". Creates nothing.
void RequireWritableFile(const OptionReader& args, const std::string& path, const char* what);

// A folder the tool will write into must exist and be writable; refuses
// "WHAT: no folder PATH" or "WHAT: cannot write into PATH: reason".
void RequireWritableFolder(const OptionReader& args, const std::string& path, const char* what);

// The folder the tool was started in ("." when it cannot be told).
std::string StartDirectory();

// A path given relative to where the tool was started, still pointing there
// after the tool moved into the game folder; absolute and empty paths stay.
std::string FromStartDirectory(const std::string& startDir, const std::string& path);
