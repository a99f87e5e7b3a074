// The player's two sound switches, kept in the preference store under the game's own keys: sound
// (every effect) and music (the stadium's ambience). Both start on; a stored value other than 1 is off.
#pragma once

class SoundSettings {
 public:
  static constexpr const char* kSoundKey = "soundEnabled";
  static constexpr const char* kMusicKey = "musicEnabled";

  static bool IsSoundOn();
  static bool IsMusicOn();
  // Stores the switch and applies it to the sound at once.
  static void SetSoundOn(bool on);
  static void SetMusicOn(bool on);
  // Applies the stored switches to the sound (at start-up).
  static void Apply();
};
