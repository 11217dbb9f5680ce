// The small synthesizer behind the game's music and sound effects.
//
// Everything renders into float buffers at 44.1 kHz. A `Mix` holds the dry
// stereo signal and two mono send buses (reverb and echo) that are turned into
// stereo by `FinishMix`. A looping mix wraps every write around its end, so a
// note or a reverb tail that runs past the last frame sounds again at the
// start, and the loop joins without a click.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// xorshift32: fixed seeds make every noise burst the same on every run.
struct Rng {
  uint32_t state;
};
float NextNoise(Rng* rng);  // uniform in [-1, 1)

// Band-limited oscillator waves (PolyBLEP corrected saw and square). `phase`
// is in [0, 1), `step` is frequency / sample rate.
enum class Wave { Sine, Triangle, Saw, Square, Pulse25, Noise };
float PolyBlep(float phase, float step);
float SawBlep(float phase, float step);
float SquareBlep(float phase, float step, float width);
// The naive forms, kept for the band-limiting check.
float SawNaive(float phase);

// Topology-preserving state-variable filter (stable under fast cutoff
// changes). Set the cutoff, then feed samples; all three outputs come at once.
struct Svf {
  float g = 0, k = 1.4f, a1 = 0, a2 = 0, a3 = 0;
  float ic1 = 0, ic2 = 0;
  float low = 0, band = 0, high = 0;
};
void SetSvf(Svf* f, float cutoffHz, float resonance);  // resonance 0 (flat) .. 0.95
void RunSvf(Svf* f, float in);

// Attack and release are linear ramps, decay falls exponentially towards the
// sustain level; every note therefore starts and ends at silence.
struct Adsr {
  float attack;   // seconds
  float decay;    // seconds (time constant)
  float sustain;  // 0..1
  float release;  // seconds
};

struct Patch {
  Wave wave = Wave::Saw;
  Wave wave2 = Wave::Saw;  // second oscillator
  float mix2 = 0.0f;       // its level (0 = off)
  float detune = 0.0f;     // cents of the second oscillator
  float octave2 = 0.0f;    // semitones added to the second oscillator
  float width = 0.5f;      // pulse width of Square
  Adsr amp = {0.005f, 0.3f, 0.7f, 0.08f};
  int filterMode = 0;          // 0 low-pass, 1 band-pass, 2 high-pass
  float cutoff = 2000.0f;      // Hz, the filter's resting point
  float keyTrack = 0.0f;       // cutoff += keyTrack * note frequency
  float envCutoff = 0.0f;      // Hz added at the note's start, fading with filterDecay
  float filterDecay = 0.2f;    // seconds
  float resonance = 0.1f;      // 0 .. 0.95
  float vibratoDepth = 0.0f;   // semitones
  float vibratoRate = 5.5f;    // Hz
  float vibratoDelay = 0.25f;  // seconds before the vibrato fades in
  float pitchDrop = 0.0f;      // semitones above the note at its start
  float pitchTime = 0.02f;     // seconds (time constant) for that drop to fade
  float gain = 0.2f;
  float reverbSend = 0.0f;
  float echoSend = 0.0f;
};

struct Mix {
  int frames = 0;
  bool loop = false;  // wrap writes past the end into the start
  std::vector<float> left, right;
  std::vector<float> reverb, echo;  // mono sends
};
void InitMix(Mix* mix, int frames, bool loop);

// Adds one note to the mix: `gateFrames` long before its release begins.
// `pan` is -1 (left) .. 1 (right). Frames that fall past the end of a
// non-looping mix are dropped.
void RenderNote(Mix* mix, const Patch& patch, int64_t start, int gateFrames, float midiNote,
                float velocity, float pan);

// A pre-rendered one-shot (drum hit) mixed at a frame with a gain and pan.
struct Sample {
  std::vector<float> data;
  float reverbSend = 0;
  float echoSend = 0;
};
void AddSample(Mix* mix, const Sample& sample, int64_t start, float gain, float pan);

// Drum voices rendered once per song, seeded noise.
Sample MakeKick(float startHz, float endHz, float decay, float click, Rng* rng);
Sample MakeSnare(float toneHz, float noiseDecay, float brightness, Rng* rng);
Sample MakeHat(float decay, float cutoffHz, Rng* rng);
Sample MakeCrash(float decay, Rng* rng);
Sample MakeTom(float startHz, float endHz, float decay);

// Turns the sends into stereo (reverb, ping-pong echo of `echoFrames`) and
// adds them to the dry signal. A looping mix runs its effects twice around
// the loop so the tails of the last bars are present in the first ones.
void FinishMix(Mix* mix, float reverbLevel, float roomSize, int echoFrames, float echoFeedback,
               float echoLevel);

// Mastering: scales to `targetRmsDb` (measured over both channels) and keeps
// every sample under `ceilingDb` with a soft knee. Returns the gain in dB.
float MasterToLoudness(std::vector<float>* left, std::vector<float>* right, float targetRmsDb,
                       float ceilingDb);
// Scales a mono buffer so its peak is `peakDb`; fades its last frames out.
void NormalizePeak(std::vector<float>* mono, float peakDb);

float RmsDb(const std::vector<float>& a, const std::vector<float>* b);
float PeakDb(const std::vector<float>& a, const std::vector<float>* b);
float MidiToHz(float note);
