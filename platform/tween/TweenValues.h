// How each kind of value is captured at start and written at a given progress.
#pragma once

#include <random>

#include "platform/tween/TweenRecord.h"

namespace platform::tween_detail {

// Reads the start value (unless one was given) and prepares paths and shakes.
void CaptureStartValue(TweenRecord& record, std::mt19937& random);
// Writes the value at linear progress `fraction` (0..1) of one loop, eased.
void ApplyValue(TweenRecord& record, float fraction);

}  // namespace platform::tween_detail
