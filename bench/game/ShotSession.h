// The real game, headless, kept in the middle of a shot for as many frames as a benchmark asks.
//
// It boots SampleScene on a manual clock with a preference store in a temporary directory, stores
// the player level whose template has three sub-levels, and shoots through the real pointer routing:
// a drag from just in front of the ball to the current goal mouth. Once the ball has left its path
// (a hit, the path's end), Rearm() plays the untimed frames up to the next shot: the verdict, the
// fade to the next sub-level, and after the last sub-level (or a miss) a fresh boot of the same
// main level. Every shot thus runs on the sub-levels 1, 2, 3, 1, 2, 3, ...
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "game/play/BallBehavior.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/time/Clock.h"

namespace bench {

class ShotSession {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60;
  static constexpr const char* kSceneName = "SampleScene";
  static constexpr const char* kTemplateName = "ThreeShots";

  ShotSession();
  ~ShotSession();
  ShotSession(const ShotSession&) = delete;
  ShotSession& operator=(const ShotSession&) = delete;

  // Opens the preference store in the temporary directory; false (with `Error()`) when it cannot.
  bool Open();
  // Opens the store, boots the game and takes the first shot; false (with `Error()` set) when the game does
  // not reach a ball in flight.
  bool Start();
  // True while the ball follows its drawn path: the frames a benchmark may time.
  bool BallInFlight() const;
  // Plays untimed frames until the next shot is in flight; false (with `Error()`) when it is not.
  bool Rearm();

  // Start-up pieces, for timing them alone: an empty world with the store and the stored level in
  // place (what the shot sessions boot from), the scene load, a level template instance.
  void ClearWorld();
  bool LoadScene();
  static platform::GameObject* InstantiateLevelTemplate();

  // One frame of 1/60 s.
  static void StepFrame();

  int CurrentSubLevel() const;
  int Boots() const { return _boots; }
  int Shots() const { return _shots; }
  int Goals() const { return _goals; }
  int Misses() const { return _misses; }
  const std::string& Error() const { return _error; }

 private:
  bool Boot();
  bool Shoot();
  bool StepUntil(bool (ShotSession::*done)() const, double maxSeconds);
  bool ReadyToShoot() const;
  bool VerdictReceived() const { return _verdicts > _verdictsSeen; }
  bool Fail(std::string message);
  BallBehavior* ActiveBall() const;
  // The screen position of a world point through the main camera.
  static platform::Vec2 ScreenOf(platform::Vec3 world);
  void Drag(platform::Vec2 from, platform::Vec2 to, int moves);

  std::filesystem::path _dataDir;
  std::shared_ptr<platform::ManualClock> _clock;
  platform::Subscription _onVerdict;
  platform::Subscription _onMainLevelCompleted;
  platform::Ref<BallBehavior> _ball;
  int _verdicts = 0;
  int _verdictsSeen = 0;
  bool _mainLevelCompleted = false;
  bool _storeOpened = false;
  int _boots = 0;
  int _shots = 0;
  int _goals = 0;
  int _misses = 0;
  std::string _error;
};

}  // namespace bench
