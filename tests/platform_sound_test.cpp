// The sound half of the platform layer without an audio device: every call
// is recorded, and sounds play on a timeline counted in presented frames, so
// the game can still ask whether a track has ended.
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/datafile.h"
#include "platform/headless.h"
#include "platform/sound.h"
#include "platform/window.h"

namespace {

// A mono 44.1 kHz Ogg Vorbis tone of the given length, as file bytes.
std::vector<unsigned char> EncodeTone(double seconds) {
  // Encodes in the order Ogg Vorbis needs: the three header packets go out first, then the tone is
  // fed in chunks, then an empty write ends the input. Every page produced along the way is
  // appended to the returned bytes, and all encoder state is cleared before returning.
  vorbis_info info;
  vorbis_info_init(&info);
  // One channel at 44100 samples per second, so the sample count below is seconds times 44100; 0.1
  // is the VBR quality on libvorbis's scale of -0.1 to 1.
  vorbis_encode_init_vbr(&info, 1, 44100, 0.1f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  std::vector<unsigned char> out;
  auto append = [&](const ogg_page& page) {
    // A page on disk is its header bytes followed by its body bytes, so appending pages in order
    // yields the file.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, commentPacket, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  // Flushing forces the header packets onto pages of their own, ahead of any page carrying audio.
  while (ogg_stream_flush(&stream, &page) != 0) {
    append(page);
  }
  // For the 0.5 s blip this is 22050 samples.
  const int total = static_cast<int>(seconds * 44100);
  int written = 0;
  bool done = false;
  while (!done) {
    // Chunks of at most 4096: for 22050 samples that is five full chunks, one of 1570, and then n
    // is 0.
    const int n = std::min(4096, total - written);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, n);
      for (int i = 0; i < n; ++i) {
        // 0.05 radians per sample is roughly a 351 Hz tone, at a fifth of full scale.
        buffer[0][i] = 0.2f * static_cast<float>(std::sin((written + i) * 0.05));
      }
      vorbis_analysis_wrote(&dsp, n);
      written += n;
    } else {
      // Writing zero samples tells the encoder the input has ended, so it drains its last blocks
      // and marks the final packet as end of stream.
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          append(page);
          // The loop may stop only once a page carrying the end-of-stream flag has been written.
          done = done || ogg_page_eos(&page) != 0;
        }
      }
    }
    // Reached at most once: if the end was signalled but pageout held back the last packets, flush
    // them so the stream is complete, then stop either way.
    if (n <= 0 && !done) {
      while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
      }
      done = true;
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

class PlatformSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Registered once for the suite; the tests take this 0.5 s tone to last 30 presented frames,
    // and the garbage file is bytes that are not an Ogg stream.
    SetMemoryDataFile("test/blip.dat", EncodeTone(0.5));
    SetMemoryDataFile("test/garbage.dat", {'n', 'o', 't', ' ', 'o', 'g', 'g'});
  }
  static void TearDownTestSuite() { ClearMemoryDataFiles(); }

  void SetUp() override {
    PlatformOptions options;
    options.headless = true;
    SetPlatformOptions(options);
    ASSERT_EQ(PlatformInit(), 0);
    // Cleared after PlatformInit so each test's record starts with its own first call.
    ClearRecordedSoundCalls();
  }
  void TearDown() override { PlatformEnd(); }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      PresentFrame();
    }
  }
};

TEST_F(PlatformSound, APlayLastsAsLongAsTheSound) {
  const int blip = LoadSoundFile("test/blip.dat", 3, -1);
  ASSERT_GT(blip, 0);
  EXPECT_EQ(IsSoundPlaying(blip), 0);
  ASSERT_EQ(PlaySoundHandle(blip, kPlayBackground, 1), 0);
  Frames(29);
  EXPECT_EQ(IsSoundPlaying(blip), 1) << "0.5 s is 30 frames";
  // After 29 frames it still plays and after 31 it has ended, bracketing the expected end at frame
  // 30.
  Frames(2);
  EXPECT_EQ(IsSoundPlaying(blip), 0);
}

TEST_F(PlatformSound, LoopModePlaysUntilStopped) {
  const int blip = LoadSoundFile("test/blip.dat", 3, -1);
  PlaySoundHandle(blip, kPlayLoop, 1);
  Frames(600);
  EXPECT_EQ(IsSoundPlaying(blip), 1);
  StopSoundHandle(blip);
  EXPECT_EQ(IsSoundPlaying(blip), 0);
}

TEST_F(PlatformSound, AFourthVoiceReplacesTheOldest) {
  const int blip = LoadSoundFile("test/blip.dat", 3, -1);
  PlaySoundHandle(blip, kPlayLoop, 1);  // would sound for ever...
  Frames(10);
  PlaySoundHandle(blip, kPlayBackground, 1);
  PlaySoundHandle(blip, kPlayBackground, 1);
  EXPECT_EQ(IsSoundPlaying(blip), 1);
  PlaySoundHandle(blip, kPlayBackground, 1);  // ...until a fourth voice takes its place
  // Longer than the 30 frames each background play lasts, so nothing can still sound unless the
  // loop voice had survived.
  Frames(31);
  EXPECT_EQ(IsSoundPlaying(blip), 0);
}

TEST_F(PlatformSound, APauseCostsASoundNoPlayingTime) {
  const int blip = LoadSoundFile("test/blip.dat", 3, -1);
  PlaySoundHandle(blip, kPlayBackground, 1);
  Frames(20);
  SetSoundsPaused(1);
  Frames(300);
  EXPECT_EQ(IsSoundPlaying(blip), 1) << "held, not ended";
  SetSoundsPaused(1);  // a second pause changes nothing
  SetSoundsPaused(0);
  Frames(9);
  EXPECT_EQ(IsSoundPlaying(blip), 1) << "10 of its 30 frames were left";
  Frames(2);
  EXPECT_EQ(IsSoundPlaying(blip), 0);
  SetSoundsPaused(0);
  int pauses = 0;
  int resumes = 0;
  for (const SoundCall& call : RecordedSoundCalls()) {
    pauses += call.kind == SoundCallKind::Pause ? 1 : 0;
    resumes += call.kind == SoundCallKind::Resume ? 1 : 0;
  }
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(resumes, 1);
}

TEST_F(PlatformSound, UnreadableSoundsGiveInvalidHandlesThatDoNothing) {
  EXPECT_EQ(LoadSoundFile("test/missing.dat", 3, -1), -1);
  EXPECT_EQ(LoadSoundFile("test/garbage.dat", 3, -1), -1);
  for (int bad : {-1, 0, 4242}) {
    EXPECT_NE(PlaySoundHandle(bad, kPlayBackground, 1), 0);
    EXPECT_NE(StopSoundHandle(bad), 0);
    EXPECT_EQ(IsSoundPlaying(bad), 0);
  }
}

TEST_F(PlatformSound, CallsAreRecordedWithTheirPaths) {
  const int blip = LoadSoundFile("test/blip.dat", 3, -1);
  Frames(7);
  PlaySoundHandle(blip, kPlayLoop, 1);
  StopSoundHandle(blip);
  const std::vector<SoundCall>& calls = RecordedSoundCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, SoundCallKind::Load);
  EXPECT_EQ(calls[0].handle, blip);
  EXPECT_EQ(calls[1].kind, SoundCallKind::Play);
  EXPECT_EQ(calls[1].path, "test/blip.dat");
  EXPECT_EQ(calls[1].playType, kPlayLoop);
  EXPECT_EQ(calls[1].frame, 7);
  EXPECT_EQ(calls[2].kind, SoundCallKind::Stop);
}

TEST_F(PlatformSound, CallsAfterPlatformEndAreHarmless) {
  const int blip = LoadSoundFile("test/blip.dat", 3, -1);
  PlatformEnd();
  EXPECT_NE(PlaySoundHandle(blip, kPlayBackground, 1), 0);
  EXPECT_NE(StopSoundHandle(blip), 0);
  EXPECT_EQ(IsSoundPlaying(blip), 0);
  PlatformInit();  // for TearDown
}

}  // namespace
