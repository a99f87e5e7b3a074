// The real game in this process, headless, run as curvekick runs a replay: SampleScene from the
// content folder, a fresh data directory at every boot, the replay's random seeds, a manual clock moved
// by 1/60 s before each frame, and pointer actions fed at the input step of the frames they are due.
// Every action fed is recorded with its frame number, so a run can be written as a replay file that
// curvekick plays back to the same end.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ReplayFile.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/time/Clock.h"

class BallBehavior;
class ShootingController;

namespace levelbot {

// A drag as pointer actions, their frames counted from the press (0).
struct Drag {
  std::vector<curvekick::ReplayEvent> events;
};

class BotGame {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60;
  static constexpr const char* kSceneName = "SampleScene";

  // Hands the game's identity to the engine as curvekick does: its package id and version, and the
  // content found as curvekick finds it (the folder given, else beside the installed program, else the
  // source tree of a program run from its build folder). False with `error` when there is none.
  static bool UseGameContent(const std::filesystem::path& fromCommandLine, std::string& error);

  // `workDirectory` holds the data directory of each boot.
  explicit BotGame(std::filesystem::path workDirectory);
  ~BotGame();
  BotGame(const BotGame&) = delete;
  BotGame& operator=(const BotGame&) = delete;

  // A fresh start at main level `level`: nothing kept from an earlier run. False with Error().
  bool Boot(int level);
  // One frame, with the pointer actions due in it.
  void Step();
  // Frames run since the boot; the frame numbers of a replay.
  long Frame() const { return _frame; }

  // Steps until sub-level `subLevel` is shown and a shot may be drawn: the screen is clear, drawing is
  // allowed and the ball rests on its spot. False when it does not come within `maxSeconds`.
  bool WaitUntilPlayable(int subLevel, double maxSeconds = 10.0);
  // Plays the drag from the next frame on (every frame of it is stepped).
  void Play(const Drag& drag);
  // Steps until the shot is judged: true for a goal. None when no verdict came within `maxSeconds`.
  std::optional<bool> WaitForVerdict(double maxSeconds = 10.0);
  // Moves on to the next sub-level as if the shot had scored (the level flow's own path, no shot).
  void SkipSubLevel();
  void StepFor(double seconds);

  int SubLevel() const;
  int SubLevelCount() const;
  bool LevelWon() const { return _levelCompleted && _levelWon; }
  std::string TemplateName() const;
  std::vector<std::string> Levels() const;

  BallBehavior* Ball() const;
  ShootingController* Shooter() const;
  static platform::Vec2 ScreenOf(platform::Vec3 world);

  // Everything fed since the boot.
  const std::vector<curvekick::ReplayEvent>& Recorded() const { return _recorded; }
  const std::string& Error() const { return _error; }

 private:
  bool Fail(std::string message);
  void Clear();

  std::filesystem::path _work;
  std::shared_ptr<platform::ManualClock> _clock;
  long _frame = 0;
  int _boots = 0;
  std::vector<curvekick::ReplayEvent> _scheduled;  // frame order
  std::vector<curvekick::ReplayEvent> _recorded;
  std::vector<bool> _verdicts;
  bool _levelCompleted = false;
  bool _levelWon = false;
  platform::Subscription _onVerdict;
  platform::Subscription _onLevelCompleted;
  std::string _error;
};

}  // namespace levelbot
