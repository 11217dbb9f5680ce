// Oscillators, filters, envelopes, drums, reverb and echo for the generated
// sounds. Per-sample work stays cheap (phase accumulators, no sine tables in
// the hot path of the saw and square voices); pitch, vibrato and filter
// cutoff move at a control rate of one update per 16 frames.
#include "audio_synth.h"

#include <algorithm>
#include <cmath>

namespace {

// RenderNote holds step1, step2 and the filter coefficients for this many frames, so vibrato,
// pitch drops and filter sweeps move in steps of this size.
constexpr int kControlFrames = 16;
constexpr float kTwoPi = 6.28318530717958647f;

float Clamp(float v, float lo, float hi) {
  return std::min(hi, std::max(lo, v));
}

// Index of frame `frame` in the mix, or -1 when it falls outside a
// non-looping mix.
int64_t MixIndex(const Mix& mix, int64_t frame) {
  // A looping mix wraps any frame, including negative ones. C++ % keeps the sign of the dividend,
  // so with frames 1000 and frame -5, m is -5 and the result is 995. A looping mix needs frames >
  // 0.
  if (mix.loop) {
    const int64_t m = frame % mix.frames;
    return m < 0 ? m + mix.frames : m;
  }
  return (frame >= 0 && frame < mix.frames) ? frame : -1;
}

// phase lies in [0, 1) and step is the per-frame phase increment that the BLEP corrections need.
// Only Wave::Noise draws from rng, one value per call.
float Oscillator(Wave wave, float phase, float step, float width, Rng* rng) {
  switch (wave) {
    case Wave::Sine:
      return std::sin(kTwoPi * phase);
    // The triangle reaches -1 at phase 0 and +1 at phase 0.5.
    case Wave::Triangle:
      // Its harmonics fall by 12 dB per octave: aliasing stays inaudible.
      return 1.0f - 4.0f * std::fabs(phase - 0.5f);
    case Wave::Saw:
      return SawBlep(phase, step);
    case Wave::Square:
      return SquareBlep(phase, step, width);
    case Wave::Pulse25:
      return SquareBlep(phase, step, 0.25f);
    case Wave::Noise:
      return NextNoise(rng);
  }
  return 0.0f;
}

// Constant-power pan: left² + right² is always 1. Pan -1 gives angle 0 (left 1, right 0), pan 0
// gives π/4 (both about 0.707), and pan +1 gives π/2.
void PanGains(float pan, float* left, float* right) {
  const float angle = (Clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * static_cast<float>(kPi);
  *left = std::cos(angle);
  *right = std::sin(angle);
}

// Fades the last frames of a one-shot so it never ends on a step.
void FadeTail(std::vector<float>* data, int frames) {
  // frames is clamped to the buffer size, and frames <= 0 leaves the data untouched. The ramp
  // reaches exactly 0 on the last sample: with n = 4 the factors are 0.75, 0.5, 0.25, 0.
  const int n = std::min<int>(frames, static_cast<int>(data->size()));
  const int base = static_cast<int>(data->size()) - n;
  for (int i = 0; i < n; ++i) {
    (*data)[base + i] *= 1.0f - static_cast<float>(i + 1) / static_cast<float>(n);
  }
}

// A circular delay line. store is the one-pole lowpass state in the feedback path, which damps the
// repeats.
struct Comb {
  std::vector<float> line;
  int pos = 0;
  float store = 0;
};

struct Allpass {
  std::vector<float> line;
  int pos = 0;
};

// Returns the sample written line.size() frames earlier. A larger damp gives a darker tail, and
// feedback sets how slowly the tail decays. line must not be empty.
float RunComb(Comb* c, float in, float feedback, float damp) {
  const float out = c->line[c->pos];
  c->store = out * (1.0f - damp) + c->store * damp;
  c->line[c->pos] = in + c->store * feedback;
  if (++c->pos == static_cast<int>(c->line.size())) {
    c->pos = 0;
  }
  return out;
}

// Allpass diffuser with a fixed gain of 0.5. It smears the comb output without colouring its
// overall spectrum.
float RunAllpass(Allpass* a, float in) {
  const float delayed = a->line[a->pos];
  const float out = delayed - in;
  a->line[a->pos] = in + delayed * 0.5f;
  if (++a->pos == static_cast<int>(a->line.size())) {
    a->pos = 0;
  }
  return out;
}

// Soft knee: linear below 70 % of the ceiling, then a tanh curve that never
// reaches the ceiling.
float SoftClip(float x, float ceiling) {
  // Slope and value match at the knee because tanh'(0) is 1. With ceiling 1, x = 1 maps to 0.7 +
  // 0.3·tanh(1) ≈ 0.928.
  const float knee = ceiling * 0.7f;
  const float a = std::fabs(x);
  if (a <= knee) {
    return x;
  }
  const float span = ceiling - knee;
  const float y = knee + span * std::tanh((a - knee) / span);
  return x < 0 ? -y : y;
}

}  // namespace

// Xorshift32. A state of 0 stays 0 for ever, which is why RenderNote forces its seed to 1 in that
// case. The bits are read as a signed int32 and scaled into [-1, 1).
float NextNoise(Rng* rng) {
  uint32_t x = rng->state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rng->state = x;
  return static_cast<float>(static_cast<int32_t>(x)) * (1.0f / 2147483648.0f);
}

// Residual that rounds off a unit jump within one step of a wrap at phase 0. At t = 0 it returns
// -1, and just below t = 1 it approaches +1. dt must stay under 0.5 so the two branches cannot
// overlap.
float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

float SawBlep(float phase, float step) {
  // The naive saw runs from -1 up to 1 and then jumps. The residual pulls both sides of the jump
  // toward 0, which removes most of the aliasing.
  return 2.0f * phase - 1.0f - PolyBlep(phase, step);
}

float SawNaive(float phase) {
  // Uncorrected ramp from -1 to 1, so it aliases at high pitches.
  return 2.0f * phase - 1.0f;
}

float SquareBlep(float phase, float step, float width) {
  // The rising edge sits at phase 0. Shifting the phase by 1 - width moves the falling edge to 0
  // too, so one PolyBlep shape serves both edges.
  float v = phase < width ? 1.0f : -1.0f;
  v += PolyBlep(phase, step);
  float falling = phase + 1.0f - width;
  if (falling >= 1.0f) {
    falling -= 1.0f;
  }
  v -= PolyBlep(falling, step);
  // A pulse that is not square carries a DC offset; remove it.
  return v - (2.0f * width - 1.0f);
}

// Trapezoidal state-variable filter. Capping the cutoff at 0.45 of the sample rate keeps tan
// finite. k = 2 - 2·resonance: resonance 0 gives k = 2, and the 0.95 cap gives k = 0.1, which is
// just short of self-oscillation.
void SetSvf(Svf* f, float cutoffHz, float resonance) {
  const float fc = Clamp(cutoffHz, 20.0f, 0.45f * kSampleRate);
  f->g = std::tan(static_cast<float>(kPi) * fc / kSampleRate);
  f->k = 2.0f - 2.0f * Clamp(resonance, 0.0f, 0.95f);
  f->a1 = 1.0f / (1.0f + f->g * (f->g + f->k));
  f->a2 = f->g * f->a1;
  f->a3 = f->g * f->a2;
}

// Advances the filter by one sample. ic1 and ic2 are the integrator states, and all three outputs
// come from the same step.
void RunSvf(Svf* f, float in) {
  const float v3 = in - f->ic2;
  const float v1 = f->a1 * f->ic1 + f->a2 * v3;
  const float v2 = f->ic2 + f->a2 * f->ic1 + f->a3 * v3;
  f->ic1 = 2.0f * v1 - f->ic1;
  f->ic2 = 2.0f * v2 - f->ic2;
  f->low = v2;
  f->band = v1;
  f->high = in - f->k * v1 - v2;
}

float MidiToHz(float note) {
  // Note 69 gives 440 Hz, 81 gives 880 Hz, and 57 gives 220 Hz.
  return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// Must come before RenderNote and AddSample. reverb and echo are mono send buses that FinishMix
// later consumes.
void InitMix(Mix* mix, int frames, bool loop) {
  mix->frames = frames;
  mix->loop = loop;
  mix->left.assign(frames, 0.0f);
  mix->right.assign(frames, 0.0f);
  mix->reverb.assign(frames, 0.0f);
  mix->echo.assign(frames, 0.0f);
}

void RenderNote(Mix* mix, const Patch& p, int64_t start, int gateFrames, float midiNote,
                float velocity, float pan) {
  const float sr = static_cast<float>(kSampleRate);
  // At least 2 ms in and 3 ms out: no note may start or stop on a step.
  const int attack = std::max(88, static_cast<int>(p.amp.attack * sr));
  const int release = std::max(132, static_cast<int>(p.amp.release * sr));
  const int gate = std::max(1, gateFrames);
  const int total = gate + release;
  // Per-frame factors that shrink decayPart and filterEnv by a factor of e every amp.decay and
  // filterDecay seconds.
  const float decayMul = std::exp(-1.0f / std::max(1.0f, p.amp.decay * sr));
  const float filterMul = std::exp(-1.0f / std::max(1.0f, p.filterDecay * sr));
  const float baseHz = MidiToHz(midiNote);
  // octave2 is counted in semitones and detune in cents. For example, detune 7 with octave2 12
  // gives 2^(12.07/12) ≈ 2.008.
  const float ratio2 = std::pow(2.0f, (p.detune / 100.0f + p.octave2) / 12.0f);
  float panL = 0, panR = 0;
  PanGains(pan, &panL, &panR);
  const float amp = p.gain * velocity;

  // The seed depends only on the start frame and the note. Noise voices are therefore the same
  // whatever order the notes are rendered in.
  Rng rng{static_cast<uint32_t>(start * 2654435761u) ^ static_cast<uint32_t>(midiNote * 977.0f) ^
          0x9E3779B9u};
  if (rng.state == 0) {
    rng.state = 1;
  }
  Svf filter;
  // The second oscillator starts out of phase with the first, so a detuned pair does not begin
  // with a summed spike.
  float phase1 = 0.0f, phase2 = 0.37f;
  float step1 = 0.0f, step2 = 0.0f;
  // The part of the envelope above sustain. It starts at 1 - sustain, so the level is 1 when the
  // attack ends.
  float decayPart = 1.0f - p.amp.sustain;
  float filterEnv = 1.0f;
  float level = 0.0f, releaseFrom = 0.0f;

  int64_t index = MixIndex(*mix, start);
  for (int i = 0; i < total; ++i) {
    if (i % kControlFrames == 0) {
      const float t = static_cast<float>(i) / sr;
      float semis = 0.0f;
      if (p.vibratoDepth > 0.0f) {
        // Vibrato fades in over 0.15 s, beginning vibratoDelay seconds into the note.
        const float fade = Clamp((t - p.vibratoDelay) / 0.15f, 0.0f, 1.0f);
        semis += p.vibratoDepth * fade * std::sin(kTwoPi * p.vibratoRate * t);
      }
      if (p.pitchDrop != 0.0f) {
        semis += p.pitchDrop * std::exp(-t / std::max(0.001f, p.pitchTime));
      }
      const float hz = baseHz * std::pow(2.0f, semis / 12.0f);
      // The 0.45 cap keeps each step below Nyquist and dt under 0.5, as PolyBlep needs.
      step1 = std::min(0.45f, hz / sr);
      step2 = std::min(0.45f, hz * ratio2 / sr);
      SetSvf(&filter, p.cutoff + p.keyTrack * hz + p.envCutoff * filterEnv, p.resonance);
    }
    filterEnv *= filterMul;

    if (i < gate) {
      // Decay only starts after the attack. If the gate closes mid-attack, the release starts from
      // the partial level.
      if (i < attack) {
        level = static_cast<float>(i) / static_cast<float>(attack);
      } else {
        decayPart *= decayMul;
        level = p.amp.sustain + decayPart;
      }
      releaseFrom = level;
    } else {
      // Quadratic release from releaseFrom. u runs from 1 at the gate down to 1/release on the
      // last frame.
      const float u = 1.0f - static_cast<float>(i - gate) / static_cast<float>(release);
      level = releaseFrom * u * u;
    }

    float v = Oscillator(p.wave, phase1, step1, p.width, &rng);
    if (p.mix2 > 0.0f) {
      v += p.mix2 * Oscillator(p.wave2, phase2, step2, p.width, &rng);
    }
    phase1 += step1;
    if (phase1 >= 1.0f) {
      phase1 -= 1.0f;
    }
    phase2 += step2;
    if (phase2 >= 1.0f) {
      phase2 -= 1.0f;
    }
    RunSvf(&filter, v);
    // filterMode 0 takes the lowpass output, 1 the bandpass output, and any other value the
    // highpass output.
    const float out = (p.filterMode == 0   ? filter.low
                       : p.filterMode == 1 ? filter.band
                                           : filter.high) *
                      level * amp;

    if (index >= 0) {
      mix->left[index] += out * panL;
      mix->right[index] += out * panR;
      mix->reverb[index] += out * p.reverbSend;
      mix->echo[index] += out * p.echoSend;
      // A looping mix wraps to frame 0. A one-shot stops writing when it reaches the end.
      if (++index == mix->frames) {
        index = mix->loop ? 0 : -1;
      }
    } else if (!mix->loop && start + i + 1 >= 0) {
      index = MixIndex(*mix, start + i + 1);
    }
  }
}

void AddSample(Mix* mix, const Sample& sample, int64_t start, float gain, float pan) {
  float panL = 0, panR = 0;
  PanGains(pan, &panL, &panR);
  const int64_t count = static_cast<int64_t>(sample.data.size());
  int64_t i = 0;
  // A one-shot skips the part of the sample that falls before frame 0. A loop instead wraps a
  // negative start to the end of the mix.
  if (!mix->loop && start < 0) {
    i = -start;
  }
  int64_t index = MixIndex(*mix, start + i);
  for (; i < count && index >= 0; ++i) {
    const float v = sample.data[i] * gain;
    mix->left[index] += v * panL;
    mix->right[index] += v * panR;
    mix->reverb[index] += v * sample.reverbSend;
    mix->echo[index] += v * sample.echoSend;
    if (++index == mix->frames) {
      index = mix->loop ? 0 : -1;
    }
  }
}

Sample MakeKick(float startHz, float endHz, float decay, float click, Rng* rng) {
  Sample s;
  // For example, decay 0.2 asks for 1.2 s, which the 0.6 s cap cuts down. The pitch glides from
  // startHz to endHz with a 30 ms time constant. The rng is advanced once per frame.
  const int n = static_cast<int>(std::min(0.6f, decay * 6.0f) * kSampleRate);
  s.data.resize(n);
  float phase = 0.0f;
  Svf clickFilter;
  SetSvf(&clickFilter, 3000.0f, 0.1f);
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    const float hz = endHz + (startHz - endHz) * std::exp(-t / 0.03f);
    phase += hz / kSampleRate;
    phase -= std::floor(phase);
    const float attack = std::min(1.0f, t / 0.001f);
    RunSvf(&clickFilter, NextNoise(rng));
    const float body = std::sin(kTwoPi * phase) * std::exp(-t / decay);
    // A touch of saturation gives the body some harmonics to cut through.
    s.data[i] = attack * (std::tanh(1.6f * body) + click * clickFilter.low * std::exp(-t / 0.004f));
  }
  FadeTail(&s.data, 220);
  return s;
}

Sample MakeSnare(float toneHz, float noiseDecay, float brightness, Rng* rng) {
  Sample s;
  // The sample lasts six noise time constants. The tone starts at 1.5 × toneHz and settles within
  // a few tens of milliseconds. The noise is band-limited between about 900 and 7000 Hz at
  // brightness 0, and 2400 to 12000 Hz at brightness 1.
  const int n = static_cast<int>(noiseDecay * 6.0f * kSampleRate);
  s.data.resize(n);
  Svf hp, lp;
  SetSvf(&hp, 900.0f + 1500.0f * brightness, 0.2f);
  SetSvf(&lp, 7000.0f + 5000.0f * brightness, 0.1f);
  float phase = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    const float hz = toneHz * (1.0f + 0.5f * std::exp(-t / 0.008f));
    phase += hz / kSampleRate;
    phase -= std::floor(phase);
    const float tone = std::sin(kTwoPi * phase) * std::exp(-t / 0.045f);
    RunSvf(&hp, NextNoise(rng));
    RunSvf(&lp, hp.high);
    const float noise = lp.low * std::exp(-t / noiseDecay);
    const float attack = std::min(1.0f, t / 0.0008f);
    s.data[i] = attack * (0.55f * tone + 0.9f * noise);
  }
  FadeTail(&s.data, 220);
  return s;
}

Sample MakeHat(float decay, float cutoffHz, Rng* rng) {
  Sample s;
  const int n = static_cast<int>(decay * 6.0f * kSampleRate);
  s.data.resize(n);
  Svf hp;
  SetSvf(&hp, cutoffHz, 0.35f);
  // Six detuned square partials (the classic metallic cluster) under the noise.
  const float ratios[6] = {1.0f, 1.4471f, 1.6170f, 1.9265f, 2.5028f, 2.6637f};
  float phases[6] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    float metal = 0.0f;
    for (int k = 0; k < 6; ++k) {
      // The partials sit at 410 Hz times each ratio, and they are added unfiltered before the
      // highpass.
      const float step = 410.0f * ratios[k] / kSampleRate;
      phases[k] += step;
      phases[k] -= std::floor(phases[k]);
      metal += SquareBlep(phases[k], step, 0.5f);
    }
    RunSvf(&hp, 0.7f * NextNoise(rng) + 0.12f * metal);
    const float attack = std::min(1.0f, t / 0.0005f);
    s.data[i] = attack * hp.high * std::exp(-t / decay);
  }
  FadeTail(&s.data, 220);
  return s;
}

Sample MakeCrash(float decay, Rng* rng) {
  Sample s;
  // The envelope has two parts: 60 % decays with the decay argument and 40 % with an 80 ms time
  // constant. The longer 2000-frame fade suits its long tail.
  const int n = static_cast<int>(decay * 4.0f * kSampleRate);
  s.data.resize(n);
  Svf hp, lp;
  SetSvf(&hp, 3500.0f, 0.2f);
  SetSvf(&lp, 12000.0f, 0.0f);
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    RunSvf(&hp, NextNoise(rng));
    RunSvf(&lp, hp.high);
    const float attack = std::min(1.0f, t / 0.002f);
    const float env = 0.6f * std::exp(-t / decay) + 0.4f * std::exp(-t / 0.08f);
    s.data[i] = attack * lp.low * env;
  }
  FadeTail(&s.data, 2000);
  s.reverbSend = 0.3f;
  return s;
}

Sample MakeTom(float startHz, float endHz, float decay) {
  Sample s;
  // A pure sine with no noise, so no rng is needed. It lasts five decay time constants.
  const int n = static_cast<int>(decay * 5.0f * kSampleRate);
  s.data.resize(n);
  float phase = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    const float hz = endHz + (startHz - endHz) * std::exp(-t / 0.06f);
    phase += hz / kSampleRate;
    phase -= std::floor(phase);
    const float attack = std::min(1.0f, t / 0.001f);
    s.data[i] = attack * std::sin(kTwoPi * phase) * std::exp(-t / decay);
  }
  FadeTail(&s.data, 220);
  s.reverbSend = 0.25f;
  return s;
}

void FinishMix(Mix* mix, float reverbLevel, float roomSize, int echoFrames, float echoFeedback,
               float echoLevel) {
  // Adds the reverb and echo buses into left and right, then frees them. After this the mix can
  // take no more notes or samples.
  const int n = mix->frames;
  // Freeverb-style tank: four damped combs and two allpasses per side, the
  // right side a little longer for width.
  const int combLengths[4] = {1116, 1188, 1277, 1356};
  const int allpassLengths[2] = {556, 441};
  Comb combs[2][4];
  Allpass allpasses[2][2];
  for (int side = 0; side < 2; ++side) {
    for (int k = 0; k < 4; ++k) {
      // Each right-side line is 23 frames longer, so the two sides decorrelate.
      combs[side][k].line.assign(combLengths[k] + side * 23, 0.0f);
    }
    for (int k = 0; k < 2; ++k) {
      allpasses[side][k].line.assign(allpassLengths[k] + side * 23, 0.0f);
    }
  }
  // Clamped to at least 1 frame so the echo lines are never empty.
  const int echoLength = std::max(1, echoFrames);
  std::vector<float> echoL(echoLength, 0.0f), echoR(echoLength, 0.0f);
  int echoPos = 0;
  float echoTone = 0.0f;

  // A loop runs the effects for two laps and keeps the second: its first
  // frames then hold the tails of the loop's last ones.
  const int laps = mix->loop ? 2 : 1;
  for (int lap = 0; lap < laps; ++lap) {
    const bool keep = lap == laps - 1;
    for (int i = 0; i < n; ++i) {
      // Fixed input gain into the tank. roomSize acts as the comb feedback and 0.35 as its
      // damping.
      const float in = mix->reverb[i] * 0.05f;
      float wet[2];
      for (int side = 0; side < 2; ++side) {
        float acc = 0.0f;
        for (int k = 0; k < 4; ++k) {
          acc += RunComb(&combs[side][k], in, roomSize, 0.35f);
        }
        acc = RunAllpass(&allpasses[side][0], acc);
        wet[side] = RunAllpass(&allpasses[side][1], acc);
      }
      const float l = echoL[echoPos];
      const float r = echoR[echoPos];
      // The repeats darken a little, like a tape echo.
      echoTone += 0.35f * (r - echoTone);
      // Ping-pong echo. The left line takes the send plus the darkened right output, and the right
      // line takes the left output. Repeats arrive left first, then right, one echoLength apart.
      echoL[echoPos] = mix->echo[i] + echoTone * echoFeedback;
      echoR[echoPos] = l * echoFeedback;
      if (++echoPos == echoLength) {
        echoPos = 0;
      }
      if (keep) {
        mix->left[i] += reverbLevel * wet[0] + echoLevel * l;
        mix->right[i] += reverbLevel * wet[1] + echoLevel * r;
      }
    }
  }
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<float>().swap(mix->reverb);
  std::vector<float>().swap(mix->echo);
}

// Both channels are pooled into one mean. A full-scale ±1 square gives 0 dB, and a unit sine gives
// about -3.01 dB. Empty or silent input returns -200.
float RmsDb(const std::vector<float>& a, const std::vector<float>* b) {
  double sum = 0.0;
  size_t count = a.size();
  for (float v : a) {
    sum += static_cast<double>(v) * v;
  }
  if (b != nullptr) {
    for (float v : *b) {
      sum += static_cast<double>(v) * v;
    }
    count += b->size();
  }
  if (count == 0 || sum <= 0.0) {
    return -200.0f;
  }
  return static_cast<float>(10.0 * std::log10(sum / static_cast<double>(count)));
}

float PeakDb(const std::vector<float>& a, const std::vector<float>* b) {
  float peak = 0.0f;
  for (float v : a) {
    peak = std::max(peak, std::fabs(v));
  }
  if (b != nullptr) {
    for (float v : *b) {
      peak = std::max(peak, std::fabs(v));
    }
  }
  // A peak of 0.5 gives about -6.02 dB.
  return peak > 0.0f ? 20.0f * std::log10(peak) : -200.0f;
}

float MasterToLoudness(std::vector<float>* left, std::vector<float>* right, float targetRmsDb,
                       float ceilingDb) {
  // right is dereferenced here, so it must not be null. The first gain ignores clipping: an RMS of
  // -25 against a -19 target starts at +6 dB. Each pass then adds the error measured on the
  // clipped signal, and the function returns the final gain in dB.
  const float ceiling = std::pow(10.0f, ceilingDb / 20.0f);
  float gainDb = targetRmsDb - RmsDb(*left, right);
  // The soft knee takes a little loudness off the peaks: measure the clipped
  // result and correct the gain a few times.
  for (int pass = 0; pass < 3; ++pass) {
    const float gain = std::pow(10.0f, gainDb / 20.0f);
    double sum = 0.0;
    for (const std::vector<float>* channel : {left, right}) {
      for (float v : *channel) {
        const double c = SoftClip(v * gain, ceiling);
        sum += c * c;
      }
    }
    const double count = static_cast<double>(left->size() + right->size());
    const float rms = static_cast<float>(10.0 * std::log10(std::max(1e-20, sum / count)));
    gainDb += targetRmsDb - rms;
  }
  const float gain = std::pow(10.0f, gainDb / 20.0f);
  for (std::vector<float>* channel : {left, right}) {
    for (float& v : *channel) {
      v = SoftClip(v * gain, ceiling);
    }
  }
  return gainDb;
}

void NormalizePeak(std::vector<float>* mono, float peakDb) {
  // The fade is applied first so the measured peak already includes it. A silent buffer is left
  // unscaled. With peakDb -11 and a measured peak of 0.5, the gain is about 0.2818 / 0.5 ≈ 0.564.
  FadeTail(mono, 256);
  const float peak = std::pow(10.0f, PeakDb(*mono, nullptr) / 20.0f);
  if (peak <= 0.0f) {
    return;
  }
  const float gain = std::pow(10.0f, peakDb / 20.0f) / peak;
  for (float& v : *mono) {
    v *= gain;
  }
}
