// The local settings of the game set on the host component in the scene: the iOS store id and the
// switches that never come from the server.
#pragma once

#include <string>

namespace ZintarGM {

struct GameSettings {
  std::string AppStoreId;
  bool PersistentProgressEnabled = false;
  bool SubscriptionEnabled = false;
  bool LegacyMarketingEnabled = false;
};

}  // namespace ZintarGM
