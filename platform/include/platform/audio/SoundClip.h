// A sound ready to mix: mono 16-bit samples at the sound file's own rate, read at the mixer's rate.
//
// The clip keeps the file's samples and interpolates between them as the mixer reads, instead of
// holding a float copy resampled to the mixer's rate: a 22,050 Hz file mixed at 44,100 Hz takes a
// quarter of the memory, and every mixed sample is the same float as the resampled copy gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/WavFile.h"

namespace platform {

struct SoundClip {
  std::string name;
  std::vector<std::int16_t> pcm;  // mono, at the file's rate
  double step = 1.0;              // file samples per mixed sample
  std::size_t length = 0;         // mixed samples

  bool Empty() const { return length == 0; }
  double Seconds(int sampleRate) const { return static_cast<double>(length) / sampleRate; }

  // Mixed sample `index` (below `length`) in [-1, 1]: the file's samples interpolated linearly.
  float SampleAt(std::size_t index) const {
    if (step == 1.0) return static_cast<float>(pcm[index]) / 32768.0f;
    const double at = static_cast<double>(index) * step;
    const auto left = static_cast<std::size_t>(at);
    const std::size_t right = left + 1 < pcm.size() ? left + 1 : pcm.size() - 1;
    const auto t = static_cast<float>(at - static_cast<double>(left));
    const float a = static_cast<float>(pcm[left]) / 32768.0f;
    const float b = static_cast<float>(pcm[right]) / 32768.0f;
    return a + (b - a) * t;
  }

  // Stereo is folded to mono; another rate is read at `sampleRate` by linear interpolation.
  static std::shared_ptr<SoundClip> FromPcm(std::string name, const PcmSound& sound, int sampleRate);
  // Mono samples already at the mixer's rate.
  static std::shared_ptr<SoundClip> FromMono(std::string name, std::vector<std::int16_t> samples);
};

}  // namespace platform
