// Points the virtual camera at the ball of each sub-level as it is shown. The virtual camera is
// hidden for the rest of that frame and shown again at its end with its new targets, so the view
// cuts to the new ball instead of sweeping there. This component must not sit on the virtual
// camera's object (hiding that object would end the routine that shows it again).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/routine/Routine.h"

class VirtualCamera;

class CameraController : public platform::Component {
 public:
  platform::Ref<VirtualCamera> vC;
  platform::Ref<platform::GameObject> ball;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void FocusOnBall();
  platform::Routine ShowCameraAtEndOfFrame();

  platform::Subscription _subLevelLoaded;
};
