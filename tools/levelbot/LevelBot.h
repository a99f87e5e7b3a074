// Proves a main level winnable through the real input path, and measures how hard each of its
// sub-levels is.
//
// For each sub-level the bot tries every drag of the aim grid (Aims) on a fresh boot, reaching the
// sub-level through the level flow's own step to the next sub-level (no shot), and counts the drags
// that score: the level's difficulty figure is the share of tried drags that score. Then it plays
// the whole level from a fresh boot, each sub-level with the scoring drag whose grid neighbours score
// most (the one least likely to miss by a hair), falling back on the next ones where a drag that
// scored alone misses after the earlier shots; that run, every sub-level scored, is the level's
// winning replay. Seeded with an earlier winning replay, it plays that one's drags first and searches
// only the sub-levels where they no longer score.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/ReplayFile.h"
#include "tools/levelbot/Aims.h"
#include "tools/levelbot/BotGame.h"

namespace levelbot {

struct SubLevelReport {
  int tried = 0;   // drags tried alone (the grid; 0 when the seed scored at once)
  int scored = 0;  // of them, drags that scored
  bool won = false;
  std::string drag;  // what the winning drag was
};

struct LevelReport {
  int level = 0;
  std::string name;
  std::vector<SubLevelReport> subLevels;
  std::string failure;  // empty when every sub-level was won
  std::filesystem::path replay;
  bool seeded = false;  // the seed's drags won: nothing was measured
  double seconds = 0.0;

  int Won() const;
  int Tried() const;
  int Scored() const;
  bool Measured() const { return Tried() > 0; }
};

class LevelBot {
 public:
  struct Options {
    std::filesystem::path seedDirectory;    // empty: no seeds
    std::filesystem::path outputDirectory;  // empty: no replay written
    bool measure = true;                    // try the whole grid on every sub-level
  };
  // Seconds between the moment a shot may be drawn and the press: a player looks first.
  static constexpr double kLookSeconds = 0.35;

  LevelBot(BotGame& game, Options options) : _game(game), _options(std::move(options)) {}

  LevelReport Play(int level, const std::string& name);

  // The replay file of a level's winning run, named after its template.
  static std::filesystem::path ReplayPath(const std::filesystem::path& directory, const std::string& name);

 private:
  struct Choice {
    Drag drag;
    std::string label;
  };
  struct ChainResult {
    int scored = 0;  // sub-levels scored, in order, before the first that was not
    bool levelWon = false;
    std::string error;
  };

  // Tries every aim on sub-level `subLevel` alone; the scoring ones come back, most robust first.
  std::vector<Choice> Measure(int level, int subLevel, SubLevelReport& report);
  std::optional<bool> TryAlone(int level, int subLevel, const Aim& aim, Drag& drag);
  ChainResult PlayChain(int level, const std::vector<const Choice*>& shots);
  std::vector<Choice> SeedChoices(const std::string& name) const;
  bool WriteReplay(const LevelReport& report, const std::vector<const Choice*>& shots,
                   std::string& error) const;

  BotGame& _game;
  Options _options;
  std::vector<curvekick::ReplayEvent> _lastRun;
  long _lastRunFrames = 0;
};

}  // namespace levelbot
