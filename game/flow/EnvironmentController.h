// Swaps the scenery by level range: the first environment below level 12, the second from level 12.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

struct Environment {
  int environmentNo = -1;
  bool isLoaded = false;
  // Resource path of the environment's template.
  std::string environmentObject;
};

class EnvironmentController : public platform::Component {
 public:
  static constexpr int kSecondEnvironmentFromLevel = 12;

  std::vector<Environment> environments;
  Environment currentEnvironment;
  platform::Ref<platform::GameObject> currentEnvironmentObject;

  void LoadEnvironment();

 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  const Environment* WantedEnvironment() const;

  platform::Subscription _mainLevelLoaded;
};
