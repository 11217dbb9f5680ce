// Sound effects and music on SDL_mixer.
//
// Short sounds are decoded whole into mixer chunks; a sound whose file is
// large (music) keeps only its compressed bytes and is streamed by the mixer's
// music player, so long tracks cost neither start-up time nor memory. The
// music player has one stream: starting one streamed sound ends another.
//
// Without an audio device (headless, or none present) the same calls work
// against a virtual timeline counted in presented frames, so the game still
// sees a sound play for as long as it lasts.
#include <SDL.h>
#include <SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/datafile.h"
#include "platform/headless.h"
#include "platform/platform_internal.h"
#include "platform/sound.h"
#include "platform/window.h"

namespace {

using platform::GetCore;

// Files above this size are streamed rather than decoded at load.
constexpr std::size_t kStreamThresholdBytes = 256 * 1024;
constexpr int kMixerChannels = 64;

struct Voice {
  int channel;           // mixer channel, or -1 on the virtual timeline
  long long startFrame;  // virtual timeline: frame the voice started
  bool loop;
};

struct Sound {
  std::string path;
  int voices;
  bool streamed;
  double seconds;                    // length, for the virtual timeline
  std::vector<unsigned char> bytes;  // streamed sounds: the compressed file
  Mix_Chunk* chunk;
  Mix_Music* music;
  std::vector<Voice> playing;  // virtual timeline only
};

std::vector<Sound> sounds;  // handle h is sounds[h - 1]
bool deviceOpen = false;
int currentMusic = 0;  // handle of the streamed sound the mixer plays
std::vector<SoundCall> soundCalls;
// Order in which mixer channels were started, to find a sound's oldest voice.
std::vector<Uint64> channelStartOrder(kMixerChannels, 0);
Uint64 channelStartCounter = 0;

bool soundsPaused = false;
// Virtual timeline: the frame the pause began; voices are shifted by the
// paused frames on resume, so a pause costs them no playing time.
long long pausedAtFrame = 0;
int musicVolume = MIX_MAX_VOLUME;
int effectVolume = MIX_MAX_VOLUME;

int MixerVolumeOf(int percent) {
  return std::clamp(percent, 0, 100) * MIX_MAX_VOLUME / 100;
}

void ApplyVolumes() {
  Mix_VolumeMusic(musicVolume);
  Mix_Volume(-1, effectVolume);
}

// The virtual timeline's present: it stands still while sounds are paused.
long long VirtualNow() {
  return soundsPaused ? pausedAtFrame : PresentedFrameCount();
}

Sound* Find(int handle) {
  if (handle <= 0 || handle > static_cast<int>(sounds.size())) {
    return nullptr;
  }
  return &sounds[handle - 1];
}

void RecordCall(SoundCallKind kind, int handle, int playType, const std::string& path) {
  soundCalls.push_back(SoundCall{kind, PresentedFrameCount(), handle, playType, path});
}

// vorbisfile reading from a memory buffer, to learn a sound's length.
struct MemoryReader {
  const unsigned char* data;
  std::size_t size;
  std::size_t position;
};

std::size_t ReadMemory(void* out, std::size_t size, std::size_t count, void* source) {
  auto* reader = static_cast<MemoryReader*>(source);
  const std::size_t wanted = size * count;
  const std::size_t left = reader->size - reader->position;
  const std::size_t n = std::min(wanted, left);
  std::memcpy(out, reader->data + reader->position, n);
  reader->position += n;
  return size == 0 ? 0 : n / size;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* reader = static_cast<MemoryReader*>(source);
  long long base = 0;
  if (whence == SEEK_CUR) {
    base = static_cast<long long>(reader->position);
  } else if (whence == SEEK_END) {
    base = static_cast<long long>(reader->size);
  }
  const long long target = base + offset;
  if (target < 0 || target > static_cast<long long>(reader->size)) {
    return -1;
  }
  reader->position = static_cast<std::size_t>(target);
  return 0;
}

long TellMemory(void* source) {
  return static_cast<long>(static_cast<MemoryReader*>(source)->position);
}

// Length in seconds, or a negative value when the bytes are no Ogg Vorbis.
double VorbisSeconds(const std::vector<unsigned char>& bytes) {
  MemoryReader reader{bytes.data(), bytes.size(), 0};
  const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
  OggVorbis_File file;
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) {
    return -1.0;
  }
  const double seconds = ov_time_total(&file, -1);
  ov_clear(&file);
  return seconds;
}

bool VirtualVoiceAlive(const Sound& sound, const Voice& voice) {
  if (voice.loop) {
    return true;
  }
  const double elapsed = static_cast<double>(VirtualNow() - voice.startFrame) / 60.0;
  return elapsed < sound.seconds;
}

void PruneVirtualVoices(Sound& sound) {
  sound.playing.erase(std::remove_if(sound.playing.begin(), sound.playing.end(),
                                     [&](const Voice& v) { return !VirtualVoiceAlive(sound, v); }),
                      sound.playing.end());
}

void StopVirtual(Sound& sound) {
  sound.playing.clear();
}

int PlayChunk(Sound& sound, bool loop) {
  // Voices of this sound still sounding, oldest first.
  int oldest = -1;
  int busy = 0;
  for (int channel = 0; channel < kMixerChannels; ++channel) {
    if (Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == sound.chunk) {
      busy += 1;
      if (oldest < 0 || channelStartOrder[channel] < channelStartOrder[oldest]) {
        oldest = channel;
      }
    }
  }
  if (busy >= sound.voices && oldest >= 0) {
    Mix_HaltChannel(oldest);
  }
  const int channel = Mix_PlayChannel(-1, sound.chunk, loop ? -1 : 0);
  if (channel < 0) {
    return -1;
  }
  channelStartOrder[channel] = ++channelStartCounter;
  return 0;
}

}  // namespace

namespace platform {

void InitSound() {
  deviceOpen = false;
  currentMusic = 0;
  if (GetCore().headless) {
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    // No device: the game runs silent on the virtual timeline.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(kMixerChannels);
  ApplyVolumes();
  deviceOpen = true;
}

void EndSound() {
  if (deviceOpen) {
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
  }
  for (Sound& sound : sounds) {
    if (sound.chunk != nullptr) {
      Mix_FreeChunk(sound.chunk);
    }
    if (sound.music != nullptr) {
      Mix_FreeMusic(sound.music);
    }
  }
  sounds.clear();
  if (deviceOpen) {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  deviceOpen = false;
  currentMusic = 0;
  soundsPaused = false;
}

}  // namespace platform

int LoadSoundFile(const char* path, int voices, int) {
  RecordCall(SoundCallKind::Load, -1, 0, path);
  if (!GetCore().initialised) {
    return -1;
  }
  std::vector<unsigned char> bytes;
  if (!ReadDataFileBytes(path, &bytes) || bytes.empty()) {
    return -1;
  }
  const double seconds = VorbisSeconds(bytes);
  if (seconds < 0.0) {
    return -1;
  }
  Sound sound{};
  sound.path = path;
  sound.voices = std::max(1, voices);
  sound.seconds = seconds;
  sound.streamed = bytes.size() > kStreamThresholdBytes;
  if (deviceOpen) {
    if (sound.streamed) {
      sound.bytes = std::move(bytes);
      SDL_RWops* stream =
          SDL_RWFromConstMem(sound.bytes.data(), static_cast<int>(sound.bytes.size()));
      sound.music = stream != nullptr ? Mix_LoadMUS_RW(stream, 1) : nullptr;
      if (sound.music == nullptr) {
        return -1;
      }
    } else {
      SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
      sound.chunk = stream != nullptr ? Mix_LoadWAV_RW(stream, 1) : nullptr;
      if (sound.chunk == nullptr) {
        return -1;
      }
    }
  }
  sounds.push_back(std::move(sound));
  const int handle = static_cast<int>(sounds.size());
  soundCalls.back().handle = handle;
  return handle;
}

int PlaySoundHandle(int handle, int playType, int fromStart) {
  Sound* sound = Find(handle);
  RecordCall(SoundCallKind::Play, handle, playType, sound != nullptr ? sound->path : "");
  if (sound == nullptr) {
    return -1;
  }
  const bool loop = playType == kPlayLoop;
  if (sound->streamed) {
    // One stream at a time: the previous track ends, as if stopped.
    if (currentMusic != 0 && currentMusic != handle) {
      if (Sound* previous = Find(currentMusic)) {
        StopVirtual(*previous);
      }
    }
    currentMusic = handle;
  }
  if (!deviceOpen) {
    PruneVirtualVoices(*sound);
    if (sound->streamed || static_cast<int>(sound->playing.size()) >= sound->voices) {
      if (!sound->playing.empty()) {
        sound->playing.erase(sound->playing.begin());
      }
    }
    sound->playing.push_back(Voice{-1, VirtualNow(), loop});
    return 0;
  }
  if (sound->streamed) {
    if (fromStart == 0 && Mix_PlayingMusic() != 0 && currentMusic == handle) {
      return 0;
    }
    return Mix_PlayMusic(sound->music, loop ? -1 : 1) == 0 ? 0 : -1;
  }
  return PlayChunk(*sound, loop);
}

int StopSoundHandle(int handle) {
  Sound* sound = Find(handle);
  RecordCall(SoundCallKind::Stop, handle, 0, sound != nullptr ? sound->path : "");
  if (sound == nullptr) {
    return -1;
  }
  StopVirtual(*sound);
  if (!deviceOpen) {
    return 0;
  }
  if (sound->streamed) {
    if (currentMusic == handle) {
      Mix_HaltMusic();
      currentMusic = 0;
    }
    return 0;
  }
  for (int channel = 0; channel < kMixerChannels; ++channel) {
    if (Mix_GetChunk(channel) == sound->chunk && Mix_Playing(channel) != 0) {
      Mix_HaltChannel(channel);
    }
  }
  return 0;
}

int IsSoundPlaying(int handle) {
  Sound* sound = Find(handle);
  if (sound == nullptr) {
    return 0;
  }
  if (!deviceOpen) {
    PruneVirtualVoices(*sound);
    return sound->playing.empty() ? 0 : 1;
  }
  if (sound->streamed) {
    return (currentMusic == handle && Mix_PlayingMusic() != 0) ? 1 : 0;
  }
  for (int channel = 0; channel < kMixerChannels; ++channel) {
    if (Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == sound->chunk) {
      return 1;
    }
  }
  return 0;
}

int SetSoundsPaused(int paused) {
  const bool pause = paused != 0;
  if (pause == soundsPaused) {
    return 0;
  }
  RecordCall(pause ? SoundCallKind::Pause : SoundCallKind::Resume, -1, 0, "");
  if (pause) {
    pausedAtFrame = PresentedFrameCount();
  } else {
    const long long pausedFrames = PresentedFrameCount() - pausedAtFrame;
    for (Sound& sound : sounds) {
      for (Voice& voice : sound.playing) {
        voice.startFrame += pausedFrames;
      }
    }
  }
  soundsPaused = pause;
  if (deviceOpen) {
    if (pause) {
      Mix_Pause(-1);
      Mix_PauseMusic();
    } else {
      Mix_Resume(-1);
      Mix_ResumeMusic();
    }
  }
  return 0;
}

int SetSoundVolumes(int musicPercent, int effectPercent) {
  musicVolume = MixerVolumeOf(musicPercent);
  effectVolume = MixerVolumeOf(effectPercent);
  if (deviceOpen) {
    ApplyVolumes();
  }
  return 0;
}

const std::vector<SoundCall>& RecordedSoundCalls() {
  return soundCalls;
}
void ClearRecordedSoundCalls() {
  soundCalls.clear();
}
