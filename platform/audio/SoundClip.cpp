/*
 * Makes mono clips from PCM sound. Several channels are averaged into one, while a differing
 * sample rate is not converted here but kept as a step through the source samples, with the length
 * counted in output samples.
 */
#include "platform/audio/SoundClip.h"

#include <cmath>

namespace platform {

std::shared_ptr<SoundClip> SoundClip::FromPcm(std::string name, const PcmSound& sound, int sampleRate) {
  auto clip = std::make_shared<SoundClip>();
  clip->name = std::move(name);
  const long frames = sound.Frames();
  // Unusable input gives a named clip without samples, not null.
  if (frames <= 0 || sound.sampleRate <= 0 || sampleRate <= 0 || sound.channels <= 0) return clip;
  if (sound.channels == 1) {
    clip->pcm.assign(sound.samples.begin(), sound.samples.begin() + frames);
  } else {
    clip->pcm.resize(static_cast<size_t>(frames));
    for (long f = 0; f < frames; ++f) {
      long sum = 0;
      for (int c = 0; c < sound.channels; ++c)
        sum += sound.samples[static_cast<size_t>(f * sound.channels + c)];
      clip->pcm[static_cast<size_t>(f)] =
          static_cast<std::int16_t>(std::lround(static_cast<double>(sum) / sound.channels));
    }
  }
  if (sound.sampleRate == sampleRate) {
    clip->length = clip->pcm.size();
    return clip;
  }
  clip->step = static_cast<double>(sound.sampleRate) / sampleRate;
  // The last output sample must not pass the last frame. For 100 frames at 24000 played at 48000,
  // step is 0.5 and length 99 / 0.5 + 1 = 199; sample 198 lands on frame 99.
  clip->length = static_cast<size_t>(std::floor(static_cast<double>(frames - 1) / clip->step)) + 1;
  return clip;
}

std::shared_ptr<SoundClip> SoundClip::FromMono(std::string name, std::vector<std::int16_t> samples) {
  auto clip = std::make_shared<SoundClip>();
  clip->name = std::move(name);
  clip->pcm = std::move(samples);
  clip->length = clip->pcm.size();
  return clip;
}

}  // namespace platform
