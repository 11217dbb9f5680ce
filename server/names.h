// The rule for a player's name, and the form it is stored in.
#pragma once

#include <string>

namespace korvane_server {

// A name as sent, in NFC, into `stored`; false with a sentence for the
// player when it is refused: text that is not UTF-8, control, format
// (zero-width, bidirectional override), separator, private-use, surrogate
// or unassigned code points, a name with nothing visible (only spaces,
// combining marks and default-ignorable characters), or more than
// api::kMaxNameCodePoints code points after NFC (so "é" typed as e + U+0301
// counts as one).
bool NormaliseName(const std::string& sent, std::string* stored, std::string* refusal);

}  // namespace korvane_server
