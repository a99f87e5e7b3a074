// A positioned interface element: a rectangle laid out inside its parent's rectangle.
//
// Units are those of the 1080 x 1920 reference layout; the Canvas at the root scales them to the
// screen. The rectangle is placed by anchors (fractions of the parent's rectangle, 0..1), a size delta
// added to the anchored span, and a pivot (a fraction of the element's own rectangle) that
// anchoredPosition places relative to the anchor point:
//   size             = parentSize * (anchorMax - anchorMin) + sizeDelta
//   pivot's position = the anchor rectangle's point at `pivot`, plus anchoredPosition
// With anchorMin == anchorMax the element keeps its size; with anchors 0..1 it stretches with its
// parent and sizeDelta is how much larger (negative: smaller) it is.
//
// The element's Transform holds the pivot's position (local x, y in the parent's units), its rotation
// and its scale, so transform tweens move, turn and scale interface elements, and the world position
// of an element is its pivot in screen pixels (a Canvas maps its units to pixels). The layout writes
// the local position from anchoredPosition at every pass; a move made through the Transform since the
// previous pass (or, before the first pass, since the element woke) is read back into anchoredPosition
// first, so neither way of moving is lost, and an element keeps its place relative to its anchors when
// the window changes size. The position an object has in a scene file is not used: anchoredPosition
// places it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform::ui {

class Canvas;

class UiRect : public Component {
 public:
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 sizeDelta{100.0f};
  Vec2 anchoredPosition{0.0f};

  // The rectangle in this element's own units, relative to its pivot: x, y (bottom-left corner),
  // width, height. Valid after a layout pass (UiSystem::Refresh runs one).
  Vec4 LocalRect() const;
  Vec2 Size() const { return _size; }

  // The element's rectangle on screen in pixels, x, y (bottom-left), width, height: the bounds of its
  // four corners after scale and rotation. Lays the element out first.
  Vec4 ScreenRect();
  Vec2 ScreenCenter();
  // The pivot on screen, in pixels.
  Vec2 ScreenPivot();
  // Moves the element so that its pivot lands on a screen point.
  void SetScreenPivot(Vec2 screenPoint);

  // The canvas this element belongs to (nearest ancestor canvas, itself included), or nullptr.
  Canvas* GetCanvas() const;
  // The nearest ancestor element's rectangle holder, or nullptr at a canvas or outside any canvas.
  UiRect* ParentRect() const;

  // Lays out this element against its parent's current rectangle (parents first, up to the canvas).
  void Layout();

  // Used by the layout pass: places the element inside a parent rectangle given in the parent's
  // own units (relative to the parent's pivot).
  void LayoutInside(Vec4 parentLocalRect);

 protected:
  void Awake() override;
  void OnEnable() override;
  void SetLaidOutSize(Vec2 size) { _size = size; }

 private:
  Vec2 _size{100.0f};
  enum class PlaceState { New, Awake, LaidOut };
  Vec2 _placedLocal{0.0f};  // the local position the last pass wrote (or had at waking)
  PlaceState _state = PlaceState::New;
};

// The screen-space bounds (x, y, width, height) of a local rect under the matrix `toScreen`, which
// may rotate or scale it.
Vec4 BoundsOf(const Mat4& toScreen, Vec4 rect);

}  // namespace platform::ui
