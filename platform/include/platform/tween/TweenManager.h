// The pool of tween records and the playback of their timelines. Internal to the tween module;
// Tweens, Tween and Sequence are its public faces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/tween/TweenRecord.h"

namespace platform::tween_detail {

// Records in chunks of contiguous slots: addresses stay put while callbacks create new records, and
// the update walks memory in order.
class RecordStore {
 public:
  TweenRecord& operator[](std::uint32_t index) { return _chunks[index >> kChunkBits][index & kChunkMask]; }
  const TweenRecord& operator[](std::uint32_t index) const {
    return _chunks[index >> kChunkBits][index & kChunkMask];
  }
  std::size_t size() const { return _size; }
  // Appends a fresh record; returns its index.
  std::uint32_t Add() {
    if ((_size >> kChunkBits) == _chunks.size())
      _chunks.push_back(std::make_unique<TweenRecord[]>(kChunkSize));
    return static_cast<std::uint32_t>(_size++);
  }

 private:
  static constexpr std::uint32_t kChunkBits = 8;
  static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
  static constexpr std::uint32_t kChunkMask = kChunkSize - 1;
  std::vector<std::unique_ptr<TweenRecord[]>> _chunks;
  std::size_t _size = 0;
};

class TweenManager {
 public:
  static TweenManager& Instance();

  // A fresh live record of that kind, playing on its own from the next update.
  TweenId Create(ValueKind kind);
  // The live record the id names, or null once it completed, was killed or was recycled.
  TweenRecord* Find(TweenId id);
  TweenRecord& At(std::uint32_t index) { return _records[index]; }

  void Update(float deltaTime, float unscaledDeltaTime);
  bool Kill(TweenId id, bool complete);
  bool Complete(TweenId id);
  int KillTarget(const void* target, bool complete);
  int CompleteTarget(const void* target);
  int KillAll(bool complete);
  bool IsTweening(const void* target) const;
  std::size_t Count() const;
  std::size_t PoolSize() const { return _records.size(); }
  void Reset();

  // Places item on the sequence's timeline at `at` seconds; false (logged) when refused.
  bool Place(TweenId sequence, TweenId item, float at);

  std::mt19937& Random() { return _random; }

 private:
  TweenManager();

  void Advance(TweenRecord& record, float deltaTime);
  void Goto(TweenRecord& record, float position, bool forward);
  void Begin(TweenRecord& record);
  // Moves the playhead to `position` of loop `loop`, passing through every loop boundary on the way.
  void PlaySequence(TweenRecord& sequence, int loop, float position);
  void MoveChildren(TweenRecord& sequence, float from, float to);
  void RewindChildren(TweenRecord& sequence);
  void ResetChildPasses(TweenRecord& sequence);
  void FinishNow(TweenRecord& record);
  // Kills, or completes first when asked and the tween ends; a throwing callback is logged.
  void Stop(TweenRecord& record, bool complete);
  template <class Matches>
  int StopWhere(Matches matches, bool complete);
  void MarkDead(TweenRecord& record);
  void Release(std::uint32_t index);
  void CollectIfIdle();
  bool PlaysAlone(const TweenRecord& record) const { return record.IsLive() && !record.nested; }
  bool IsAncestor(std::uint32_t candidate, const TweenRecord& record) const;

  RecordStore _records;
  std::vector<std::uint32_t> _free;
  std::vector<std::uint32_t> _active;  // creation order; dead entries are dropped when idle
  int _depth = 0;                      // > 0 while an update or a callback is running
  bool _needsCollect = false;          // some entry of _active is dead or nested
  std::mt19937 _random;
  bool _attached = false;  // to the frame loop
};

}  // namespace platform::tween_detail
