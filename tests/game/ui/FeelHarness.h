// The real scene with its interface and the game's sounds: the sound is open (mixed for nobody, as in
// a headless run with a capture) and every sound started is written down by name.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "game/play/BallBehavior.h"
#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "tests/game/ui/InterfaceHarness.h"

namespace ck::test {

class FeelHarness : public InterfaceHarness {
 public:
  FeelHarness() { OpenSound(); }

  void OpenSound() {
    platform::AudioOptions options;
    options.soundsDirectory = std::filesystem::path(CK_CONTENT_DIR) / "sounds";
    std::string error;
    EXPECT_TRUE(platform::Audio::Open(options, error)) << error;
    _started = platform::Audio::SoundStarted().SubscribeScoped(
        [this](std::string_view name) { sounds.emplace_back(name); });
  }
  // A fresh process on the same store (the sound too).
  void Restart() {
    Kill();
    OpenSound();
    sounds.clear();
  }

  size_t Played(const std::string& name) const {
    return static_cast<size_t>(std::count(sounds.begin(), sounds.end(), name));
  }

  // Drags from the shown ball to a world point and releases.
  void ShootAt(platform::Vec3 world) {
    Step(2);  // the camera settles on the ball at the end of a frame
    platform::GameObject* ball = platform::FindWithTag("Ball");
    ASSERT_NE(ball, nullptr);
    Drag(ScreenOf(ball->GetTransform().Position()), ScreenOf(world));
  }
  void ShootIntoTheGoal() { ShootAt({0.0f, 1.5f, 14.0f}); }
  void ShootWide() { ShootAt({-9.0f, 2.0f, 19.5f}); }

  std::vector<std::string> sounds;

 private:
  platform::Subscription _started;
};

}  // namespace ck::test
