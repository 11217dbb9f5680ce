// Driving the game one frame at a time for the bots: entering a stage as the
// title would, a play frame that skips drawing, and a hash of the whole
// frame state for determinism checks.
#pragma once

#include <cstddef>
#include <cstdint>

struct App;

// What the title does when a practice stage is chosen: the World is reset
// and the stage loaded in that frame, the loop's clock step follows, and the
// intro starts with the next frame, with the transition latch set.
void EnterPracticeAsTitleWould(App* app, int stage);

// One frame of the main loop. With `draw` false, stage play is not drawn
// (drawing costs most of a headless frame and changes nothing in the World).
// False once the loop has ended.
bool RunBotFrame(App* app, bool draw);

// FNV-1a of the frame's state dump with every list: equal dumps give equal
// hashes, and one changed field anywhere changes it.
std::uint64_t FrameStateHash(const App& app, long long frame);
std::uint64_t Fnv1a(const char* data, std::size_t size);
