// The interface sprites are drawn here rather than shipped as pictures: each is a few shapes given as
// signed distances (negative inside, in pixels), so their edges come out smooth at any size.
#include "game/ui/InterfaceSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Image.h"
#include "platform/render/SpriteLibrary.h"

namespace {

using platform::Color;
using platform::Vec2;

constexpr float kPi = 3.14159265f;

// One layer: a shape and its colour, painted over what lies beneath.
struct Layer {
  std::function<float(Vec2)> distance;
  Color color;
};

platform::Vec3 Rgb(Color c) { return {c.r, c.g, c.b}; }

float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

float Disc(Vec2 p, Vec2 centre, float radius) { return glm::length(p - centre) - radius; }
float Ring(Vec2 p, Vec2 centre, float radius, float halfWidth) {
  return std::abs(glm::length(p - centre) - radius) - halfWidth;
}
float Segment(Vec2 p, Vec2 a, Vec2 b, float halfWidth) {
  Vec2 ab = b - a;
  float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t)) - halfWidth;
}
float Triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  auto edge = [&](Vec2 from, Vec2 to) {
    Vec2 d = to - from;
    return glm::dot(p - from, glm::normalize(Vec2(d.y, -d.x)));
  };
  float ab = edge(a, b), bc = edge(b, c), ca = edge(c, a);
  // Either winding: inside, every edge distance has the same sign.
  return std::min(std::max({ab, bc, ca}), std::max({-ab, -bc, -ca}));
}
// The lower (smile) or upper (frown) half of a ring around centre.
float Arc(Vec2 p, Vec2 centre, float radius, float halfWidth, bool lower) {
  bool inHalf = lower ? p.y > centre.y : p.y < centre.y;  // image rows grow downward
  if (!inHalf) return 1e3f;
  return Ring(p, centre, radius, halfWidth);
}

std::shared_ptr<const platform::Image> Paint(int width, int height, const std::vector<Layer>& layers) {
  auto image = std::make_shared<platform::Image>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      Color out(0.0f);
      for (const Layer& layer : layers) {
        float a = Coverage(layer.distance(p)) * layer.color.a;
        if (a <= 0.0f) continue;
        // Premultiplied while blending, straight again when stored.
        out = Color(Rgb(layer.color) * a + Rgb(out) * (1.0f - a), a + out.a * (1.0f - a));
      }
      if (out.a > 0.0f) out = Color(Rgb(out) / out.a, out.a);
      image->Set(x, y, out);
    }
  }
  return image;
}

const Color kOutline{0.12f, 0.1f, 0.16f, 1.0f};
const Color kGold{1.0f, 0.78f, 0.16f, 1.0f};
const Color kDarkGold{0.85f, 0.55f, 0.05f, 1.0f};

std::shared_ptr<const platform::Image> Coin() {
  Vec2 c(32.0f);
  return Paint(64, 64, {{[c](Vec2 p) { return Disc(p, c, 30.0f); }, kDarkGold},
                        {[c](Vec2 p) { return Disc(p, c, 25.0f); }, kGold},
                        {[c](Vec2 p) { return Ring(p, c, 17.0f, 2.0f); }, kDarkGold},
                        {[](Vec2 p) { return Segment(p, {24.0f, 22.0f}, {30.0f, 16.0f}, 2.5f); },
                         Color(1.0f, 0.95f, 0.7f, 0.9f)}});
}

std::shared_ptr<const platform::Image> Dot(Color fill) {
  Vec2 c(24.0f);
  return Paint(48, 48, {{[c](Vec2 p) { return Disc(p, c, 22.0f); }, Color(1.0f)},
                        {[c](Vec2 p) { return Disc(p, c, 18.0f); }, fill}});
}

// A hand pointing up and to the left: the fingertip is the sprite's top-left part.
std::shared_ptr<const platform::Image> Hand() {
  auto finger = [](Vec2 p) { return Segment(p, {30.0f, 14.0f}, {48.0f, 52.0f}, 10.0f); };
  auto palm = [](Vec2 p) {
    return std::min(Disc(p, {60.0f, 68.0f}, 24.0f), Segment(p, {48.0f, 60.0f}, {76.0f, 52.0f}, 13.0f));
  };
  auto thumb = [](Vec2 p) { return Segment(p, {40.0f, 72.0f}, {30.0f, 60.0f}, 8.0f); };
  auto hand = [=](Vec2 p) { return std::min({finger(p), palm(p), thumb(p)}); };
  return Paint(96, 96, {{[=](Vec2 p) { return hand(p) - 3.0f; }, kOutline}, {hand, Color(1.0f)}});
}

std::shared_ptr<const platform::Image> Emoji(bool happy) {
  Vec2 c(64.0f);
  Color face = happy ? kGold : Color(0.55f, 0.7f, 0.95f, 1.0f);
  std::vector<Layer> layers{{[c](Vec2 p) { return Disc(p, c, 60.0f); }, kOutline},
                            {[c](Vec2 p) { return Disc(p, c, 55.0f); }, face},
                            {[](Vec2 p) { return Disc(p, {44.0f, 50.0f}, 8.0f); }, kOutline},
                            {[](Vec2 p) { return Disc(p, {84.0f, 50.0f}, 8.0f); }, kOutline}};
  if (happy) {
    layers.push_back({[](Vec2 p) { return Arc(p, {64.0f, 70.0f}, 26.0f, 4.5f, true); }, kOutline});
  } else {
    layers.push_back({[](Vec2 p) { return Arc(p, {64.0f, 102.0f}, 22.0f, 4.5f, false); }, kOutline});
    layers.push_back({[](Vec2 p) { return Disc(p, {88.0f, 70.0f}, 6.0f); }, Color(0.3f, 0.55f, 1.0f, 0.9f)});
  }
  return Paint(128, 128, layers);
}

// Rays around the centre, fading outward.
std::shared_ptr<const platform::Image> Burst() {
  auto image = std::make_shared<platform::Image>(128, 128);
  constexpr int kRays = 12;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      Vec2 d(static_cast<float>(x) - 63.5f, static_cast<float>(y) - 63.5f);
      float radius = glm::length(d);
      float angle = std::atan2(d.y, d.x) / (2.0f * kPi) * kRays;
      float ray = std::abs(angle - std::round(angle));  // 0 at a ray's middle, 0.5 between rays
      float inRay = std::clamp((0.28f - ray) * 12.0f, 0.0f, 1.0f);
      float fade = std::clamp(1.0f - radius / 64.0f, 0.0f, 1.0f);
      image->Set(x, y, Color(1.0f, 1.0f, 1.0f, inRay * fade));
    }
  }
  return image;
}

// The stroke of the path to draw, from the bottom to the top of the sprite, bulging to one side.
// Filled upward (vertical fill), it is drawn the way the hand travels.
std::shared_ptr<const platform::Image> Curve(bool towardLeft) {
  constexpr int kWidth = 96;
  constexpr int kHeight = 200;
  auto bulge = [towardLeft](float t) {
    float off = 4.0f * t * (1.0f - t);  // 0 at the ends, 1 in the middle
    float x = 0.87f - 0.74f * off;
    return towardLeft ? x : 1.0f - x;
  };
  std::vector<Vec2> points;
  for (int i = 0; i <= 24; ++i) {
    float t = static_cast<float>(i) / 24.0f;
    points.push_back({bulge(t) * kWidth, (1.0f - t) * kHeight});
  }
  auto stroke = [points](Vec2 p) {
    float best = 1e9f;
    for (size_t i = 1; i < points.size(); ++i) best = std::min(best, Segment(p, points[i - 1], points[i], 4.0f));
    return best;
  };
  return Paint(kWidth, kHeight, {{stroke, Color(1.0f, 1.0f, 1.0f, 0.9f)}});
}

// A ring with a gap and an arrow head: "play again".
std::shared_ptr<const platform::Image> Restart() {
  Vec2 c(48.0f);
  auto ring = [c](Vec2 p) {
    Vec2 d = p - c;
    bool inGap = d.x > 0.0f && d.y < 0.0f && -d.y > d.x * 0.2f;  // the upper-right part is open
    return inGap ? 1e3f : Ring(p, c, 26.0f, 6.0f);
  };
  auto head = [](Vec2 p) { return Triangle(p, {62.0f, 8.0f}, {62.0f, 36.0f}, {80.0f, 22.0f}); };
  auto arrow = [=](Vec2 p) { return std::min(ring(p), head(p)); };
  return Paint(96, 96, {{[c](Vec2 p) { return Disc(p, c, 46.0f); }, Color(0.2f, 0.45f, 0.9f, 1.0f)},
                        {arrow, Color(1.0f)}});
}

}  // namespace

void RegisterInterfaceSprites() {
  using Drawn = std::vector<std::pair<std::string, std::shared_ptr<const platform::Image>>>;
  // Drawn once per process; added again on every call in case the library was cleared.
  static const Drawn sprites{
      {"ui_coin", Coin()},
      {"ui_dot_green", Dot({0.3f, 0.8f, 0.35f, 1.0f})},
      {"ui_dot_gray", Dot({0.55f, 0.57f, 0.6f, 1.0f})},
      {"ui_hand", Hand()},
      {"ui_emoji_victory", Emoji(true)},
      {"ui_emoji_defeat", Emoji(false)},
      {"ui_burst", Burst()},
      {"ui_curve_left", Curve(true)},
      {"ui_curve_right", Curve(false)},
      {"ui_restart", Restart()},
  };
  for (const auto& [name, image] : sprites) platform::SpriteLibrary::Add(name, image);
}
