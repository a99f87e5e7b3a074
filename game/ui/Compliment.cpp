/*
 * Shows one random word on a single label: a grow tween runs first, and its completion schedules
 * the delayed shrink that hides the label again. The shrink is kept in a member so that the next
 * word can cancel it; the grow is not.
 */
#include "game/ui/Compliment.h"

#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/tween/TransformTweens.h"

namespace {

size_t RandomIndex(size_t count) {
  return static_cast<size_t>(platform::Random::RangeInt(0, static_cast<int>(count)));
}

}  // namespace

void Compliment::Start() {
  if (_successWord) _successWord->GetGameObject().SetActive(false);
}

void Compliment::ShootRandomWord(std::function<void()> onStartAction,
                                 std::function<void()> onCompleteAction) {
  if (!_successWord) return;
  platform::ui::Text& label = *_successWord;
  label.SetText(_successWords[RandomIndex(_successWords.size())]);
  platform::Transform& transform = label.GetTransform();
  // The scale goes to zero before the label is activated, so the new word never shows at the size
  // left by the last one.
  transform.SetLocalScale(platform::Vec3(0.0f));
  label.GetGameObject().SetActive(true);
  // Only the shrink is cancelled: a word still growing keeps growing and schedules its own shrink.
  _successWordTween.Kill(false);

  platform::Ref<Compliment> self(this);
  platform::TransformTweens::Scale(transform, 1.0f, kGrowSeconds)
      .SetEase(platform::Ease::OutBack)
      .OnStart([onStartAction = std::move(onStartAction)] {
        if (onStartAction) onStartAction();
      })
      .OnComplete([self, onCompleteAction = std::move(onCompleteAction)] {
        if (self) self->ScheduleShrink(onCompleteAction);
      });
}

void Compliment::ScheduleShrink(std::function<void()> onCompleteAction) {
  // The label may have been destroyed while the word was growing, so it is checked again.
  if (!_successWord) return;
  platform::Ref<platform::ui::Text> label = _successWord;
  // With the present constants the word grows for 0.5 s, stays for 1 s and shrinks for 0.5 s, so
  // onCompleteAction runs about 2 s after the word was requested.
  _successWordTween = platform::TransformTweens::Scale(_successWord->GetTransform(), 0.0f, kShrinkSeconds)
                          .SetDelay(kStaySeconds)
                          .SetEase(platform::Ease::InBack)
                          .OnComplete([label, onCompleteAction = std::move(onCompleteAction)] {
                            if (onCompleteAction) onCompleteAction();
                            if (label) label->GetGameObject().SetActive(false);
                          });
}
