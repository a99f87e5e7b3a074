// The renderer seam: a GL renderer when there is a window, a null renderer for headless runs. Both
// build the same frame (scene batches and the interface batch), so the draw-call count of a frame is
// known either way.
#pragma once

#include "platform/render/DetailTier.h"
#include "platform/render/StaticGeometry.h"
#include "platform/render/UiBatch.h"

namespace platform {

struct FrameStats {
  int drawCalls = 0;       // of the last frame: scene, interface and overlay
  int sceneDrawCalls = 0;  // the scene, and its scaling into the picture when drawn smaller
  int uiDrawCalls = 0;
  size_t meshInstances = 0;    // merged scenery included
  size_t triangles = 0;        // submitted for the scene (see SceneBatches::Triangles)
  size_t mergedRenderers = 0;  // drawn from the merged scenery (StaticGeometry)
  size_t merges = 0;           // times the scenery was merged since the renderer was made
  size_t particles = 0;
  size_t uiVertices = 0;
  int renderWidth = 0;  // the scene target (picture size times the render scale)
  int renderHeight = 0;
  float framesPerSecond = 0.0f;  // smoothed over the last frames
  long frames = 0;
};

class Renderer {
 public:
  // The most draw calls a frame of a shipped level should need; more is reported once.
  static constexpr int kDrawCallBudget = 40;

  virtual ~Renderer() = default;
  // Draws one frame (called at the engine's render phase).
  virtual void RenderFrame() = 0;
  const FrameStats& Stats() const { return _stats; }

 protected:
  // Fires UiBatch::Collect into `batch` (cleared first) and closes it with the fader cover.
  static void CollectInterface(UiBatch& batch);
  // Frame counter and the smoothed frame rate, from the frame's real duration.
  void CountFrame();
  // Reports, once per renderer, a frame that needed more than kDrawCallBudget draw calls.
  void CheckDrawCallBudget();

  FrameStats _stats;
  bool _reportedOverBudget = false;
  StaticGeometry _statics;  // the scenery that stays put, merged
  DetailTier _detail;       // the tier each round primitive was drawn at
};

class NullRenderer final : public Renderer {
 public:
  // Builds the frame and counts what it would draw; draws nothing.
  void RenderFrame() override;

 private:
  UiBatch _ui;
};

}  // namespace platform
