// A sound ready to mix: mono samples in [-1, 1] at the mixer's rate.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/WavFile.h"

namespace platform {

struct SoundClip {
  std::string name;
  std::vector<float> samples;

  double Seconds(int sampleRate) const { return static_cast<double>(samples.size()) / sampleRate; }

  // Stereo is folded to mono; another rate is resampled linearly to `sampleRate`.
  static std::shared_ptr<SoundClip> FromPcm(std::string name, const PcmSound& sound, int sampleRate);
};

}  // namespace platform
