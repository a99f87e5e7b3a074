// The click list of a button: listeners added by code, and calls bound in the scene file.
//
// RemoveAllListeners removes what code added; the calls a scene file binds to the button stay, so a
// panel that rebinds its button by code does not unhook what the layout wired. A click runs the
// scene's calls first, then the code listeners, each in the order they were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/core/Event.h"

namespace platform::ui {

class ClickEvent {
 public:
  using Listener = std::function<void()>;
  using ListenerId = std::uint64_t;

  ListenerId AddListener(Listener listener) { return _listeners.Subscribe(std::move(listener)); }
  bool RemoveListener(ListenerId id) { return _listeners.Unsubscribe(id); }
  void RemoveAllListeners() { _listeners.Clear(); }
  std::size_t ListenerCount() const { return _listeners.Count(); }

  void AddPersistentCall(Listener call) { _persistent.Subscribe(std::move(call)); }
  std::size_t PersistentCallCount() const { return _persistent.Count(); }
  void RemovePersistentCalls() { _persistent.Clear(); }

  void Invoke() const {
    _persistent.Invoke();
    _listeners.Invoke();
  }

 private:
  Event<> _persistent;
  Event<> _listeners;
};

}  // namespace platform::ui
