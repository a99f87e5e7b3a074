// The one component every managed routine runs on. Created on first use on its own scene object,
// kept across scene loads, and created again when that object has been destroyed.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace ZintarCoroutine {

class CoroutineWorker final : public platform::Component {
 public:
  static CoroutineWorker& Instance();

  // Keys of the registered routines that are running, in start order (for inspection).
  std::vector<std::string> ActiveCoroutines;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline platform::Ref<CoroutineWorker> _instance;
};

}  // namespace ZintarCoroutine
