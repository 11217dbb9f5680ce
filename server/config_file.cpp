/*
 * Expands each --config FILE on a command line into the options that FILE holds, keeping every
 * argument's text together with the place it came from. ExpandConfigFiles walks argv, copies plain
 * arguments as they are, and hands each --config value to ReadConfig. ReadConfig reads the whole
 * file and turns each line that is not blank and not a comment into "--name", followed by its
 * value when the line has one. The argv and origins pointer arrays are built only after all text
 * has been gathered.
 */
#include "config_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Strips leading and trailing spaces, tabs and carriage returns, returning "" for an all-blank
// line; for example "  port = 8080\r" gives "port = 8080".
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return "";
  }
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Accepts only lower-case letters, digits and dashes, with no leading dash, so "Port" or "--port"
// written in a file is refused.
bool IsOptionName(const std::string& name) {
  if (name.empty() || name[0] == '-') {
    return false;
  }
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
      return false;
    }
  }
  return true;
}

// A settings file is a few lines: anything near this size is no such file.
constexpr std::streamsize kMostBytes = 1 << 20;

// Appends to out and never clears it, so the options of several files and of the command line stay
// in the order they were met.
bool ReadConfig(const std::string& file, ExpandedArguments* out, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "--config " + file + ": cannot read it: " + std::strerror(errno);
    return false;
  }
  std::ostringstream whole;
  whole << in.rdbuf();
  // bad() catches a read that failed partway, and the size test refuses anything over 1 MiB before
  // any line is parsed.
  if (in.bad() || whole.str().size() > static_cast<std::size_t>(kMostBytes)) {
    *error = "--config " + file + ": not a settings file (unreadable or over 1 MiB)";
    return false;
  }
  std::istringstream lines(whole.str());
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    number += 1;
    const std::string where = file + ":" + std::to_string(number);
    const std::string trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed[0] == '#') {
      continue;
    }
    // With no '=', equals is npos and substr(0, npos) keeps the whole line, so a line holding only
    // "verbose" becomes the bare flag "--verbose".
    const std::size_t equals = trimmed.find('=');
    const std::string name = Trimmed(trimmed.substr(0, equals));
    if (!IsOptionName(name)) {
      *error = where + ": \"" + trimmed +
               "\" is not \"option = value\" (an option of --help, without its dashes)";
      return false;
    }
    if (name == "config" || name == "help" || name == "version") {
      *error = where + ": --" + name + " is for the command line only";
      return false;
    }
    // Every push to text is matched at once by a push to whence, so the two vectors keep the same
    // length for the index loop in ExpandConfigFiles.
    out->text.push_back("--" + name);
    out->whence.push_back(where);
    if (equals != std::string::npos) {
      const std::string value = Trimmed(trimmed.substr(equals + 1));
      if (value.empty()) {
        *error = where + ": " + name + " has no value after its \"=\"";
        return false;
      }
      out->text.push_back(value);
      out->whence.push_back(where);
    }
  }
  return true;
}

}  // namespace

bool ExpandConfigFiles(int argc, char** argv, ExpandedArguments* out, std::string* error) {
  *out = ExpandedArguments{};
  for (int i = 0; i < argc; ++i) {
    // The check i > 0 leaves the program's name alone even if it reads "--config".
    if (i > 0 && std::strcmp(argv[i], "--config") == 0) {
      if (i + 1 >= argc) {
        *error = "--config needs a value";
        return false;
      }
      i += 1;
      if (!ReadConfig(argv[i], out, error)) {
        return false;
      }
      continue;
    }
    out->text.push_back(argv[i]);
    out->whence.push_back("");
  }
  // Pointers are taken only once text has stopped growing, because a reallocation during push_back
  // would leave earlier argv entries dangling.
  for (std::size_t i = 0; i < out->text.size(); ++i) {
    out->argv.push_back(out->text[i].data());
    out->origins.push_back(out->whence[i].empty() ? nullptr : out->whence[i].c_str());
  }
  // The trailing null matches main's argv, so argv holds text.size()+1 entries while origins holds
  // text.size().
  out->argv.push_back(nullptr);
  return true;
}
