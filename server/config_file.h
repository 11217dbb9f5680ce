// The server's settings file: the command line's own options, one a line
// without their dashes ("port = 8080", "data = /srv/old-data"), so that a
// service can be set up in /etc and every setting keeps one name, one parser
// and one check.
#pragma once

#include <string>
#include <vector>

struct ExpandedArguments {
  std::vector<std::string> text;     // every argument, the program's name first
  std::vector<std::string> whence;   // "FILE:LINE" for one read from a file, "" otherwise
  std::vector<char*> argv;           // into `text`, null-terminated
  std::vector<const char*> origins;  // into `whence`, null for the command line's own
};

// Replaces each "--config FILE" in argv by the options FILE holds, where it
// stood: options after it on the command line override the file's (and a
// repeatable one adds to them). In a file, blank lines and lines starting
// with '#' are skipped; "name = value" is "--name value" (the value is the
// rest of the line, blanks trimmed) and "name" alone is "--name". False,
// with `error` naming the file and line, for a file that cannot be read, a
// line of another form, and --config, --help or --version in a file.
bool ExpandConfigFiles(int argc, char** argv, ExpandedArguments* out, std::string* error);
