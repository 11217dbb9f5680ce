// Scripted input for headless runs: a text file of lines "FROM-TO KEY..."
// (frames counted from 1, inclusive; "F KEY..." for a single frame). Keys:
// up, down, left, right, shot, sword, enter, escape, pause, tab, backspace,
// boards (the B key), and pad.up, pad.down, pad.left, pad.right, pad.shot,
// pad.sword for a simulated joypad. A line "pads N" says how many joypads
// are connected at start-up. "#" starts a comment.
#pragma once

#include <string>
#include <vector>

struct InputSpan {
  long long from;
  long long to;
  std::vector<int> keys;  // scan codes
  int padMask;            // joypad bits
};

struct InputScript {
  int pads = 0;
  std::vector<InputSpan> spans;
};

// False with a message in `error` ("line N: ...") when the text is malformed.
bool ParseInputScript(const std::string& text, InputScript* script, std::string* error);

// Keys and pad bits held in one frame.
void HeldInFrame(const InputScript& script, long long frame, std::vector<int>* keys, int* padMask);
