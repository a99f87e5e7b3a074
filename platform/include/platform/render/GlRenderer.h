// The OpenGL 3.3 core renderer.
//
// A frame: the scene — opaque batches, the merged scenery, blob shadows, transparent batches back to
// front, trails, particles — is drawn straight into the letterboxed picture of the window at render
// scale 1, or into an offscreen target of the render size (the picture's size times the render scale)
// that is then scaled into the picture; the interface batch is drawn on top at the picture's full
// resolution, the fader cover last, the stats overlay above it.
//
// Every mesh batch is one instanced draw; the merged scenery (StaticGeometry) is one multi-draw;
// shadows, trails and particles are one draw each; a scene drawn smaller than the picture takes one
// more to be scaled up; the interface is one draw per run of elements sharing a texture. The count is
// in Stats().
#pragma once

#include <memory>
#include <string>

#include "platform/render/Image.h"
#include "platform/render/Letterbox.h"
#include "platform/render/Renderer.h"

namespace platform {

class GlRenderer final : public Renderer {
 public:
  // Needs a current GL 3.3 core context (through libepoxy). Null, with the reason, when the context
  // is too old or a shader does not build.
  static std::unique_ptr<GlRenderer> Create(std::string& error);
  ~GlRenderer() override;

  // Where the picture goes in the window's drawable area (see Letterbox).
  void SetOutput(int drawableWidth, int drawableHeight, PixelRect picture);
  const PixelRect& Picture() const { return _picture; }

  void RenderFrame() override;
  // Clears the window and presents nothing else (the cost floor of a frame).
  void ClearOnly();

  // The picture as last drawn into the window's back buffer (before the buffers are swapped).
  Image ReadPicture() const;

  struct GlState;

 private:
  GlRenderer();
  // The scene into the window's picture (direct) or into the offscreen target of the render size;
  // only the background when it is `hidden` under the interface.
  void DrawScene(int renderWidth, int renderHeight, bool direct, bool hidden);
  void ScaleSceneIntoPicture(int renderWidth, int renderHeight);
  // The interface batch (collected before the scene), the fader cover and the overlay, at the picture's
  // full resolution.
  void DrawInterface(int renderWidth, int renderHeight);

  std::unique_ptr<GlState> _gl;
  UiBatch _ui;
  int _drawableWidth = 1;
  int _drawableHeight = 1;
  PixelRect _picture{0, 0, 1, 1};
};

}  // namespace platform
