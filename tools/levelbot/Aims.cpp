/*
 * Turns points of an aiming grid into pointer drags, and cuts a recorded replay back into drags.
 * An Aim holds only table indices; DragFor resolves them against the goal and ball now in the
 * scene and projects the result to the screen, so a drag fits the camera view it was made under.
 */
#include "tools/levelbot/Aims.h"

#include <cstdio>
#include <cstdlib>

#include "game/play/BallBehavior.h"
#include "game/play/ShootingController.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace levelbot {

namespace {

using platform::Vec2;
using platform::Vec3;

// Shares of half the goal's width, measured from its centre; the up fractions are shares of the
// full height from the lower edge.
constexpr float kAcrossFractions[Aims::kAcross] = {-0.85f, -0.52f, -0.18f, 0.18f, 0.52f, 0.85f};
constexpr float kUpFractions[Aims::kUp] = {0.22f, 0.52f, 0.82f};
constexpr float kBendOffsets[Aims::kBends] = {-4.0f, -2.0f, 0.0f, 2.0f, 4.0f};
// Where a finger starts: a little in front of and below the ball.
const Vec3 kStartOffset{0.0f, -0.4f, 1.5f};
constexpr float kBendAt = 0.4f;

}  // namespace

std::string Aim::Label() const {
  char text[96];
  std::snprintf(text, sizeof text, "aim %+.2f across, %.2f up the goal, bend %+.0f", kAcrossFractions[across],
                kUpFractions[up], kBendOffsets[bend]);
  return text;
}

std::vector<Aim> Aims::All() {
  std::vector<Aim> aims;
  // Indices into kBendOffsets, so the offsets come as 0, -2, +2, -4, +4; at 18 aims per bend that
  // makes 90.
  for (int bend : {2, 1, 3, 0, 4}) {  // straight drags first
    for (int up = 0; up < kUp; ++up) {
      for (int across = 0; across < kAcross; ++across) aims.push_back({across, up, bend});
    }
  }
  return aims;
}

int Aims::ScoringNeighbours(const Aim& aim, const std::vector<Aim>& scoring) {
  int count = 0;
  for (const Aim& other : scoring) {
    // Steps are summed over the three axes, so a diagonal neighbour counts 2 and the aim itself 0;
    // neither is counted.
    const int steps =
        std::abs(other.across - aim.across) + std::abs(other.up - aim.up) + std::abs(other.bend - aim.bend);
    if (steps == 1) ++count;
  }
  return count;
}

Drag Aims::DragFor(const Aim& aim, const BotGame& game) {
  const BallBehavior* ball = game.Ball();
  const ShootingController* shooter = game.Shooter();
  if (!ball || !shooter || !shooter->gateBoxCollider) return {};
  const platform::Transform& gate = shooter->gateBoxCollider->GetTransform();
  const Vec3 mouth = gate.Position();
  const Vec3 size = gate.LossyScale();
  const Vec3 target{mouth.x + kAcrossFractions[aim.across] * size.x / 2,
                    (mouth.y - size.y / 2) + kUpFractions[aim.up] * size.y, mouth.z - size.z / 2};
  const Vec3 start = ball->GetTransform().Position() + kStartOffset;
  Vec3 bend = start + (target - start) * kBendAt;
  // Dropped to the ground before projecting; the sideways swing is in world units, not pixels.
  bend.y = 0.0f;
  bend.x += kBendOffsets[aim.bend];
  const Vec2 points[] = {BotGame::ScreenOf(start), BotGame::ScreenOf(bend), BotGame::ScreenOf(target)};

  Drag drag;
  long frame = 0;
  drag.events.push_back({frame, platform::PointerAction::Down, points[0]});
  for (int leg = 0; leg < 2; ++leg) {
    for (int i = 1; i <= kMovesPerLeg; ++i) {
      const float t = static_cast<float>(i) / kMovesPerLeg;
      // Starting at i = 1 keeps the corner from being sent twice: leg 0 ends on it at frame 6, leg
      // 1 runs over frames 7 to 12, and the release follows at 13.
      drag.events.push_back(
          {++frame, platform::PointerAction::Move, points[leg] + (points[leg + 1] - points[leg]) * t});
    }
  }
  drag.events.push_back({++frame, platform::PointerAction::Up, points[2]});
  return drag;
}

std::vector<Drag> Aims::DragsOf(const curvekick::Replay& replay) {
  std::vector<Drag> drags;
  Drag current;
  long pressed = 0;
  for (const curvekick::ReplayEvent& event : replay.events) {
    if (event.action == platform::PointerAction::Down) {
      current = {};
      pressed = event.frame;
    }
    // Rebased to the press: a press at frame 200 and release at 213 become 0 and 13. A drag with
    // no release is dropped.
    current.events.push_back({event.frame - pressed, event.action, event.position});
    if (event.action == platform::PointerAction::Up) drags.push_back(current);
  }
  return drags;
}

}  // namespace levelbot
