/*
 * Checks the mixer by pulling blocks of samples by hand and comparing them with exact 16-bit
 * values, so no audio device or clock takes part. Clip() turns levels into a mono sound, Play()
 * hands it to the mixer on a bus, and Pull() is what moves time on. The order of Play, Stop, gain
 * changes and pulls in a test therefore decides every expected number.
 */
#include "platform/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::AudioBus;
using platform::AudioMixer;
using platform::SoundClip;

// A clip of the given levels in [-1, 1], stored as the 16-bit samples a sound file would hold.
std::shared_ptr<SoundClip> Clip(const std::vector<float>& levels) {
  std::vector<std::int16_t> samples;
  for (float level : levels) samples.push_back(static_cast<std::int16_t>(std::lround(level * 32768.0f)));
  return SoundClip::FromMono("test", std::move(samples));
}

std::vector<std::int16_t> Pull(AudioMixer& mixer, size_t count) {
  std::vector<std::int16_t> out(count);
  mixer.Mix(out);
  return out;
}

// The three silent samples pulled first still count, which makes SamplesMixed 6. The expected
// values fit an output scale of 32767: 0.5 + 0.25 * 0.5 = 0.625 gives 20479, and 0.25 gives
// 8191.75, rounded to 8192.
TEST(AudioMixer, AClipStartsAtTheNextSamplePulledAndSoundsAddUp) {
  AudioMixer mixer(1000);
  EXPECT_EQ(Pull(mixer, 3), (std::vector<std::int16_t>{0, 0, 0}));
  mixer.Play(Clip({0.5f, 0.25f}), 1.0f, AudioBus::Effects);
  mixer.Play(Clip({0.25f}), 0.5f, AudioBus::Effects);
  EXPECT_EQ(Pull(mixer, 3), (std::vector<std::int16_t>{20479, 8192, 0}));
  EXPECT_EQ(mixer.ActiveVoices(), 0) << "finished voices are gone";
  EXPECT_EQ(mixer.SamplesMixed(), 6);
}

TEST(AudioMixer, ALoopWrapsAcrossBlocksUntilStopped) {
  AudioMixer mixer(1000);
  const int id = mixer.Play(Clip({0.1f, 0.2f, 0.3f}), 1.0f, AudioBus::Music, true);
  // Four samples from a loop of three end one sample into the second round, so the next block must
  // begin at 6554.
  const auto first = Pull(mixer, 4), second = Pull(mixer, 4);
  const std::vector<std::int16_t> expected = {3277, 6554, 9830, 3277};  // 0.2 is 6554 / 32768 in 16 bits
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, (std::vector<std::int16_t>{6554, 9830, 3277, 6554}));
  EXPECT_TRUE(mixer.IsPlaying(id));
  mixer.Stop(id);
  EXPECT_EQ(Pull(mixer, 2), (std::vector<std::int16_t>{0, 0}));
}

TEST(AudioMixer, BusGainsScaleAndStoppingABusLeavesTheOther) {
  AudioMixer mixer(1000);
  mixer.Play(Clip({0.5f, 0.5f}), 1.0f, AudioBus::Effects);
  mixer.Play(Clip({0.25f, 0.25f}), 1.0f, AudioBus::Music, true);
  mixer.SetBusGain(AudioBus::Music, 0.0f);
  EXPECT_EQ(Pull(mixer, 1)[0], 16384);
  mixer.StopBus(AudioBus::Effects);
  mixer.SetBusGain(AudioBus::Music, 1.0f);
  EXPECT_EQ(Pull(mixer, 1)[0], 8192);
}

// Three voices at 0.6 add up to 1.8, which has to stop at full scale and not wrap round to the
// other sign.
TEST(AudioMixer, LoudSumsClipAtFullScale) {
  AudioMixer mixer(1000);
  for (int i = 0; i < 3; ++i) mixer.Play(Clip({0.6f, -0.6f}), 1.0f, AudioBus::Effects);
  EXPECT_EQ(Pull(mixer, 2), (std::vector<std::int16_t>{32767, -32767}));
}

TEST(AudioMixer, WithEveryVoiceTakenTheOneNearestItsEndMakesRoomAndLoopsStay) {
  AudioMixer mixer(1000);
  const int loop = mixer.Play(Clip(std::vector<float>(10, 0.0f)), 1.0f, AudioBus::Music, true);
  std::vector<int> ids;
  // Counting from 1 leaves one voice for the loop. The lengths run from 101 samples upwards, so
  // ids.front() is the nearest to its end; the loop is shorter still, with 10, but has no end.
  for (int i = 1; i < AudioMixer::kMaxVoices; ++i) {
    ids.push_back(
        mixer.Play(Clip(std::vector<float>(static_cast<size_t>(100 + i), 0.0f)), 1.0f, AudioBus::Effects));
  }
  const int newest = mixer.Play(Clip(std::vector<float>(50, 0.0f)), 1.0f, AudioBus::Effects);
  EXPECT_EQ(mixer.ActiveVoices(), AudioMixer::kMaxVoices);
  EXPECT_TRUE(mixer.IsPlaying(loop));
  EXPECT_TRUE(mixer.IsPlaying(newest));
  EXPECT_FALSE(mixer.IsPlaying(ids.front())) << "the shortest remaining sound gave way";
  EXPECT_EQ(mixer.Play(Clip({}), 1.0f, AudioBus::Effects), 0) << "an empty clip plays nothing";
}

}  // namespace
