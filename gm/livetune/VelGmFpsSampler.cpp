#include "gm/livetune/VelGmFpsSampler.h"

#include <algorithm>
#include <cassert>

#include "gm/routines/CoroutineController.h"
#include "gm/routines/EnumeratorExtensions.h"
#include "platform/routine/Waits.h"
#include "platform/time/Time.h"

namespace ZintarGM {
namespace {

// The routine's kind, which the routine manager keys it by.
constexpr const char* kRoutineOwner = "VelGmFpsSampler";
constexpr const char* kRoutineName = "FpsSampler";

}  // namespace

void VelGmFpsSampler::TakeSample(int sampleCount, int sampleRate, OnComplete onComplete) {
  _snapshots->clear();
  ZintarCoroutine::EnumeratorExtensions::StartCoroutine(
      FpsSampler(sampleCount, sampleRate, std::move(onComplete)));
}

bool VelGmFpsSampler::IsSampling() {
  return ZintarCoroutine::CoroutineController::IsCoroutineRunning(std::string(kRoutineOwner) + kRoutineName);
}

platform::Routine VelGmFpsSampler::FpsSampler(int targetSampleCount, int sampleRate, OnComplete onComplete) {
  assert(targetSampleCount >= 1 && sampleRate >= 1 &&
         "a sampling takes at least one reading at a positive rate");
  // Below 1 no reading would be taken or the wait would never end; one reading at one per second
  // still completes and calls back.
  return Sample(_snapshots, std::max(1, targetSampleCount), std::max(1, sampleRate), std::move(onComplete))
      .Named(kRoutineOwner, kRoutineName);
}

platform::Routine VelGmFpsSampler::Sample(std::shared_ptr<std::vector<float>> snapshots, int target, int rate,
                                          OnComplete onComplete) {
  const float interval = 1.0f / static_cast<float>(rate);
  while (snapshots->size() < static_cast<size_t>(target)) {
    co_await platform::WaitRealSeconds{interval};
    // A frame of no measurable length has no rate; the reading is taken in the next frame instead.
    while (platform::Time::UnscaledDeltaSeconds() <= 0.0) co_await platform::NextFrame{};
    snapshots->push_back(static_cast<float>(1.0 / platform::Time::UnscaledDeltaSeconds()));
  }
  // Summed in double and handed out as a float, so many readings lose nothing to rounding.
  double sum = 0.0;
  int count = 0;
  for (float reading :
       SkipOutliers(*snapshots, 1.0, [](float value) { return static_cast<double>(value); })) {
    sum += reading;
    ++count;
  }
  const float average = count > 0 ? static_cast<float>(sum / count) : 0.0f;
  if (onComplete) onComplete(average);
}

}  // namespace ZintarGM
