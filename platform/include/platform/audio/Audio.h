// Sound effects and music for the whole process, on SDL's audio.
//
//   AudioOptions options;
//   options.playAloud = true;                         // a windowed run: open the sound card
//   options.capture = "run.wav";                      // also write what is mixed (any run, headless too)
//   options.soundsDirectory = contentRoot / "sounds"; // every NAME.wav there becomes the clip NAME
//   Audio::Open(options, error);
//   Audio::Play("kick");                              // from the game, any time
//
// The capture marks each sound's start with a labelled cue point (its clip's name), which sound
// editors show as markers and tests read back.
//
// Time is the frame's: once a frame (the engine's render phase) the mixer makes exactly the real time
// the frame took, hands it to the card and to the capture file. A sound asked for during a frame
// starts at the first sample of that frame's block, so in a capture it is heard within one frame of
// the frame that asked for it, and a replay (a fixed frame time) mixes the same file every time.
//
// Engine::Reset closes it (tests); Engine::Shutdown finishes the capture.
//
// The sound card is looked for on a thread of its own (that can take a tenth of a second), so start-up
// does not wait for it; sound is heard from the frame after it was found. A capture never waits for it.
//
// Nothing here ever stops the game: no card means silence and one Info line; a clip that is missing
// or broken is an Error line once and silence. While closed, Play and PlayMusic do nothing. The
// effects and music switches hold while closed and apply when opened.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"

namespace platform {

struct AudioOptions {
  bool playAloud = false;
  std::filesystem::path capture;
  std::filesystem::path soundsDirectory;
};

class Audio {
 public:
  static constexpr int kSampleRate = 44100;

  // False, with a message naming the file, only when the capture cannot be created (nothing is
  // opened then). Opening again closes first.
  static bool Open(const AudioOptions& options, std::string& error);
  // Stops every sound and finishes the capture; false when the capture could not be written in full.
  static bool Close(std::string& error);
  static bool IsOpen();
  static bool IsPlayingAloud();
  static bool IsCapturing();

  static bool HasClip(std::string_view name);
  static std::vector<std::string> ClipNames();

  // Starts the clip once at `volume` (0..1). With `minIntervalSeconds`, a clip started again sooner
  // than that after its last start is not started (a count running fast still ticks evenly).
  // Returns false when nothing starts (closed, effects off, unknown clip, too soon).
  static bool Play(std::string_view name, float volume = 1.0f, double minIntervalSeconds = 0.0);
  // Loops the clip on the music bus in place of any music; kept as wanted while music is off.
  static void PlayMusic(std::string_view name, float volume = 1.0f);
  static void StopMusic();

  // Off stops what sounds on the bus at once.
  static void SetEffectsEnabled(bool enabled);
  static bool EffectsEnabled();
  static void SetMusicEnabled(bool enabled);
  static bool MusicEnabled();

  // Mixes the next `seconds` of sound (fractions of a sample carry over to the next call). The
  // engine's render phase calls it with the frame's real time; tests may call it directly.
  static void Advance(double seconds);
  static double MixedSeconds();
  // Sounds now playing, music included.
  static int ActiveVoices();
  // Fired with the clip's name each time a sound or the music starts (for what listens: tests, tools).
  static Event<std::string_view>& SoundStarted();
};

}  // namespace platform
