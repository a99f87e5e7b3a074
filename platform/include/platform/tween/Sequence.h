// A timeline of tweens, intervals and callbacks, played as one tween.
//
//   Sequence::Create().Append(grow).AppendInterval(1).Append(shrink).Join(fade)
//       .AppendCallback([] { ... }).SetLoops(-1);
//
// Append places an item at the current end of the timeline, Join at the start of the item placed
// last, Insert at a given time. A tween placed in a sequence is played by it (its delay and finite
// loops are part of its place on the timeline; its own real-time setting and target are not used)
// and is killed with it. Build the whole sequence in the statement that creates it: once it has
// started playing, or when the item is no longer a fresh tween, placing is refused with an error
// line. Loops of the sequence restart every item from its start value, or play the timeline
// backward (Yoyo); callbacks fire when the playhead passes them going forward. A sequence has no
// easing of its own (SetEase does nothing on it); its items keep theirs.
#pragma once

#include <functional>

#include "platform/tween/Tween.h"

namespace platform {

namespace tween_detail {
TweenId NewSequence();
void SequenceInsert(TweenId sequence, TweenId item, float at);
void SequenceAppend(TweenId sequence, TweenId item);
void SequenceJoin(TweenId sequence, TweenId item);
void SequenceAppendInterval(TweenId sequence, float seconds);
void SequenceInsertCallback(TweenId sequence, float at, std::function<void()> callback);
void SequenceAppendCallback(TweenId sequence, std::function<void()> callback);
float SequenceDuration(TweenId sequence);
}  // namespace tween_detail

class Sequence : public TweenSettings<Sequence> {
 public:
  using TweenSettings<Sequence>::TweenSettings;

  static Sequence Create() { return Sequence(tween_detail::NewSequence()); }

  Sequence& Append(const TweenRef& item) {
    tween_detail::SequenceAppend(_id, item.Id());
    return *this;
  }
  Sequence& Join(const TweenRef& item) {
    tween_detail::SequenceJoin(_id, item.Id());
    return *this;
  }
  Sequence& Insert(float at, const TweenRef& item) {
    tween_detail::SequenceInsert(_id, item.Id(), at);
    return *this;
  }
  Sequence& AppendInterval(float seconds) {
    tween_detail::SequenceAppendInterval(_id, seconds);
    return *this;
  }
  Sequence& AppendCallback(std::function<void()> callback) {
    tween_detail::SequenceAppendCallback(_id, std::move(callback));
    return *this;
  }
  Sequence& InsertCallback(float at, std::function<void()> callback) {
    tween_detail::SequenceInsertCallback(_id, at, std::move(callback));
    return *this;
  }
  // Length of one loop of the timeline, in seconds.
  float Duration() const { return tween_detail::SequenceDuration(_id); }
};

}  // namespace platform
