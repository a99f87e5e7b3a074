/*
 * Starts the live tune's measuring loop when the option asks for it and a live tune exists, and
 * otherwise leaves the run unchanged. The result arrives later through ReportCompletion, which the
 * loop gets as its finished callback.
 */
#include "app/QualityTuningSetup.h"

#include <cstdio>
#include <string>
#include <utility>

#include "gm/livetune/VelGmLiveTune.h"
#include "gm/livetune/VelGmTuningLoop.h"
#include "platform/log/Log.h"
#include "platform/scene3d/Screen.h"

namespace curvekick {
namespace {

// Reads the screen's sizes at the time of the call, so the line shows what is in effect when
// tuning ends. The scale has three decimals: 0.75 is logged as 0.750.
void ReportCompletion(int setting) {
  char scale[16];
  std::snprintf(scale, sizeof scale, "%.3f", static_cast<double>(platform::Screen::RenderScale()));
  platform::Log::Info("Quality tuning finished: level " + std::to_string(setting) +
                      "; the scene is drawn at " + std::to_string(platform::Screen::RenderWidth()) + " x " +
                      std::to_string(platform::Screen::RenderHeight()) + " of the " +
                      std::to_string(platform::Screen::Width()) + " x " +
                      std::to_string(platform::Screen::Height()) + " picture (render scale " + scale +
                      "); later runs start with this level");
}

}  // namespace

void QualityTuningSetup::Start(const AppOptions& options) {
  if (!options.tuneQuality) return;
  if (ZintarGM::VelGmLiveTune::Instance() == nullptr) {
    platform::Log::Warning("Quality tuning: the scene has no GM host, so there is no live tune to run");
    return;
  }
  platform::Log::Info(
      "Quality tuning: on; once the client has registered, the frame rate is measured every few seconds and "
      "the quality level moved until it settles");
  ZintarGM::VelGmTuningLoop::Options loop;
  // Set before Start, because the options are moved into the loop there.
  loop.finished = &ReportCompletion;
  ZintarGM::VelGmTuningLoop::Start(std::move(loop));
}

}  // namespace curvekick
