// Hooks for the headless runner, tests and benchmarks. The game itself never
// calls these; they let a scripted run feed input and look at what the game
// drew and played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Input injection (headless only): key states by scan code, the number of
// joypads GetJoypadCount reports and the bit mask GetPadInput returns.
void HeadlessSetKey(int scanCode, bool down);
void HeadlessReleaseAllKeys();
void HeadlessSetPads(int count, int mask);
// A press and release that both fall between two snapshots: the next
// snapshot sees the key (or the pad buttons of `mask`) down for that frame.
void HeadlessTapKey(int scanCode);
void HeadlessTapPad(int mask);
// Buttons of the first joypad by SDL number (bit b for button b), besides
// those the mask of HeadlessSetPads implies (its first and third buttons
// and Start are A, X and Start); the pad's GUID ("" for none; with pads
// connected and no GUID set, a fixed stand-in).
void HeadlessSetPadButtons(unsigned buttons);
void HeadlessSetPadGuid(const char* guid);
// Joypads connected or removed while the game runs, as SDL reports them:
// unlike HeadlessSetPads the game notices the change and decides again
// whether it reads a pad.
void HeadlessPlugPads(int count, int mask);
// A key going down as a real keyboard's would reach a window: an SDL event
// put on the queue (safe from any thread), which the game fetches with the
// window's messages. Returns when it was queued, on LastPresentSeconds'
// clock; with SDL's own millisecond timestamp of the event in `sdlMs`.
double HeadlessQueueKeyDown(int scanCode, unsigned* sdlMs);
// Whether the window has the input focus and is not minimised (default
// true), as IsWindowActive reports it.
void HeadlessSetWindowActive(bool active);

// Every load, play and stop of a sound, in call order.
enum class SoundCallKind { Load, Play, Stop, Pause, Resume };
struct SoundCall {
  SoundCallKind kind;
  long long frame;  // PresentedFrameCount() at the call
  int handle;       // -1 for Pause and Resume, which act on every sound
  int playType;     // Play only
  std::string path;
};
const std::vector<SoundCall>& RecordedSoundCalls();
void ClearRecordedSoundCalls();

// Drawing calls, recorded only while enabled (recording costs time).
// Turning recording on starts a fresh record; turning it off keeps it.
enum class DrawCallKind { Image, ImageRect, ImageRotated, Blend };
struct DrawCall {
  DrawCallKind kind;
  int image;                      // handle, or -1
  std::string path;               // asset path of the handle, "" when unknown
  int cell;                       // cell of a cut picture, 0 for a single one
  int x, y;                       // destination (top-left, or centre when rotated)
  int srcX, srcY, width, height;  // ImageRect only
  double scale, angle;            // ImageRotated only
  int blendMode, blendParam;      // the blend in force (Blend: the new one)
};
void SetDrawCallRecording(bool on);
const std::vector<DrawCall>& RecordedDrawCalls();

// Big pictures that are mostly transparent are kept as the box of their
// non-zero pixels and rebuilt whole into a shared texture when drawn (same
// pixels, less memory). Loads after `true` keep every picture whole, as a
// reference to compare against; HeadlessSparsePictureCount says how many
// loaded pictures are kept the sparse way.
void HeadlessKeepPicturesWhole(bool whole);
int HeadlessSparsePictureCount();

// Blended and added draws of big pictures leave out what lies outside the
// box of their pixels with any opacity. `false` draws every picture whole
// from then on, as a reference to compare against.
void HeadlessTrimDrawsToInk(bool trim);

// The back buffer as it stands (the frame drawn since the last clear).
bool SaveBackBufferPng(const char* path);
// The whole 640 x 480 back buffer as 0xRRGGBB values, row by row; false when
// it cannot be read.
bool ReadBackBuffer(std::vector<std::uint32_t>* pixels);
// 0xRRGGBB of one pixel of the back buffer, or 0 outside it.
std::uint32_t ReadBackBufferPixel(int x, int y);
