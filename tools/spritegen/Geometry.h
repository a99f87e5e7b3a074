// Plain 2D points and colours for the sprite generator. Design space has x to the right and y down,
// like the rows of the written image.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace spritegen {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) {
  return {a.x + b.x, a.y + b.y};
}
constexpr Vec2 operator-(Vec2 a, Vec2 b) {
  return {a.x - b.x, a.y - b.y};
}
constexpr Vec2 operator-(Vec2 a) {
  return {-a.x, -a.y};
}
constexpr Vec2 operator*(Vec2 a, float s) {
  return {a.x * s, a.y * s};
}
constexpr Vec2 operator*(float s, Vec2 a) {
  return {a.x * s, a.y * s};
}
constexpr Vec2 operator/(Vec2 a, float s) {
  return {a.x / s, a.y / s};
}
constexpr float Dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}
constexpr float Cross(Vec2 a, Vec2 b) {
  return a.x * b.y - a.y * b.x;
}
inline float Length(Vec2 a) {
  return std::sqrt(Dot(a, a));
}
inline Vec2 Normalized(Vec2 a) {
  const float length = Length(a);
  return length > 0.0f ? a / length : Vec2{};
}
// Turns `p` about `pivot`; positive degrees turn clockwise on screen (y is down).
inline Vec2 Rotated(Vec2 p, Vec2 pivot, float degrees) {
  const float radians = degrees * 3.14159265358979f / 180.0f;
  const float c = std::cos(radians), s = std::sin(radians);
  const Vec2 d = p - pivot;
  return pivot + Vec2{d.x * c - d.y * s, d.x * s + d.y * c};
}

constexpr float kPi = 3.14159265358979f;

inline float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
inline float Mix(float a, float b, float t) {
  return a + (b - a) * t;
}
inline float SmoothStep(float edge0, float edge1, float v) {
  if (edge1 <= edge0) return v >= edge1 ? 1.0f : 0.0f;
  const float t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3.0f - 2.0f * t);
}

// A straight (not premultiplied) colour, components 0..1.
struct Rgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

// 0xRRGGBB with an alpha.
constexpr Rgba Hex(std::uint32_t rgb, float alpha = 1.0f) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}
inline Rgba WithAlpha(Rgba c, float alpha) {
  return {c.r, c.g, c.b, alpha};
}
inline Rgba Mix(Rgba a, Rgba b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

}  // namespace spritegen
