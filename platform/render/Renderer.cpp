/*
 * Holds the frame bookkeeping shared by renderers, and a renderer that does the per-frame
 * collecting and counting without issuing draws. Its frame gathers the interface first, since that
 * decides whether the scene is built at all, then fills the statistics and checks their total
 * against the budget.
 */
#include "platform/render/Renderer.h"

#include <string>

#include "SceneBatches.h"
#include "platform/log/Log.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/Screen.h"
#include "platform/time/Time.h"

namespace platform {

void Renderer::CollectInterface(UiBatch& batch) {
  batch.Clear();
  UiBatch::Collect().Invoke(batch);
  batch.Finish();
}

void Renderer::CountFrame() {
  ++_stats.frames;
  const float delta = Time::UnscaledDeltaTime();
  // A zero delta would divide by zero, so such a frame is counted but leaves the rate alone.
  if (delta <= 0.0f) return;
  const float instant = 1.0f / delta;
  // The first measurement is taken whole, later ones count for a tenth: at 60, a frame running at
  // 30 moves the rate to 57.
  _stats.framesPerSecond =
      _stats.framesPerSecond <= 0.0f ? instant : _stats.framesPerSecond * 0.9f + instant * 0.1f;
}

void Renderer::CheckDrawCallBudget() {
  // The flag limits the warning to one per renderer, however many frames go over.
  if (_stats.drawCalls <= kDrawCallBudget || _reportedOverBudget) return;
  _reportedOverBudget = true;
  Log::Warning("A frame needed " + std::to_string(_stats.drawCalls) + " draw calls (" +
               std::to_string(_stats.sceneDrawCalls) + " scene, " + std::to_string(_stats.uiDrawCalls) +
               " interface); the budget is " + std::to_string(kDrawCallBudget));
}

void NullRenderer::RenderFrame() {
  CountFrame();
  _stats.renderWidth = Screen::RenderWidth();
  _stats.renderHeight = Screen::RenderHeight();
  // These are cleared because the scene block below is skipped without a camera or under a
  // covering interface.
  _stats.sceneDrawCalls = 0;
  _stats.meshInstances = 0;
  _stats.triangles = 0;
  _stats.particles = 0;
  CollectInterface(_ui);
  const Camera* camera = Camera::Main();
  if (camera && !_ui.CoversPicture()) {
    const SceneBatches scene =
        SceneBatches::Build(*camera, _statics, Screen::Aspect(), &_detail, Screen::RenderHeight());
    // Nothing is uploaded here, so changed merged geometry is acknowledged as soon as the scene is
    // built.
    if (_statics.Changed()) _statics.GeometryTaken();
    _stats.triangles = scene.Triangles();
    _stats.sceneDrawCalls = scene.DrawCalls();
    _stats.meshInstances = scene.InstanceCount();
    _stats.mergedRenderers = _statics.MergedRenderers();
    _stats.merges = _statics.Merges();
    _stats.particles = scene.particles.size();
  }
  // A scene drawn smaller than the picture takes one more draw to be scaled up.
  if (!_ui.CoversPicture() &&
      (Screen::RenderWidth() != Screen::Width() || Screen::RenderHeight() != Screen::Height())) {
    ++_stats.sceneDrawCalls;
  }
  _stats.uiDrawCalls = static_cast<int>(_ui.VisibleDrawCalls());
  _stats.uiVertices = _ui.Vertices().size();
  _stats.drawCalls = _stats.sceneDrawCalls + _stats.uiDrawCalls;
  CheckDrawCallBudget();
}

}  // namespace platform
