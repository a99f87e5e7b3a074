/*
 * Lays out the enabled canvases, turns their graphics into a draw list, and gives pointer targets
 * the screen rectangles and order that pointer routing works from. A Pass does this by walking the
 * object tree under each canvas, parents first, and leaves its results in one process-wide UiState
 * that Submit and DrawOrder read. Passes run before pointer routing, before an injected tap, and
 * once per frame for rendering. Registering a canvas installs the needed subscriptions on first
 * use. The shared state has no lock, so all of this belongs on one thread.
 */
#include "platform/ui/UiSystem.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/input/PointerInput.h"
#include "platform/input/PointerTarget.h"
#include "platform/render/UiBatch.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiRect.h"

namespace platform::ui {

namespace {

struct DrawEntry {
  // Held as a Ref because the list outlives the pass: a graphic destroyed before drawing reads as
  // null and is skipped.
  Ref<Graphic> graphic;
  GraphicPose pose;
};

struct UiState {
  bool installed = false;
  std::vector<Ref<Canvas>> canvases;       // in the order they were enabled
  std::vector<DrawEntry> entries;          // of the last pass, bottom first
  std::vector<Ref<PointerTarget>> placed;  // pointer targets the last pass gave a rectangle
  long renderPassFrame = -1;
};

UiState& State() {
  static UiState state;
  return state;
}

// Flattens a matrix into centre, size and angle. The axes are transformed with w = 0, so
// translation drops out and their lengths are the scales. For rect (10, 20, 100, 40) and a uniform
// scale of 2, the centre is (120, 80), the size (200, 80), the rotation 0 and the scale 2.
GraphicPose PoseOf(const Mat4& toScreen, Vec4 rect, Color tint) {
  GraphicPose pose;
  pose.center = Vec2(toScreen * Vec4(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f, 0.0f, 1.0f));
  Vec2 axisX(toScreen * Vec4(1.0f, 0.0f, 0.0f, 0.0f));
  Vec2 axisY(toScreen * Vec4(0.0f, 1.0f, 0.0f, 0.0f));
  pose.size = {rect.z * glm::length(axisX), rect.w * glm::length(axisY)};
  pose.rotation = glm::degrees(std::atan2(axisX.y, axisX.x));
  pose.scale = glm::length(axisY);
  pose.tint = tint;
  return pose;
}

// The press effect of a held button: a scale about its pivot, applied on screen to it and what it holds.
Mat4 PressAbout(Vec3 pivot, float scale) {
  // Read from right to left: move the pivot to the origin, scale, move back. With pivot (100, 50)
  // and scale 0.9, the point (110, 50) lands on (109, 50) and the pivot stays put.
  Mat4 m = glm::translate(Mat4(1.0f), pivot);
  m = glm::scale(m, Vec3(scale, scale, 1.0f));
  return glm::translate(m, -pivot);
}

class Pass {
 public:
  void Run() {
    UiState& state = State();
    // Dead references must go first, since the loop below dereferences each one without a check.
    std::erase_if(state.canvases, [](const Ref<Canvas>& ref) { return !ref; });
    std::vector<Canvas*> canvases;
    for (const auto& ref : state.canvases) {
      if (ref->IsActiveAndEnabled()) canvases.push_back(ref.Get());
    }
    // Stable, so canvases of equal sortOrder keep the order they were enabled in, the later one on
    // top.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    state.entries.clear();
    for (Canvas* canvas : canvases) Walk(canvas->GetGameObject(), Mat4(1.0f));
    // Targets that left every canvas since the last pass no longer cover anything.
    std::unordered_set<const PointerTarget*> placedNow;
    for (const auto& ref : _placed) placedNow.insert(ref.Get());
    for (const auto& ref : state.placed) {
      PointerTarget* target = ref.Get();
      // An empty rectangle replaces the stale one, which would otherwise go on taking hits where
      // the target used to be.
      if (target && !placedNow.count(target)) target->rect = Vec4(0.0f);
    }
    state.placed = std::move(_placed);
  }

 private:
  void Walk(GameObject& object, const Mat4& press) {
    if (!object.ActiveSelf()) return;  // hidden: neither it nor what it holds is drawn or hit
    Transform& transform = object.GetTransform();
    UiRect* rect = object.GetComponent<UiRect>();
    // A canvas is itself a UiRect and sizes itself; other rects are laid out inside their
    // parent's. This relies on the walk going top down, so that the parent's LocalRect is already
    // up to date.
    if (auto* canvas = dynamic_cast<Canvas*>(rect)) {
      canvas->LayoutCanvas();
    } else if (rect) {
      UiRect* parent = rect->ParentRect();
      rect->LayoutInside(parent ? parent->LocalRect() : Vec4(0.0f));
    }

    Button* button = object.GetComponent<Button>();
    // A disabled button counts as none: no press effect, no tint, and no claim on pointers.
    if (button && !button->IsActiveAndEnabled()) button = nullptr;
    Mat4 pressHere = press;
    if (button && button->IsPressed() && button->pressedScale != 1.0f) {
      // The outer press stays on the left, so this button shrinks about its own unpressed position
      // first and the enclosing press then moves the result. The Transform itself is never
      // changed, so layout does not see the effect.
      pressHere = press * PressAbout(transform.Position(), button->pressedScale);
    }
    // An object without a UiRect draws nothing itself, but its children are still walked and
    // inherit the press.
    if (rect) Place(object, *rect, pressHere * transform.LocalToWorld(), button);

    for (size_t i = 0; i < transform.ChildCount(); ++i) {
      GameObject& child = transform.Child(i).GetGameObject();
      // That turn starts from an identity press in Run, so a held button above a nested canvas
      // does not scale it.
      if (child.GetComponent<Canvas>()) continue;  // drawn in its own turn
      Walk(child, pressHere);
    }
  }

  void Place(GameObject& object, UiRect& rect, const Mat4& toScreen, Button* button) {
    Vec4 local = rect.LocalRect();
    // The tint reaches graphics on the button's own object; children are placed with their own
    // button or none, so a label below keeps white.
    Color tint = button && !button->interactable ? button->disabledTint : Color(1.0f);
    bool hasGraphic = false;
    bool takesPointers = button != nullptr;
    for (const auto& component : object.Components()) {
      auto* graphic = dynamic_cast<Graphic*>(component.get());
      if (!graphic || !graphic->IsAlive() || !graphic->IsActiveAndEnabled()) continue;
      hasGraphic = true;
      takesPointers = takesPointers || graphic->raycastTarget;
      State().entries.push_back({Ref<Graphic>(graphic), PoseOf(toScreen, local, tint)});
    }
    PointerTarget* target = object.GetComponent<PointerTarget>();
    // Created on demand, once the loop over the components is done, so the list does not change
    // while it is walked.
    if (!target && takesPointers) target = &object.AddComponent<PointerTarget>();
    if (!target) return;
    target->rect = BoundsOf(toScreen, local);
    // One counter runs through all canvases of the pass, so a higher order means drawn later:
    // children rank above their parent, and later canvases above earlier ones.
    target->order = ++_order;
    // A bare target (the game's own catcher) keeps its own switch; a graphic's follows the graphic.
    if (hasGraphic || button) target->raycastTarget = takesPointers;
    _placed.emplace_back(target);
  }

  int _order = 0;
  std::vector<Ref<PointerTarget>> _placed;
};

void RenderPass() {
  UiState& state = State();
  // RenderPhase and Submit both come here, and the first in a frame does the work. Refresh leaves
  // the stamp alone, so a pass made for pointer routing does not replace the one for rendering,
  // which must see that frame's changes.
  if (state.renderPassFrame == Time::FrameCount()) return;
  UiSystem::Refresh();
  state.renderPassFrame = Time::FrameCount();
}

}  // namespace

void UiSystem::Install() {
  UiState& state = State();
  if (state.installed) return;
  state.installed = true;
  // Pointers are routed against what was drawn at the end of the last frame; a fresh pass before the
  // routing also covers elements built or moved between frames.
  PointerInput::RoutingBegins().Subscribe([] { Refresh(); });
  Engine::RenderPhase().Subscribe([] { RenderPass(); });
  UiBatch::Collect().Subscribe([](UiBatch& batch) { Submit(batch); });
  // Live canvases and the installed flag survive the callback, so the subscriptions are not made
  // twice. The stamp returns to -1 so that a frame count starting over cannot match the old one
  // and suppress a pass.
  ProcessState::Register({"platform.ui", kUiStateOrder, [] {
                            UiState& s = State();
                            s.entries.clear();
                            s.placed.clear();
                            s.renderPassFrame = -1;
                            std::erase_if(s.canvases, [](const Ref<Canvas>& ref) { return !ref; });
                          }});
}

void UiSystem::Refresh() {
  Pass pass;
  pass.Run();
}

void UiSystem::Submit(UiBatch& batch) {
  RenderPass();
  for (const DrawEntry& entry : State().entries) {
    if (const Graphic* graphic = entry.graphic.Get()) graphic->Draw(batch, entry.pose);
  }
}

void UiSystem::TapAt(Vec2 screenPoint, int pointerId) {
  // The tap must hit the layout as it is now, not the one from the last pass.
  Refresh();
  PointerInput::Inject(PointerAction::Down, pointerId, screenPoint);
  PointerInput::Inject(PointerAction::Up, pointerId, screenPoint);
  PointerInput::ProcessPending();
}

// Reports the last pass without running a new one, so changes made since then do not show.
// Graphics destroyed meanwhile are left out.
std::vector<Graphic*> UiSystem::DrawOrder() {
  std::vector<Graphic*> order;
  for (const DrawEntry& entry : State().entries) {
    if (Graphic* graphic = entry.graphic.Get()) order.push_back(graphic);
  }
  return order;
}

void UiSystem::RegisterCanvas(Canvas& canvas) {
  Install();
  // Removing first keeps one entry per canvas and moves a canvas that is enabled again to the end,
  // on top of its equals in sortOrder.
  UnregisterCanvas(canvas);
  State().canvases.emplace_back(&canvas);
}

void UiSystem::UnregisterCanvas(Canvas& canvas) {
  std::erase_if(State().canvases, [&canvas](const Ref<Canvas>& ref) { return !ref || ref.Get() == &canvas; });
}

}  // namespace platform::ui
