// A sprite being drawn: premultiplied float pixels on which shapes are painted one over the other.
// Crisp outlines are anti-aliased from 4x4 samples per pixel; pixels far from every outline take one
// sample, which keeps a full regeneration quick. Design space may be stretched over the pixels (a
// sprite the interface shows at another aspect is drawn in its shown proportions).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/spritegen/Paint.h"
#include "tools/spritegen/Shape.h"

namespace spritegen {

class Canvas {
 public:
  // Adaptive takes one sample where a pixel is surely inside or outside a shape; Everywhere takes the
  // full set in every pixel (slow; it shows whether skipping ever changed a picture).
  enum class Sampling { Adaptive, Everywhere };

  Canvas(int width, int height);  // one design unit per pixel
  Canvas(int width, int height, Vec2 designSize);

  int Width() const { return _width; }
  int Height() const { return _height; }
  Vec2 DesignSize() const { return _designSize; }
  void SetSampling(Sampling sampling) { _sampling = sampling; }

  void Fill(const Shape& shape, const Paint& paint);
  void Fill(const Shape& shape, Rgba colour);
  // An edge that fades over `softness` design units on each side of the outline: shadows, glows.
  void FillSoft(const Shape& shape, const Paint& paint, float softness);
  void FillSoft(const Shape& shape, Rgba colour, float softness);

  // Straight-alpha RGBA8, rows top to bottom. Fully transparent pixels carry the colour of their
  // visible neighbours, so a renderer filtering straight alpha shows no dark fringe.
  std::vector<std::uint8_t> ToRgba8() const;

 private:
  struct Premultiplied {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  };

  Vec2 DesignPoint(float px, float py) const;
  void Blend(Premultiplied& pixel, Rgba colour, float coverage) const;

  int _width;
  int _height;
  Vec2 _designSize;
  Vec2 _unitsPerPixel;
  Sampling _sampling = Sampling::Adaptive;
  std::vector<Premultiplied> _pixels;
};

}  // namespace spritegen
