// One frame's update of many running tweens. The figure to watch is per_tween (seconds per tween).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweens.h"

namespace {

using platform::Ease;
using platform::LoopType;
using platform::Tween;
using platform::Tweens;

constexpr int kTweens = 10000;

// Seconds of one tween's update, printed with an SI prefix ("21.3n" is 21.3 ns).
void ReportPerTween(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kTweens);
  state.counters["per_tween"] = benchmark::Counter(
      kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Plain float values, a mix of curves, looping forever so every tween runs in every frame.
void BM_UpdateFloatTweens(benchmark::State& state) {
  Tweens::Reset();
  std::vector<float> values(kTweens, 0.0f);
  const Ease eases[] = {Ease::Linear, Ease::OutQuad, Ease::InOutCubic, Ease::OutBack, Ease::OutBounce};
  for (int i = 0; i < kTweens; ++i) {
    float* v = &values[static_cast<size_t>(i)];
    Tween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1.0f + static_cast<float>(i % 7) * 0.1f)
        .SetEase(eases[i % 5])
        .SetLoops(-1, LoopType::Yoyo);
  }
  for (auto _ : state) {
    Tweens::Update(1.0f / 60.0f, 1.0f / 60.0f);
    benchmark::DoNotOptimize(values.data());
  }
  ReportPerTween(state);
  Tweens::Reset();
}
BENCHMARK(BM_UpdateFloatTweens)->Unit(benchmark::kMicrosecond);

// Local positions of scene objects, as a field of moving obstacles would run.
void BM_UpdateTransformTweens(benchmark::State& state) {
  Tweens::Reset();
  for (int i = 0; i < kTweens; ++i) {
    platform::GameObject& object = platform::GameObject::Create("Obstacle");
    platform::TransformTweens::MoveLocal(object.GetTransform(), platform::Vec3(1.0f, 2.0f, 3.0f), 5.0f)
        .SetEase(Ease::InOutCubic)
        .SetLoops(-1, LoopType::Yoyo);
  }
  for (auto _ : state) {
    Tweens::Update(1.0f / 60.0f, 1.0f / 60.0f);
  }
  ReportPerTween(state);
  platform::Engine::Reset();  // frees the objects and drops their tweens
}
BENCHMARK(BM_UpdateTransformTweens)->Unit(benchmark::kMicrosecond);

}  // namespace
