// Callbacks that a service hands to lists and timers living longer than itself (the facade's
// initialization list, delayed actions) check the service's token first, so they do nothing once the
// service is gone (an engine reset between tests releases the services before their callbacks).
#pragma once

#include <memory>
#include <utility>

namespace ZintarGM {

template <class F>
auto Guarded(const std::shared_ptr<int>& alive, F callback) {
  return [weak = std::weak_ptr<int>(alive), callback = std::move(callback)](auto&&... arguments) {
    if (weak.lock()) callback(std::forward<decltype(arguments)>(arguments)...);
  };
}

}  // namespace ZintarGM
