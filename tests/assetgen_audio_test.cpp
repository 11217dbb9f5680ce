// The synthesizer behind the generated sounds: band-limited oscillators,
// click-free notes, loops whose tails wrap into their start, and the note data
// of the music tracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "audio_music.h"
#include "audio_synth.h"

namespace {

// Magnitude of the component at `hz` in one second of signal (1 Hz bins).
double Magnitude(const std::vector<float>& x, double hz) {
  std::complex<double> sum = 0.0;
  const std::complex<double> step = std::polar(1.0, -2.0 * kPi * hz / kSampleRate);
  std::complex<double> w = 1.0;
  for (float v : x) {
    sum += static_cast<double>(v) * w;
    w *= step;
  }
  return std::abs(sum) / static_cast<double>(x.size());
}

// Power of the aliased partials of a wave at `f0` that fold back below 8 kHz,
// where they sound as inharmonic hiss, relative to its fundamental, in dB.
// (Folds that stay near the top of the band are mostly cut by the filters and
// the encoder.)
double AliasDb(float (*wave)(float phase, float step), int f0) {
  std::vector<float> x(kSampleRate);
  float phase = 0.0f;
  const float step = static_cast<float>(f0) / kSampleRate;
  for (float& v : x) {
    v = wave(phase, step);
    phase += step;
    if (phase >= 1.0f) {
      phase -= 1.0f;
    }
  }
  const double fundamental = Magnitude(x, f0);
  double alias = 0.0;
  for (int k = 2; k <= 100; ++k) {
    int f = (f0 * k) % kSampleRate;
    if (f > kSampleRate / 2) {
      f = kSampleRate - f;
    }
    if (f0 * k <= kSampleRate / 2 || f % f0 == 0 || f > 8000) {
      continue;  // a true harmonic, or folded onto one
    }
    const double m = Magnitude(x, f);
    alias += m * m;
  }
  return 10.0 * std::log10(alias / (fundamental * fundamental));
}

float Saw(float phase, float step) {
  return SawBlep(phase, step);
}
float Naive(float phase, float) {
  return SawNaive(phase);
}
float Square(float phase, float step) {
  return SquareBlep(phase, step, 0.5f);
}
float Pulse(float phase, float step) {
  return SquareBlep(phase, step, 0.25f);
}

TEST(AudioSynth, OscillatorsKeepAliasingFarBelowTheNaiveWave) {
  for (int f0 : {1000, 3000}) {
    SCOPED_TRACE(f0);
    const double naive = AliasDb(Naive, f0);
    EXPECT_GT(naive, -30.0) << "the measurement should see the naive saw's aliasing";
    for (auto wave : {Saw, Square, Pulse}) {
      const double alias = AliasDb(wave, f0);
      EXPECT_LT(alias, -50.0);
      EXPECT_LT(alias, naive - 30.0);
    }
  }
}

Patch SinePatch(float attack, float release) {
  Patch p;
  p.wave = Wave::Sine;
  p.amp = {attack, 0.2f, 1.0f, release};
  p.cutoff = 18000.0f;
  p.resonance = 0.0f;
  p.gain = 0.5f;
  return p;
}

TEST(AudioSynth, NotesStartAndEndAtSilenceWithoutSteps) {
  struct Case {
    const char* name;
    Patch patch;
    int gate;
  };
  Patch lead;  // the default saw, filtered
  const Case cases[] = {
      {"sustained", SinePatch(0.01f, 0.05f), 4000},
      {"gate shorter than the attack", SinePatch(0.05f, 0.05f), 300},
      {"no attack, no release asked", SinePatch(0.0f, 0.0f), 2000},
      {"gate of 40 frames", SinePatch(0.0f, 0.0f), 40},
      {"saw lead", lead, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mix mix;
    InitMix(&mix, 20000, false);
    const int start = 1000;
    RenderNote(&mix, c.patch, start, c.gate, 33.0f, 1.0f, 0.0f);  // 55 Hz
    const std::vector<float>& x = mix.left;
    int last = 0;
    for (int i = 0; i < mix.frames; ++i) {
      if (x[i] != 0.0f) {
        last = i;
      }
    }
    for (int i = 0; i < start; ++i) {
      ASSERT_EQ(x[i], 0.0f);
    }
    EXPECT_LT(std::fabs(x[start]), 1e-6f);
    EXPECT_GT(last, start + c.gate);
    EXPECT_LT(std::fabs(x[last]), 2e-4f);
    if (c.patch.wave == Wave::Sine) {
      // A 55 Hz sine moves at most 2 pi 55 / 44100 per frame; the ramps in
      // and out (at least 88 frames linear, 132 frames quadratic) add at most
      // 2/132 of full level.
      const float bound =
          c.patch.gain * 0.7072f * (2.0f * 3.1416f * 55.0f / kSampleRate + 1.0f / 66.0f);
      float biggest = 0.0f;
      for (int i = start; i < last; ++i) {
        biggest = std::max(biggest, std::fabs(x[i + 1] - x[i]));
      }
      EXPECT_LT(biggest, bound * 1.05f);
    }
  }
}

TEST(AudioSynth, LoopingMixWrapsNotesAndEffectTailsIntoItsStart) {
  const int length = 2 * kSampleRate;
  Patch p;
  p.amp = {0.005f, 0.3f, 0.6f, 0.3f};
  p.reverbSend = 0.5f;
  p.echoSend = 0.4f;
  Mix loop, line;
  InitMix(&loop, length, true);
  InitMix(&line, 2 * length, false);
  // A note that starts late in the loop and rings past its end.
  const int start = length - 12000;
  for (Mix* m : {&loop, &line}) {
    RenderNote(m, p, start, 20000, 57.0f, 1.0f, 0.3f);
    FinishMix(m, 0.8f, 0.5f, 3000, 0.3f, 0.5f);
  }
  double energyAtStart = 0.0;
  float worst = 0.0f;
  for (int i = 0; i < length; ++i) {
    const float folded = line.left[i] + line.left[i + length];
    worst = std::max(worst, std::fabs(loop.left[i] - folded));
    if (i < 8000) {
      energyAtStart += static_cast<double>(loop.left[i]) * loop.left[i];
    }
  }
  EXPECT_GT(energyAtStart, 1.0) << "the note and its tails should sound again at the start";
  EXPECT_LT(worst, 1e-4f);
}

TEST(AudioMusic, NoteDataChecksOutAndLengthsFitHowTheGamePlaysThem) {
  for (int i = 0; i < SongCount(); ++i) {
    std::string error;
    EXPECT_TRUE(CheckSong(i, &error)) << error;
  }
  ASSERT_EQ(SongCount(), 5);
  EXPECT_STREQ(SongPath(0), "bgm/stage1.dat");
  EXPECT_STREQ(SongPath(4), "bgm/ending.dat");
  // Stage 1 plays once and is restarted; the credits need a minute at least.
  EXPECT_GE(SongSeconds(0), 90.0f);
  EXPECT_LE(SongSeconds(0), 150.0f);
  EXPECT_GE(SongSeconds(4), 60.0f);
}

TEST(AudioMusic, BossLoopIsWholeBarsAtTheCommonLoudnessAndJoinsItsStart) {
  const int boss = 3;
  ASSERT_STREQ(SongPath(boss), "bgm/boss.dat");
  RenderedSong song;
  std::string error;
  ASSERT_TRUE(RenderSong(boss, &song, &error)) << error;
  ASSERT_TRUE(song.loop);
  const double framesPerBar = 60.0 / song.bpm * 4.0 * kSampleRate;
  EXPECT_EQ(static_cast<long long>(song.left.size()), std::llround(song.bars * framesPerBar));
  EXPECT_NEAR(RmsDb(song.left, &song.right), kMusicRmsDb, 0.05f);
  EXPECT_LE(PeakDb(song.left, &song.right), kMusicCeilingDb);
  // The jump from the last frame to the first is an ordinary step of the
  // signal, not a click.
  std::vector<float> steps;
  for (size_t i = 0; i + 1 < song.left.size(); i += 3) {
    steps.push_back(std::fabs(song.left[i + 1] - song.left[i]));
  }
  std::sort(steps.begin(), steps.end());
  const float typical = steps[steps.size() * 99 / 100];
  EXPECT_LE(std::fabs(song.left.front() - song.left.back()), typical);
  EXPECT_LE(std::fabs(song.right.front() - song.right.back()), typical * 1.5f);
}

}  // namespace
