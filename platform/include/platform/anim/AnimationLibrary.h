// Animator controllers by resource path (content/PATH.json), each read once and shared by every
// animator that plays it. A file that is missing or bad is reported once by an Error line naming the
// file and the member, and reads as no controller (its animators hold their pose).
#pragma once

#include <memory>
#include <string_view>

#include "platform/anim/AnimatorController.h"

namespace platform {

class AnimationLibrary {
 public:
  static std::shared_ptr<const AnimatorController> Load(std::string_view resourcePath);
  // Forgets what was read (tests that rewrite a file; the engine reset).
  static void Clear();
};

}  // namespace platform
