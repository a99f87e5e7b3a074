// Frames per second of the real window at 540 x 960 (llvmpipe when there is no GPU): a frame that
// only clears and presents, beside a frame of a level-sized scene through the whole frame loop.
// items_per_second is the frame rate (wall-clock time: llvmpipe draws on its own threads). Every frame ends
// with glFinish, so the figure is the cost of the frame and not of queueing it.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/UiBatch.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/Screen.h"
#include "platform/scene3d/TrailRenderer.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"
#include "platform/window/Window.h"

namespace {

using namespace platform;

// Measures frames drawn into a hidden window. OpenWindow serves both benchmarks; when the window
// cannot be opened it marks the run as skipped and returns null, so a caller tests the pointer
// before its loop. The level benchmark installs a manual clock, resets the engine, opens the
// window, fills the scene through BuildLevel and Thing, and subscribes SubmitInterface to the
// interface batch. Its loop then pumps events, steps the engine, presents and waits for GL. The
// engine, clock and screen are shared static state, which is why they are reset around the run.
std::unique_ptr<Window> OpenWindow(benchmark::State& state) {
  WindowOptions options;
  options.hidden = true;
  WindowOpenError error;
  auto window = Window::Open(options, error);
  if (!window) state.SkipWithError(error.message.c_str());
  // With vsync on, a present could wait for the display, and the rate would show its refresh
  // instead of the cost of a frame.
  Time::SetVSyncCount(0);
  if (window) window->PumpEvents();
  return window;
}

// Returns the renderer so that a caller can go on from it: the crossbar is turned and the ball
// gets its trail that way.
MeshRenderer& Thing(PrimitiveKind kind, Vec3 position, Vec3 scale, Color color, bool shadow = false) {
  GameObject& object = GameObject::Create("Thing");
  object.GetTransform().SetPosition(position);
  object.GetTransform().SetLocalScale(scale);
  auto& renderer = object.AddComponent<MeshRenderer>();
  renderer.primitive = kind;
  renderer.color = color;
  renderer.blobShadow = shadow;
  return renderer;
}

// About what one level shows: pitch, goal, keeper, defenders, props, pickups, the ball with its
// trail, a coin burst, and the in-game interface.
void BuildLevel() {
  GameObject& cameraObject = GameObject::Create("Main Camera");
  cameraObject.SetTag(Camera::kMainCameraTag);
  cameraObject.AddComponent<Camera>();
  cameraObject.GetTransform().SetPosition({0, 5, -9});
  cameraObject.GetTransform().LookAt({0, 0, 8});

  Thing(PrimitiveKind::Plane, {0, 0, 8}, {3, 1, 4}, {0.2f, 0.65f, 0.25f, 1});
  Thing(PrimitiveKind::Box, {0, 2, 28}, {40, 4, 1}, {0.8f, 0.8f, 0.85f, 1});
  for (float x : {-3.5f, 3.5f})
    Thing(PrimitiveKind::Cylinder, {x, 1.2f, 20}, {0.2f, 1.2f, 0.2f}, {1, 1, 1, 1});
  // The turn of 90 degrees about z lays the upright cylinder along x, at the height of 2.4 where
  // the posts (centre 1.2, y scale 1.2) end.
  Thing(PrimitiveKind::Cylinder, {0, 2.4f, 20}, {0.2f, 3.5f, 0.2f}, {1, 1, 1, 1})
      .GetTransform()
      .SetEulerAngles({0, 0, 90});
  // The one translucent mesh in the scene, with alpha 0.35; the others have alpha 1.
  Thing(PrimitiveKind::Box, {0, 1.2f, 20.5f}, {7, 2.4f, 0.05f}, {1, 1, 1, 0.35f});  // the net
  Thing(PrimitiveKind::Capsule, {0, 1, 19}, {0.8f, 1, 0.8f}, {0.9f, 0.3f, 0.2f, 1}, true);
  for (int i = 0; i < 5; ++i) {
    Thing(PrimitiveKind::Capsule, {-2.0f + i, 1, 12}, {0.7f, 1, 0.7f}, {0.2f, 0.3f, 0.9f, 1}, true);
  }
  for (int i = 0; i < 30; ++i) {
    // Six columns by five rows: i = 13 is column 1, row 2, so x = -3.6 and z = 10. The integer
    // division must come before the cast, or the rows would slant.
    const float x = -6.0f + static_cast<float>(i % 6) * 2.4f, z = 2.0f + static_cast<float>(i / 6) * 4.0f;
    Thing(i % 3 == 0 ? PrimitiveKind::Cone : PrimitiveKind::Box, {x, 0.5f, z}, {0.6f, 1, 0.6f},
          {0.7f, 0.5f, 0.3f, 1});
  }
  for (int i = 0; i < 8; ++i) {
    Thing(PrimitiveKind::Sphere, {-1.5f + i * 0.4f, 1.0f, 6.0f + i}, {0.4f, 0.4f, 0.4f}, {1, 0.85f, 0.1f, 1},
          true);
  }
  MeshRenderer& ball = Thing(PrimitiveKind::Sphere, {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, {1, 1, 1, 1}, true);
  ball.GetGameObject().AddComponent<TrailRenderer>().time = 0.6f;
  auto& burst = GameObject::Create("Coins").AddComponent<ParticleSystem>();
  // Looping keeps particles coming for as long as the benchmark runs; after a single burst the
  // later frames would have less to draw.
  burst.looping = true;
  burst.burstCount = 40;
  burst.emissionRate = 40;
}

void SubmitInterface(UiBatch& batch) {
  UiNineSlice panel;
  panel.center = {270, 900};
  panel.size = {500, 90};
  panel.color = {0, 0, 0, 0.4f};
  batch.NineSlice(panel);
  UiText level;
  level.text = "LEVEL 12";
  level.center = {270, 905};
  level.fontSize = 40;
  level.bold = true;
  level.outlineWidth = 2;
  batch.Text(level);
  UiQuad coin;
  coin.sprite = "circle";
  coin.center = {60, 820};
  coin.size = {40, 40};
  coin.color = {1, 0.85f, 0.1f, 1};
  batch.Quad(coin);
  // The copy keeps the bold face and the outline of the level text; only text, place and size
  // change.
  UiText coins = level;
  coins.text = "12.5K";
  coins.center = {140, 820};
  coins.fontSize = 32;
  batch.Text(coins);
  for (int i = 0; i < 3; ++i) {
    UiQuad dot;
    dot.sprite = "circle";
    dot.center = {230.0f + 40.0f * i, 860};
    dot.size = {20, 20};
    batch.Quad(dot);
  }
}

void BM_ClearAndPresent(benchmark::State& state) {
  auto window = OpenWindow(state);
  if (!window) return;
  for (auto _ : state) {
    window->PumpEvents();
    window->Renderer().ClearOnly();
    window->Present();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_LevelFrame(benchmark::State& state) {
  auto clock = std::make_shared<ManualClock>();
  Engine::SetClock(clock);
  // The library may call this function several times while it settles the iteration count, and
  // BuildLevel must start from an empty scene each time.
  Engine::Reset();
  auto window = OpenWindow(state);
  if (!window) return;
  // The argument is a percentage: 100 gives a scale of 1.0 and 50 gives 0.5.
  Screen::SetRenderScale(static_cast<float>(state.range(0)) / 100.0f);
  BuildLevel();
  // The subscription lasts as long as this variable, so it has to stay in scope for the whole
  // loop.
  auto ui = UiBatch::Collect().SubscribeScoped(SubmitInterface);
  for (auto _ : state) {
    window->PumpEvents();
    // A fixed step moves the scene equally far in each frame, however long the frame really took.
    Engine::StepFrame(1.0 / 60);
    window->Present();
    glFinish();
  }
  // These counts describe the last frame alone, and are read before the teardown below.
  state.counters["draw_calls"] = RenderSystem::LastStats().drawCalls;
  state.counters["instances"] = static_cast<double>(RenderSystem::LastStats().meshInstances);
  state.SetItemsProcessed(state.iterations());
  window.reset();
  Engine::Reset();
  Screen::Reset();
}
BENCHMARK(BM_LevelFrame)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
