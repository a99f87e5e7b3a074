/*
 * Creates tween records in the TweenManager and changes them by id. The New functions fill a
 * record and return an id made of slot index and generation; the setters look that id up on each
 * call, so they do nothing once the tween has ended. Apart from Kill and Complete, nothing plays
 * here: the manager moves the records in its updates.
 */
#include "platform/tween/Tween.h"

#include <algorithm>

#include "platform/tween/TweenManager.h"

namespace platform::tween_detail {
namespace {

TweenManager& Manager() {
  return TweenManager::Instance();
}

// NaN fails the comparison, so it becomes 0 as negative values do.
float Seconds(float value) {
  return value > 0.0f ? value : 0.0f;
}

// The record the id names, for set-up calls; null when the handle is stale.
TweenRecord* Editable(TweenId id) {
  return Manager().Find(id);
}

TweenRecord& NewRecord(ValueKind kind, TweenId& id, float duration) {
  id = Manager().Create(kind);
  TweenRecord& record = Manager().At(id.index);
  record.duration = Seconds(duration);
  return record;
}

}  // namespace

TweenId NewLaneTween(ValueKind kind, LaneGetter getter, LaneSetter setter, const Vec4* start, Vec4 end,
                     float duration) {
  TweenId id;
  TweenRecord& record = NewRecord(kind, id, duration);
  record.getLanes = std::move(getter);
  record.setLanes = std::move(setter);
  // With a null start the flag stays false, and the start value is left to be captured when the
  // tween begins.
  record.hasStartValue = start != nullptr;
  if (start) record.from = *start;
  record.to = end;
  return id;
}

TweenId NewIntTween(std::function<int()> getter, std::function<void(int)> setter, const int* start, int end,
                    float duration) {
  TweenId id;
  TweenRecord& record = NewRecord(ValueKind::Int, id, duration);
  record.getInt = std::move(getter);
  record.setInt = std::move(setter);
  record.hasStartValue = start != nullptr;
  if (start) record.intFrom = *start;
  record.intTo = end;
  return id;
}

TweenId NewPathTween(LaneGetter getter, LaneSetter setter, std::vector<Vec3> points, float duration) {
  TweenId id;
  TweenRecord& record = NewRecord(ValueKind::Path, id, duration);
  record.getLanes = std::move(getter);
  record.setLanes = std::move(setter);
  record.points = std::move(points);
  return id;
}

TweenId NewShakeTween(LaneGetter getter, LaneSetter setter, float duration, Vec3 strength, int vibrato,
                      float randomness, bool fadeOut) {
  TweenId id;
  TweenRecord& record = NewRecord(ValueKind::Shake, id, duration);
  record.getLanes = std::move(getter);
  record.setLanes = std::move(setter);
  record.shake = ShakeSettings{strength, std::max(0, vibrato), randomness, fadeOut};
  return id;
}

TweenId NewDelayedCall(float seconds, std::function<void()> callback) {
  TweenId id;
  // With no duration the record's span is just its delay, so it completes, and calls back, once
  // that has passed. SetOnComplete would replace this callback.
  TweenRecord& record = NewRecord(ValueKind::None, id, 0.0f);
  record.delay = Seconds(seconds);
  record.onComplete = std::move(callback);
  return id;
}

bool IsActive(TweenId id) {
  return Manager().Find(id) != nullptr;
}
bool Kill(TweenId id, bool complete) {
  return Manager().Kill(id, complete);
}
bool Complete(TweenId id) {
  return Manager().Complete(id);
}

float Elapsed(TweenId id) {
  const TweenRecord* record = Manager().Find(id);
  // Includes the delay. It stays 0 for a tween inside a sequence, and a forever loop drops whole
  // pairs of loops from it.
  return record ? record->elapsed : 0.0f;
}

const void* Target(TweenId id) {
  const TweenRecord* record = Manager().Find(id);
  return record ? record->target : nullptr;
}

void SetEase(TweenId id, Ease ease) {
  if (TweenRecord* record = Editable(id)) record->ease = ease;
}

void SetDelay(TweenId id, float seconds) {
  TweenRecord* record = Editable(id);
  // Place has stored a nested item's span in its sequence, so changing the delay or loops later
  // would leave the two out of step.
  if (!record || record->started || record->nested) return;
  record->delay = Seconds(seconds);
}

void SetLoops(TweenId id, int loops, LoopType type) {
  TweenRecord* record = Editable(id);
  if (!record || record->started || record->nested) return;
  // -5 becomes -1, 0 becomes 1 and 3 stays 3.
  record->loops = loops < 0 ? -1 : std::max(1, loops);
  record->loopType = type;
}

void SetTarget(TweenId id, const void* target) {
  if (TweenRecord* record = Editable(id)) record->target = target;
}

void SetRealTime(TweenId id, bool realTime) {
  // Update reads this from tweens that play alone, so inside a sequence the outermost one decides
  // which delta is used.
  if (TweenRecord* record = Editable(id)) record->realTime = realTime;
}

void SetLink(TweenId id, std::weak_ptr<void> link) {
  if (TweenRecord* record = Editable(id)) {
    record->link = std::move(link);
    // An empty weak_ptr also counts as expired, so without this flag unlinked tweens would be
    // stopped at their first update.
    record->hasLink = true;
  }
}

void SetOnStart(TweenId id, std::function<void()> callback) {
  // Has no effect once the tween has begun, as Begin runs once.
  if (TweenRecord* record = Editable(id)) record->onStart = std::move(callback);
}

void SetOnUpdate(TweenId id, std::function<void()> callback) {
  if (TweenRecord* record = Editable(id)) record->onUpdate = std::move(callback);
}

void SetOnComplete(TweenId id, std::function<void()> callback) {
  if (TweenRecord* record = Editable(id)) record->onComplete = std::move(callback);
}

}  // namespace platform::tween_detail
