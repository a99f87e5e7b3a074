/*
 * Looks up a hint by kind and runs it, with _activeTutorial as the lock that keeps a second one
 * out. The hint itself clears that reference in OnFinish.
 */
#include "game/ui/TutorialController.h"

#include <utility>

#include "platform/log/Log.h"

Tutorial* TutorialDictionary::Find(TutorialType type) const {
  for (const TutorialDictionaryEntry& entry : entries) {
    if (entry.key == type) return entry.value.Get();
  }
  return nullptr;
}

// Replaces the first entry of the kind, the one Find returns, and appends an entry only when there
// is none.
void TutorialDictionary::Set(TutorialType type, Tutorial* tutorial) {
  for (TutorialDictionaryEntry& entry : entries) {
    if (entry.key == type) {
      entry.value = tutorial;
      return;
    }
  }
  entries.push_back({type, platform::Ref<Tutorial>(tutorial)});
}

void TutorialController::Play(TutorialType type, std::function<void()> /*onComplete*/, std::string text,
                              float speedMultiplier) {
  // A refused request is dropped, not queued.
  if (_activeTutorial) {
    platform::Log::Error("There is a tutorial which is currently running!");
    return;
  }
  Tutorial* tutorial = _tutorialDictionary.Find(type);
  if (!tutorial) {
    platform::Log::Error("There is not a tutorial with type: type");
    return;
  }
  // Set before Animate, so that a hint finishing at once can still clear it.
  _activeTutorial = tutorial;
  tutorial->Animate(std::move(text), speedMultiplier);
}

void TutorialController::StopActiveTutorial() {
  if (Tutorial* active = _activeTutorial.Get()) {
    active->OnFinish({});
    return;
  }
  platform::Log::Warning("There is not an active tutorial!");
}
