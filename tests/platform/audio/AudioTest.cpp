// The process's sound, mixed in frame time: what a capture holds, the switches, and a run with no
// sound card.
#include "platform/audio/Audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>

#include "platform/audio/WavFile.h"
#include "platform/log/Log.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace {

using platform::Audio;
using platform::AudioOptions;
using platform::PcmSound;
using platform::WavFile;

// A directory of clips: "blip" (a 10 ms square at half scale, at the mixer's rate), "low" (the same
// at half the rate, to be resampled) and "loop" (a constant quarter scale, 100 samples).
class AudioTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    WriteClip("blip", Audio::kSampleRate, std::vector<std::int16_t>(441, 16384));
    WriteClip("low", Audio::kSampleRate / 2, std::vector<std::int16_t>(100, 8192));
    WriteClip("loop", Audio::kSampleRate, std::vector<std::int16_t>(100, 8192));
    // A file that is no clip, to show that it is passed over: the list of clip names in the first
    // test holds only the three sounds.
    _dir.Write("sounds/notes.txt", "not a sound");
  }
  void TearDown() override {
    std::string ignored;
    // A test may have closed the sound already or never opened it, so the result does not matter
    // here. The switches are process-wide and outlast a close, so they are turned on again or the
    // next test would start muted.
    Audio::Close(ignored);
    Audio::SetEffectsEnabled(true);
    Audio::SetMusicEnabled(true);
    EngineFixture::TearDown();
  }

  void WriteClip(const std::string& name, int rate, std::vector<std::int16_t> samples) {
    PcmSound sound;
    sound.sampleRate = rate;
    sound.samples = std::move(samples);
    std::filesystem::create_directories(_dir / "sounds");
    std::string error;
    ASSERT_TRUE(WavFile::Write(_dir / "sounds" / (name + ".wav"), sound, error)) << error;
  }

  void OpenCapturing() {
    AudioOptions options;
    options.capture = _dir / "capture.wav";
    options.soundsDirectory = _dir / "sounds";
    std::string error;
    ASSERT_TRUE(Audio::Open(options, error)) << error;
  }

  // The capture is read only after the close, when the file is complete. EXPECT is used because
  // ASSERT cannot return from a function with a result, and a failed read gives an empty sound so
  // that the caller's own checks still run.
  PcmSound CloseAndRead() {
    std::string error;
    EXPECT_TRUE(Audio::Close(error)) << error;
    auto sound = WavFile::Read(_dir / "capture.wav", error);
    EXPECT_TRUE(sound) << error;
    return sound ? *sound : PcmSound{};
  }

  // The first sample at or above a quarter of full scale, or -1.
  static long Onset(const PcmSound& sound, long from = 0) {
    for (long i = from; i < static_cast<long>(sound.samples.size()); ++i) {
      // 8000 lies a little under 8192, the quarter scale of the quiet clips, so a rounding
      // difference of one does not hide a start.
      if (std::abs(sound.samples[static_cast<size_t>(i)]) >= 8000) return i;
    }
    return -1;
  }

  ck::test::TempDir _dir;
};

TEST_F(AudioTest, TheCaptureHoldsTheFramesTimeAndASoundStartsWithTheFrameThatAskedForIt) {
  OpenCapturing();
  EXPECT_EQ(Audio::ClipNames(), (std::vector<std::string>{"blip", "loop", "low"}));
  Step(10);  // 10 frames of 1/60 s: 7350 samples of silence
  EXPECT_TRUE(Audio::Play("blip"));
  Step(50);
  const PcmSound sound = CloseAndRead();
  EXPECT_EQ(sound.sampleRate, Audio::kSampleRate);
  EXPECT_EQ(sound.channels, 1);
  // 44,100 samples a second over 60 frames are 735 a frame, and 10 + 50 frames were stepped.
  EXPECT_EQ(sound.Frames(), 60 * 735);
  // The 11th frame's block starts at sample 7350: the blip fills it for 441 samples.
  EXPECT_EQ(Onset(sound), 7350);
  // A tolerance of 1 covers the rounding on the way from 16 bits to float and back.
  EXPECT_NEAR(sound.samples[7350], 16383, 1);
  EXPECT_EQ(sound.samples[7350 + 441], 0);
  EXPECT_EQ(sound.cues, (std::vector<platform::WavCue>{{7350, "blip"}})) << "each start is marked";
}

TEST_F(AudioTest, AClipAtAnotherRateIsResampledToTheMixersRate) {
  OpenCapturing();
  Audio::Play("low");
  // 0.01 s is 441 samples, more than the resampled clip needs, so its whole length is inside the
  // capture.
  Audio::Advance(0.01);
  const PcmSound sound = CloseAndRead();
  long sounding = 0;
  for (std::int16_t s : sound.samples) sounding += s != 0;
  // The 99 steps between 100 samples take two mixer samples each, which with the first sample
  // makes 199.
  EXPECT_NEAR(sounding, 199, 1) << "100 samples at 22,050 Hz last about 199 at 44,100 Hz";
}

TEST_F(AudioTest, RepeatsSoonerThanTheMinimumIntervalAreDropped) {
  OpenCapturing();
  EXPECT_TRUE(Audio::Play("blip", 1.0f, 0.05));
  Audio::Advance(0.02);
  EXPECT_FALSE(Audio::Play("blip", 1.0f, 0.05)) << "20 ms after the last start";
  Audio::Advance(0.04);
  // The interval counts from the last start, not from the last request. The refused request came
  // at 20 ms; had it counted, this one at 60 ms would be only 40 ms later and be dropped too.
  EXPECT_TRUE(Audio::Play("blip", 1.0f, 0.05)) << "60 ms after the last start";
  EXPECT_TRUE(Audio::Play("blip")) << "no interval asked for";
}

TEST_F(AudioTest, EffectsOffIsSilenceAndMusicKeepsLoopingUntilItsSwitchGoesOff) {
  OpenCapturing();
  Audio::PlayMusic("loop", 1.0f);
  Audio::SetEffectsEnabled(false);
  EXPECT_FALSE(Audio::Play("blip"));
  Audio::Advance(0.1);
  // Turning the switch off silences the music but does not forget it: it returns below without
  // another PlayMusic.
  Audio::SetMusicEnabled(false);
  Audio::Advance(0.1);
  Audio::SetMusicEnabled(true);  // the music wanted comes back
  Audio::Advance(0.1);
  const PcmSound sound = CloseAndRead();
  // Three advances of 0.1 s at 44,100 Hz, so each stage of the test has its own 4410 samples to
  // add up.
  ASSERT_EQ(sound.Frames(), 3 * 4410);
  auto sum = [&](long from, long to) {
    long total = 0;
    for (long i = from; i < to; ++i) total += sound.samples[static_cast<size_t>(i)];
    return total;
  };
  // The tolerance allows an error of 1 per sample. A blip of 441 samples at 16384 would exceed it
  // by far, so the sum also proves that the refused effect was not mixed in.
  EXPECT_NEAR(sum(0, 4410), 4410L * 8192, 4410) << "the loop without the blip";
  EXPECT_EQ(sum(4410, 8820), 0);
  EXPECT_NEAR(sum(8820, 13230), 4410L * 8192, 4410);
}

TEST_F(AudioTest, SwitchesSetWhileClosedHoldWhenOpened) {
  Audio::SetMusicEnabled(false);
  // Asked for with the sound closed and the music switched off, and still remembered: it starts as
  // soon as the switch goes on, with no further call and no Advance.
  Audio::PlayMusic("loop");
  OpenCapturing();
  Audio::Advance(0.05);
  EXPECT_EQ(Audio::ActiveVoices(), 0);
  Audio::SetMusicEnabled(true);
  EXPECT_EQ(Audio::ActiveVoices(), 1);
}

TEST_F(AudioTest, AnUnknownSoundIsOneErrorAndSilence) {
  // The capture is set up before the open so that it sees the whole run. Two requests for the same
  // unknown name must give one error line, so a sound asked for on every frame cannot flood the
  // log.
  platform::LogCapture log;
  OpenCapturing();
  EXPECT_FALSE(Audio::Play("trumpet"));
  EXPECT_FALSE(Audio::Play("trumpet"));
  EXPECT_EQ(log.Count(platform::LogChannel::Error), 1u);
  EXPECT_TRUE(log.Contains(platform::LogChannel::Error, "There is no sound named trumpet"));
}

TEST_F(AudioTest, ABrokenClipIsNamedAndTheOthersStillPlay) {
  // The RIFF and WAVE marks are right, but no whole chunk follows. It is written before the open,
  // which is when the clips are read and the error is logged.
  _dir.Write("sounds/broken.wav", "RIFF....WAVEjunk");
  platform::LogCapture log;
  OpenCapturing();
  EXPECT_TRUE(log.Contains(platform::LogChannel::Error, "broken.wav"));
  EXPECT_FALSE(Audio::HasClip("broken"));
  EXPECT_TRUE(Audio::Play("blip"));
}

TEST_F(AudioTest, ACaptureThatCannotBeCreatedFailsTheOpenAndNamesTheFile) {
  AudioOptions options;
  // The folder is not created by the open, so the file cannot be either. The open then fails as a
  // whole, and the sound stays closed instead of running without its capture.
  options.capture = _dir / "missing-folder" / "capture.wav";
  std::string error;
  EXPECT_FALSE(Audio::Open(options, error));
  EXPECT_NE(error.find("missing-folder/capture.wav"), std::string::npos) << error;
  EXPECT_FALSE(Audio::IsOpen());
  EXPECT_FALSE(Audio::Play("blip"));
}

TEST_F(AudioTest, WithoutASoundCardTheRunIsSilentWithOneInfoLine) {
  // SDL reads its driver name from the environment. The variable must stay set until
  // IsPlayingAloud() has waited for the search for a card, and is then removed so that later tests
  // do not inherit it.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  platform::LogCapture log;
  AudioOptions options;
  options.playAloud = true;
  options.soundsDirectory = _dir / "sounds";
  std::string error;
  ASSERT_TRUE(Audio::Open(options, error)) << error;
  EXPECT_FALSE(Audio::IsPlayingAloud());  // waits for the card to be looked for
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_TRUE(Audio::Play("blip"));  // mixed for nobody
  Step(3);
  // This counts lines of every channel, so neither the Play nor the frames after it may log
  // anything more.
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains(platform::LogChannel::Info, "No sound device"));
}

TEST_F(AudioTest, ACardTakesTheFramesSoundAsItIsMixed) {
  // SDL's dummy driver: a card that plays to nowhere, at the real pace.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioOptions options;
  options.playAloud = true;
  options.soundsDirectory = _dir / "sounds";
  std::string error;
  ASSERT_TRUE(Audio::Open(options, error)) << error;
  // Kept in a variable so that the environment is restored before the assertion, which would leave
  // the test at once on failure.
  const bool playing = Audio::IsPlayingAloud();
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(playing);
  Audio::Play("blip");
  Step(30);  // half a second of frames at once: the queue is capped, nothing piles up
  // 30 frames of 1/60 s. The mixed time follows the frames, not the pace at which the card plays.
  EXPECT_NEAR(Audio::MixedSeconds(), 0.5, 1e-3);
}

}  // namespace
