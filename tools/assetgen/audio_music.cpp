// Music: a tiny sequencer over text note data.
//
// Time is counted in sixteenth notes ("steps"); a bar is 16 steps.
// - Chords: "Am7 D7 Fmaj7:8 G:8 C/E" — root, quality, optional slash bass,
//   optional length in steps (a whole bar by default).
// - Melodies: "e5:2 g5 a5:4 r:4 |" — note name and octave (c4 is middle C),
//   length in steps (the previous length when left out), "r" rests, "|"
//   marks a bar line and is checked to fall on one.
// - Accompaniment patterns repeat every 16 steps (or their own length). Each
//   character is a step: "." silence, "-" holds the previous note, anything
//   else starts a note. Bass: r root, o octave, f fifth, t third, s seventh,
//   l fifth below. Arpeggio: 1..9 pick chord tones upwards. Pad: x the whole
//   chord.
// - Drum lanes: X accent, x hit, o ghost; toms h, m, l.
#include "audio_music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "audio_synth.h"

namespace {

constexpr int kBarSteps = 16;

// ---------------------------------------------------------------------------
// Song description

struct DrumPattern {
  const char* kick;
  const char* snare;
  const char* hat;
  const char* open;
  const char* tom;
};

struct Section {
  const char* chords;
  const char* lead;  // nullptr: no melody
  int leadVoice;     // 0 main lead, 1 second lead
  bool harmony;      // a chord tone under every melody note
  int drums;         // pattern index, -1 none
  int bass;          // pattern index, -1 none
  int arp;           // pattern index, -1 none
  int pad;           // pattern index, -1 none
  bool fill;         // drum fill in the last bar
  bool crash;        // crash cymbal on the first beat
};

struct Kit {
  float kickStart, kickEnd, kickDecay;
  float snareTone, snareDecay, snareBright;
  float hatDecay, openDecay;
  float kickGain, snareGain, hatGain, openGain;
};

struct Song {
  const char* path;
  float bpm;
  bool loop;
  const Section* sections;
  int sectionCount;
  const DrumPattern* drums;
  const DrumPattern* fill;
  const char* const* bassPatterns;
  const char* const* arpPatterns;
  const char* const* padPatterns;
  Patch lead, lead2, harmony, bass, arp, pad;
  int bassLow;                       // bass roots fall in [bassLow, bassLow + 12)
  int arpLow;                        // arpeggio roots fall in [arpLow, arpLow + 12)
  int padCenter;                     // pad voices fall in [padCenter - 6, padCenter + 6)
  float bassGate, arpGate, padGate;  // share of the step length a note holds
  Kit kit;
  float reverbLevel, roomSize;
  float echoSteps, echoFeedback, echoLevel;
  float tailSeconds;  // a one-shot track keeps this much after its last bar
};

// ---------------------------------------------------------------------------
// Parsing

struct Chord {
  int start, length;  // steps, from the start of the song
  int root;           // pitch class
  int bass;           // pitch class of the bass note
  int tones[6];       // intervals above the root, ascending
  int toneCount;
};

struct Note {
  int start, length;  // steps, from the start of the song
  int midi;
};

struct Parsed {
  std::vector<Chord> chords;
  std::vector<Note> leads[2];  // by lead voice
  std::vector<Note> harmony;
  std::vector<int> sectionStart;  // step of each section, plus the end
  int steps = 0;
};

bool Fail(std::string* error, const Song& song, int section, const std::string& what) {
  if (error != nullptr) {
    *error = std::string(song.path) + " section " + std::to_string(section) + ": " + what;
  }
  return false;
}

// Reads a note letter with an optional accidental; returns the pitch class.
bool ReadPitchClass(const char** p, int* pc) {
  // Indexed by letter minus 'a' (or 'A'), so a maps to 9, c to 0 and g to 7; these are pitch
  // classes with C as 0.
  static const int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // a..g
  const char c = **p;
  // Lower- and upper-case letters are both accepted; any other first character fails without
  // moving the cursor.
  if (c < 'a' || c > 'g') {
    if (c >= 'A' && c <= 'G') {
      *pc = kLetters[c - 'A'];
    } else {
      return false;
    }
  } else {
    *pc = kLetters[c - 'a'];
  }
  ++*p;
  // A sharp raises the pitch class one semitone, wrapping b# round to 0, so "f#5" reads as 6 and
  // leaves the cursor on the octave digit.
  if (**p == '#') {
    *pc = (*pc + 1) % 12;
    ++*p;
  } else if (**p == 'b' && (*p)[1] != '\0' && ((*p)[1] >= '0' && (*p)[1] <= '9')) {
    // "bb5": b flat; "b5": b. A flat sign is only read when an octave follows.
    *pc = (*pc + 11) % 12;
    // The flat branch above needs a digit after the 'b', so chord names such as "Bb" or "Bbm"
    // leave the 'b' for ParseChords to lower, while "Db9" is already flattened here.
    ++*p;
  }
  return true;
}

// Consumes every decimal digit at the cursor, so "12:" yields 12 and stops on the colon; with no
// leading digit it returns false and leaves both the cursor and *value untouched.
bool ReadNumber(const char** p, int* value) {
  if (**p < '0' || **p > '9') {
    return false;
  }
  int v = 0;
  while (**p >= '0' && **p <= '9') {
    v = v * 10 + (**p - '0');
    ++*p;
  }
  *value = v;
  return true;
}

// Splits on spaces, tabs and newlines; runs of blanks never produce empty tokens, so "|" arrives
// as a token of its own only when it is surrounded by blanks.
std::vector<std::string> Tokens(const char* text) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == ' ' || *p == '\n' || *p == '\t') {
      if (!cur.empty()) {
        out.push_back(cur);
        cur.clear();
      }
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) {
    out.push_back(cur);
  }
  return out;
}

// One chord quality: its suffix as written after the root, and its intervals above the root in
// semitones.
struct Quality {
  const char* name;
  int tones[6];
  int count;
};

// Matching is exact string equality, so the order only affects speed; the empty name is the plain
// major triad, and 14 is the ninth placed an octave above the second. No entry has more than 5
// tones, which fits Chord::tones.
const Quality kQualities[] = {
    {"maj7", {0, 4, 7, 11}, 4},  {"m7b5", {0, 3, 6, 10}, 4},   {"sus4", {0, 5, 7}, 3},
    {"sus2", {0, 2, 7}, 3},      {"add9", {0, 4, 7, 14}, 4},   {"dim", {0, 3, 6}, 3},
    {"m7", {0, 3, 7, 10}, 4},    {"m9", {0, 3, 7, 10, 14}, 5}, {"7", {0, 4, 7, 10}, 4},
    {"9", {0, 4, 7, 10, 14}, 5}, {"6", {0, 4, 7, 9}, 4},       {"m", {0, 3, 7}, 3},
    {"", {0, 4, 7}, 3},
};

// Appends one Chord per token, placed back to back from sectionStart, and reports the section's
// total length in steps; "|" tokens are skipped without any bar check. Example: "Fmaj7:8 G:8 C"
// gives chords at +0 and +8 of 8 steps each, then C at +16 for a whole bar, for a length of 32.
bool ParseChords(const Song& song, int section, int sectionStart, std::vector<Chord>* out,
                 int* length, std::string* error) {
  int at = sectionStart;
  for (const std::string& token : Tokens(song.sections[section].chords)) {
    if (token == "|") {
      continue;
    }
    const char* p = token.c_str();
    // Value-initialised, so unused tones stay 0 and bass starts as C until set below.
    Chord chord{};
    chord.start = at;
    chord.length = kBarSteps;
    if (!ReadPitchClass(&p, &chord.root)) {
      return Fail(error, song, section, "bad chord root in '" + token + "'");
    }
    // A flat after a capital root letter is always an accidental ("Bb", "Eb").
    if (*p == 'b') {
      chord.root = (chord.root + 11) % 12;
      ++p;
    }
    std::string quality;
    // The quality is everything up to the slash bass or length suffix, so "Am7:8" gives "m7" and
    // "C/E" gives the empty major quality.
    while (*p != '\0' && *p != ':' && *p != '/') {
      quality += *p++;
    }
    const Quality* q = nullptr;
    for (const Quality& candidate : kQualities) {
      if (quality == candidate.name) {
        q = &candidate;
        break;
      }
    }
    if (q == nullptr) {
      return Fail(error, song, section, "unknown chord quality in '" + token + "'");
    }
    chord.toneCount = q->count;
    std::copy(q->tones, q->tones + q->count, chord.tones);
    // Without a slash the bass note is the root; "C/E" sets it to pitch class 4, which
    // RenderAccompaniment uses for the bass root.
    chord.bass = chord.root;
    if (*p == '/') {
      ++p;
      if (!ReadPitchClass(&p, &chord.bass)) {
        return Fail(error, song, section, "bad slash bass in '" + token + "'");
      }
      if (*p == 'b') {
        chord.bass = (chord.bass + 11) % 12;
        ++p;
      }
    }
    if (*p == ':') {
      ++p;
      // ":0" is rejected, so every chord advances time and ChordAt never has two chords starting
      // on the same step.
      if (!ReadNumber(&p, &chord.length) || chord.length <= 0) {
        return Fail(error, song, section, "bad chord length in '" + token + "'");
      }
    }
    if (*p != '\0') {
      return Fail(error, song, section, "trailing text in chord '" + token + "'");
    }
    out->push_back(chord);
    at += chord.length;
  }
  *length = at - sectionStart;
  // An empty chord line (length 0) or one that stops mid-bar fails here; this is what keeps every
  // section start on a bar line and lets RenderSong divide steps by 16 for the bar count.
  if (*length == 0 || *length % kBarSteps != 0) {
    return Fail(error, song, section, "chords do not fill whole bars");
  }
  return true;
}

// Appends the section's non-rest notes at absolute steps and reports the melody length in steps;
// Parse then requires it to equal the chord length. Example: "a4:2 d5:2 f#5:4 e5:2 d5:2 e5:2 f#5:2
// |" sums to 16, so the bar line passes.
bool ParseMelody(const Song& song, int section, int sectionStart, std::vector<Note>* out,
                 int* length, std::string* error) {
  // Counts steps from the section start, so bar lines are checked against the section, which Parse
  // keeps bar-aligned.
  int at = 0;
  // A note without ":n" reuses the previous length; each section starts again from 4 steps (a
  // quarter note).
  int duration = 4;
  for (const std::string& token : Tokens(song.sections[section].lead)) {
    if (token == "|") {
      if (at % kBarSteps != 0) {
        return Fail(error, song, section,
                    "bar line at step " + std::to_string(at) + " is not on a bar");
      }
      continue;
    }
    const char* p = token.c_str();
    bool rest = false;
    int midi = 0;
    // Rests are checked before pitch letters, so "r" can never be read as a note name.
    if (*p == 'r') {
      rest = true;
      ++p;
    } else {
      int pc = 0, octave = 0;
      if (!ReadPitchClass(&p, &pc) || !ReadNumber(&p, &octave)) {
        return Fail(error, song, section, "bad note '" + token + "'");
      }
      // MIDI number with c4 as 60: "a4" gives 12*5+9 = 69 and "c#6" gives 12*7+1 = 85.
      midi = 12 * (octave + 1) + pc;
    }
    if (*p == ':') {
      ++p;
      if (!ReadNumber(&p, &duration) || duration <= 0) {
        return Fail(error, song, section, "bad length in '" + token + "'");
      }
    }
    if (*p != '\0') {
      return Fail(error, song, section, "trailing text in note '" + token + "'");
    }
    if (!rest) {
      out->push_back({sectionStart + at, duration, midi});
    }
    // Rests still advance time, so they count toward the melody length and toward the bar-line
    // check.
    at += duration;
  }
  *length = at;
  return true;
}

// Returns the last chord whose start is at or before step; this relies on chords being appended in
// time order by Parse. If no chord starts early enough it returns the first chord.
const Chord& ChordAt(const Parsed& parsed, int step) {
  // Chords are few and sorted; a linear walk from the back is plenty.
  for (size_t i = parsed.chords.size(); i-- > 0;) {
    if (parsed.chords[i].start <= step) {
      return parsed.chords[i];
    }
  }
  return parsed.chords.front();
}

// Returns the MIDI note of pitchClass in [low, low + 12); the double modulo keeps negative
// differences in range. Example: D (2) with low 33: (2 - 33) % 12 = -7, +12 gives 5, so the result
// is 38.
int PlaceInRange(int pitchClass, int low) {
  int midi = low + ((pitchClass - low) % 12 + 12) % 12;
  return midi;
}

// The highest chord tone at least a minor third and at most a major sixth
// under the melody: always consonant with the harmony underneath.
int HarmonyUnder(const Chord& chord, int melody) {
  // Tries intervals from 3 up to 9 semitones and returns on the first match, which is the highest
  // qualifying chord tone. Example: F#5 (78) over D major (pitch classes 2, 6, 9): 75 has pitch
  // class 3 and is skipped, 74 has 2, so D5 is returned.
  for (int interval = 3; interval <= 9; ++interval) {
    const int candidate = melody - interval;
    const int pc = ((candidate % 12) + 12) % 12;
    for (int k = 0; k < chord.toneCount; ++k) {
      // Tones above 11, such as the ninth (14), reduce mod 12 to their pitch class.
      if ((chord.root + chord.tones[k]) % 12 == pc) {
        return candidate;
      }
    }
  }
  // When no chord tone lies 3 to 9 semitones below, the harmony falls a fourth under the melody.
  return melody - 5;
}

// Walks the sections in order, building chords, lead notes and the section start list; harmony is
// derived in a second pass because it needs the end of every section and all chords in place.
// Stops at the first error, leaving parsed partly filled.
bool Parse(const Song& song, Parsed* parsed, std::string* error) {
  int at = 0;
  for (int s = 0; s < song.sectionCount; ++s) {
    parsed->sectionStart.push_back(at);
    int length = 0;
    if (!ParseChords(song, s, at, &parsed->chords, &length, error)) {
      return false;
    }
    const Section& section = song.sections[s];
    if (section.lead != nullptr) {
      std::vector<Note> notes;
      int melodyLength = 0;
      if (!ParseMelody(song, s, at, &notes, &melodyLength, error)) {
        return false;
      }
      // Melody and chords must cover exactly the same number of steps, so voices stay aligned
      // across section boundaries.
      if (melodyLength != length) {
        return Fail(error, song, s,
                    "melody lasts " + std::to_string(melodyLength) + " steps, chords " +
                        std::to_string(length));
      }
      // Any leadVoice other than 1 goes to the main lead.
      std::vector<Note>& voice = parsed->leads[section.leadVoice == 1 ? 1 : 0];
      voice.insert(voice.end(), notes.begin(), notes.end());
    }
    at += length;
  }
  // The extra final entry lets every section s read its end as sectionStart[s + 1].
  parsed->sectionStart.push_back(at);
  parsed->steps = at;
  for (int s = 0; s < song.sectionCount; ++s) {
    if (!song.sections[s].harmony) {
      continue;
    }
    // Harmony follows the notes of both lead voices that start inside a harmony-flagged section;
    // notes from other sections are filtered out by their start step.
    for (const std::vector<Note>& voice : parsed->leads) {
      for (const Note& n : voice) {
        if (n.start >= parsed->sectionStart[s] && n.start < parsed->sectionStart[s + 1]) {
          parsed->harmony.push_back(
              {n.start, n.length, HarmonyUnder(ChordAt(*parsed, n.start), n.midi)});
        }
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Rendering

struct Timeline {
  // Sample frames per sixteenth: 60 / bpm seconds per beat, divided by 4, times kSampleRate, as
  // set up in RenderSong.
  double framesPerStep;
  // Each position is rounded from the absolute step count, not by summing rounded step lengths, so
  // rounding error never builds up over a song.
  int64_t Frame(double step) const { return std::llround(step * framesPerStep); }
  int Frames(double steps) const { return static_cast<int>(std::llround(steps * framesPerStep)); }
};

// Length in steps of the note starting at `step` of a pattern: it holds over
// following "-" steps, up to the section's end or a chord change.
int HoldLength(const char* pattern, int patternLength, int begin, int local, int sectionLength,
               const Parsed& parsed) {
  // Holding stops where a new chord begins; RenderAccompaniment then re-strikes the held symbol
  // over the new chord.
  const int chordStart = ChordAt(parsed, begin + local).start;
  int length = 1;
  // Extends over "-" steps until the section ends, the pattern shows another symbol, or the chord
  // changes. Example: bass "r-o-" at local 0 gives 2 steps, ending on the 'o'.
  while (local + length < sectionLength && pattern[(local + length) % patternLength] == '-' &&
         ChordAt(parsed, begin + local + length).start == chordStart) {
    ++length;
  }
  return length;
}

// For every step of every section it looks up the sounding chord and, for each part the section
// enables (index >= 0), decides whether a note starts, then turns the pattern symbol into pitches
// relative to that chord. Pattern indices are not range-checked against the Song's arrays.
void RenderAccompaniment(const Song& song, const Parsed& parsed, const Timeline& time, Mix* mix) {
  for (int s = 0; s < song.sectionCount; ++s) {
    const Section& section = song.sections[s];
    const int begin = parsed.sectionStart[s];
    const int end = parsed.sectionStart[s + 1];
    for (int step = begin; step < end; ++step) {
      const Chord& chord = ChordAt(parsed, step);
      const int local = step - begin;
      // A held note re-strikes when the chord changes under it.
      auto startsNote = [&](const char* pattern, int len) {
        // Patterns are read at the section-relative step modulo their own length, so an
        // 8-character pattern repeats twice per bar.
        const char c = pattern[local % len];
        if (c == '.') {
          return false;
        }
        // A "-" starts a note only when a chord begins on exactly this step; local > 0 keeps a
        // leading "-" silent at the section start.
        if (c == '-') {
          return chord.start == step && local > 0;
        }
        return true;
      };
      auto symbolAt = [&](const char* pattern, int len) {
        int k = local;
        // Walks back over "-" to the symbol that began the held note, so a re-strike repeats the
        // same role (root, fifth, tone 3...) over the new chord. It stops at index 0 even if that
        // is "-", which then acts as the default case below.
        while (k > 0 && pattern[k % len] == '-') {
          --k;
        }
        return pattern[k % len];
      };

      if (section.bass >= 0) {
        const char* pattern = song.bassPatterns[section.bass];
        const int len = static_cast<int>(std::strlen(pattern));
        if (startsNote(pattern, len)) {
          // The bass root follows the slash bass, so "C/E" places E in [bassLow, bassLow + 12);
          // 'o', 'f' and 'l' are built on that note.
          const int root = PlaceInRange(chord.bass, song.bassLow);
          const char c = symbolAt(pattern, len);
          int note = root;
          switch (c) {
            case 'o':
              note = root + 12;
              break;
            case 'f':
              note = root + 7;
              break;
            case 'l':
              note = root - 5;
              break;
            case 't':
              // Third and seventh are taken from the chord root instead, so they stay chord tones
              // under a slash bass; tones[1] is the second chord tone (3 or 4, or 2 and 5 for sus
              // chords).
              note = PlaceInRange(chord.root, song.bassLow) + chord.tones[1];
              break;
            case 's':
              // The fourth chord tone: 10 or 11 on seventh chords, 9 on "6", 14 on "add9"; a triad
              // gets the octave.
              note = PlaceInRange(chord.root, song.bassLow) +
                     (chord.toneCount > 3 ? chord.tones[3] : 12);
              break;
            default:
              break;
          }
          const int hold = HoldLength(pattern, len, begin, local, end - begin, parsed);
          // Steps on the beat (every 4th) are accented.
          const float velocity = local % 4 == 0 ? 1.0f : 0.85f;
          RenderNote(mix, song.bass, time.Frame(step), time.Frames(hold * song.bassGate),
                     static_cast<float>(note), velocity, 0.0f);
        }
      }

      if (section.arp >= 0) {
        const char* pattern = song.arpPatterns[section.arp];
        const int len = static_cast<int>(std::strlen(pattern));
        const char c = symbolAt(pattern, len);
        // Only digits play; a "-" that resolves to no digit stays silent.
        if (startsNote(pattern, len) && c >= '1' && c <= '9') {
          const int index = c - '1';
          // Indices past the tone count climb octaves. On a triad, '4' is index 3 giving tones[0]
          // + 12, and '5' gives tones[1] + 12.
          const int tone = chord.tones[index % chord.toneCount] + 12 * (index / chord.toneCount);
          const int note = PlaceInRange(chord.root, song.arpLow) + tone;
          const int hold = HoldLength(pattern, len, begin, local, end - begin, parsed);
          const float velocity = local % 4 == 0 ? 1.0f : 0.75f;
          RenderNote(mix, song.arp, time.Frame(step), time.Frames(hold * song.arpGate),
                     static_cast<float>(note), velocity, (step % 2 == 0) ? -0.35f : 0.35f);
        }
      }

      if (section.pad >= 0) {
        const char* pattern = song.padPatterns[section.pad];
        const int len = static_cast<int>(std::strlen(pattern));
        if (startsNote(pattern, len)) {
          const int hold = HoldLength(pattern, len, begin, local, end - begin, parsed);
          for (int k = 0; k < chord.toneCount; ++k) {
            // Each tone is placed in [padCenter - 6, padCenter + 6) by pitch class alone, so the
            // voicing follows that window and not the order of the tones.
            const int note = PlaceInRange((chord.root + chord.tones[k]) % 12, song.padCenter - 6);
            // Spreads chord tones evenly from -0.6 to 0.6 in tone order: three tones sit at -0.6,
            // 0 and 0.6; a single tone sits centred.
            const float pan = chord.toneCount > 1
                                  ? -0.6f + 1.2f * static_cast<float>(k) / (chord.toneCount - 1)
                                  : 0.0f;
            RenderNote(mix, song.pad, time.Frame(step), time.Frames(hold * song.padGate),
                       static_cast<float>(note), 1.0f, pan);
          }
        }
      }
    }
  }
}

// Builds each drum sound once, then walks every step of every drum-enabled section and adds the
// samples whose lanes hit there, switching to the fill pattern in a section's last bar when asked.
void RenderDrums(const Song& song, const Parsed& parsed, const Timeline& time, Mix* mix) {
  // The seed depends only on BPM, and the sample makers are called in a fixed order with this one
  // generator, so a song's kit comes out the same on every run.
  Rng rng{0xd2u + static_cast<uint32_t>(song.bpm * 100.0f)};
  const Kit& kit = song.kit;
  const Sample kick = MakeKick(kit.kickStart, kit.kickEnd, kit.kickDecay, 0.8f, &rng);
  Sample snare = MakeSnare(kit.snareTone, kit.snareDecay, kit.snareBright, &rng);
  snare.reverbSend = 0.35f;
  // Two closed hats, alternated, so repeated sixteenths do not sound stamped.
  const Sample hats[2] = {MakeHat(kit.hatDecay, 7000.0f, &rng),
                          MakeHat(kit.hatDecay, 7400.0f, &rng)};
  Sample open = MakeHat(kit.openDecay, 6500.0f, &rng);
  open.reverbSend = 0.15f;
  const Sample crash = MakeCrash(0.9f, &rng);
  const Sample toms[3] = {MakeTom(260.0f, 180.0f, 0.12f), MakeTom(190.0f, 130.0f, 0.14f),
                          MakeTom(140.0f, 90.0f, 0.16f)};

  // Accent, normal and ghost levels; any other character, including tom letters, gives 0 and is
  // skipped.
  auto level = [](char c) { return c == 'X' ? 1.2f : c == 'x' ? 1.0f : c == 'o' ? 0.5f : 0.0f; };
  auto lane = [](const char* pattern, int step) {
    const int len = static_cast<int>(std::strlen(pattern));
    // An empty lane reads as silence, so patterns may leave lanes as "".
    return len == 0 ? '.' : pattern[step % len];
  };

  for (int s = 0; s < song.sectionCount; ++s) {
    const Section& section = song.sections[s];
    const int begin = parsed.sectionStart[s];
    const int end = parsed.sectionStart[s + 1];
    // The crash is added at the section start even when the section has no drum pattern.
    if (section.crash) {
      AddSample(mix, crash, time.Frame(begin), 0.55f, 0.2f);
    }
    if (section.drums < 0) {
      continue;
    }
    for (int step = begin; step < end; ++step) {
      const int local = step - begin;
      // The fill replaces the whole kit pattern for the final 16 steps, still indexed by the
      // section-relative step.
      const bool inFill = section.fill && step >= end - kBarSteps;
      const DrumPattern& p = inFill ? *song.fill : song.drums[section.drums];
      const int64_t at = time.Frame(step);
      const float k = level(lane(p.kick, local));
      if (k > 0) {
        AddSample(mix, kick, at, k * kit.kickGain, 0.0f);
      }
      const float sn = level(lane(p.snare, local));
      if (sn > 0) {
        AddSample(mix, snare, at, sn * kit.snareGain, -0.05f);
      }
      const float h = level(lane(p.hat, local));
      if (h > 0) {
        // Even steps use the first hat at full level and odd steps the second at 0.7.
        AddSample(mix, hats[step % 2], at, h * kit.hatGain * (step % 2 == 0 ? 1.0f : 0.7f), 0.3f);
      }
      const float o = level(lane(p.open, local));
      if (o > 0) {
        AddSample(mix, open, at, o * kit.openGain, 0.3f);
      }
      const char t = lane(p.tom, local);
      if (t == 'h' || t == 'm' || t == 'l') {
        const int which = t == 'h' ? 0 : t == 'm' ? 1 : 2;
        // High, mid and low toms pan to 0.4, 0 and -0.4.
        AddSample(mix, toms[which], at, 0.7f, 0.4f - 0.4f * which);
      }
    }
  }
}

// Plays both lead voices, each with its own patch, and then the harmony notes; all notes sound 96%
// of their length so repeated pitches separate.
void RenderMelodies(const Song& song, const Parsed& parsed, const Timeline& time, Mix* mix) {
  const Patch* voices[2] = {&song.lead, &song.lead2};
  for (int v = 0; v < 2; ++v) {
    for (const Note& n : parsed.leads[v]) {
      // Notes starting on a beat are accented.
      const float velocity = n.start % 4 == 0 ? 1.0f : 0.88f;
      RenderNote(mix, *voices[v], time.Frame(n.start), time.Frames(n.length * 0.96),
                 static_cast<float>(n.midi), velocity, 0.05f);
    }
  }
  for (const Note& n : parsed.harmony) {
    RenderNote(mix, song.harmony, time.Frame(n.start), time.Frames(n.length * 0.96),
               static_cast<float>(n.midi), 0.9f, -0.3f);
  }
}

// ---------------------------------------------------------------------------
// Instruments

Patch SawLead(float cutoff) {
  // The other lead patches start from this one: SquareLead keeps its envelope, filter, vibrato and
  // sends and replaces only the oscillators, detune and gain.
  Patch p;
  p.wave = Wave::Saw;
  p.wave2 = Wave::Saw;
  p.mix2 = 0.7f;
  p.detune = 11.0f;
  p.amp = {0.006f, 0.5f, 0.75f, 0.12f};
  p.cutoff = cutoff;
  p.keyTrack = 1.5f;
  p.envCutoff = 2500.0f;
  p.filterDecay = 0.15f;
  p.resonance = 0.2f;
  p.vibratoDepth = 0.2f;
  p.vibratoRate = 5.5f;
  p.vibratoDelay = 0.2f;
  p.gain = 0.24f;
  p.reverbSend = 0.25f;
  p.echoSend = 0.15f;
  return p;
}

Patch SquareLead(float cutoff) {
  Patch p = SawLead(cutoff);
  p.wave = Wave::Square;
  p.wave2 = Wave::Pulse25;
  p.mix2 = 0.45f;
  p.detune = 7.0f;
  p.gain = 0.22f;
  return p;
}

Patch Bell() {
  Patch p;
  p.wave = Wave::Triangle;
  p.wave2 = Wave::Sine;
  p.mix2 = 0.35f;
  p.octave2 = 24.0f;
  p.amp = {0.003f, 0.45f, 0.0f, 0.35f};
  p.cutoff = 6000.0f;
  p.keyTrack = 1.0f;
  p.resonance = 0.0f;
  p.gain = 0.3f;
  p.reverbSend = 0.4f;
  p.echoSend = 0.3f;
  return p;
}

Patch Bass(float cutoff, float envCutoff) {
  Patch p;
  p.wave = Wave::Saw;
  p.wave2 = Wave::Square;
  p.mix2 = 0.6f;
  p.octave2 = -12.0f;
  p.amp = {0.003f, 0.25f, 0.55f, 0.05f};
  p.cutoff = cutoff;
  p.keyTrack = 1.0f;
  p.envCutoff = envCutoff;
  p.filterDecay = 0.08f;
  p.resonance = 0.35f;
  p.gain = 0.26f;
  return p;
}

Patch Pad(float cutoff) {
  Patch p;
  p.wave = Wave::Saw;
  p.wave2 = Wave::Saw;
  p.mix2 = 1.0f;
  p.detune = 14.0f;
  p.amp = {0.25f, 1.0f, 0.85f, 0.45f};
  p.cutoff = cutoff;
  p.keyTrack = 0.5f;
  p.resonance = 0.1f;
  p.gain = 0.045f;
  p.reverbSend = 0.5f;
  return p;
}

Patch Pluck(float cutoff) {
  Patch p;
  p.wave = Wave::Pulse25;
  p.wave2 = Wave::Square;
  p.mix2 = 0.3f;
  p.detune = 5.0f;
  p.octave2 = 12.0f;
  p.amp = {0.002f, 0.12f, 0.0f, 0.08f};
  p.cutoff = cutoff;
  p.envCutoff = 4500.0f;
  p.filterDecay = 0.06f;
  p.resonance = 0.25f;
  p.gain = 0.075f;
  p.echoSend = 0.3f;
  p.reverbSend = 0.2f;
  return p;
}

Patch Stab() {
  Patch p;
  p.wave = Wave::Square;
  p.wave2 = Wave::Saw;
  p.mix2 = 0.5f;
  p.detune = 9.0f;
  p.amp = {0.003f, 0.18f, 0.25f, 0.12f};
  p.cutoff = 900.0f;
  p.envCutoff = 2500.0f;
  p.filterDecay = 0.07f;
  p.resonance = 0.2f;
  p.gain = 0.06f;
  p.reverbSend = 0.3f;
  p.echoSend = 0.1f;
  return p;
}

Kit RockKit() {
  // Aggregate order follows Kit: kick start, end and decay 150, 48, 0.16; snare tone, decay and
  // brightness 190, 0.12, 0.6; hat and open decay 0.035, 0.2; gains for kick, snare, hat and open
  // 0.42, 0.3, 0.08, 0.07. Reordering Kit's fields silently changes every song.
  return {150.0f, 48.0f, 0.16f, 190.0f, 0.12f, 0.6f, 0.035f, 0.2f, 0.42f, 0.3f, 0.08f, 0.07f};
}

// ---------------------------------------------------------------------------
// Stage 1: bright sky. D major, 152 BPM. Plays once; the game restarts it.

const DrumPattern kStage1Drums[] = {
    {"x.......x.......", "", "x.x.x.x.x.x.x.x.", "", ""},                  // 0 intro
    {"x.....x.x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "", ""},  // 1 verse
    {"x.....x.x.x.....", "....x.......x..o", "xxxxxxxxxxxxxxxx", "..............x.",
     ""},                                                                  // 2 chorus
    {"x...............", "........x.......", "x...x...x...x...", "", ""},  // 3 half time
};
// The 8-character hat lane repeats twice in the fill bar; the tom lane rolls high, mid, low on
// steps 8, 10 and 12.
const DrumPattern kStage1Fill = {"x.......x.......", "....x...x.x.xxxx", "x.x.x.x.", "",
                                 "........h.m.l..."};
const char* const kStage1Bass[] = {
    "r-o-r-o-r-o-r-o-",  // 0 octaves
    "r-r-r-r-r-r-o-r-",  // 1 driving eighths
    "r-------r-------",  // 2 halves
};
const char* const kStage1Arp[] = {
    "1234321412343214",
    "135.135.135.1353",
};
const char* const kStage1Pad[] = {"x---------------"};

// Fields follow Section: chords, lead, leadVoice, harmony, drums, bass, arp, pad, fill, crash.
// Each melody must total its chord length, e.g. 8 chords give 128 steps and every "|" must land on
// a multiple of 16.
const Section kStage1Sections[] = {
    {"Bm G A A", nullptr, 0, false, 0, 2, 0, 0, true, false},
    {"D A Bm G | D A G A",
     "a4:2 d5:2 f#5:4 e5:2 d5:2 e5:2 f#5:2 | e5:6 c#5:2 a4:4 r:4 | "
     "b4:2 d5:2 f#5:4 a5:2 g5:2 f#5:2 d5:2 | e5:8 d5:4 b4:4 | "
     "a4:2 d5:2 f#5:4 e5:2 d5:2 e5:2 a5:2 | a5:6 g5:2 f#5:2 e5:2 c#5:2 e5:2 | "
     "d5:4 b4:2 d5:2 g5:4 f#5:2 e5:2 | e5:12 r:4",
     0, false, 1, 0, -1, 0, false, true},
    {"D A Bm G | D A G A",
     "a4:2 d5:2 f#5:4 e5:2 d5:2 e5:2 f#5:2 | e5:6 c#5:2 a4:4 r:4 | "
     "b4:2 d5:2 f#5:4 a5:2 g5:2 f#5:2 d5:2 | e5:8 d5:4 b4:4 | "
     "a4:2 d5:2 f#5:4 e5:2 d5:2 e5:2 a5:2 | a5:6 g5:2 f#5:2 e5:2 c#5:2 e5:2 | "
     "d5:4 b4:2 d5:2 g5:4 a5:2 b5:2 | a5:8 g5:2 f#5:2 e5:4",
     0, false, 1, 1, 1, 0, true, false},
    {"Bm G D A | Bm G Em A",
     "f#5:6 e5:2 d5:4 c#5:4 | d5:6 e5:2 b4:8 | a4:4 d5:4 f#5:4 a5:4 | g5:6 f#5:2 e5:8 | "
     "f#5:6 e5:2 d5:4 f#5:4 | g5:6 a5:2 b5:8 | a5:4 g5:4 f#5:4 e5:4 | c#5:4 e5:4 a5:4 c#6:4",
     0, false, 1, 2, 0, 0, true, false},
    {"G A F#m Bm | Em A D D",
     "b5:4 a5:2 b5:2 d6:4 b5:4 | a5:4 e5:2 a5:2 c#6:4 a5:4 | a5:4 f#5:2 a5:2 c#6:4 e6:4 | "
     "d6:8 c#6:4 b5:4 | b5:4 g5:2 b5:2 e6:4 d6:2 b5:2 | c#6:4 a5:2 c#6:2 e6:4 c#6:4 | "
     "d6:12 a5:2 c#6:2 | d6:12 r:4",
     0, false, 2, 1, 0, 0, false, true},
    {"G A F#m Bm | Em A D D",
     "b5:4 a5:2 b5:2 d6:4 b5:4 | a5:4 e5:2 a5:2 c#6:4 a5:4 | a5:4 f#5:2 a5:2 c#6:4 e6:4 | "
     "d6:8 c#6:4 b5:4 | b5:4 g5:2 b5:2 e6:4 d6:2 b5:2 | c#6:4 a5:2 c#6:2 e6:4 c#6:4 | "
     "d6:12 a5:2 c#6:2 | d6:12 r:4",
     0, true, 2, 1, 1, 0, true, true},
    {"Em F#m G A | Em F#m G A",
     "e5:4 g5:4 b5:4 g5:4 | f#5:4 a5:4 c#6:4 a5:4 | g5:4 b5:4 d6:4 b5:4 | a5:8 c#6:4 e6:4 | "
     "g6:8 f#6:4 e6:4 | f#6:8 e6:4 c#6:4 | d6:8 b5:4 g5:4 | a5:8 c#6:4 e6:4",
     1, false, 3, 2, 0, 0, true, true},
    {"G A F#m Bm | Em A D D",
     "b5:4 a5:2 b5:2 d6:4 b5:4 | a5:4 e5:2 a5:2 c#6:4 a5:4 | a5:4 f#5:2 a5:2 c#6:4 e6:4 | "
     "d6:8 c#6:4 b5:4 | b5:4 g5:2 b5:2 e6:4 d6:2 b5:2 | c#6:4 a5:2 c#6:2 e6:4 c#6:4 | "
     "d6:12 a5:2 c#6:2 | d6:12 r:4",
     0, true, 2, 1, 0, 0, false, true},
    {"G A D D", "b5:8 a5:8 | c#6:8 e6:8 | d6:16 | r:16", 0, false, 1, 2, 1, 0, false, true},
};

Song Stage1() {
  // Value-initialised, so any field the factory does not set, such as tailSeconds on the looping
  // songs, is zero.
  Song s{};
  s.path = "bgm/stage1.dat";
  s.bpm = 152.0f;
  // The only one-shot song; RenderSong adds tailSeconds after its last bar and fades the end.
  s.loop = false;
  s.sections = kStage1Sections;
  s.sectionCount = static_cast<int>(std::size(kStage1Sections));
  s.drums = kStage1Drums;
  s.fill = &kStage1Fill;
  s.bassPatterns = kStage1Bass;
  s.arpPatterns = kStage1Arp;
  s.padPatterns = kStage1Pad;
  s.lead = SawLead(1800.0f);
  s.lead2 = Bell();
  s.harmony = SquareLead(1400.0f);
  // Overrides the gain after SquareLead so the harmony sits under the lead.
  s.harmony.gain = 0.12f;
  s.bass = Bass(260.0f, 1600.0f);
  s.arp = Pluck(1500.0f);
  s.pad = Pad(1500.0f);
  s.bassLow = 33;
  s.arpLow = 62;
  s.padCenter = 64;
  s.bassGate = 0.8f;
  s.arpGate = 0.6f;
  s.padGate = 1.0f;
  s.kit = RockKit();
  s.reverbLevel = 0.9f;
  s.roomSize = 0.78f;
  s.echoSteps = 3.0f;
  s.echoFeedback = 0.35f;
  s.echoLevel = 0.5f;
  s.tailSeconds = 0.5f;
  return s;
}

// ---------------------------------------------------------------------------
// Stage 2: city at dusk. A minor with a Dorian lilt, 128 BPM, syncopated.

const DrumPattern kStage2Drums[] = {
    {"x.....x...x.....", "", "x.xox.xox.xox.xo", "", ""},  // 0 intro
    {"x.....x...x..x..", "....x.......x...", "x.xox.xox.xox.xo", "......x.......x.",
     ""},  // 1 groove
    {"x.....x...x..x..", "....x..o....x.o.", "xxxxxxxxxxxxxxxx", "..x.......x.....",
     ""},                                                                  // 2 chorus
    {"x...............", "....x.......x...", "", "x.......x.......", ""},  // 3 break
};
// The hat lane is 12 characters, so its phase in the fill bar depends on where that bar falls: in
// an 8-bar section the last bar begins at local 112, and 112 % 12 = 4 starts the lane on its fifth
// character.
const DrumPattern kStage2Fill = {"x.....x.........", "....x..o.xx.xxxx", "x.x.x.x.x.x.", "",
                                 "..........h.m.l."};
const char* const kStage2Bass[] = {
    "r-.r..o.r-.rf.o.",  // 0 syncopated
    "r-.r.rs.r-.ro.f.",  // 1 busier
    "r---------------",  // 2 held
};
// The second pattern is 8 characters long and repeats twice per bar.
const char* const kStage2Arp[] = {
    "1.3.2.4.3.5.4.2.",
    "12341234",
};
const char* const kStage2Pad[] = {
    "x..x..x...x.x...",  // stabs
    "x---------------",  // held
};

// Section 5 has no melody and uses the break kit (drums 3, whose hat lane is empty), held bass,
// the second arpeggio and held pad.
const Section kStage2Sections[] = {
    {"Am7 D7 Fmaj7 E7", nullptr, 0, false, 0, 0, -1, 0, true, false},
    {"Am7 D7 Am7 D7 | Fmaj7 G Em7 Am7",
     "r:2 e5:2 g5:2 a5:4 g5:2 e5:2 d5:2 | f#5:4 e5:2 d5:2 c5:4 a4:4 | "
     "r:2 e5:2 g5:2 a5:4 c6:2 b5:2 a5:2 | b5:6 a5:2 f#5:8 | "
     "a5:4 g5:2 f5:2 e5:4 c5:4 | d5:4 b4:2 d5:2 g5:4 f5:2 e5:2 | "
     "e5:4 d5:2 e5:2 g5:4 b5:4 | a5:12 r:4",
     0, false, 1, 0, -1, 0, true, true},
    {"Dm7 G7 Cmaj7 Am7 | Dm7 G7 E7 E7",
     "f5:4 a5:4 c6:6 a5:2 | b5:4 g5:4 d5:6 f5:2 | e5:4 g5:4 b5:6 g5:2 | a5:8 e5:8 | "
     "f5:4 a5:4 d6:6 c6:2 | b5:4 d6:4 f6:6 e6:2 | e6:4 d6:2 c6:2 b5:4 g#5:4 | b5:8 g#5:4 e5:4",
     0, false, 1, 1, 0, 1, true, false},
    {"Fmaj7 G Em7 Am7 | Fmaj7 G E7 Am7",
     "c6:3 a5:3 c6:2 e6:4 c6:4 | d6:3 b5:3 d6:2 g6:4 d6:4 | b5:3 g5:3 b5:2 e6:4 d6:2 b5:2 | "
     "c6:6 b5:2 a5:8 | c6:3 a5:3 c6:2 f6:4 e6:4 | d6:3 b5:3 d6:2 g6:4 f6:4 | "
     "e6:4 d6:4 b5:4 g#5:4 | a5:16",
     0, true, 2, 1, 1, 0, false, true},
    {"Am7 D7 Am7 D7 | Fmaj7 G Em7 Am7",
     "r:2 e5:2 g5:2 a5:4 g5:2 e5:2 d5:2 | f#5:4 e5:2 d5:2 c5:4 a4:4 | "
     "r:2 e5:2 g5:2 a5:4 c6:2 b5:2 a5:2 | b5:6 a5:2 f#5:8 | "
     "a5:4 g5:2 f5:2 e5:4 c5:4 | d5:4 b4:2 d5:2 g5:4 f5:2 e5:2 | "
     "e5:4 d5:2 e5:2 g5:4 b5:4 | a5:12 r:4",
     1, false, 1, 1, 1, 0, false, true},
    {"Fmaj7 Fmaj7 E7 E7", nullptr, 0, false, 3, 2, 1, 1, true, false},
    {"Fmaj7 G Em7 Am7 | Fmaj7 G E7 Am7",
     "c6:3 a5:3 c6:2 e6:4 c6:4 | d6:3 b5:3 d6:2 g6:4 d6:4 | b5:3 g5:3 b5:2 e6:4 d6:2 b5:2 | "
     "c6:6 b5:2 a5:8 | c6:3 a5:3 c6:2 f6:4 e6:4 | d6:3 b5:3 d6:2 g6:4 f6:4 | "
     "e6:4 d6:4 b5:4 g#5:4 | a5:16",
     0, true, 2, 1, 0, 0, true, true},
};

Song Stage2() {
  Song s{};
  s.path = "bgm/stage2.dat";
  s.bpm = 128.0f;
  s.loop = true;
  s.sections = kStage2Sections;
  s.sectionCount = static_cast<int>(std::size(kStage2Sections));
  s.drums = kStage2Drums;
  s.fill = &kStage2Fill;
  s.bassPatterns = kStage2Bass;
  s.arpPatterns = kStage2Arp;
  s.padPatterns = kStage2Pad;
  s.lead = SquareLead(1500.0f);
  s.lead.vibratoDepth = 0.25f;
  s.lead2 = Bell();
  s.harmony = SawLead(1200.0f);
  s.harmony.gain = 0.1f;
  s.bass = Bass(300.0f, 2200.0f);
  s.bass.amp = {0.003f, 0.15f, 0.4f, 0.04f};
  s.arp = Pluck(1100.0f);
  // The stab patch serves as the pad part, played by the rhythmic pad patterns.
  s.pad = Stab();
  s.bassLow = 31;
  s.arpLow = 60;
  s.padCenter = 62;
  s.bassGate = 0.7f;
  s.arpGate = 0.5f;
  s.padGate = 0.8f;
  s.kit = RockKit();
  s.kit.snareTone = 210.0f;
  s.kit.snareBright = 0.9f;
  s.kit.kickDecay = 0.13f;
  s.reverbLevel = 1.0f;
  s.roomSize = 0.82f;
  s.echoSteps = 3.0f;
  s.echoFeedback = 0.4f;
  s.echoLevel = 0.6f;
  return s;
}

// ---------------------------------------------------------------------------
// Stage 3: night, tense. E minor, 144 BPM, running sixteenth bass.

const DrumPattern kStage3Drums[] = {
    {"x.......x.......", "", "..x...x...x...x.", "", ""},                  // 0 intro
    {"x.....x.x.......", "....x.......x...", "x.xxx.xxx.xxx.xx", "", ""},  // 1 drive
    {"x.x...x.x.x...x.", "....x.......x...", "x.x.x.x.x.x.x.x.", "..x...x...x...x.",
     ""},                                                                  // 2 climax
    {"x...............", "............x...", "x...x...x...x...", "", ""},  // 3 sparse
};
// Toms double up on consecutive sixteenths in the last six steps of the fill.
const DrumPattern kStage3Fill = {"x.x.............", "....x.xxx.x.xxxx", "x.x.x.x.", "",
                                 "..........hhmmll"};
const char* const kStage3Bass[] = {
    "rrorrrorrrorrfor",  // 0 running sixteenths
    "r.rr.rr.r.rr.rfo",  // 1 gallop
};
const char* const kStage3Arp[] = {
    "1231423152314231",
    "1.2.3.4.5.4.3.2.",
};
const char* const kStage3Pad[] = {"x---------------"};

const Section kStage3Sections[] = {
    {"Em Em C B", nullptr, 0, false, 0, 0, 1, 0, true, false},
    {"Em C Am B | Em C Am B",
     "e5:3 g5:3 b5:2 e6:4 d6:2 b5:2 | c6:6 b5:2 g5:4 e5:4 | a5:3 c6:3 e6:2 a6:4 g6:2 e6:2 | "
     "f#6:8 d#6:4 b5:4 | e5:3 g5:3 b5:2 e6:4 f#6:2 g6:2 | g6:6 f#6:2 e6:4 c6:4 | "
     "e6:4 c6:2 a5:2 b5:4 c6:4 | b5:12 r:4",
     0, false, 1, 0, 0, 0, true, true},
    {"C D Em Em | C D B B",
     "g5:4 e5:4 c5:4 e5:4 | f#5:4 a5:4 d6:8 | b5:6 a5:2 g5:4 f#5:4 | e5:12 r:4 | "
     "g5:4 c6:4 e6:4 c6:4 | d6:4 a5:4 f#5:4 a5:4 | b5:6 c6:2 b5:4 a5:4 | f#5:8 d#5:8",
     1, false, 1, 1, 1, 0, true, false},
    {"Am B Em C | Am B Em Em",
     "c6:4 b5:2 a5:2 e6:8 | d#6:4 c6:2 b5:2 f#6:8 | g6:4 f#6:2 e6:2 b6:6 a6:2 | "
     "g6:4 e6:4 c6:4 e6:4 | a6:4 g6:2 e6:2 c6:8 | b5:4 d#6:4 f#6:4 a6:4 | "
     "g6:8 f#6:4 d#6:4 | e6:16",
     0, false, 2, 0, 0, 0, true, true},
    {"Em F Em F | Em F B B",
     "b5:8 r:8 | c6:8 r:8 | b5:4 g5:4 e5:8 | f5:4 a5:4 c6:8 | "
     "e6:8 d6:4 b5:4 | c6:8 a5:4 f5:4 | f#5:4 b5:4 d#6:4 f#6:4 | b6:12 r:4",
     1, false, 3, 1, 1, 0, true, true},
    {"Em C Am B | Em C Am B",
     "e5:3 g5:3 b5:2 e6:4 d6:2 b5:2 | c6:6 b5:2 g5:4 e5:4 | a5:3 c6:3 e6:2 a6:4 g6:2 e6:2 | "
     "f#6:8 d#6:4 b5:4 | e5:3 g5:3 b5:2 e6:4 f#6:2 g6:2 | g6:6 f#6:2 e6:4 c6:4 | "
     "e6:4 c6:2 a5:2 b5:4 c6:4 | b5:12 r:4",
     0, true, 1, 0, 0, 0, true, true},
    {"Am B Em C | Am B Em Em",
     "c6:4 b5:2 a5:2 e6:8 | d#6:4 c6:2 b5:2 f#6:8 | g6:4 f#6:2 e6:2 b6:6 a6:2 | "
     "g6:4 e6:4 c6:4 e6:4 | a6:4 g6:2 e6:2 c6:8 | b5:4 d#6:4 f#6:4 a6:4 | "
     "g6:8 f#6:4 d#6:4 | e6:16",
     0, true, 2, 0, 0, 0, false, true},
};

Song Stage3() {
  Song s{};
  s.path = "bgm/stage3.dat";
  s.bpm = 144.0f;
  s.loop = true;
  s.sections = kStage3Sections;
  s.sectionCount = static_cast<int>(std::size(kStage3Sections));
  s.drums = kStage3Drums;
  s.fill = &kStage3Fill;
  s.bassPatterns = kStage3Bass;
  s.arpPatterns = kStage3Arp;
  s.padPatterns = kStage3Pad;
  s.lead = SawLead(1400.0f);
  s.lead.vibratoDepth = 0.3f;
  s.lead2 = SquareLead(1100.0f);
  s.lead2.echoSend = 0.35f;
  s.harmony = SquareLead(900.0f);
  s.harmony.gain = 0.11f;
  s.bass = Bass(220.0f, 1400.0f);
  s.bass.amp = {0.002f, 0.09f, 0.3f, 0.03f};
  s.bass.gain = 0.3f;
  s.arp = Pluck(900.0f);
  s.arp.gain = 0.065f;
  s.pad = Pad(900.0f);
  s.pad.gain = 0.04f;
  s.bassLow = 28;
  s.arpLow = 64;
  s.padCenter = 62;
  s.bassGate = 0.6f;
  s.arpGate = 0.5f;
  s.padGate = 1.0f;
  s.kit = RockKit();
  s.kit.kickStart = 170.0f;
  s.kit.kickDecay = 0.14f;
  s.kit.snareTone = 170.0f;
  s.kit.snareDecay = 0.1f;
  s.reverbLevel = 1.1f;
  s.roomSize = 0.84f;
  s.echoSteps = 3.0f;
  s.echoFeedback = 0.45f;
  s.echoLevel = 0.55f;
  return s;
}

// ---------------------------------------------------------------------------
// Boss: D harmonic minor, 168 BPM, everything at full tilt.

const DrumPattern kBossDrums[] = {
    {"x.x.x.x.x.x.x.x.", "....x.......x...", "x.x.x.x.x.x.x.x.", "", ""},  // 0 intro
    {"x.xx..x.x.xx..x.", "....x.......x...", "xxxxxxxxxxxxxxxx", "", ""},  // 1 drive
    {"xxx.x.xxxxx.x.xx", "....x..o....x..o", "x.x.x.x.x.x.x.x.", "..x...x...x...x.",
     ""},  // 2 double
};
// The 'X' snare hits play at 1.2 times level; the empty hat lane leaves the fill bar without hats.
const DrumPattern kBossFill = {"x...x...x.......", "..x.x.x.xxxxXXXX", "", "", "hhmmll..hhmmllll"};
const char* const kBossBass[] = {
    "r.rr.rr.r.rr.ofr",  // 0 chug
    "rrorrrorrrorrfor",  // 1 run
};
// On a triad, '4' wraps to the root an octave up.
const char* const kBossArp[] = {
    "1231231231231234",
};
const char* const kBossPad[] = {
    "x.....x.....x...",  // stabs on the dotted beat
    "x---------------",
};

const Section kBossSections[] = {
    {"Dm Dm Bb A", nullptr, 0, false, 0, 0, -1, 0, true, true},
    {"Dm Bb C A | Dm Bb Gm A",
     "d5:2 f5:2 a5:2 d6:4 c6:2 a5:2 f5:2 | bb5:6 a5:2 f5:4 d5:4 | "
     "e5:2 g5:2 c6:2 e6:4 d6:2 c6:2 g5:2 | a5:6 c#6:2 e6:4 a5:4 | "
     "d6:2 a5:2 f5:2 d6:4 e6:2 f6:2 e6:2 | d6:6 bb5:2 f5:4 bb5:4 | "
     "g5:2 bb5:2 d6:2 g6:4 f6:2 e6:2 d6:2 | c#6:8 e6:4 a6:4",
     0, false, 1, 0, -1, 0, false, true},
    {"Gm A Dm Bb | Gm A A A",
     "g6:6 f6:2 d6:8 | e6:6 c#6:2 a5:8 | f6:6 e6:2 d6:4 a5:4 | bb5:6 c6:2 d6:8 | "
     "g6:6 a6:2 bb6:8 | a6:6 g6:2 e6:8 | c#6:2 e6:2 a6:2 c#6:2 e6:2 a6:2 c#7:4 | a6:12 r:4",
     0, false, 2, 1, 0, 1, true, true},
    {"Dm Bb C A | Dm Bb Gm A",
     "d5:2 f5:2 a5:2 d6:4 c6:2 a5:2 f5:2 | bb5:6 a5:2 f5:4 d5:4 | "
     "e5:2 g5:2 c6:2 e6:4 d6:2 c6:2 g5:2 | a5:6 c#6:2 e6:4 a5:4 | "
     "d6:2 a5:2 f5:2 d6:4 e6:2 f6:2 e6:2 | d6:6 bb5:2 f5:4 bb5:4 | "
     "g5:2 bb5:2 d6:2 g6:4 f6:2 e6:2 d6:2 | c#6:8 e6:4 a6:4",
     0, true, 1, 0, 0, 0, false, true},
    {"Bb C Dm Dm | Bb C A A",
     "f6:4 d6:4 bb5:4 d6:4 | e6:4 g6:4 c7:8 | a6:6 g6:2 f6:4 e6:4 | d6:12 r:4 | "
     "f6:4 d6:4 bb6:4 a6:4 | g6:4 e6:4 c7:4 bb6:4 | a6:8 g6:4 e6:4 | c#6:8 e6:4 a5:4",
     0, false, 2, 1, 0, 1, true, true},
    {"Bb C Dm Dm | Bb C A A",
     "f6:4 d6:4 bb5:4 d6:4 | e6:4 g6:4 c7:8 | a6:6 g6:2 f6:4 e6:4 | d6:12 r:4 | "
     "f6:4 d6:4 bb6:4 a6:4 | g6:4 e6:4 c7:4 bb6:4 | a6:8 g6:4 e6:4 | c#6:8 e6:4 a5:4",
     0, true, 2, 1, 0, 1, true, true},
};

Song Boss() {
  Song s{};
  s.path = "bgm/boss.dat";
  s.bpm = 168.0f;
  s.loop = true;
  s.sections = kBossSections;
  s.sectionCount = static_cast<int>(std::size(kBossSections));
  s.drums = kBossDrums;
  s.fill = &kBossFill;
  s.bassPatterns = kBossBass;
  s.arpPatterns = kBossArp;
  s.padPatterns = kBossPad;
  s.lead = SawLead(2200.0f);
  s.lead.vibratoDepth = 0.25f;
  s.lead.vibratoRate = 6.5f;
  // The second voice copies the main lead, patch settings included.
  s.lead2 = s.lead;
  s.harmony = SawLead(1500.0f);
  s.harmony.gain = 0.12f;
  s.bass = Bass(320.0f, 2400.0f);
  s.bass.amp = {0.002f, 0.1f, 0.4f, 0.03f};
  s.bass.resonance = 0.45f;
  s.arp = Pluck(1300.0f);
  s.arp.gain = 0.06f;
  s.pad = Stab();
  // Changes only the first oscillator of the stab, keeping its envelope and filter.
  s.pad.wave = Wave::Saw;
  s.pad.gain = 0.055f;
  s.bassLow = 26;
  s.arpLow = 62;
  s.padCenter = 60;
  s.bassGate = 0.6f;
  s.arpGate = 0.5f;
  s.padGate = 0.9f;
  s.kit = RockKit();
  s.kit.kickStart = 180.0f;
  s.kit.kickDecay = 0.11f;
  s.kit.snareTone = 200.0f;
  s.kit.snareDecay = 0.11f;
  s.kit.snareBright = 1.0f;
  s.kit.kickGain = 0.24f;
  s.kit.snareGain = 0.24f;
  s.kit.hatGain = 0.06f;
  s.reverbLevel = 0.8f;
  s.roomSize = 0.75f;
  s.echoSteps = 3.0f;
  s.echoFeedback = 0.3f;
  s.echoLevel = 0.45f;
  return s;
}

// ---------------------------------------------------------------------------
// Ending: warm and triumphant. F major, 100 BPM, for the credits.

const DrumPattern kEndingDrums[] = {
    {"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "", ""},                  // 0 soft
    {"x.....x.x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "..............x.", ""},  // 1 full
};
const DrumPattern kEndingFill = {"x.......x.......", "....x.....x.x.xx", "x.x.x.x.", "",
                                 "........h.h.m.l."};
const char* const kEndingBass[] = {
    "r-------f-------",  // 0 halves
    "r-----r-f---o---",  // 1 walking
};
const char* const kEndingArp[] = {
    "1.2.3.4.5.4.3.2.",
};
const char* const kEndingPad[] = {"x---------------"};

// The intro has no drums and no crash; its "C/E" gives the bass an E root under a C chord.
const Section kEndingSections[] = {
    {"F C/E Dm Bb", nullptr, 0, false, -1, 0, 0, 0, false, false},
    {"F C Dm Bb | F C Bb C",
     "c5:4 f5:4 a5:6 g5:2 | g5:8 e5:4 c5:4 | d5:4 f5:4 a5:4 d6:4 | c6:6 bb5:2 f5:8 | "
     "a5:4 c6:4 f6:6 e6:2 | e6:6 d6:2 c6:8 | d6:4 c6:4 bb5:4 a5:4 | g5:12 r:4",
     1, false, 0, 0, 0, 0, true, true},
    {"Bb C Am Dm | Gm C F F",
     "f5:4 bb5:4 d6:8 | e6:4 d6:4 c6:8 | c6:4 a5:4 e6:8 | d6:8 a5:8 | "
     "bb5:4 d6:4 g6:8 | g6:4 f6:4 e6:4 c6:4 | f6:16 | f6:8 r:8",
     0, false, 1, 1, 0, 0, true, true},
    {"F C Dm Bb | F C Bb C",
     "c5:4 f5:4 a5:6 g5:2 | g5:8 e5:4 c5:4 | d5:4 f5:4 a5:4 d6:4 | c6:6 bb5:2 f5:8 | "
     "a5:4 c6:4 f6:6 e6:2 | e6:6 d6:2 c6:8 | d6:4 c6:4 bb5:4 a5:4 | g5:12 r:4",
     0, true, 1, 1, 0, 0, false, true},
    {"Bb C F F", "d6:8 c6:8 | e6:8 g6:8 | f6:16 | r:16", 1, false, 0, 0, 0, 0, false, true},
};

Song Ending() {
  Song s{};
  s.path = "bgm/ending.dat";
  s.bpm = 100.0f;
  s.loop = true;
  s.sections = kEndingSections;
  s.sectionCount = static_cast<int>(std::size(kEndingSections));
  s.drums = kEndingDrums;
  s.fill = &kEndingFill;
  s.bassPatterns = kEndingBass;
  s.arpPatterns = kEndingArp;
  s.padPatterns = kEndingPad;
  s.lead = SawLead(1300.0f);
  s.lead.amp = {0.02f, 0.8f, 0.8f, 0.25f};
  s.lead.vibratoDepth = 0.18f;
  s.lead.vibratoRate = 5.0f;
  s.lead.gain = 0.27f;
  s.lead2 = Bell();
  s.lead2.gain = 0.36f;
  s.harmony = Pad(1600.0f);
  s.harmony.amp = {0.03f, 1.0f, 0.8f, 0.3f};
  s.harmony.gain = 0.1f;
  s.bass = Bass(200.0f, 700.0f);
  s.bass.amp = {0.01f, 0.6f, 0.6f, 0.12f};
  s.bass.resonance = 0.15f;
  s.arp = Bell();
  s.arp.gain = 0.08f;
  s.pad = Pad(1300.0f);
  s.pad.amp = {0.4f, 1.0f, 0.9f, 0.8f};
  s.pad.gain = 0.04f;
  s.bassLow = 29;
  s.arpLow = 65;
  s.padCenter = 62;
  s.bassGate = 0.9f;
  s.arpGate = 0.8f;
  s.padGate = 1.0f;
  s.kit = RockKit();
  s.kit.kickDecay = 0.18f;
  s.kit.snareDecay = 0.16f;
  s.kit.snareBright = 0.3f;
  s.kit.snareGain = 0.22f;
  s.kit.hatGain = 0.05f;
  s.reverbLevel = 1.3f;
  s.roomSize = 0.86f;
  // A 6-step echo is twice the delay of the other songs.
  s.echoSteps = 6.0f;
  s.echoFeedback = 0.35f;
  s.echoLevel = 0.45f;
  return s;
}

// Any index other than 0 to 3, negatives included, returns the ending.
Song SongAt(int index) {
  switch (index) {
    case 0:
      return Stage1();
    case 1:
      return Stage2();
    case 2:
      return Stage3();
    case 3:
      return Boss();
    default:
      return Ending();
  }
}

}  // namespace

// Must match the cases in SongAt and the entries in SongPath.
int SongCount() {
  return 5;
}

const char* SongPath(int index) {
  static const char* const kPaths[5] = {"bgm/stage1.dat", "bgm/stage2.dat", "bgm/stage3.dat",
                                        "bgm/boss.dat", "bgm/ending.dat"};
  // Valid for 0 to 4 only; each entry must stay equal to the path its song factory sets.
  return kPaths[index];
}

float SongSeconds(int index) {
  const Song song = SongAt(index);
  Parsed parsed;
  if (!Parse(song, &parsed, nullptr)) {
    return 0.0f;
  }
  // 15 / bpm is seconds per sixteenth. Stage 1 has 64 bars (1024 steps), so 1024 * 15 / 152 gives
  // about 101 s; the one-shot tail is not included, and a parse failure returns 0.
  return static_cast<float>(parsed.steps) * 15.0f / song.bpm;
}

bool CheckSong(int index, std::string* error) {
  const Song song = SongAt(index);
  Parsed parsed;
  // Parses only, so errors in the note text are caught without rendering any audio.
  return Parse(song, &parsed, error);
}

// Parses the song, renders drums, accompaniment and melodies into one mix, applies reverb and
// echo, fades a one-shot ending, masters the loudness and moves the buffers into out. Returns
// false with the parse error when the note text is bad.
bool RenderSong(int index, RenderedSong* out, std::string* error) {
  const Song song = SongAt(index);
  Parsed parsed;
  if (!Parse(song, &parsed, error)) {
    return false;
  }
  Timeline time{60.0 / song.bpm / 4.0 * kSampleRate};
  // A looping song is exactly its whole bars long, so the loop point falls on a bar line.
  int frames = static_cast<int>(time.Frame(parsed.steps));
  if (!song.loop) {
    frames += static_cast<int>(song.tailSeconds * kSampleRate);
  }
  Mix mix;
  InitMix(&mix, frames, song.loop);
  RenderDrums(song, parsed, time, &mix);
  RenderAccompaniment(song, parsed, time, &mix);
  RenderMelodies(song, parsed, time, &mix);
  // The echo delay is converted from steps to frames, so it follows the tempo.
  FinishMix(&mix, song.reverbLevel, song.roomSize, time.Frames(song.echoSteps), song.echoFeedback,
            song.echoLevel);
  if (!song.loop) {
    // Whatever still rings after the tail is cut with a short fade.
    const int fade = std::min(frames, 4410);
    for (int i = 0; i < fade; ++i) {
      const float g = static_cast<float>(i) / fade;
      mix.left[frames - 1 - i] *= g;
      mix.right[frames - 1 - i] *= g;
    }
  }
  MasterToLoudness(&mix.left, &mix.right, kMusicRmsDb, kMusicCeilingDb);
  out->left = std::move(mix.left);
  out->right = std::move(mix.right);
  out->loop = song.loop;
  // Exact, because every section fills whole bars.
  out->bars = parsed.steps / kBarSteps;
  out->bpm = song.bpm;
  return true;
}
