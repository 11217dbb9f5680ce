// The SoundBank: the twelve sound effects and five music tracks, loaded once
// at start-up, and the flags that remember which music was started.
#pragma once

#include <cstdint>

#include "assets/sound_catalogue.h"

// Effects in the bank's field order.
enum class Sfx : int {
  Pi74,      // "sound/pi74.dat": loaded, never played
  Shoot07,   // "sound/shoot07.dat": the ship is hit
  Bom06,     // "sound/bom06.dat": explosions
  Bom12,     // "sound/bom12.dat": loaded, never played
  Crash16C,  // "sound/crash16_c.dat": heavy damage, mid-boss phase change
  Mecha06,   // "sound/mecha06.dat": sword swing
  Power14,   // "sound/power14.dat": pickup collected
  Pi38,      // "sound/pi38.dat": cursor move
  Cursor08,  // "sound/cursor08.dat": decide
  Don04,     // "sound/don04.dat": beam fires
  Mecha20,   // "sound/mecha20.dat": beam charges
  Don21,     // "sound/don21.dat": large bullet
};

enum class Music : int { Stage1, Stage2, Stage3, Boss, Ending };

struct SoundBank {
  int effects[kEffectCount];               // platform handles, -1 where a load failed
  int music[kMusicCount];                  // platform handles
  std::uint8_t musicPlaying[kMusicCount];  // 1 from the track's start until StopMusic
};

// Loads the music, then the effects, in the bank's load order; clears the
// flags. nullptr when the allocation fails.
SoundBank* CreateSoundBank();
void DestroySoundBank(SoundBank* bank);

// Every helper below accepts a null bank and then does nothing.
// An effect, in background mode from the start.
void PlayEffect(SoundBank* bank, Sfx effect);
// Starts a track from the start with the given play type and sets its flag.
void StartMusic(SoundBank* bank, Music track, int playType);
// Stops every flagged track, in track order, and clears its flag.
void StopMusic(SoundBank* bank);
// "sound/cursor08.dat", background mode, from the start.
void PlayDecideSound(SoundBank* bank);
int MusicHandle(const SoundBank* bank, Music track);
int EffectHandle(const SoundBank* bank, Sfx effect);
