/*
 * Builds timelines out of tween records held by the TweenManager. A sequence is looked up by id on
 * use, so a stale id does nothing. Place does the work of nesting an item, growing the duration
 * and refusing a sequence that has started; Append and Join only choose the start time they hand
 * to it.
 */
#include "platform/tween/Sequence.h"

#include "platform/log/Log.h"
#include "platform/tween/TweenManager.h"

namespace platform::tween_detail {
namespace {

TweenManager& Manager() {
  return TweenManager::Instance();
}

// A fresh record that plays nothing itself: a callback or an interval marker on a timeline.
TweenId NewMarker(std::function<void()> callback) {
  const TweenId id = Manager().Create(ValueKind::None);
  Manager().At(id.index).onComplete = std::move(callback);
  return id;
}

}  // namespace

TweenId NewSequence() {
  const TweenId id = Manager().Create(ValueKind::Sequence);
  Manager().At(id.index).ease = Ease::Linear;
  return id;
}

void SequenceInsert(TweenId sequence, TweenId item, float at) {
  Manager().Place(sequence, item, at);
}

void SequenceAppend(TweenId sequence, TweenId item) {
  if (const TweenRecord* record = Manager().Find(sequence)) Manager().Place(sequence, item, record->duration);
}

void SequenceJoin(TweenId sequence, TweenId item) {
  // This is the start of the item placed last, not of the one latest on the timeline: after an
  // insert at 0.2, a join also starts at 0.2.
  if (const TweenRecord* record = Manager().Find(sequence))
    Manager().Place(sequence, item, record->lastChildStart);
}

void SequenceAppendInterval(TweenId sequence, float seconds) {
  TweenRecord* record = Manager().Find(sequence);
  if (!record || !(seconds > 0.0f)) return;
  if (record->started) {
    Log::Error("A sequence that has started playing cannot take more items.");
    return;
  }
  // A gap is only extra length with no child behind it, so the next append starts after it, while
  // a join still uses the previous item's start.
  record->duration += seconds;
}

void SequenceInsertCallback(TweenId sequence, float at, std::function<void()> callback) {
  if (!Manager().Find(sequence)) return;
  const TweenId marker = NewMarker(std::move(callback));
  // A refused callback must not go on to fire by itself.
  if (!Manager().Place(sequence, marker, at)) Manager().Kill(marker, false);
}

void SequenceAppendCallback(TweenId sequence, std::function<void()> callback) {
  if (const TweenRecord* record = Manager().Find(sequence)) {
    SequenceInsertCallback(sequence, record->duration, std::move(callback));
  }
}

float SequenceDuration(TweenId sequence) {
  const TweenRecord* record = Manager().Find(sequence);
  return record ? record->duration : 0.0f;
}

}  // namespace platform::tween_detail
