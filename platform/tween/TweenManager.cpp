// Playback model. A record's timeline runs from 0 to Span() = delay + duration x loops. Goto(record,
// position) makes everything visible match that point of the timeline: the value of a tween is a
// pure function of the position (once its start value is captured), and a sequence moves its
// playhead from where it was to the new position, visiting every child whose interval it crosses, in
// timeline order going forward and in reverse order going backward. That way a big frame step or a
// Complete passes through every child, starting and completing each one in order.
//
// Safety under callbacks: a record is only ever marked dead while callbacks may run (its generation
// moves on at once, so handles see it gone); it is cleared and returned to the pool only when no
// update or callback is running (_depth == 0). Records live in fixed chunks, so references stay valid
// while callbacks create new ones.
#include "platform/tween/TweenManager.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "TweenValues.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace platform::tween_detail {
namespace {

// Frame step 8. Attached when the first tween is made, so a process without tweens pays nothing.
// An engine reset drops every tween.
void AttachToFrameLoop(TweenManager& manager) {
  Engine::TweenPhase().Subscribe(
      [&manager] { manager.Update(Time::DeltaTime(), Time::UnscaledDeltaTime()); });
  ProcessState::Register({"platform.tweens", kTweenStateOrder, [] { TweenManager::Instance().Reset(); }});
}

float NonNegative(float seconds) {
  return seconds > 0.0f ? seconds : 0.0f;
}

// A throwing callback must not take the frame down: the error is logged and its tween stopped.
void LogCurrentException() {
  try {
    throw;
  } catch (const std::exception& error) {
    Log::Exception(error);
  } catch (...) {
    Log::Error("A tween callback threw a non-standard exception; the tween was stopped.");
  }
}

template <class Callback>
void Call(Callback& callback) {
  if (callback) callback();
}

// Where a timeline position falls: the loop index, the position inside it (already mirrored for the
// backward loops of Yoyo) and that position as a fraction of the loop.
struct LoopPoint {
  int loop = 0;
  float position = 0.0f;
  float fraction = 1.0f;
};

LoopPoint Locate(const TweenRecord& record, float t) {
  LoopPoint point;
  if (record.duration <= 0.0f) {
    point.loop = record.LoopsForever() ? 0 : record.loops - 1;
    return point;
  }
  const float inverse = 1.0f / record.duration;
  if (!record.LoopsForever() && t >= record.duration * static_cast<float>(record.loops)) {
    point.loop = record.loops - 1;
    point.position = record.duration;
  } else if (t < record.duration) {
    point.position = std::max(t, 0.0f);  // most frames: no need to count loops
  } else if (t < 2.0f * record.duration) {
    point.loop = 1;
    point.position = t - record.duration;
  } else {
    point.loop = static_cast<int>(std::floor(t * inverse));
    point.position = std::clamp(t - static_cast<float>(point.loop) * record.duration, 0.0f, record.duration);
  }
  if (record.loopType == LoopType::Yoyo && (point.loop & 1) != 0) {
    point.position = record.duration - point.position;
  }
  point.fraction = std::min(point.position * inverse, 1.0f);
  return point;
}

}  // namespace

float TweenRecord::Span() const {
  if (duration <= 0.0f) return delay;
  if (LoopsForever()) return std::numeric_limits<float>::infinity();
  return delay + duration * static_cast<float>(loops);
}

TweenManager& TweenManager::Instance() {
  static TweenManager manager;
  return manager;
}

TweenManager::TweenManager() : _random(std::random_device{}()) {}

TweenId TweenManager::Create(ValueKind kind) {
  if (!_attached) {
    _attached = true;
    AttachToFrameLoop(*this);
  }
  std::uint32_t index;
  if (!_free.empty()) {
    index = _free.back();
    _free.pop_back();
  } else {
    index = _records.Add();
  }
  TweenRecord& record = _records[index];
  record.state = RecordState::Live;
  record.kind = kind;
  record.ease = kind == ValueKind::Shake ? Ease::Linear : Ease::OutQuad;
  _active.push_back(index);
  return {index, record.generation};
}

TweenRecord* TweenManager::Find(TweenId id) {
  if (id.index >= _records.size()) return nullptr;
  TweenRecord& record = _records[id.index];
  return record.generation == id.generation && record.IsLive() ? &record : nullptr;
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
  const float scaled = NonNegative(deltaTime);
  const float unscaled = NonNegative(unscaledDeltaTime);
  ++_depth;
  // Tweens created by callbacks during this pass are appended and wait for the next update.
  const std::size_t count = _active.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenRecord& record = _records[_active[i]];
    if (!PlaysAlone(record)) continue;
    try {
      Advance(record, record.realTime ? unscaled : scaled);
    } catch (...) {
      MarkDead(record);
      LogCurrentException();
    }
  }
  --_depth;
  CollectIfIdle();
}

void TweenManager::Advance(TweenRecord& record, float deltaTime) {
  if (record.hasLink && record.link.expired()) {
    MarkDead(record);
    return;
  }
  record.elapsed += deltaTime;
  const float span = record.Span();
  if (record.elapsed >= span) {
    record.elapsed = span;
    Goto(record, span, true);
    MarkDead(record);
    return;
  }
  Goto(record, record.elapsed, true);
  // Forever loops drop whole pairs of loops from the clock, so it keeps its precision and the Yoyo
  // direction; a sequence's playhead loop drops the same count.
  const float played = record.elapsed - record.delay;
  if (record.LoopsForever() && record.duration > 0.0f && played >= 2.0f * record.duration &&
      record.IsLive()) {
    const int whole = static_cast<int>(played / record.duration);
    const int drop = whole - (whole % 2);
    if (drop >= 2 && (record.kind != ValueKind::Sequence || record.playedLoop >= drop)) {
      record.elapsed -= static_cast<float>(drop) * record.duration;
      if (record.kind == ValueKind::Sequence) record.playedLoop -= drop;
    }
  }
}

void TweenManager::Begin(TweenRecord& record) {
  record.started = true;
  CaptureStartValue(record, _random);
  if (record.kind == ValueKind::Sequence) {
    record.playedLoop = 0;
    record.playedPosition = 0.0f;
  }
  Call(record.onStart);
}

void TweenManager::Goto(TweenRecord& record, float position, bool forward) {
  if (!record.IsLive()) return;
  if (record.hasLink && record.link.expired()) return;
  if (position < record.delay) {
    // Played backward into its delay by a sequence: show the start again.
    if (record.started && !forward) {
      if (record.kind == ValueKind::Sequence) {
        PlaySequence(record, 0, 0.0f);
      } else {
        ApplyValue(record, 0.0f);
      }
    }
    return;
  }
  if (!record.started) {
    Begin(record);
    if (!record.IsLive()) return;
  }
  const float t = position - record.delay;
  const LoopPoint point = Locate(record, t);
  if (record.kind == ValueKind::Sequence) {
    PlaySequence(record, point.loop, point.position);
  } else {
    ApplyValue(record, point.fraction);
  }
  if (!record.IsLive()) return;
  Call(record.onUpdate);
  if (!record.IsLive()) return;
  const bool reachedEnd = position >= record.Span();  // never for a forever loop of some length
  if (forward && reachedEnd && !record.completeFired) {
    record.completeFired = true;
    Call(record.onComplete);
  }
}

void TweenManager::PlaySequence(TweenRecord& sequence, int loop, float position) {
  const bool yoyo = sequence.loopType == LoopType::Yoyo;
  while (sequence.playedLoop < loop && sequence.IsLive()) {
    const bool backwardLoop = yoyo && (sequence.playedLoop & 1) != 0;
    const float loopEnd = backwardLoop ? 0.0f : sequence.duration;
    MoveChildren(sequence, sequence.playedPosition, loopEnd);
    if (!sequence.IsLive()) return;
    ++sequence.playedLoop;
    // Whole loops skipped by one long step leave nothing behind; keep the parity for Yoyo.
    const int remaining = loop - sequence.playedLoop;
    if (remaining > 2) sequence.playedLoop += (remaining - 2) - ((remaining - 2) % 2);
    ResetChildPasses(sequence);
    if (yoyo) {
      sequence.playedPosition = loopEnd;
    } else {
      RewindChildren(sequence);
      sequence.playedPosition = 0.0f;
    }
  }
  if (!sequence.IsLive()) return;
  if (loop < sequence.playedLoop) sequence.playedLoop = loop;  // played backward by an outer sequence
  MoveChildren(sequence, sequence.playedPosition, position);
  sequence.playedPosition = position;
}

void TweenManager::MoveChildren(TweenRecord& sequence, float from, float to) {
  const std::size_t count = sequence.children.size();
  if (to >= from) {
    for (std::size_t i = 0; i < count && sequence.IsLive(); ++i) {
      const SequenceChild child = sequence.children[i];
      TweenRecord& record = _records[child.index];
      const float end = child.start + child.span;
      if (child.start > to || end < from) continue;
      if (end == from && record.completeFired) continue;
      Goto(record, std::clamp(to - child.start, 0.0f, child.span), true);
    }
  } else {
    for (std::size_t i = count; i-- > 0 && sequence.IsLive();) {
      const SequenceChild child = sequence.children[i];
      const float end = child.start + child.span;
      if (child.start > from || end < to) continue;
      Goto(_records[child.index], std::clamp(to - child.start, 0.0f, child.span), false);
    }
  }
}

// Back to the start for a restarting loop: in reverse order, so that of several children on the same
// value the earliest one's start value is what remains.
void TweenManager::RewindChildren(TweenRecord& sequence) {
  for (std::size_t i = sequence.children.size(); i-- > 0 && sequence.IsLive();) {
    TweenRecord& child = _records[sequence.children[i].index];
    if (!child.IsLive() || !child.started) continue;
    if (child.kind == ValueKind::Sequence) {
      ResetChildPasses(child);
      RewindChildren(child);
      child.playedLoop = 0;
      child.playedPosition = 0.0f;
    } else {
      ApplyValue(child, 0.0f);
    }
  }
}

void TweenManager::ResetChildPasses(TweenRecord& sequence) {
  for (const SequenceChild& child : sequence.children) {
    TweenRecord& record = _records[child.index];
    record.completeFired = false;
    if (record.kind == ValueKind::Sequence) ResetChildPasses(record);
  }
}

void TweenManager::FinishNow(TweenRecord& record) {
  if (record.finishing) return;
  record.finishing = true;
  record.elapsed = record.Span();
  Goto(record, record.elapsed, true);
  MarkDead(record);
}

void TweenManager::Stop(TweenRecord& record, bool complete) {
  try {
    if (complete && !record.LoopsForever()) {
      FinishNow(record);
    } else {
      MarkDead(record);
    }
  } catch (...) {
    MarkDead(record);
    LogCurrentException();
  }
}

bool TweenManager::Kill(TweenId id, bool complete) {
  TweenRecord* record = Find(id);
  if (!record) return false;
  if (record->nested) {
    Log::Warning("A tween inside a sequence cannot be killed on its own; kill its sequence.");
    return false;
  }
  ++_depth;
  Stop(*record, complete);
  --_depth;
  CollectIfIdle();
  return true;
}

bool TweenManager::Complete(TweenId id) {
  TweenRecord* record = Find(id);
  if (!record || record->nested || record->LoopsForever()) return false;
  return Kill(id, true);
}

template <class Matches>
int TweenManager::StopWhere(Matches matches, bool complete) {
  int stopped = 0;
  ++_depth;
  // Tweens started by completion callbacks during this pass are not part of it.
  const std::size_t count = _active.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenRecord& record = _records[_active[i]];
    if (!PlaysAlone(record) || !matches(record)) continue;
    ++stopped;
    Stop(record, complete);
  }
  --_depth;
  CollectIfIdle();
  return stopped;
}

// No target (null) names no tween: a null key must not reach every untargeted tween.
int TweenManager::KillTarget(const void* target, bool complete) {
  if (!target) return 0;
  return StopWhere([target](const TweenRecord& r) { return r.target == target; }, complete);
}

int TweenManager::CompleteTarget(const void* target) {
  if (!target) return 0;
  return StopWhere([target](const TweenRecord& r) { return r.target == target && !r.LoopsForever(); }, true);
}

int TweenManager::KillAll(bool complete) {
  return StopWhere([](const TweenRecord&) { return true; }, complete);
}

bool TweenManager::IsTweening(const void* target) const {
  if (!target) return false;
  for (std::uint32_t index : _active) {
    const TweenRecord& record = _records[index];
    if (PlaysAlone(record) && record.target == target) return true;
  }
  return false;
}

std::size_t TweenManager::Count() const {
  return static_cast<std::size_t>(std::count_if(_active.begin(), _active.end(),
                                                [this](std::uint32_t i) { return PlaysAlone(_records[i]); }));
}

void TweenManager::Reset() {
  for (std::uint32_t index : _active) {
    TweenRecord& record = _records[index];
    if (record.IsLive() && !record.nested) MarkDead(record);
  }
  CollectIfIdle();
}

bool TweenManager::IsAncestor(std::uint32_t candidate, const TweenRecord& record) const {
  for (std::uint32_t parent = record.parent; parent != kNoIndex; parent = _records[parent].parent) {
    if (parent == candidate) return true;
  }
  return false;
}

bool TweenManager::Place(TweenId sequenceId, TweenId itemId, float at) {
  TweenRecord* sequence = Find(sequenceId);
  if (!sequence || sequence->kind != ValueKind::Sequence) return false;
  if (sequence->started) {
    Log::Error("A sequence that has started playing cannot take more items.");
    return false;
  }
  TweenRecord* item = Find(itemId);
  if (!item) {
    Log::Error("A tween placed in a sequence has already ended or was killed.");
    return false;
  }
  if (item == sequence || item->nested || item->started || IsAncestor(itemId.index, *sequence)) {
    Log::Error("A tween placed in a sequence must be a fresh tween that plays on its own.");
    return false;
  }
  if (item->LoopsForever()) {
    Log::Warning("A tween placed in a sequence cannot loop forever; it plays its loop once.");
    item->loops = 1;
  }
  item->nested = true;
  _needsCollect = true;  // its entry in the active list goes
  item->parent = sequenceId.index;
  item->elapsed = 0.0f;
  const float start = NonNegative(at);
  const float span = item->Span();
  sequence->children.push_back({itemId.index, start, span});
  // Keep the timeline order that playback walks in; equal starts keep their placing order.
  std::stable_sort(sequence->children.begin(), sequence->children.end(),
                   [](const SequenceChild& a, const SequenceChild& b) { return a.start < b.start; });
  sequence->duration = std::max(sequence->duration, start + span);
  sequence->lastChildStart = start;
  return true;
}

void TweenManager::MarkDead(TweenRecord& record) {
  if (!record.IsLive()) return;
  _needsCollect = true;
  record.state = RecordState::Dead;
  ++record.generation;
  for (const SequenceChild& child : record.children) MarkDead(_records[child.index]);
}

void TweenManager::Release(std::uint32_t index) {
  TweenRecord& record = _records[index];
  std::vector<SequenceChild> children = std::move(record.children);
  for (const SequenceChild& child : children) Release(child.index);
  // Fields are reset in place so the vectors keep their capacity for the next user of the slot.
  std::vector<Vec3> points = std::move(record.points);
  std::vector<float> distances = std::move(record.distances);
  points.clear();
  distances.clear();
  children.clear();
  const std::uint32_t generation = record.generation + (record.state == RecordState::Live ? 1u : 0u);
  TweenRecord fresh;
  fresh.generation = generation;
  fresh.points = std::move(points);
  fresh.distances = std::move(distances);
  fresh.children = std::move(children);
  std::swap(record, fresh);  // the old closures die with `fresh`, after the slot is consistent
  _free.push_back(index);
}

void TweenManager::CollectIfIdle() {
  if (_depth > 0 || !_needsCollect) return;
  _needsCollect = false;
  ++_depth;  // destructors of released closures must not collect again
  std::size_t kept = 0;
  for (std::size_t i = 0; i < _active.size(); ++i) {
    const std::uint32_t index = _active[i];
    TweenRecord& record = _records[index];
    if (record.IsLive() && !record.nested) {
      _active[kept++] = index;
    } else if (record.state == RecordState::Dead && !record.nested) {
      Release(index);
    }
  }
  _active.resize(kept);
  --_depth;
}

}  // namespace platform::tween_detail
