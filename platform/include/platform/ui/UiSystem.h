// The interface pass of the frame: lays out every canvas, gives the elements that take pointers their
// screen rectangles and drawing order, and hands what is drawn to the renderer's interface batch.
//
// The pass runs at the engine's render phase, after every update and tween of the frame, so the pointers
// of the next frame meet what was drawn. When pointer actions are waiting it runs again at the input
// phase (ahead of their routing when the interface was hooked first, as RegisterUiComponents at
// start-up does), which also covers elements built or moved between frames. Headless, nothing is drawn
// but layout and routing stay the same. Refresh() runs it at once, for code that reads positions
// right after building or moving elements.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/PointerEventData.h"

namespace platform {
class UiBatch;
}

namespace platform::ui {

class Canvas;
class Graphic;

class UiSystem {
 public:
  // Subscribes the pass to the frame (RegisterUiComponents does this; later calls do nothing).
  static void Install();

  static void Refresh();
  // Adds the drawn elements to a batch in drawing order (runs the pass first if it has not run this
  // frame).
  static void Submit(UiBatch& batch);

  // A tap at a screen point, delivered at once through the pointer input (tests and tools).
  static void TapAt(Vec2 screenPoint, int pointerId = PointerEventData::kMousePointerId);

  // The graphics drawn by the last pass that are still alive, bottom first.
  static std::vector<Graphic*> DrawOrder();

  // Called by Canvas as it is enabled and disabled.
  static void RegisterCanvas(Canvas& canvas);
  static void UnregisterCanvas(Canvas& canvas);
};

}  // namespace platform::ui
