// libvorbisenc + libogg, fed in blocks of 1024 frames. Nothing here reads a
// clock or a random source: identical samples make identical files.
#include "audio_encode.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "audio_synth.h"

namespace {

// The number of frames handed to the encoder at a time. The last block carries whatever remains.
constexpr int kBlockFrames = 1024;

// The file is just the pages one after another, each one's header followed by its body.
void AppendPage(std::vector<unsigned char>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

// vorbisfile reading from memory.
struct MemoryReader {
  // Not owned: the vector must outlive every vorbisfile call that reads through this reader.
  const std::vector<unsigned char>* bytes;
  size_t pos;
};

// Behaves like fread. It copies at most the bytes that remain and reports whole items, so a return
// of 0 at the end tells vorbisfile the stream is over. A size of 0 returns 0.
size_t ReadMemory(void* ptr, size_t size, size_t count, void* source) {
  MemoryReader* r = static_cast<MemoryReader*>(source);
  const size_t want = size * count;
  const size_t n = std::min(want, r->bytes->size() - r->pos);
  std::memcpy(ptr, r->bytes->data() + r->pos, n);
  r->pos += n;
  return size == 0 ? 0 : n / size;
}

}  // namespace

// 32-bit FNV-1a over the path, with the top bit cleared so the int is never negative. The same
// path always gives the same stream serial, so reruns write identical files.
int SerialFromPath(const std::string& path) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : path) {
    hash = (hash ^ c) * 16777619u;
  }
  return static_cast<int>(hash & 0x7fffffff);
}

// A null right gives mono. Otherwise right must hold at least as many frames as left. The only
// false result comes from vorbis_encode_init_vbr rejecting the settings.
bool EncodeOggVorbis(const std::vector<float>& left, const std::vector<float>* right, float quality,
                     int serial, std::vector<unsigned char>* bytes) {
  bytes->clear();
  const int channels = right != nullptr ? 2 : 1;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, kSampleRate, quality) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "korvane-assetgen");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  {
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // The headers get pages of their own, as the format asks.
    while (ogg_stream_flush(&stream, &page) != 0) {
      AppendPage(bytes, page);
    }
  }

  const size_t frames = left.size();
  size_t done = 0;
  bool finished = false;
  bool endWritten = false;
  // Each pass feeds one block, or the end marker once all frames are in, and then drains every
  // packet and page that is ready. The loop ends when a page carrying the end-of-stream flag has
  // been written.
  while (!finished) {
    if (done < frames) {
      const int n = static_cast<int>(std::min<size_t>(kBlockFrames, frames - done));
      float** buffer = vorbis_analysis_buffer(&dsp, n);
      std::memcpy(buffer[0], left.data() + done, n * sizeof(float));
      if (channels == 2) {
        std::memcpy(buffer[1], right->data() + done, n * sizeof(float));
      }
      vorbis_analysis_wrote(&dsp, n);
      done += n;
    } else if (!endWritten) {
      vorbis_analysis_wrote(&dsp, 0);  // end of stream
      endWritten = true;
    }
    bool produced = false;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        produced = true;
        ogg_page page;
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(bytes, page);
          if (ogg_page_eos(&page) != 0) {
            finished = true;
          }
        }
      }
    }
    // Covers the case where the end marker yielded no packet and no end-of-stream page appeared.
    // Without this flush the loop would never end.
    if (endWritten && !produced && !finished) {
      // Nothing more will come: flush what the stream still holds.
      ogg_page page;
      while (ogg_stream_flush(&stream, &page) != 0) {
        AppendPage(bytes, page);
      }
      finished = true;
    }
  }

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}

float DecodedPeakDb(const std::vector<unsigned char>& bytes) {
  MemoryReader reader{&bytes, 0};
  // With no seek or tell callback, vorbisfile reads the data as an unseekable stream from start to
  // end.
  const ov_callbacks callbacks{ReadMemory, nullptr, nullptr, nullptr};
  OggVorbis_File file;
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) {
    // Returns +1 dB when the bytes do not open, a value above any negative peak target.
    return 1.0f;
  }
  float peak = 0.0f;
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long n = ov_read_float(&file, &pcm, 4096, &section);
    if (n <= 0) {
      break;
    }
    // The channel count of the current section, so a chained stream with different layouts is
    // still read correctly.
    const int channels = ov_info(&file, -1)->channels;
    for (int c = 0; c < channels; ++c) {
      for (long i = 0; i < n; ++i) {
        peak = std::max(peak, std::fabs(pcm[c][i]));
      }
    }
  }
  ov_clear(&file);
  // Silence reports -200 dB instead of log10(0).
  return peak > 0.0f ? 20.0f * std::log10(peak) : -200.0f;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::error_code ec;
  // A failure to create the folders is ignored here. It shows up as fopen returning null.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Succeeds only if every byte was written and the close also succeeded.
  return std::fclose(file) == 0 && written;
}
