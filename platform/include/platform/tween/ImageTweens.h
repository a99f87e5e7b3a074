// Tweens of an interface image's fill amount, colour and alpha. Any type with these members fits:
//   float FillAmount() const;   void SetFillAmount(float);        (Fill)
//   Color GetColor() const;     void SetColor(Color);             (Fade, Tint)
// Each tween targets the image (Tweens::Kill(&image) stops them); when the image is an engine Object
// it also stops silently once the image is destroyed.
#pragma once

#include <concepts>
#include <type_traits>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/tween/Tween.h"

namespace platform {

template <class T>
concept FillableImage = requires(T& image, float amount) {
  { image.FillAmount() } -> std::convertible_to<float>;
  image.SetFillAmount(amount);
};

template <class T>
concept ColouredImage = requires(T& image, Color colour) {
  { image.GetColor() } -> std::convertible_to<Color>;
  image.SetColor(colour);
};

class ImageTweens {
 public:
  template <FillableImage T>
  static Tween Fill(T& image, float endAmount, float duration) {
    T* i = &image;
    return Bound(Tween::To([i] { return static_cast<float>(i->FillAmount()); },
                           [i](float a) { i->SetFillAmount(a); }, endAmount, duration),
                 image);
  }

  // Changes only the alpha; red, green and blue are read back at every step and kept.
  template <ColouredImage T>
  static Tween Fade(T& image, float endAlpha, float duration) {
    T* i = &image;
    return Bound(Tween::To([i] { return static_cast<Color>(i->GetColor()).a; },
                           [i](float alpha) {
                             Color colour = i->GetColor();
                             colour.a = alpha;
                             i->SetColor(colour);
                           },
                           endAlpha, duration),
                 image);
  }

  template <ColouredImage T>
  static Tween Tint(T& image, Color endColour, float duration) {
    T* i = &image;
    return Bound(Tween::To([i] { return static_cast<Color>(i->GetColor()); },
                           [i](Color c) { i->SetColor(c); }, endColour, duration),
                 image);
  }

 private:
  template <class T>
  static Tween Bound(Tween tween, T& image) {
    tween.SetTarget(&image);
    if constexpr (std::is_base_of_v<Object, T>) tween.SetLink(static_cast<const Object&>(image).AliveToken());
    return tween;
  }
};

}  // namespace platform
