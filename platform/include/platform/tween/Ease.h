// The easing curves a tween can follow: each maps the linear progress 0..1 of a tween to the
// progress of its value. They start at 0 and end at 1; back and elastic curves overshoot on the way.
#pragma once

#include <cstdint>

namespace platform {

enum class Ease : std::uint8_t {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// The eased progress at linear progress t (expected in 0..1; values outside are passed to the curve).
float EaseValue(Ease ease, float t);

// "OutBack" and so on, for log lines.
const char* EaseName(Ease ease);

}  // namespace platform
