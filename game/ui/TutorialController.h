// Plays the scene's hints by kind, one at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/common/Singleton.h"
#include "game/ui/Tutorial.h"
#include "game/ui/TutorialType.h"
#include "platform/core/Object.h"

// The scene's map from kind to hint, written in a scene file as a list of entries.
struct TutorialDictionaryEntry {
  TutorialType key = TutorialType::Tap;
  platform::Ref<Tutorial> value;
};

class TutorialDictionary {
 public:
  std::vector<TutorialDictionaryEntry> entries;

  // The hint of that kind (the first entry of it), or nullptr when none or destroyed.
  Tutorial* Find(TutorialType type) const;
  void Set(TutorialType type, Tutorial* tutorial);
};

class TutorialController : public Singleton<TutorialController> {
 public:
  TutorialDictionary _tutorialDictionary;
  platform::Ref<Tutorial> _activeTutorial;

  // onComplete is accepted for callers' convenience and not used.
  void Play(TutorialType type, std::function<void()> onComplete, std::string text, float speedMultiplier);
  void StopActiveTutorial();
  bool HasActiveTutorial() const { return static_cast<bool>(_activeTutorial); }
};
