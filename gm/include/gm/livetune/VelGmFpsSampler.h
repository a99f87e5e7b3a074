// Measures the frame rate the device really achieves: a number of instantaneous readings taken at a
// fixed rate in real time, the readings further than one standard deviation from their mean dropped,
// and the mean of the rest reported.
//
// A reading is 1 / the real (unscaled) duration of the frame in which a wait ends, so it is one
// frame's rate, not an average over the interval; the game's time scale does not touch it. The
// statistics are offered on their own too, for any element type with a selector giving a double.
//
// Frame-loop thread only.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "gm/log/VelLog.h"
#include "platform/routine/Routine.h"

namespace ZintarGM {

class VelGmFpsSampler {
 public:
  using OnComplete = std::function<void(float averageFps)>;

  // Clears the readings and starts the sampling routine through the routine manager; returns at
  // once. `onComplete` is called once, after `sampleCount` readings, with the filtered average.
  // Only one sampling runs at a time: while one runs, the manager refuses another (and logs it), the
  // running one goes on into the cleared list and calls only its own callback.
  void TakeSample(int sampleCount, int sampleRate, OnComplete onComplete);

  // The sampling routine itself. It shares the readings list with the sampler, so it stays sound
  // even if the sampler goes away first.
  platform::Routine FpsSampler(int targetSampleCount, int sampleRate, OnComplete onComplete);

  // A sampling routine is registered with the routine manager (this sampler's or any other's: there
  // is one at a time).
  static bool IsSampling();

  // The readings of the current (or last) sampling, in the order taken.
  const std::vector<float>& Snapshots() const { return *_snapshots; }

  // A lazily filtered view of `sequence`: the elements whose selected value lies within k population
  // standard deviations of the mean (a value exactly that far away is kept), in input order. The
  // statistics are computed when the view is first iterated, once per iteration, over a copy of the
  // elements taken then. The view refers to `sequence`, which must outlive it.
  template <std::ranges::forward_range Sequence, class Selector>
  static auto SkipOutliers(const Sequence& sequence, double k, Selector selector);

  // Population standard deviation (divided by n, not n - 1) of the selected values; 0 for an empty
  // sequence.
  template <std::ranges::forward_range Sequence, class Selector>
  static double StandardDeviation(const Sequence& sequence, Selector selector);

  ZintarLog::VelLog Log{"VelGmFpsSampler", ZintarLog::DebugLevels::Info};

 private:
  template <class T, class Selector>
  class OutlierView;

  static platform::Routine Sample(std::shared_ptr<std::vector<float>> snapshots, int target, int rate,
                                  OnComplete onComplete);

  std::shared_ptr<std::vector<float>> _snapshots = std::make_shared<std::vector<float>>();
};

// ---- statistics ---------------------------------------------------------------------------------

namespace fpssampler_detail {

template <class T, class Selector>
double MeanOf(const std::vector<T>& items, const Selector& selector) {
  double sum = 0.0;
  for (const T& item : items) sum += static_cast<double>(selector(item));
  return items.empty() ? 0.0 : sum / static_cast<double>(items.size());
}

template <class T, class Selector>
double DeviationOf(const std::vector<T>& items, const Selector& selector, double mean) {
  if (items.empty()) return 0.0;
  double squares = 0.0;
  for (const T& item : items) {
    const double d = static_cast<double>(selector(item)) - mean;
    squares += d * d;
  }
  return std::sqrt(squares / static_cast<double>(items.size()));
}

}  // namespace fpssampler_detail

template <class T, class Selector>
class VelGmFpsSampler::OutlierView {
 public:
  // What one iteration works on: its own copy of the elements and the bounds computed over it.
  struct Pass {
    std::vector<T> items;
    Selector selector;
    double mean = 0.0;
    double delta = 0.0;
    bool Keeps(size_t index) const {
      return std::abs(static_cast<double>(selector(items[index])) - mean) <= delta;
    }
  };

  class Iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using iterator_category = std::forward_iterator_tag;

    Iterator() = default;
    Iterator(std::shared_ptr<const Pass> pass, size_t index) : _pass(std::move(pass)), _index(index) {
      SkipDropped();
    }
    const T& operator*() const { return _pass->items[_index]; }
    Iterator& operator++() {
      ++_index;
      SkipDropped();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const {
      return AtEnd() == other.AtEnd() && (AtEnd() || _index == other._index);
    }

   private:
    bool AtEnd() const { return !_pass || _index >= _pass->items.size(); }
    void SkipDropped() {
      while (!AtEnd() && !_pass->Keeps(_index)) ++_index;
    }
    std::shared_ptr<const Pass> _pass;
    size_t _index = 0;
  };

  template <class Sequence>
  OutlierView(const Sequence& sequence, double k, Selector selector)
      : _copy(
            [&sequence] { return std::vector<T>(std::ranges::begin(sequence), std::ranges::end(sequence)); }),
        _k(k),
        _selector(std::move(selector)) {}

  Iterator begin() const {
    auto pass = std::make_shared<Pass>(Pass{_copy(), _selector});
    pass->mean = fpssampler_detail::MeanOf(pass->items, pass->selector);
    pass->delta = fpssampler_detail::DeviationOf(pass->items, pass->selector, pass->mean) * _k;
    return Iterator(std::move(pass), 0);
  }
  Iterator end() const { return Iterator(); }

 private:
  std::function<std::vector<T>()> _copy;
  double _k;
  Selector _selector;
};

template <std::ranges::forward_range Sequence, class Selector>
auto VelGmFpsSampler::SkipOutliers(const Sequence& sequence, double k, Selector selector) {
  using T = std::remove_cvref_t<std::ranges::range_value_t<Sequence>>;
  return OutlierView<T, Selector>(sequence, k, std::move(selector));
}

template <std::ranges::forward_range Sequence, class Selector>
double VelGmFpsSampler::StandardDeviation(const Sequence& sequence, Selector selector) {
  using T = std::remove_cvref_t<std::ranges::range_value_t<Sequence>>;
  const std::vector<T> items(std::ranges::begin(sequence), std::ranges::end(sequence));
  return fpssampler_detail::DeviationOf(items, selector, fpssampler_detail::MeanOf(items, selector));
}

}  // namespace ZintarGM
