// The drags the bot tries on a sub-level: a grid of aims over the goal mouth (six across, three up)
// times five bends (the drag swings out to one side or the other on its way, or goes straight).
// Each is drawn the way a player does it: from just in front of the ball, along the ground through a
// point two fifths of the way, to the aim, in screen positions of the camera as the shot begins.
#pragma once

#include <string>
#include <vector>

#include "tools/levelbot/BotGame.h"

namespace levelbot {

struct Aim {
  int across = 0;  // 0..kAcross-1, left to right
  int up = 0;      // 0..kUp-1, low to high
  int bend = 0;    // 0..kBends-1, from a swing to the left to one to the right
  std::string Label() const;
};

class Aims {
 public:
  static constexpr int kAcross = 6;
  static constexpr int kUp = 3;
  static constexpr int kBends = 5;
  static constexpr int kMovesPerLeg = 6;

  // Every aim, in the order the search tries them.
  static std::vector<Aim> All();
  // How many of an aim's grid neighbours (one step on one axis) are among `scoring`.
  static int ScoringNeighbours(const Aim& aim, const std::vector<Aim>& scoring);
  // The drag for `aim` on the sub-level shown now; empty when it has no ball or goal mouth.
  static Drag DragFor(const Aim& aim, const BotGame& game);
  // The drags of a replay file, in order (a press to its release each).
  static std::vector<Drag> DragsOf(const curvekick::Replay& replay);
};

}  // namespace levelbot
