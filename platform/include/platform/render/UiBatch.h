// The interface pass: what the interface layer draws this frame, above the scene.
//
// Coordinates are Screen coordinates: pixels of the picture, origin at its bottom-left corner, y up.
// Rotations are in degrees, counter-clockwise, about the element's centre. Elements are drawn in the
// order they are added; consecutive elements that use the same texture share one draw call, so an
// interface that keeps its sprites together stays cheap. The fader cover is drawn last, above all.
//
// The renderer fires Collect() once per frame with an empty batch; the interface layer subscribes and
// adds its elements in canvas order.
//
// An opaque plain-colour element that fills the whole picture (a loading panel, the fader at full
// cover) hides the scene and every element before it: the renderers then draw neither, only what
// comes from that element on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/render/Image.h"

namespace platform {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

struct UiQuad {
  Vec2 center{0.0f};
  Vec2 size{100.0f};
  float rotation = 0.0f;
  Color color{1.0f};
  std::string sprite;  // SpriteLibrary name; empty = plain colour
  // Fill: Horizontal grows from the left (fillFromEnd: from the right), Vertical from the bottom
  // (fillFromEnd: from the top), Radial360 clockwise from the top.
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;
  bool fillFromEnd = false;
};

struct UiNineSlice {
  Vec2 center{0.0f};
  Vec2 size{100.0f};
  float rotation = 0.0f;
  Color color{1.0f};
  std::string sprite = "rounded";
  Vec4 border{16.0f, 16.0f, 16.0f, 16.0f};  // left, bottom, right, top, in the sprite's pixels
  float borderScale = 1.0f;                 // screen pixels per sprite pixel in the border
};

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

struct UiText {
  std::string text;        // UTF-8; '\n' breaks lines
  Vec2 center{0.0f};       // of the text box
  Vec2 size{0.0f};         // the box; zero = a point the text is aligned on
  float fontSize = 32.0f;  // pixels per line height of the font's em
  bool bold = false;
  Color color{1.0f};
  TextAlign align = TextAlign::Center;
  TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
  float rotation = 0.0f;
  float outlineWidth = 0.0f;  // pixels; 0 = none
  Color outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
  Vec2 shadowOffset{0.0f};  // pixels; zero = none
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.5f};
};

struct UiVertex {
  Vec2 position{0.0f};
  Vec2 uv{0.0f};
  Color color{1.0f};
};

struct UiCommand {
  std::shared_ptr<const Image> texture;
  size_t firstVertex = 0;
  size_t vertexCount = 0;  // triangles
};

class UiBatch {
 public:
  void Quad(const UiQuad& quad);
  void NineSlice(const UiNineSlice& panel);
  void Text(const UiText& text);
  // A full-picture cover of `color` at `alpha` above everything else (the screen fader).
  void FaderCover(float alpha, Color color = {0.0f, 0.0f, 0.0f, 1.0f});

  // Size in pixels of text at a font size (width of the widest line, height of all lines).
  static Vec2 MeasureText(const std::string& text, float fontSize, bool bold = false);

  // Appends the fader cover, if any; the renderer calls it before drawing.
  void Finish();
  void Clear();

  const std::vector<UiVertex>& Vertices() const { return _vertices; }
  const std::vector<UiCommand>& Commands() const { return _commands; }
  int DrawCalls() const { return static_cast<int>(_commands.size()); }
  float FaderAlpha() const { return _faderAlpha; }

  // Whether an opaque element covers the whole picture, hiding the scene.
  bool CoversPicture() const { return _covered; }
  // The first vertex not hidden under such a cover (0 without one).
  size_t FirstVisibleVertex() const { return _firstVisibleVertex; }
  // The draw calls from FirstVisibleVertex() on.
  size_t VisibleDrawCalls() const;

  static Event<UiBatch&>& Collect();

 private:
  void Triangle(const std::shared_ptr<const Image>& texture, const UiVertex& a, const UiVertex& b,
                const UiVertex& c);
  // A rectangle given by its corners in local (unrotated) space and its uv corners.
  void Rect(const std::shared_ptr<const Image>& texture, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax,
            Color color, Vec2 pivot, float rotation);
  void RadialFill(const std::shared_ptr<const Image>& texture, const UiQuad& quad);
  void TextPass(const UiText& text, Vec2 offset, Color color);
  // Called after an untextured, unrotated rectangle was added: notes it when it covers the picture.
  void NoteCover(Vec2 min, Vec2 max, float alpha);

  std::vector<UiVertex> _vertices;
  std::vector<UiCommand> _commands;
  float _faderAlpha = 0.0f;
  Color _faderColor{0.0f, 0.0f, 0.0f, 1.0f};
  bool _covered = false;
  size_t _firstVisibleVertex = 0;
};

}  // namespace platform
