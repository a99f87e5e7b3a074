#include "app/ComponentTypes.h"

#include "game/flow/GameRegistration.h"
#include "game/ui/UiPanelRegistration.h"

namespace curvekick {

void RegisterComponentTypes() {
  // The engine's types (physics, spline, 3D scene, pointer input, interface) and those of the level
  // flow and the play code come together; the panels register on their own.
  ::RegisterGameComponents();
  ::RegisterUiPanelComponents();
}

}  // namespace curvekick
