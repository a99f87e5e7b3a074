/*
 * Paints shapes onto a grid of premultiplied float pixels and turns the result into straight 8-bit
 * colour. A fill walks the pixels, converts positions to design units, asks the shape for a signed
 * distance (negative inside), derives a coverage from it and passes that with the paint's colour
 * to Blend. Later fills cover earlier ones, so the order of calls is the order of layers. ToRgba8
 * leaves the float pixels unchanged, so drawing may go on after it.
 */
#include "tools/spritegen/Canvas.h"

#include <array>
#include <cassert>
#include <cmath>

namespace spritegen {
namespace {

constexpr int kSamplesPerAxis = 4;

std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

// Each transparent pixel next to a visible one (or one already given a colour) takes their average
// colour; two rounds cover what bilinear filtering can reach.
void BleedIntoTransparent(std::vector<std::uint8_t>& rgba, int width, int height) {
  // Colour spreads one pixel a round, so this is also the reach of the bleed in pixels.
  constexpr int kRounds = 2;
  std::vector<bool> coloured(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < coloured.size(); ++i) coloured[i] = rgba[i * 4 + 3] > 0;
  for (int round = 0; round < kRounds; ++round) {
    // Results go into copies so that a round reads only the state before it; writing in place
    // would smear colour along the scan direction.
    std::vector<std::uint8_t> next = rgba;
    std::vector<bool> nextColoured = coloured;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(y) * width + x;
        if (coloured[i]) continue;
        std::array<int, 3> sum{};
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const size_t n = static_cast<size_t>(ny) * width + nx;
            if (!coloured[n]) continue;
            for (int c = 0; c < 3; ++c) sum[c] += rgba[n * 4 + c];
            ++count;
          }
        }
        if (count == 0) continue;
        // Adding half the count rounds to nearest: a sum of 11 over 4 neighbours gives 13 / 4 = 3.
        // Alpha is left at 0, so the pixel stays invisible.
        for (int c = 0; c < 3; ++c) next[i * 4 + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        nextColoured[i] = true;
      }
    }
    rgba = std::move(next);
    coloured = std::move(nextColoured);
  }
}

}  // namespace

Canvas::Canvas(int width, int height)
    : Canvas(width, height, {static_cast<float>(width), static_cast<float>(height)}) {}

Canvas::Canvas(int width, int height, Vec2 designSize)
    : _width(width),
      _height(height),
      _designSize(designSize),
      _unitsPerPixel{designSize.x / static_cast<float>(width), designSize.y / static_cast<float>(height)},
      _pixels(static_cast<size_t>(width) * height) {
  assert(width > 0 && height > 0);
}

Vec2 Canvas::DesignPoint(float px, float py) const {
  return {px * _unitsPerPixel.x, py * _unitsPerPixel.y};
}

// Source-over on premultiplied values: half-transparent white over opaque black gives 0.5 in each
// colour and an alpha of 1.
void Canvas::Blend(Premultiplied& pixel, Rgba colour, float coverage) const {
  const float a = Clamp01(colour.a * coverage);
  if (a <= 0.0f) return;
  const float keep = 1.0f - a;
  pixel.r = colour.r * a + pixel.r * keep;
  pixel.g = colour.g * a + pixel.g * keep;
  pixel.b = colour.b * a + pixel.b * keep;
  pixel.a = a + pixel.a * keep;
}

void Canvas::Fill(const Shape& shape, const Paint& paint) {
  // On a stretched canvas the coarser axis sets the edge width and the skipping distance.
  const float pixelUnits = std::max(_unitsPerPixel.x, _unitsPerPixel.y);
  const float sampleUnits = pixelUnits / kSamplesPerAxis;
  // Beyond this distance from the outline, a whole pixel lies on one side of it.
  const float sure = _sampling == Sampling::Adaptive ? pixelUnits * 0.75f + sampleUnits : 1.0e30f;
  for (int y = 0; y < _height; ++y) {
    for (int x = 0; x < _width; ++x) {
      const Vec2 centre = DesignPoint(x + 0.5f, y + 0.5f);
      const float d = shape(centre);
      if (d > sure) continue;
      float coverage = 1.0f;
      // Sample centres lie at most 0.53 pixel from the pixel's centre, within the one-pixel limit,
      // provided the shape's value changes no faster than the distance moved.
      if (d > -sure) {
        coverage = 0.0f;
        for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
          for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
            const Vec2 p = DesignPoint(x + (sx + 0.5f) / kSamplesPerAxis, y + (sy + 0.5f) / kSamplesPerAxis);
            // A linear ramp one sample wide: a sample on the outline counts half, one half a
            // sample inside counts fully.
            coverage += Clamp01(0.5f - shape(p) / sampleUnits);
          }
        }
        coverage /= kSamplesPerAxis * kSamplesPerAxis;
      }
      Blend(_pixels[static_cast<size_t>(y) * _width + x], paint(centre), coverage);
    }
  }
}

void Canvas::Fill(const Shape& shape, Rgba colour) {
  Fill(shape, Solid(colour));
}

void Canvas::FillSoft(const Shape& shape, const Paint& paint, float softness) {
  assert(softness > 0.0f);
  for (int y = 0; y < _height; ++y) {
    for (int x = 0; x < _width; ++x) {
      const Vec2 centre = DesignPoint(x + 0.5f, y + 0.5f);
      // Coverage is 0.5 on the outline; a softness of 0 would turn the fade into a hard step.
      const float coverage = 1.0f - SmoothStep(-softness, softness, shape(centre));
      if (coverage <= 0.0f) continue;
      Blend(_pixels[static_cast<size_t>(y) * _width + x], paint(centre), coverage);
    }
  }
}

void Canvas::FillSoft(const Shape& shape, Rgba colour, float softness) {
  FillSoft(shape, Solid(colour), softness);
}

std::vector<std::uint8_t> Canvas::ToRgba8() const {
  std::vector<std::uint8_t> rgba(_pixels.size() * 4, 0);
  for (size_t i = 0; i < _pixels.size(); ++i) {
    const Premultiplied& p = _pixels[i];
    const std::uint8_t alpha = ToByte(p.a);
    rgba[i * 4 + 3] = alpha;
    // Also keeps the divisions below away from a zero alpha; the bleed gives these pixels their
    // colour.
    if (alpha == 0) continue;
    rgba[i * 4 + 0] = ToByte(p.r / p.a);
    rgba[i * 4 + 1] = ToByte(p.g / p.a);
    rgba[i * 4 + 2] = ToByte(p.b / p.a);
  }
  BleedIntoTransparent(rgba, _width, _height);
  return rgba;
}

}  // namespace spritegen
