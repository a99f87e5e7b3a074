/*
 * Keeps each switch as an integer preference and passes changes on to the audio. Nothing is cached
 * here, so every query reads the store.
 */
#include "game/ui/SoundSettings.h"

#include "platform/audio/Audio.h"
#include "platform/prefs/Preferences.h"

namespace {

bool ReadSwitch(const char* key) {
  // A key not stored yet gives the default 1, hence on; a stored 0 or 2 reads as off.
  return platform::Preferences::GetInt(key, 1) == 1;
}

}  // namespace

bool SoundSettings::IsSoundOn() {
  return ReadSwitch(kSoundKey);
}

bool SoundSettings::IsMusicOn() {
  return ReadSwitch(kMusicKey);
}

void SoundSettings::SetSoundOn(bool on) {
  platform::Preferences::SetInt(kSoundKey, on ? 1 : 0);
  platform::Audio::SetEffectsEnabled(on);
}

void SoundSettings::SetMusicOn(bool on) {
  platform::Preferences::SetInt(kMusicKey, on ? 1 : 0);
  platform::Audio::SetMusicEnabled(on);
}

void SoundSettings::Apply() {
  platform::Audio::SetEffectsEnabled(IsSoundOn());
  platform::Audio::SetMusicEnabled(IsMusicOn());
}
