// Makes the drawn aim easy to read, beside the painter's own trail (which follows the finger and is
// cleared on release):
//
// - a ribbon that starts at the ball and runs along the drag to the finger, drawn wide, bright and
//   edged with a dark rim so it reads on the pitch by day and by night;
// - while the finger is down, a landing mark where the path would end if it lifted now (the same
//   ray and goal-mouth rule the shooting controller applies on release);
// - after the release the ribbon stays and fades out from the ball's end toward the goal over
//   kFadeSeconds, as the ball follows the path.
//
// The ribbons are trails on an object of their own that this component moves: to the ball's place on
// screen when a drag begins, then under the finger as the painter does. They run at the painter's
// depth where that is above the pitch and nearer the camera where it is not (low on the screen the
// painter's own trail sinks under the ground). Their trails are switched on when the finger goes
// down, before the painter switches its own on, so the rim is drawn beneath it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform {
class TrailRenderer;
namespace ui {
class UiRect;
}
}  // namespace platform
class Painter;
class ShootingController;

class PainterGuide : public platform::Component {
 public:
  static constexpr float kFadeSeconds = 0.8f;
  // Longer than any drag: the ribbon keeps the whole drag while the finger is down.
  static constexpr float kHoldSeconds = 60.0f;
  // The ribbon never runs below this height, nor nearer the camera than kNearestDistance.
  static constexpr float kGroundClearance = 0.3f;
  static constexpr float kNearestDistance = 2.0f;
  // World units between the ribbon's points, at the painter's depth: as smooth as the eye needs.
  static constexpr float kRibbonPointSpacing = 0.06f;
  static constexpr float kLandingMarkPulse = 1.15f;
  static constexpr float kLandingMarkPulseSeconds = 0.35f;

  enum class State { Idle, Drawing, Fading };

  platform::Ref<platform::ui::UiRect> landingMark;
  float ribbonWidth = 0.34f;
  platform::Color ribbonColor{1.0f, 0.95f, 0.72f, 1.0f};
  float rimWidth = 0.5f;
  platform::Color rimColor{0.06f, 0.09f, 0.16f, 0.6f};

  State CurrentState() const { return _state; }
  platform::TrailRenderer* Ribbon() const { return _ribbon.Get(); }
  platform::TrailRenderer* Rim() const { return _rim.Get(); }
  // Where the path would end for a release at `pointerPos` (screen pixels), on the shown sub-level (or
  // the given shooting controller's); false when the ray hits nothing.
  static bool LandingPoint(platform::Vec3 pointerPos, platform::Vec3& landing);
  static bool LandingPoint(const ShootingController& shooter, platform::Vec3 pointerPos,
                           platform::Vec3& landing);

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void OnPointerDown();
  void OnDragBegin(platform::Vec3 pointerPos);
  void OnDragging(platform::Vec3 pointerPos);
  void OnPointerUp();
  void MoveLandingMark(platform::Vec3 pointerPos);
  void ShowLandingMark(bool shown);
  void SetTrailsEnabled(bool enabled);
  void FadeStep();
  static bool CanDraw();

  platform::Ref<platform::GameObject> _ribbonObject;
  platform::Ref<platform::TrailRenderer> _rim;
  platform::Ref<platform::TrailRenderer> _ribbon;
  platform::Vec2 _pointer{0.0f};
  platform::Ref<ShootingController> _shooter;  // of the drag under way (looked up once per drag)
  State _state = State::Idle;
  long _startFrame = 0;
  double _drawnFrom = 0.0;  // scaled time of the ribbon's first point
  double _releasedAt = 0.0;
};
