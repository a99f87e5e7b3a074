// What the level flow needs of the screen fader, without knowing the interface that draws it: a fade
// to opaque, one back to transparent, and both in a row, each running its callback while the cover is
// fully opaque (or, for EndTransition, once it is gone). The interface's fader (game/ui) registers
// itself as it awakes and leaves as it is destroyed.
#pragma once

#include <functional>

class ScreenFader {
 public:
  using Callback = std::function<void()>;

  virtual ~ScreenFader() = default;
  virtual void BeginTransition(Callback transitionActiveCallback) = 0;
  virtual void EndTransition(Callback transitionCompleteCallback) = 0;
  virtual void FullTransition(Callback transitionCompleteCallback) = 0;

  // The registered fader, or nullptr when the scene has none.
  static ScreenFader* Current() { return _current; }

 protected:
  static void Register(ScreenFader* fader) { _current = fader; }
  static void Unregister(ScreenFader* fader) {
    if (_current == fader) _current = nullptr;
  }

 private:
  static inline ScreenFader* _current = nullptr;
};
