// The game's sound effects and its music, played from the events of the level and the interface: the
// kick, the ball against a post, a wall or the keeper, pickups, button taps, upgrades bought and
// refused, and the stadium's ambience as music. (The goal's cheer and the miss's whistle belong to
// the shot feedback, the count-down's ticks to the reward panel.)
//
// It applies the stored sound switches when it wakes. Every button of the scene gets a tap sound as a
// scene-level call, which a panel that rebinds its button by code leaves in place.
#pragma once

#include "platform/core/Component.h"

class GameSounds : public platform::Component {
 public:
  static constexpr const char* kKick = "kick";
  static constexpr const char* kHit = "hit";
  static constexpr const char* kCoin = "coin";
  static constexpr const char* kTap = "tap";
  static constexpr const char* kBuy = "buy";
  static constexpr const char* kRefuse = "refuse";
  static constexpr const char* kAmbience = "ambience";
  static constexpr float kAmbienceVolume = 0.35f;
  // A ball hitting something this fast (world units a second) is as loud as a hit gets.
  static constexpr float kLoudestHitSpeed = 12.0f;
  static constexpr double kHitRepeatSeconds = 0.08;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void ListenToTheBall();
};
