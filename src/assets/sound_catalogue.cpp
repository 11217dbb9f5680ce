/*
 * Defines the asset paths for the twelve effects and five tracks, indexed by the Sfx and Music
 * enum values that the SoundBank casts to int.
 */
#include "assets/sound_catalogue.h"

const char* const kEffectPaths[kEffectCount] = {
    "sound/pi74.dat",      "sound/shoot07.dat", "sound/bom06.dat",   "sound/bom12.dat",
    "sound/crash16_c.dat", "sound/mecha06.dat", "sound/power14.dat", "sound/pi38.dat",
    "sound/cursor08.dat",  "sound/don04.dat",   "sound/mecha20.dat", "sound/don21.dat",
};

const char* const kMusicPaths[kMusicCount] = {
    "bgm/stage1.dat", "bgm/stage2.dat", "bgm/stage3.dat", "bgm/boss.dat", "bgm/ending.dat",
};
