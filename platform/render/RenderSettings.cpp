/*
 * Keeps one shared settings object, built on first use; Reset assigns defaults into it, so
 * references already held see the new values.
 */
#include "platform/render/RenderSettings.h"

namespace platform {

RenderSettings& RenderSettings::Current() {
  static RenderSettings settings;
  return settings;
}

void RenderSettings::Reset() {
  Current() = RenderSettings{};
}

}  // namespace platform
