/*
 * Turns decoded PCM of one or more channels into a mono float clip at the mixer's sample rate,
 * averaging the channels and interpolating linearly between frames when the rates differ.
 */
#include "platform/audio/SoundClip.h"

#include <cmath>

namespace platform {

std::shared_ptr<SoundClip> SoundClip::FromPcm(std::string name, const PcmSound& sound, int sampleRate) {
  auto clip = std::make_shared<SoundClip>();
  clip->name = std::move(name);
  const long frames = sound.Frames();
  // Unusable input gives a named clip without samples, not null; AudioMixer::Play refuses such a
  // clip.
  if (frames <= 0 || sound.sampleRate <= 0 || sampleRate <= 0) return clip;
  std::vector<float> mono(static_cast<size_t>(frames));
  for (long f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (int c = 0; c < sound.channels; ++c)
      sum += sound.samples[static_cast<size_t>(f * sound.channels + c)];
    mono[static_cast<size_t>(f)] = sum / (32768.0f * static_cast<float>(sound.channels));
  }
  if (sound.sampleRate == sampleRate) {
    clip->samples = std::move(mono);
    return clip;
  }
  const double step = static_cast<double>(sound.sampleRate) / sampleRate;
  // Counts the output positions that fall on or before the last frame. Three frames from 22050 to
  // 44100 Hz have a step of 0.5, giving floor(2 / 0.5) + 1 = 5 samples, at 0, 0.5, 1, 1.5 and 2.
  const auto count = static_cast<size_t>(std::floor(static_cast<double>(frames - 1) / step)) + 1;
  clip->samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const double at = static_cast<double>(i) * step;
    const auto left = static_cast<size_t>(at);
    // The last position may have no right neighbour, so it uses the last frame itself.
    const size_t right = std::min(left + 1, mono.size() - 1);
    const auto t = static_cast<float>(at - static_cast<double>(left));
    clip->samples[i] = mono[left] + (mono[right] - mono[left]) * t;
  }
  return clip;
}

}  // namespace platform
