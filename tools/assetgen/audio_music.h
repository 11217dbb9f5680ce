// The five music tracks, written as note data (chords, melodies, bass, arpeggio
// and pad patterns, drum patterns per section) and rendered by the synth.
#pragma once

#include <string>
#include <vector>

struct RenderedSong {
  std::vector<float> left, right;
  bool loop = false;  // the end joins the start
  int bars = 0;
  float bpm = 0;
};

int SongCount();
const char* SongPath(int index);  // e.g. "bgm/stage1.dat"
// Rough relative cost of rendering and encoding (its length in seconds).
float SongSeconds(int index);

// Checks the note data of a song: every token parses, every melody bar and
// every section adds up to whole bars that match its chords. On failure
// `error` names the song, section and token.
bool CheckSong(int index, std::string* error);

// Renders a song, mastered to the common loudness. Returns false (with
// `error`) when its note data is malformed.
bool RenderSong(int index, RenderedSong* out, std::string* error);

// Loudness every track is brought to, and the ceiling no sample crosses. The
// music sits a little under the effects, which may not peak above -11 dBFS.
constexpr float kMusicRmsDb = -19.0f;
constexpr float kMusicCeilingDb = -1.6f;
