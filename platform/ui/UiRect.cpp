#include "platform/ui/UiRect.h"

#include <algorithm>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace platform::ui {

Vec4 UiRect::LocalRect() const {
  return {-pivot.x * _size.x, -pivot.y * _size.y, _size.x, _size.y};
}

Canvas* UiRect::GetCanvas() const {
  for (Transform* t = &GetTransform(); t; t = t->Parent()) {
    if (Canvas* canvas = t->GetGameObject().GetComponent<Canvas>()) return canvas;
  }
  return nullptr;
}

UiRect* UiRect::ParentRect() const {
  if (dynamic_cast<const Canvas*>(this)) return nullptr;
  Transform* parent = GetTransform().Parent();
  return parent ? parent->GetGameObject().GetComponent<UiRect>() : nullptr;
}

void UiRect::LayoutInside(Vec4 parentLocalRect) {
  Vec2 parentMin(parentLocalRect.x, parentLocalRect.y);
  Vec2 parentSize(parentLocalRect.z, parentLocalRect.w);
  _size = parentSize * (anchorMax - anchorMin) + sizeDelta;
  Vec2 anchorLow = parentMin + parentSize * anchorMin;
  Vec2 anchorHigh = parentMin + parentSize * anchorMax;
  Vec2 reference = anchorLow + (anchorHigh - anchorLow) * pivot;

  Transform& transform = GetTransform();
  Vec3 local = transform.LocalPosition();
  // A move made through the transform since the last pass (a tween, SetPosition) is kept; before the
  // first pass, a position set by code since the element woke is where it is meant to be.
  if (Vec2(local) != _placedLocal) {
    if (_state == PlaceState::LaidOut) anchoredPosition += Vec2(local) - _placedLocal;
    if (_state == PlaceState::Awake) anchoredPosition = Vec2(local) - reference;
  }
  Vec2 placed = reference + anchoredPosition;
  transform.SetLocalPosition({placed.x, placed.y, local.z});
  _placedLocal = Vec2(transform.LocalPosition());
  _state = PlaceState::LaidOut;
}

void UiRect::Layout() {
  // The chain from the outermost element down to this one, laid out in that order.
  std::vector<UiRect*> chain;
  for (UiRect* rect = this; rect; rect = rect->ParentRect()) chain.push_back(rect);
  std::reverse(chain.begin(), chain.end());
  Vec4 parentRect{0.0f};
  for (UiRect* rect : chain) {
    if (auto* canvas = dynamic_cast<Canvas*>(rect)) {
      canvas->LayoutCanvas();
    } else {
      rect->LayoutInside(parentRect);
    }
    parentRect = rect->LocalRect();
  }
}

Vec4 UiRect::ScreenRect() {
  Layout();
  return BoundsOf(GetTransform().LocalToWorld(), LocalRect());
}

Vec2 UiRect::ScreenCenter() {
  Layout();
  Vec4 r = LocalRect();
  return Vec2(GetTransform().LocalToWorld() * Vec4(r.x + r.z * 0.5f, r.y + r.w * 0.5f, 0.0f, 1.0f));
}

Vec2 UiRect::ScreenPivot() {
  Layout();
  return Vec2(GetTransform().Position());
}

void UiRect::SetScreenPivot(Vec2 screenPoint) {
  Layout();
  Transform& transform = GetTransform();
  transform.SetPosition({screenPoint.x, screenPoint.y, transform.Position().z});
  Layout();  // takes the move into anchoredPosition
}

void UiRect::Awake() {
  // Code may move the new element through its transform before the first pass: that counts as a move.
  if (_state != PlaceState::New) return;
  _placedLocal = Vec2(GetTransform().LocalPosition());
  _state = PlaceState::Awake;
}

void UiRect::OnEnable() {
  UiSystem::Install();
}

Vec4 BoundsOf(const Mat4& toScreen, Vec4 rect) {
  Vec2 low(1e30f), high(-1e30f);
  for (Vec2 corner : {Vec2(rect.x, rect.y), Vec2(rect.x + rect.z, rect.y), Vec2(rect.x, rect.y + rect.w),
                      Vec2(rect.x + rect.z, rect.y + rect.w)}) {
    Vec2 p(toScreen * Vec4(corner, 0.0f, 1.0f));
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  return {low.x, low.y, high.x - low.x, high.y - low.y};
}

}  // namespace platform::ui
