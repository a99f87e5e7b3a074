/*
 * Searches for one drag per sub-level that together win a whole level in a single run, and writes
 * that run as a replay. Play gathers candidates for each sub-level, from a stored replay and from
 * Measure, which tries the aims on that sub-level alone. PlayChain then plays the current
 * candidate of each sub-level from a fresh boot; at a miss, the sub-level that missed moves to its
 * next candidate and the chain starts over. A complete chain leaves its recording in _lastRun,
 * which WriteReplay saves.
 */
#include "tools/levelbot/LevelBot.h"

#include <algorithm>
#include <chrono>
#include <fstream>

namespace levelbot {

int LevelReport::Won() const {
  return static_cast<int>(
      std::count_if(subLevels.begin(), subLevels.end(), [](const auto& s) { return s.won; }));
}
int LevelReport::Tried() const {
  // Stays 0 for sub-levels that were never measured, which Play uses to tell whether stored drags
  // were enough.
  int sum = 0;
  for (const auto& s : subLevels) sum += s.tried;
  return sum;
}
int LevelReport::Scored() const {
  int sum = 0;
  for (const auto& s : subLevels) sum += s.scored;
  return sum;
}

std::filesystem::path LevelBot::ReplayPath(const std::filesystem::path& directory, const std::string& name) {
  return directory / (name + ".replay");
}

// Gives no value when the sub-level cannot be reached, no drag can be made or no verdict comes.
// `drag` is filled in before the shot, so the caller has it whatever the outcome.
std::optional<bool> LevelBot::TryAlone(int level, int subLevel, const Aim& aim, Drag& drag) {
  if (!_game.Boot(level) || !_game.WaitUntilPlayable(1)) return std::nullopt;
  // For sub-level 3 this skips twice, waiting for 2 and then for 3; each skip needs its sub-level
  // to be playable first.
  for (int shown = 1; shown < subLevel; ++shown) {
    _game.SkipSubLevel();
    if (!_game.WaitUntilPlayable(shown + 1)) return std::nullopt;
  }
  // PlayChain waits just as long before each shot, so a drag is played back at the same point
  // after the sub-level opens as when its screen positions were taken.
  _game.StepFor(kLookSeconds);
  drag = Aims::DragFor(aim, _game);
  if (drag.events.empty()) return std::nullopt;
  _game.Play(drag);
  return _game.WaitForVerdict();
}

std::vector<LevelBot::Choice> LevelBot::Measure(int level, int subLevel, SubLevelReport& report) {
  struct Scoring {
    Aim aim;
    Drag drag;
  };
  std::vector<Scoring> scoring;
  // A copy of the aims for the comparator, which must not read `scoring` while the sort is moving
  // its elements.
  std::vector<Aim> scoringAims;
  for (const Aim& aim : Aims::All()) {
    Drag drag;
    const std::optional<bool> verdict = TryAlone(level, subLevel, aim, drag);
    // An attempt without a verdict counts as tried as well.
    ++report.tried;
    if (verdict && *verdict) {
      ++report.scored;
      scoring.push_back({aim, drag});
      scoringAims.push_back(aim);
    }
  }
  // Aims surrounded by other scoring aims come first, since a slight difference in the full run is
  // less likely to make them miss. Ties keep the order of Aims::All, so straight drags stay ahead.
  std::stable_sort(scoring.begin(), scoring.end(), [&](const Scoring& a, const Scoring& b) {
    return Aims::ScoringNeighbours(a.aim, scoringAims) > Aims::ScoringNeighbours(b.aim, scoringAims);
  });
  std::vector<Choice> choices;
  for (Scoring& s : scoring) choices.push_back({std::move(s.drag), s.aim.Label()});
  return choices;
}

// Plays shots[i] on sub-level i + 1. `error` is set only when the run could not go on; a plain
// miss leaves it empty, and `scored` is then the index of the shot that missed.
LevelBot::ChainResult LevelBot::PlayChain(int level, const std::vector<const Choice*>& shots) {
  ChainResult result;
  if (!_game.Boot(level)) {
    result.error = _game.Error();
    return result;
  }
  for (size_t i = 0; i < shots.size(); ++i) {
    const int subLevel = static_cast<int>(i) + 1;
    if (!_game.WaitUntilPlayable(subLevel)) {
      result.error = "sub-level " + std::to_string(subLevel) + " never became playable";
      return result;
    }
    _game.StepFor(kLookSeconds);
    _game.Play(shots[i]->drag);
    const std::optional<bool> verdict = _game.WaitForVerdict();
    // A shot never judged is treated as a miss. Returning here leaves _lastRun alone, so it only
    // takes recordings in which every shot scored.
    if (!verdict || !*verdict) return result;
    ++result.scored;
  }
  // The replay goes on to the level-end panel.
  for (double t = 0; t < 5.0 && !_game.LevelWon(); t += BotGame::kFrameSeconds) _game.Step();
  result.levelWon = _game.LevelWon();
  // Some frames past the win, so that the recording does not stop on the very frame it is
  // reported.
  if (result.levelWon) _game.StepFor(1.5);
  _lastRun = _game.Recorded();
  _lastRunFrames = _game.Frame();
  return result;
}

std::vector<LevelBot::Choice> LevelBot::SeedChoices(const std::string& name) const {
  std::vector<Choice> choices;
  if (_options.seedDirectory.empty()) return choices;
  auto read = curvekick::ReplayFile::Read(ReplayPath(_options.seedDirectory, name));
  // Null when the file could not be read as a replay; the level is then searched without seeds.
  const auto* replay = std::get_if<curvekick::Replay>(&read);
  if (!replay) return choices;
  for (Drag& drag : Aims::DragsOf(*replay)) choices.push_back({std::move(drag), "the stored winning drag"});
  return choices;
}

LevelReport LevelBot::Play(int level, const std::string& name) {
  const auto began = std::chrono::steady_clock::now();
  LevelReport report;
  report.level = level;
  report.name = name;
  // This boot serves to learn how many sub-levels there are; the measuring and the chains each
  // boot again.
  if (!_game.Boot(level) || !_game.WaitUntilPlayable(1)) {
    report.failure = "the level never became playable: " + _game.Error();
    return report;
  }
  const int count = _game.SubLevelCount();
  report.subLevels.resize(static_cast<size_t>(count));

  // Candidates per sub-level, in the order they are played in the whole run.
  std::vector<Choice> seeds = SeedChoices(name);
  std::vector<std::vector<Choice>> candidates(static_cast<size_t>(count));
  std::vector<bool> measured(static_cast<size_t>(count), false);
  for (int s = 0; s < count; ++s) {
    // The stored drags are matched by position: the first belongs to sub-level 1, the second to
    // sub-level 2. Being first in the list, a seed is played before any measured drag.
    if (static_cast<size_t>(s) < seeds.size()) candidates[s].push_back(seeds[s]);
    if (_options.measure) {
      for (Choice& choice : Measure(level, s + 1, report.subLevels[s]))
        candidates[s].push_back(std::move(choice));
      measured[s] = true;
    }
  }
  // The index of the candidate in use for each sub-level. It only moves forward and each sub-level
  // is measured at most once, so the loop below must end.
  std::vector<size_t> next(static_cast<size_t>(count), 0);
  std::vector<const Choice*> shots;
  while (true) {
    // Sub-levels without a candidate left get measured (a seed that no longer scores), or fail.
    shots.clear();
    for (int s = 0; s < count; ++s) {
      // Measuring is put off until the candidates run out, because it boots the game once for each
      // of the 90 aims.
      if (next[s] >= candidates[s].size() && !measured[s]) {
        for (Choice& choice : Measure(level, s + 1, report.subLevels[s]))
          candidates[s].push_back(std::move(choice));
        measured[s] = true;
      }
      if (next[s] >= candidates[s].size()) {
        const SubLevelReport& sub = report.subLevels[s];
        report.failure =
            "sub-level " + std::to_string(s + 1) + ": " +
            (sub.scored == 0 ? "none of the " + std::to_string(sub.tried) + " drags tried scored"
                             : std::to_string(sub.scored) + " drags scored on it alone, none after the " +
                                   "earlier sub-levels");
        report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        return report;
      }
      // Points into candidates[s], which may grow only before this line in a pass; the list of
      // pointers is rebuilt on the next pass.
      shots.push_back(&candidates[s][next[s]]);
    }
    const ChainResult result = PlayChain(level, shots);
    if (!result.error.empty()) {
      report.failure = result.error;
      break;
    }
    // Marks from earlier passes stay, so a level that fails in the end still shows which
    // sub-levels were scored on.
    for (int s = 0; s < result.scored; ++s) {
      report.subLevels[s].won = true;
      report.subLevels[s].drag = shots[s]->label;
    }
    if (result.scored == count) {
      if (!result.levelWon) {
        report.failure = "every sub-level scored, yet the level was not won";
      } else if (!_options.outputDirectory.empty()) {
        std::string error;
        if (!WriteReplay(report, shots, error)) report.failure = error;
      }
      break;
    }
    // With three sub-levels and one scored, index 1 moves on: sub-level 2 gets a new drag while 1
    // and 3 keep theirs.
    ++next[result.scored];  // the first that missed tries its next candidate
  }
  // True only if the stored drags won without a single measured attempt.
  report.seeded = !seeds.empty() && report.Tried() == 0 && report.failure.empty();
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return report;
}

// Relies on _lastRun and _lastRunFrames from the chain just won, so it has to be called before
// another chain is played.
bool LevelBot::WriteReplay(const LevelReport& report, const std::vector<const Choice*>& shots,
                           std::string& error) const {
  curvekick::Replay replay;
  replay.frameSeconds = BotGame::kFrameSeconds;
  replay.events = _lastRun;
  replay.endFrame = _lastRunFrames;
  std::error_code ignored;
  // A failure here is not reported at once; it shows up when the file below cannot be written.
  std::filesystem::create_directories(_options.outputDirectory, ignored);
  const std::filesystem::path path = ReplayPath(_options.outputDirectory, report.name);
  std::string text = curvekick::ReplayFile::HeaderLine(replay) + "\n";
  text += "# Level " + std::to_string(report.level) + " (" + report.name +
          "), won by the level bot: every sub-level scores.\n";
  text += "# Play it with: curvekick --replay " + path.generic_string() + " --level " +
          std::to_string(report.level) + " --data-dir \"$(mktemp -d)\"\n";
  for (size_t i = 0; i < shots.size(); ++i) {
    text += "# sub-level " + std::to_string(i + 1) + ": " + shots[i]->label + "\n";
  }
  for (const curvekick::ReplayEvent& event : replay.events)
    text += curvekick::ReplayFile::EventLine(event) + "\n";
  text += curvekick::ReplayFile::EndLine(replay.FrameCount()) + "\n";
  // Written under a temporary name and then renamed, so a failed write leaves an earlier replay of
  // this level as it was.
  const std::filesystem::path partial = path.string() + ".tmp";
  {
    // The inner block closes the stream before the rename; some platforms refuse to rename an open
    // file.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      error = "cannot write " + partial.string();
      return false;
    }
  }
  std::filesystem::rename(partial, path, ignored);
  if (ignored) {
    error = "cannot write " + path.string() + ": " + ignored.message();
    return false;
  }
  return true;
}

}  // namespace levelbot
