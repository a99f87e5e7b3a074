/*
 * Retargets the virtual camera each time the sub-level event fires. FocusOnBall looks up the ball
 * and hides the camera at once; a routine then waits for the end of the frame. Both targets are
 * assigned before the camera is shown again.
 */
#include "game/play/CameraController.h"

#include "game/flow/LevelController.h"
#include "game/play/VirtualCamera.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/routine/Waits.h"

void CameraController::Awake() {
  _subLevelLoaded = LevelController::SubLevelLoaded.SubscribeScoped([this] { FocusOnBall(); });
}

void CameraController::OnDestroy() {
  _subLevelLoaded.Release();
}

void CameraController::FocusOnBall() {
  ball = platform::FindWithTag("Ball");
  if (!ball) platform::Log::Error("CameraController found no object tagged Ball");
  if (!vC) {
    platform::Log::Error("CameraController has no virtual camera");
    return;
  }
  vC->GetGameObject().SetActive(false);
  StartRoutine(ShowCameraAtEndOfFrame());
}

platform::Routine CameraController::ShowCameraAtEndOfFrame() {
  co_await platform::EndOfFrame{};
  // The camera may have been destroyed during the wait.
  if (!vC) co_return;
  vC->follow = ball;
  vC->lookAt = ball;
  vC->GetGameObject().SetActive(true);
}
