// The frame loop's clock: turns clock readings into frame deltas and fixed steps.
//
// Per frame the loop calls BeginFrame(clock) once, then runs the fixed steps that are due:
//
//   for (int step : frameClock.FixedStepsDue()) { FixedUpdate...; physics...; }
//
// Scaled time accumulates; each fixed step consumes FixedDeltaTime of it and the remainder is carried
// into the next frame. While a step runs, Time::InFixedStep() is true, Time::DeltaTime() reads the
// fixed step length and Time::FixedTime() the scaled time of that step. A loop that prefers plain
// counting can use Count() with BeginFixedStep()/EndFixedStep() instead of the range.
#pragma once

namespace platform {

class Clock;

class FrameClock {
 public:
  class FixedSteps;

  // Time starts now: the next BeginFrame measures its delta from this reading of `clock`.
  // Call it when the clock is installed and after Time::Reset().
  void Restart(Clock& clock);

  // Step 1 of a frame: measures the real delta since the previous frame (never negative), caps it at
  // MaximumDeltaTime for game time and applies the time scale, advances ScaledTime, RealTime and
  // FrameCount and adds the scaled delta to the fixed-step accumulator. A first call without Restart
  // gives a zero delta.
  void BeginFrame(Clock& clock);

  // The fixed steps the accumulated scaled time allows now; they are consumed from the accumulator.
  FixedSteps FixedStepsDue();

  // For loops that count the steps themselves.
  void BeginFixedStep();
  void EndFixedStep();

  // Scaled time waiting for the next fixed step (always below one step after FixedStepsDue).
  double Accumulated() const { return _accumulated; }

  class FixedSteps {
   public:
    class Iterator {
     public:
      int operator*() const;  // enters step `index`: sets InFixedStep and FixedTime
      Iterator& operator++() {
        ++_index;
        return *this;
      }
      bool operator!=(const Iterator& other) const { return _index != other._index; }

     private:
      friend class FixedSteps;
      Iterator(FrameClock* owner, int index) : _owner(owner), _index(index) {}
      FrameClock* _owner;
      int _index;
    };

    FixedSteps(const FixedSteps&) = delete;
    FixedSteps& operator=(const FixedSteps&) = delete;
    ~FixedSteps();  // leaves the fixed step (InFixedStep false)

    int Count() const { return _count; }
    Iterator begin() { return Iterator(_owner, 0); }
    Iterator end() { return Iterator(_owner, _count); }

   private:
    friend class FrameClock;
    FixedSteps(FrameClock* owner, int count) : _owner(owner), _count(count) {}
    FrameClock* _owner;
    int _count;
  };

 private:
  void EnterStep(int index);

  bool _started = false;
  double _lastReading = 0.0;
  double _startReading = 0.0;
  double _accumulated = 0.0;
  long _timeGeneration = -1;
  double _fixedBase = 0.0;  // FixedTime before the steps of this frame
  double _fixedStep = 0.0;
};

}  // namespace platform
