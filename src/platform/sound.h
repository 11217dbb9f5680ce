// Sound effects and music.
//
// Short sounds are decoded once at load. Long ones (music) keep only their
// compressed bytes in memory and are decoded while they play. Without an
// audio device (or in headless mode) every call still works and is recorded,
// and playback is timed against presented frames so IsSoundPlaying stays
// meaningful.
#pragma once

constexpr int kPlayBackground = 1;  // returns at once, plays once
constexpr int kPlayLoop = 3;        // returns at once, repeats until stopped

// `voices` copies of the sound may sound at once; a fourth play restarts the
// oldest voice. `shared` is unused (-1). Returns -1 when the file cannot be
// read or decoded.
int LoadSoundFile(const char* path, int voices, int shared);
int PlaySoundHandle(int sound, int playType, int fromStart);
int StopSoundHandle(int sound);
// 1 while any voice of the sound plays, 0 otherwise (also for bad handles).
int IsSoundPlaying(int sound);

// Holds every sound where it is (music and effects) while `paused` is 1 and
// lets them go on from there at 0, so a paused game is silent and its music
// neither ends nor restarts meanwhile.
int SetSoundsPaused(int paused);
// Music and effect loudness in percent, 0 (silent) to 100 (full, the
// default); values outside are clamped. May be called before PlatformInit.
int SetSoundVolumes(int musicPercent, int effectPercent);
