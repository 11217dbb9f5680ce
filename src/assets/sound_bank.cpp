/*
 * Loads every music track and effect into a SoundBank from the catalogue paths, and wraps the
 * platform handles in play, stop and lookup helpers. Every helper after DestroySoundBank checks
 * for a null bank, and then either does nothing or returns -1. StartMusic sets a track's
 * musicPlaying flag, and StopMusic stops and clears only the flagged tracks.
 */
#include "assets/sound_bank.h"

#include <new>

#include "platform/sound.h"

namespace {

// Effects load in this order, which differs from the field order at the end
// (the beam sounds before the large bullet).
constexpr Sfx kEffectLoadOrder[kEffectCount] = {
    Sfx::Pi74,    Sfx::Shoot07, Sfx::Bom06,    Sfx::Bom12,   Sfx::Crash16C, Sfx::Mecha06,
    Sfx::Power14, Sfx::Pi38,    Sfx::Cursor08, Sfx::Mecha20, Sfx::Don04,    Sfx::Don21,
};

// Every bank sound may sound three times at once.
constexpr int kVoicesPerSound = 3;

}  // namespace

SoundBank* CreateSoundBank() {
  // The braces zero every handle and flag before the loads fill them.
  SoundBank* bank = new (std::nothrow) SoundBank{};
  if (bank == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < kMusicCount; ++i) {
    bank->music[i] = LoadSoundFile(kMusicPaths[i], kVoicesPerSound, -1);
  }
  // Each effect's enum value indexes both its path and its slot, so the load order changes only
  // the sequence of LoadSoundFile calls, not which slot holds which sound; for example, Mecha20
  // (index 10) loads before Don04 (index 9).
  for (Sfx effect : kEffectLoadOrder) {
    const int i = static_cast<int>(effect);
    bank->effects[i] = LoadSoundFile(kEffectPaths[i], kVoicesPerSound, -1);
  }
  for (std::uint8_t& flag : bank->musicPlaying) {
    flag = 0;
  }
  return bank;
}

void DestroySoundBank(SoundBank* bank) {
  delete bank;
}

void PlayEffect(SoundBank* bank, Sfx effect) {
  if (bank == nullptr) {
    return;
  }
  PlaySoundHandle(bank->effects[static_cast<int>(effect)], kPlayBackground, 1);
}

void StartMusic(SoundBank* bank, Music track, int playType) {
  if (bank == nullptr) {
    return;
  }
  const int i = static_cast<int>(track);
  PlaySoundHandle(bank->music[i], playType, 1);
  bank->musicPlaying[i] = 1;
}

void StopMusic(SoundBank* bank) {
  if (bank == nullptr) {
    return;
  }
  for (int i = 0; i < kMusicCount; ++i) {
    if (bank->musicPlaying[i] != 0) {
      StopSoundHandle(bank->music[i]);
      bank->musicPlaying[i] = 0;
    }
  }
}

void PlayDecideSound(SoundBank* bank) {
  PlayEffect(bank, Sfx::Cursor08);
}

int MusicHandle(const SoundBank* bank, Music track) {
  return bank == nullptr ? -1 : bank->music[static_cast<int>(track)];
}

int EffectHandle(const SoundBank* bank, Sfx effect) {
  return bank == nullptr ? -1 : bank->effects[static_cast<int>(effect)];
}
