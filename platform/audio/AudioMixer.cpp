/*
 * Plays clips as numbered voices and sums them into blocks of 16-bit samples. Play appends a voice
 * to a shared list and returns its id, which Stop and IsPlaying look up. Each Mix call moves the
 * voices forward by one block and drops those that have finished, so the id of an ended or evicted
 * voice simply matches nothing.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace platform {

int AudioMixer::Play(std::shared_ptr<const SoundClip> clip, float volume, AudioBus bus, bool loop) {
  // Nothing is started for a null or empty clip, and 0 says so.
  if (!clip || clip->Empty()) return 0;
  if (static_cast<int>(_voices.size()) >= kMaxVoices) MakeRoom();
  Voice voice;
  voice.id = _nextId++;
  if (_nextId <= 0) _nextId = 1;
  voice.clip = std::move(clip);
  voice.volume = volume;
  voice.bus = bus;
  voice.loop = loop;
  _voices.push_back(std::move(voice));
  return _voices.back().id;
}

void AudioMixer::MakeRoom() {
  auto remaining = [](const Voice& v) { return v.clip->length - v.position; };
  auto victim = _voices.end();
  for (auto it = _voices.begin(); it != _voices.end(); ++it) {
    if (it->loop) continue;
    // The voice nearest its end goes: with 500 and 200 samples left, the second. A tie keeps the
    // earlier entry, which is the older voice.
    if (victim == _voices.end() || remaining(*it) < remaining(*victim)) victim = it;
  }
  // Loops are spared unless every voice loops; then the oldest goes.
  if (victim == _voices.end()) victim = _voices.begin();
  _voices.erase(victim);
}

void AudioMixer::Stop(int voiceId) {
  std::erase_if(_voices, [voiceId](const Voice& v) { return v.id == voiceId; });
}

void AudioMixer::StopBus(AudioBus bus) {
  std::erase_if(_voices, [bus](const Voice& v) { return v.bus == bus; });
}

void AudioMixer::StopAll() {
  _voices.clear();
}

bool AudioMixer::IsPlaying(int voiceId) const {
  return std::any_of(_voices.begin(), _voices.end(), [voiceId](const Voice& v) { return v.id == voiceId; });
}

void AudioMixer::Mix(std::span<std::int16_t> out) {
  _accumulator.assign(out.size(), 0.0f);
  for (Voice& voice : _voices) {
    const SoundClip& clip = *voice.clip;
    const float gain = voice.volume * _busGain[static_cast<int>(voice.bus)];
    size_t written = 0;
    while (written < out.size() && voice.position < clip.length) {
      const size_t run = std::min(out.size() - written, clip.length - voice.position);
      for (size_t i = 0; i < run; ++i) _accumulator[written + i] += clip.SampleAt(voice.position + i) * gain;
      written += run;
      voice.position += run;
      // Rewinding here lets a short loop fill the block: 300 samples into a block of 512 give runs
      // of 300 and 212.
      if (voice.position >= clip.length && voice.loop) voice.position = 0;
    }
  }
  std::erase_if(_voices, [](const Voice& v) { return !v.loop && v.position >= v.clip->length; });
  for (size_t i = 0; i < out.size(); ++i) {
    // Clamped after summing: 0.8 + 0.7 gives 1.5, which becomes 1.0 and is written as 32767.
    const float v = std::clamp(_accumulator[i], -1.0f, 1.0f);
    out[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
  }
  _samplesMixed += static_cast<long long>(out.size());
}

}  // namespace platform
