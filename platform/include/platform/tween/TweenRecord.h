// The pooled state of one tween or sequence. Internal to the tween module: callers hold Tween and
// Sequence handles (index + generation) and never see a record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenId.h"

namespace platform::tween_detail {

enum class RecordState : std::uint8_t { Free, Live, Dead };

struct ShakeSettings {
  Vec3 strength{0.0f};
  int vibrato = 10;
  float randomness = 90.0f;
  bool fadeOut = true;
};

struct SequenceChild {
  std::uint32_t index = 0;
  float start = 0.0f;  // on the sequence's timeline
  float span = 0.0f;   // delay + duration x loops of the child
};

struct TweenRecord {
  // Read by every update: kept together at the front.
  std::uint32_t generation = 1;
  RecordState state = RecordState::Free;
  ValueKind kind = ValueKind::None;
  Ease ease = Ease::OutQuad;
  LoopType loopType = LoopType::Restart;
  bool realTime = false;
  bool nested = false;         // driven by a sequence, not by the manager
  bool started = false;        // start value captured and OnStart called
  bool completeFired = false;  // OnComplete called for the current pass
  bool hasLink = false;
  bool finishing = false;      // jumping to its end: a nested Complete of it has nothing left to do
  bool hasStartValue = false;  // the start was given instead of read from the getter
  int loops = 1;               // -1: forever
  float delay = 0.0f;
  float duration = 0.0f;
  float elapsed = 0.0f;  // on its own timeline, delay included
  Vec4 from{0.0f};
  Vec4 to{0.0f};
  std::function<void(const Vec4&)> setLanes;
  std::function<void()> onUpdate;
  std::weak_ptr<void> link;  // once expired, the tween dies silently

  const void* target = nullptr;
  std::uint32_t parent = kNoIndex;
  std::int32_t intFrom = 0;
  std::int32_t intTo = 0;
  std::function<void(int)> setInt;
  std::function<Vec4()> getLanes;
  std::function<int()> getInt;
  std::function<void()> onStart;
  std::function<void()> onComplete;

  // Path: the points, start value first, and the distance along the path at each point.
  // Shake: the offsets of its key frames (first and last are zero).
  std::vector<Vec3> points;
  std::vector<float> distances;
  ShakeSettings shake;

  // Sequence: children in timeline order, and where its playhead was last.
  std::vector<SequenceChild> children;
  float lastChildStart = 0.0f;
  int playedLoop = 0;
  float playedPosition = 0.0f;

  bool IsLive() const { return state == RecordState::Live; }
  bool LoopsForever() const { return loops < 0; }
  // Length of the whole timeline; infinite when looping forever.
  float Span() const;
};

}  // namespace platform::tween_detail
