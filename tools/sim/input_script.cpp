/*
 * Turns an input script's text into spans of frames, each with the keys and pad bits it holds, and
 * answers which of them are held in a given frame. ParseInputScript fills an InputScript once,
 * before the run. HeldInFrame is then called each frame and rebuilds its outputs from every span,
 * so overlapping spans add together. Key words are resolved through kKeyNames to a scan code, a
 * pad bit, or both.
 */
#include "input_script.h"

#include <cstdlib>
#include <sstream>

#include "platform/input.h"

namespace {

// Gives each name either a scan code or a pad bit; a zero in either field means the name has none
// of that kind.
struct KeyName {
  const char* name;
  int code;    // scan code, or 0
  int padBit;  // joypad bit, or 0
};

constexpr KeyName kKeyNames[] = {
    {"up", kKeyUp, 0},
    {"down", kKeyDown, 0},
    {"left", kKeyLeft, 0},
    {"right", kKeyRight, 0},
    {"shot", kKeyZ, 0},
    {"sword", kKeyX, 0},
    {"enter", kKeyEnter, 0},
    {"escape", kKeyEscape, 0},
    {"pause", kKeyP, 0},
    {"tab", 0x0F, 0},
    {"backspace", 0x0E, 0},
    {"boards", kKeyB, 0},
    {"home", 0xC7, 0},
    {"end", 0xCF, 0},
    {"keys", 0x17, 0},
    {"circle", 0x23, 0},
    {"pad.up", 0, kPadUp},
    {"pad.down", 0, kPadDown},
    {"pad.left", 0, kPadLeft},
    {"pad.right", 0, kPadRight},
    {"pad.shot", 0, kPadButton1},
    {"pad.sword", 0, kPadButton3},
};

// Accepts only a whole decimal number of at least 1 with nothing after it. "5" passes, while "0",
// "-3", "5x" and "" fail; `value` may be overwritten even when the result is false.
bool ParseFrame(const std::string& text, long long* value) {
  if (text.empty()) {
    return false;
  }
  char* end = nullptr;
  *value = std::strtoll(text.c_str(), &end, 10);
  return *end == '\0' && *value >= 1;
}

}  // namespace

bool ParseInputScript(const std::string& text, InputScript* script, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    lineNumber += 1;
    // Drops everything from '#' on before splitting into words, so a line holding only a comment
    // is blank and gets skipped.
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) {
      line.erase(hash);
    }
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) {
      continue;
    }
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // Checks "pads 0" as text because ParseFrame refuses zero, so any count from 0 up is accepted.
    // A later pads line replaces an earlier one.
    if (first == "pads") {
      long long count = -1;
      std::string number;
      if (!(words >> number) || (number != "0" && !ParseFrame(number, &count))) {
        *error = where + "\"pads\" needs a count";
        return false;
      }
      // Assigns the count taken from the number, or 0 for the literal "0".
      script->pads = number == "0" ? 0 : static_cast<int>(count);
      continue;
    }
    InputSpan span{};
    // Splits at the first dash: "12-40" gives frames 12 to 40, and "7" with no dash uses 7 for
    // both ends.
    const std::size_t dash = first.find('-');
    const std::string fromText = dash == std::string::npos ? first : first.substr(0, dash);
    const std::string toText = dash == std::string::npos ? first : first.substr(dash + 1);
    // Rejects a range whose end comes before its start, such as "40-12", along with any bound
    // below 1.
    if (!ParseFrame(fromText, &span.from) || !ParseFrame(toText, &span.to) || span.to < span.from) {
      *error = where + "expected FROM-TO (frames from 1), got \"" + first + "\"";
      return false;
    }
    std::string key;
    // Keeps a line with a range but no keys as a span that holds nothing. A repeated key word
    // pushes its scan code again, and repeating a pad bit changes nothing.
    while (words >> key) {
      bool known = false;
      for (const KeyName& name : kKeyNames) {
        if (key == name.name) {
          known = true;
          // Adds a scan code only for entries that have one, so pad-only names leave `keys`
          // unchanged.
          if (name.code != 0) {
            span.keys.push_back(name.code);
          }
          span.padMask |= name.padBit;
        }
      }
      // Stops the parse at the first unknown word. Spans from earlier lines stay in `script`.
      if (!known) {
        *error = where + "unknown key \"" + key + "\"";
        return false;
      }
    }
    // Appends spans in file order; their order has no effect on HeldInFrame's result.
    script->spans.push_back(span);
  }
  return true;
}

// Clears both outputs first, so the result reflects only the spans covering `frame`. A key held by
// two overlapping spans appears twice in `keys`.
void HeldInFrame(const InputScript& script, long long frame, std::vector<int>* keys, int* padMask) {
  keys->clear();
  *padMask = 0;
  // Checks every span on every call, both bounds inclusive. For example, spans 1-10 and 5-5 both
  // cover frame 5.
  for (const InputSpan& span : script.spans) {
    if (frame >= span.from && frame <= span.to) {
      keys->insert(keys->end(), span.keys.begin(), span.keys.end());
      *padMask |= span.padMask;
    }
  }
}
