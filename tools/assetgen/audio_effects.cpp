// Sound effects. Each one is built from synth notes, drum one-shots and a few
// hand-rolled sweeps, then folded to mono. The mixer in the game sums up to
// three voices of one effect on top of the music, so every effect peaks well
// below full scale (see the table at the bottom).
#include "audio_effects.h"

#include <algorithm>
#include <cmath>

#include "audio_synth.h"

namespace {

// 2π, the phase factor for the sines below whose phase runs from 0 to 1.
constexpr float kTwoPi = 6.28318530717958647f;

// Truncates toward zero. For example, 0.035 s at 44.1 kHz is 1543.5 frames, which becomes 1543.
int Frames(float seconds) {
  return static_cast<int>(seconds * kSampleRate);
}

// Converts hertz to a fractional MIDI note number, because RenderNote takes notes. For example,
// 440 Hz gives 69 and 880 Hz gives 81.
float HzToMidi(float hz) {
  return 69.0f + 12.0f * std::log2(hz / 440.0f);
}

Mix NewMix(float seconds) {
  Mix mix;
  InitMix(&mix, Frames(seconds), false);
  return mix;
}

// Folds the finished stereo mix to mono, optionally through a saturator that
// thickens impacts.
void ToMono(Mix* mix, float drive, std::vector<float>* out) {
  // Averages the two channels. With drive above 0, tanh bounds every sample inside ±1 and flattens
  // peaks more as drive grows. A drive of 0 or less passes the average through unchanged.
  out->resize(mix->frames);
  for (int i = 0; i < mix->frames; ++i) {
    const float v = 0.5f * (mix->left[i] + mix->right[i]);
    (*out)[i] = drive > 0.0f ? std::tanh(drive * v) : v;
  }
}

// Wraps a mono buffer in a Sample so AddSample can place it at a start time given in seconds.
void AddMono(Mix* mix, const std::vector<float>& data, float startSeconds, float gain) {
  Sample s;
  s.data = data;
  AddSample(mix, s, Frames(startSeconds), gain, 0.0f);
}

// Noise through a band-pass whose centre and level follow the given curves.
template <typename Center, typename Level>
std::vector<float> SweptNoise(float seconds, uint32_t seed, float resonance, Center center,
                              Level level) {
  // The seed fixes the noise, so every run writes the same sound.
  std::vector<float> out(Frames(seconds));
  Rng rng{seed};
  Svf f;
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    // The filter centre follows the curve in steps of 16 samples rather than on every sample. The
    // level curve is applied to each sample.
    if (i % 16 == 0) {
      SetSvf(&f, center(t), resonance);
    }
    RunSvf(&f, NextNoise(&rng));
    out[i] = f.band * level(t);
  }
  return out;
}

// Inharmonic sine partials: bells, blades, struck metal.
void AddPartials(Mix* mix, const float* hz, const float* gains, const float* decays, int count,
                 float startSeconds, float length) {
  // Each partial becomes one sine note with its own gain and decay. Partials alternate between the
  // -0.2 and 0.2 last arguments of RenderNote, and all of them start at startSeconds and share the
  // same length.
  Patch p;
  p.wave = Wave::Sine;
  p.cutoff = 18000.0f;
  p.resonance = 0.0f;
  p.reverbSend = 0.3f;
  for (int k = 0; k < count; ++k) {
    p.amp = {0.002f, decays[k], 0.0f, 0.05f};
    p.gain = gains[k];
    RenderNote(mix, p, Frames(startSeconds), Frames(length), HzToMidi(hz[k]), 1.0f,
               (k % 2 == 0 ? -0.2f : 0.2f));
  }
}

void Blip(std::vector<float>* out) {
  Mix mix = NewMix(0.15f);
  Patch p;
  p.wave = Wave::Square;
  p.amp = {0.002f, 0.05f, 0.4f, 0.03f};
  p.cutoff = 7000.0f;
  p.gain = 0.5f;
  // The first note lasts 0.035 s. The second, seven semitones higher and slightly softer, starts 5
  // ms after the first ends.
  RenderNote(&mix, p, 0, Frames(0.035f), 86.0f, 1.0f, 0.0f);
  RenderNote(&mix, p, Frames(0.04f), Frames(0.04f), 93.0f, 0.8f, 0.0f);
  FinishMix(&mix, 0.0f, 0.5f, 1, 0.0f, 0.0f);
  ToMono(&mix, 0.0f, out);
}

void DamageZap(std::vector<float>* out) {
  Mix mix = NewMix(0.4f);
  Patch zap;
  zap.wave = Wave::Saw;
  zap.wave2 = Wave::Square;
  zap.mix2 = 0.8f;
  zap.octave2 = 6.0f;  // a tritone above: harsh on purpose
  zap.detune = 23.0f;
  zap.amp = {0.001f, 0.09f, 0.15f, 0.08f};
  zap.cutoff = 2500.0f;
  zap.envCutoff = 9000.0f;
  zap.filterDecay = 0.08f;
  zap.resonance = 0.4f;
  zap.pitchDrop = 34.0f;
  zap.pitchTime = 0.07f;
  zap.gain = 0.5f;
  // Note 50 with a 34-semitone pitch drop falls to about note 16 if the drop runs its full course.
  RenderNote(&mix, zap, 0, Frames(0.2f), 50.0f, 1.0f, 0.0f);
  // A fast wobble on top makes it read as electric.
  zap.pitchDrop = 22.0f;
  zap.pitchTime = 0.03f;
  zap.vibratoDepth = 3.0f;
  zap.vibratoRate = 45.0f;
  zap.vibratoDelay = 0.0f;
  // This second, higher note starts at 0.02 s while the first is still sounding, so the two
  // overlap.
  RenderNote(&mix, zap, Frames(0.02f), Frames(0.12f), 62.0f, 0.6f, 0.0f);
  // The crackle's centre falls from 6000 Hz to 2400 Hz at 0.12 s. Its level decays as e^(-t/0.03),
  // down to about 0.018 by the end.
  const std::vector<float> crackle = SweptNoise(
      0.12f, 0x5eed01u, 0.3f, [](float t) { return 6000.0f - 30000.0f * t; },
      [](float t) { return std::exp(-t / 0.03f); });
  AddMono(&mix, crackle, 0.0f, 0.9f);
  FinishMix(&mix, 0.0f, 0.5f, 1, 0.0f, 0.0f);
  // The strong drive of 2.5 saturates the sum, which stays bounded by tanh.
  ToMono(&mix, 2.5f, out);
}

void Explosion(std::vector<float>* out) {
  Mix mix = NewMix(0.62f);
  Rng rng{0xb006u};
  AddSample(&mix, MakeKick(160.0f, 38.0f, 0.12f, 1.0f, &rng), 0, 1.0f, 0.0f);
  Patch noise;
  noise.wave = Wave::Noise;
  noise.amp = {0.001f, 0.13f, 0.0f, 0.12f};
  noise.cutoff = 250.0f;
  noise.envCutoff = 6500.0f;
  noise.filterDecay = 0.07f;
  noise.resonance = 0.15f;
  noise.gain = 1.1f;
  RenderNote(&mix, noise, 0, Frames(0.48f), 60.0f, 1.0f, 0.0f);
  // The debris centre slides from 1800 Hz down to 900 Hz at 0.3 s. It starts 0.03 s after the kick
  // and noise burst.
  const std::vector<float> debris = SweptNoise(
      0.3f, 0x0d0b5u, 0.5f, [](float t) { return 1800.0f - 3000.0f * t; },
      [](float t) { return std::exp(-t / 0.06f); });
  AddMono(&mix, debris, 0.03f, 0.8f);
  FinishMix(&mix, 0.0f, 0.5f, 1, 0.0f, 0.0f);
  ToMono(&mix, 1.8f, out);
}

void BigExplosion(std::vector<float>* out) {
  Mix mix = NewMix(1.9f);
  Rng rng{0xb012u};
  // Three kicks land at 0, 0.17 and 0.41 s. Each later kick is quieter and sits on the opposite
  // side from the one before.
  AddSample(&mix, MakeKick(120.0f, 30.0f, 0.3f, 1.0f, &rng), 0, 1.0f, 0.0f);
  AddSample(&mix, MakeKick(100.0f, 35.0f, 0.15f, 0.8f, &rng), Frames(0.17f), 0.7f, -0.3f);
  AddSample(&mix, MakeKick(90.0f, 32.0f, 0.15f, 0.8f, &rng), Frames(0.41f), 0.6f, 0.3f);
  Patch noise;
  noise.wave = Wave::Noise;
  noise.amp = {0.001f, 0.35f, 0.0f, 0.3f};
  noise.cutoff = 180.0f;
  noise.envCutoff = 4500.0f;
  noise.filterDecay = 0.18f;
  noise.resonance = 0.1f;
  noise.gain = 1.0f;
  noise.reverbSend = 0.4f;
  RenderNote(&mix, noise, 0, Frames(1.4f), 60.0f, 1.0f, 0.0f);
  // These noise bursts line up with the second and third kicks. Each one is on the same side as
  // its kick, and they use note numbers 61 and 62.
  RenderNote(&mix, noise, Frames(0.17f), Frames(0.6f), 61.0f, 0.6f, -0.4f);
  RenderNote(&mix, noise, Frames(0.41f), Frames(0.6f), 62.0f, 0.5f, 0.4f);
  // The rumble copies the noise patch, keeping its noise wave, filter decay and reverb send of
  // 0.4. It then changes only the envelope, the filter and the gain.
  Patch rumble = noise;
  rumble.amp = {0.05f, 0.6f, 0.0f, 0.4f};
  rumble.cutoff = 120.0f;
  rumble.envCutoff = 200.0f;
  rumble.resonance = 0.3f;
  rumble.gain = 2.5f;
  RenderNote(&mix, rumble, 0, Frames(1.45f), 63.0f, 1.0f, 0.0f);
  FinishMix(&mix, 0.6f, 0.8f, 1, 0.0f, 0.0f);
  ToMono(&mix, 1.6f, out);
}

void MetalCrash(std::vector<float>* out) {
  Mix mix = NewMix(1.3f);
  Rng rng{0xc416u};
  AddSample(&mix, MakeKick(130.0f, 45.0f, 0.1f, 1.0f, &rng), 0, 0.8f, 0.0f);
  AddSample(&mix, MakeCrash(0.3f, &rng), 0, 0.9f, 0.0f);
  const float hz[8] = {412.0f, 1031.0f, 1587.0f, 2243.0f, 2977.0f, 3619.0f, 4451.0f, 5303.0f};
  const float gains[8] = {0.35f, 0.3f, 0.28f, 0.25f, 0.2f, 0.18f, 0.15f, 0.12f};
  const float decays[8] = {0.35f, 0.3f, 0.28f, 0.22f, 0.2f, 0.16f, 0.12f, 0.1f};
  // The eight partials are not whole multiples of 412 Hz, which gives the metallic ring. They last
  // 1 s inside a 1.3 s mix, so the last 0.3 s is left for the tail after FinishMix.
  AddPartials(&mix, hz, gains, decays, 8, 0.0f, 1.0f);
  FinishMix(&mix, 0.5f, 0.75f, 1, 0.0f, 0.0f);
  ToMono(&mix, 1.4f, out);
}

void SwordSwing(std::vector<float>* out) {
  Mix mix = NewMix(0.6f);
  const float swing = 0.26f;
  // sin(πt/0.26) rises from 0 to 1 at 0.13 s and falls back to 0 at 0.26 s. The centre therefore
  // sweeps 500 → 3700 → 500 Hz, and the sin² level fades in and out to silence at both ends.
  const std::vector<float> whoosh = SweptNoise(
      swing, 0x5a0du, 0.55f,
      [swing](float t) { return 500.0f + 3200.0f * std::sin(3.14159f * t / swing); },
      [swing](float t) {
        const float s = std::sin(3.14159f * t / swing);
        return s * s;
      });
  AddMono(&mix, whoosh, 0.0f, 1.4f);
  // The blade rings once it is out.
  const float hz[5] = {2793.0f, 3968.0f, 5274.0f, 6644.0f, 8210.0f};
  const float gains[5] = {0.22f, 0.2f, 0.17f, 0.12f, 0.08f};
  const float decays[5] = {0.22f, 0.18f, 0.15f, 0.1f, 0.08f};
  // The blade partials start at 0.07 s, while the whoosh is still rising.
  AddPartials(&mix, hz, gains, decays, 5, 0.07f, 0.4f);
  FinishMix(&mix, 0.4f, 0.6f, 1, 0.0f, 0.0f);
  ToMono(&mix, 0.0f, out);
}

void PowerUp(std::vector<float>* out) {
  Mix mix = NewMix(0.75f);
  Patch p;
  p.wave = Wave::Pulse25;
  p.wave2 = Wave::Sine;
  p.mix2 = 0.6f;
  p.octave2 = 12.0f;
  p.amp = {0.002f, 0.12f, 0.0f, 0.08f};
  p.cutoff = 5000.0f;
  p.envCutoff = 4000.0f;
  p.filterDecay = 0.05f;
  p.gain = 0.35f;
  p.echoSend = 0.35f;
  p.reverbSend = 0.3f;
  const float notes[6] = {79.0f, 83.0f, 86.0f, 91.0f, 95.0f, 98.0f};
  for (int k = 0; k < 6; ++k) {
    // The six ascending notes start 0.045 s apart and each lasts 0.05 s, so neighbours overlap by
    // 5 ms. Velocity rises from 0.7 to 0.95, and the notes alternate between the two sides.
    RenderNote(&mix, p, Frames(0.045f * k), Frames(0.05f), notes[k], 0.7f + 0.05f * k,
               k % 2 == 0 ? -0.3f : 0.3f);
  }
  FinishMix(&mix, 0.4f, 0.6f, Frames(0.07f), 0.35f, 0.5f);
  ToMono(&mix, 0.0f, out);
}

void Tick(std::vector<float>* out) {
  Mix mix = NewMix(0.05f);
  Patch p;
  p.wave = Wave::Square;
  p.amp = {0.001f, 0.01f, 0.0f, 0.02f};
  p.cutoff = 8000.0f;
  p.gain = 0.5f;
  // The 0.018 s note sits in a 0.05 s buffer, which leaves room for its 0.02 s release.
  RenderNote(&mix, p, 0, Frames(0.018f), 96.0f, 1.0f, 0.0f);
  FinishMix(&mix, 0.0f, 0.5f, 1, 0.0f, 0.0f);
  ToMono(&mix, 0.0f, out);
}

void Confirm(std::vector<float>* out) {
  Mix mix = NewMix(0.55f);
  Patch bell;
  bell.wave = Wave::Sine;
  bell.wave2 = Wave::Triangle;
  bell.mix2 = 0.35f;
  bell.octave2 = 24.0f;  // two octaves up: the bright glint of the chime
  bell.amp = {0.002f, 0.18f, 0.0f, 0.12f};
  bell.cutoff = 12000.0f;
  bell.gain = 0.45f;
  bell.reverbSend = 0.35f;
  Patch edge;
  edge.wave = Wave::Square;
  edge.amp = {0.002f, 0.05f, 0.0f, 0.05f};
  edge.cutoff = 6000.0f;
  edge.gain = 0.15f;
  // Each chime step is a bell note with a short square edge on the same note: note 88 at 0, then
  // note 95 at 0.07 s. The second step rings for 0.3 s.
  RenderNote(&mix, bell, 0, Frames(0.07f), 88.0f, 0.8f, 0.0f);
  RenderNote(&mix, edge, 0, Frames(0.05f), 88.0f, 1.0f, 0.0f);
  RenderNote(&mix, bell, Frames(0.07f), Frames(0.3f), 95.0f, 1.0f, 0.0f);
  RenderNote(&mix, edge, Frames(0.07f), Frames(0.06f), 95.0f, 1.0f, 0.0f);
  FinishMix(&mix, 0.35f, 0.6f, 1, 0.0f, 0.0f);
  ToMono(&mix, 0.0f, out);
}

void BeamBlast(std::vector<float>* out) {
  Mix mix = NewMix(1.1f);
  Rng rng{0xd004u};
  AddSample(&mix, MakeKick(110.0f, 30.0f, 0.3f, 1.0f, &rng), 0, 1.0f, 0.0f);
  Patch growl;
  growl.wave = Wave::Saw;
  growl.wave2 = Wave::Saw;
  growl.mix2 = 1.0f;
  growl.detune = 35.0f;
  growl.octave2 = -12.0f;
  growl.amp = {0.003f, 0.35f, 0.0f, 0.25f};
  growl.cutoff = 250.0f;
  growl.envCutoff = 2500.0f;
  growl.filterDecay = 0.15f;
  growl.resonance = 0.5f;
  growl.pitchDrop = 12.0f;
  growl.pitchTime = 0.1f;
  growl.vibratoDepth = 0.6f;
  growl.vibratoRate = 24.0f;
  growl.vibratoDelay = 0.0f;
  growl.gain = 0.6f;
  // With octave2 at -12, the second saw sounds an octave below note 33, detuned against the first.
  RenderNote(&mix, growl, 0, Frames(0.75f), 33.0f, 1.0f, 0.0f);
  Patch blast;
  blast.wave = Wave::Noise;
  blast.amp = {0.001f, 0.2f, 0.0f, 0.2f};
  blast.cutoff = 300.0f;
  blast.envCutoff = 5000.0f;
  blast.filterDecay = 0.09f;
  blast.gain = 0.9f;
  RenderNote(&mix, blast, 0, Frames(0.6f), 60.0f, 1.0f, 0.0f);
  FinishMix(&mix, 0.3f, 0.75f, 1, 0.0f, 0.0f);
  ToMono(&mix, 2.0f, out);
}

void ChargeWhine(std::vector<float>* out) {
  // Exactly 0.3 s, starting and ending at silence: the game plays it three
  // times back to back.
  const int n = Frames(0.3f);
  // The output is written directly, without a Mix, so nothing added later can stretch it past its
  // exact length.
  out->assign(n, 0.0f);
  Svf f;
  float phase = 0.0f, phase2 = 0.25f;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    const float u = t / 0.3f;
    // The pitch rises exponentially over the 0.3 s, from 280 Hz to 280·2^2.6, about 1700 Hz.
    const float hz = 280.0f * std::pow(2.0f, 2.6f * u);
    const float step = hz / kSampleRate;
    phase += step;
    // Both phases wrap into [0, 1). phase2 runs twice as fast, an octave up, and starts a quarter
    // cycle ahead.
    phase -= std::floor(phase);
    phase2 += 2.0f * step;
    phase2 -= std::floor(phase2);
    if (i % 16 == 0) {
      SetSvf(&f, 1200.0f + 5000.0f * u, 0.5f);
    }
    RunSvf(&f, SawBlep(phase, step) + 0.5f * std::sin(kTwoPi * phase2));
    // The tremolo swings the gain between 0.5 and 1.0 at 32 Hz.
    const float tremolo = 0.75f + 0.25f * std::sin(kTwoPi * 32.0f * t);
    const float fadeIn = std::min(1.0f, t / 0.01f);
    // Fades in over the first 10 ms and out over the last 30 ms. At t = 0.29 s the fade-out factor
    // is 0.33.
    const float fadeOut = std::min(1.0f, (0.3f - t) / 0.03f);
    (*out)[i] = f.low * tremolo * fadeIn * fadeOut * (0.6f + 0.4f * u);
  }
}

void Thump(std::vector<float>* out) {
  Mix mix = NewMix(0.32f);
  Rng rng{0xd021u};
  // The kick sweeps from 220 Hz to 55 Hz. A short, low square note with a falling pitch adds the
  // body under it.
  AddSample(&mix, MakeKick(220.0f, 55.0f, 0.07f, 1.0f, &rng), 0, 1.0f, 0.0f);
  Patch p;
  p.wave = Wave::Square;
  p.amp = {0.001f, 0.05f, 0.0f, 0.05f};
  p.cutoff = 400.0f;
  p.envCutoff = 1800.0f;
  p.filterDecay = 0.03f;
  p.pitchDrop = 12.0f;
  p.pitchTime = 0.03f;
  p.gain = 0.35f;
  RenderNote(&mix, p, 0, Frames(0.1f), 40.0f, 1.0f, 0.0f);
  FinishMix(&mix, 0.0f, 0.5f, 1, 0.0f, 0.0f);
  ToMono(&mix, 1.5f, out);
}

// Peaks: three overlapping voices of one effect stay below full scale
// (3 x -11 dBFS is -1.5 dBFS at worst). Menu ticks sit lower still.
const EffectDef kEffects[] = {
    {"sound/pi74.dat", -14.0f, Blip},
    {"sound/shoot07.dat", -11.0f, DamageZap},
    {"sound/bom06.dat", -11.0f, Explosion},
    {"sound/bom12.dat", -11.0f, BigExplosion},
    {"sound/crash16_c.dat", -11.0f, MetalCrash},
    {"sound/mecha06.dat", -11.0f, SwordSwing},
    {"sound/power14.dat", -12.0f, PowerUp},
    {"sound/pi38.dat", -15.0f, Tick},
    {"sound/cursor08.dat", -12.0f, Confirm},
    {"sound/don04.dat", -11.0f, BeamBlast},
    {"sound/mecha20.dat", -13.0f, ChargeWhine},
    {"sound/don21.dat", -11.0f, Thump},
};

}  // namespace

const EffectDef* SoundEffects(int* count) {
  *count = static_cast<int>(sizeof(kEffects) / sizeof(kEffects[0]));
  return kEffects;
}
