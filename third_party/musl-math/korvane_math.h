// sin, cos and atan2 from one implementation (musl's, copied here) in every
// build, so that the native, sanitizer and browser builds compute the same
// bits and a replay plays the same everywhere. The C libraries' own versions
// (glibc natively, emscripten's libc in the browser) may differ in the last
// bit. Game logic calls these, never std::sin, std::cos or std::atan2.
#pragma once

extern "C" {
double korvane_sin(double x);
double korvane_cos(double x);
double korvane_atan2(double y, double x);
}
