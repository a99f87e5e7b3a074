/*
 * Drives the live tuner to a final setting in rounds: measure the current setting, apply the
 * result, let it settle, repeat. Start launches a keyed coroutine that first waits for VelGm to be
 * initialized. The loop ends when the tuner has finished, live tune is off, the tuner is gone or
 * the rounds run out. The tuner is fetched again after waits, because it can disappear while the
 * coroutine is suspended.
 */
#include "gm/livetune/VelGmTuningLoop.h"

#include "gm/core/VelGm.h"
#include "gm/livetune/VelGmLiveTune.h"
#include "gm/routines/CoroutineController.h"
#include "platform/routine/Waits.h"
#include "platform/scene3d/Screen.h"
#include "platform/time/Time.h"

namespace ZintarGM {
namespace {

// No tuner counts as not sampling, so the wait ends and the loop's own null check takes over.
bool Sampling() {
  VelGmLiveTune* tune = VelGmLiveTune::Instance();
  return tune != nullptr && tune->IsSampling();
}

std::string ScaleText(float scale) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(scale));
  return text;
}

}  // namespace

void VelGmTuningLoop::Start(Options options) {
  // A second call while the loop runs is ignored, its options included.
  if (IsRunning()) return;
  ZintarCoroutine::CoroutineController::StartCoroutine(LoopRoutine(options), std::string(kRoutineKey));
}

bool VelGmTuningLoop::IsRunning() {
  return ZintarCoroutine::CoroutineController::IsCoroutineRunning(std::string(kRoutineKey));
}

platform::Routine VelGmTuningLoop::LoopRoutine(Options options) {
  const platform::WaitUntil initialized([] { return VelGm::IsInitialized(); });
  co_await initialized;
  // The live tune applies its starting setting after a physics step and may then run a quick tune
  // of about two seconds; a measurement started meanwhile would be refused.
  co_await platform::WaitRealSeconds{options.settleSeconds};
  const platform::WaitWhile sampling(Sampling);
  co_await sampling;

  int round = 0;
  for (; round < options.maxRounds; ++round) {
    VelGmLiveTune* tune = VelGmLiveTune::Instance();
    if (tune == nullptr) co_return;
    // Already true in round 0 when a stored setting was applied at start-up; the finish is then
    // still logged and announced.
    if (tune->IsTuningCompleted) break;
    if (!tune->IsLiveTuneEnabled()) {
      Log.Info("Quality tuning: live tune is off for this game or device; nothing is tuned");
      co_return;
    }
    Log.Info("Quality tuning: measuring setting " + std::to_string(tune->CurrentQualitySetting()) + " for " +
             std::to_string(options.snapshotSeconds) + " s");
    tune->TakeSnapshot(options.snapshotSeconds);
    const platform::WaitUntil measured([] {
      VelGmLiveTune* current = VelGmLiveTune::Instance();
      return current == nullptr || !current->IsSampling();
    });
    co_await measured;
    tune = VelGmLiveTune::Instance();
    if (tune == nullptr) co_return;
    // A result left waiting by another caller makes TakeSnapshot refuse, but this call still uses
    // it up, so the next round can measure.
    tune->ApplyResult();
    co_await platform::WaitRealSeconds{options.settleSeconds};
  }

  VelGmLiveTune* tune = VelGmLiveTune::Instance();
  if (tune == nullptr) co_return;
  // Asked again because the last round's ApplyResult may have finished the tuning.
  if (!tune->IsTuningCompleted) {
    Log.Warning("Quality tuning: stopped after " + std::to_string(round) + " rounds without a final setting");
    co_return;
  }
  Log.Info(
      "Quality tuning finished: setting " + std::to_string(tune->CurrentQualitySetting()) + ", " +
      std::to_string(platform::Time::TargetFrameRate()) + " fps cap, render scale " +
      ScaleText(platform::Screen::RenderScale()) + " (" + std::to_string(platform::Screen::RenderWidth()) +
      " x " + std::to_string(platform::Screen::RenderHeight()) + " of " +
      std::to_string(platform::Screen::Width()) + " x " + std::to_string(platform::Screen::Height()) + ")");
  // Reached with a finished tuning; the early exits above do not call it.
  if (options.finished) options.finished(tune->CurrentQualitySetting());
}

}  // namespace ZintarGM
