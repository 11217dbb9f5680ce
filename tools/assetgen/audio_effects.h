// The twelve sound effects: short mono one-shots.
#pragma once

#include <vector>

struct EffectDef {
  const char* path;  // under the output folder, e.g. "sound/bom06.dat"
  float peakDb;      // loudest sample after normalising
  // Fills `out` with the raw (unnormalised) mono sound at 44.1 kHz.
  void (*render)(std::vector<float>* out);
};

const EffectDef* SoundEffects(int* count);
