// Mixes the sounds that play into one mono stream of 16-bit samples, on demand: whoever pulls the
// samples (the frame, for the device and the capture) decides how much time passes, so a replay
// mixes the same sound at the same sample every time, however fast it runs.
//
// Each voice plays one clip once or in a loop, at a volume, on a bus (effects or music) with its own
// gain. A clip started now begins at the next sample pulled. Sums beyond full scale are clipped.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio/SoundClip.h"

namespace platform {

enum class AudioBus { Effects, Music };

class AudioMixer {
 public:
  static constexpr int kMaxVoices = 32;

  explicit AudioMixer(int sampleRate) : _sampleRate(sampleRate) {}

  int SampleRate() const { return _sampleRate; }

  // Returns the voice's id (never 0). With every voice sounding, the voice closest to its end makes
  // room (a looping one only when nothing else can). An empty clip plays nothing and returns 0.
  int Play(std::shared_ptr<const SoundClip> clip, float volume, AudioBus bus, bool loop = false);
  void Stop(int voiceId);
  void StopBus(AudioBus bus);
  void StopAll();
  bool IsPlaying(int voiceId) const;
  int ActiveVoices() const { return static_cast<int>(_voices.size()); }

  void SetBusGain(AudioBus bus, float gain) { _busGain[static_cast<int>(bus)] = gain; }
  float BusGain(AudioBus bus) const { return _busGain[static_cast<int>(bus)]; }

  // Writes the next out.size() samples (time moves on by that many samples).
  void Mix(std::span<std::int16_t> out);
  long long SamplesMixed() const { return _samplesMixed; }

 private:
  struct Voice {
    int id = 0;
    std::shared_ptr<const SoundClip> clip;
    size_t position = 0;
    float volume = 1.0f;
    AudioBus bus = AudioBus::Effects;
    bool loop = false;
  };
  void MakeRoom();

  int _sampleRate;
  std::vector<Voice> _voices;
  std::vector<float> _accumulator;
  float _busGain[2] = {1.0f, 1.0f};
  int _nextId = 1;
  long long _samplesMixed = 0;
};

}  // namespace platform
