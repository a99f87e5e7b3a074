/*
 * Moves its own object under the pointer so that the trail on it draws the stroke. The start of a
 * drag places the object and switches the trail on, later moves count only while the level allows
 * drawing, and the release switches the trail off and clears it.
 */
#include "game/play/Painter.h"

#include "game/flow/LevelManager.h"
#include "game/play/InputController.h"
#include "platform/core/GameObject.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/TrailRenderer.h"

using platform::Vec3;

void Painter::OnEnable() {
  _subscriptions.push_back(
      InputController::DragBegin.SubscribeScoped([this](Vec3 position) { OnDragBegin(position); }));
  _subscriptions.push_back(
      InputController::Dragging.SubscribeScoped([this](Vec3 position) { OnDragging(position); }));
  _subscriptions.push_back(InputController::PointerUp.SubscribeScoped([this](Vec3) { OnPointerUp(); }));
}

void Painter::OnDisable() {
  _subscriptions.clear();
}

void Painter::Start() {
  isDrawable = false;
  _trail = GetComponent<platform::TrailRenderer>();
  SetTrailEnabled(false);
}

void Painter::OnDragBegin(Vec3 pointerPos) {
  // The object moves first, so the trail does not start from where the last drag left it.
  MoveUnder(pointerPos);
  SetTrailEnabled(true);
  isDrawable = true;
}

void Painter::OnDragging(Vec3 pointerPos) {
  const LevelManager* levelManager = LevelManager::instance();
  if (isDrawable && levelManager != nullptr && levelManager->canDraw) MoveUnder(pointerPos);
}

void Painter::OnPointerUp() {
  isDrawable = false;
  SetTrailEnabled(false);
  if (_trail) _trail->Clear();
}

void Painter::MoveUnder(Vec3 pointerPos) {
  const platform::Camera* camera = platform::Camera::Main();
  if (camera == nullptr) return;
  // The z of this point is a distance in front of the camera, while x and y are screen positions.
  const Vec3 screenPoint(pointerPos.x, pointerPos.y, kDepthInFrontOfCamera);
  GetTransform().SetPosition(camera->ScreenToWorldPoint(screenPoint));
}

void Painter::SetTrailEnabled(bool enabled) {
  if (_trail) _trail->SetEnabled(enabled);
}
