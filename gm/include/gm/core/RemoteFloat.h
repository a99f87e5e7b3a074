// A remote 32-bit float (see RemoteVariable).
#pragma once

#include <string>

#include "gm/core/RemoteVariable.h"

namespace ZintarGM::RemoteSettings {

class RemoteFloat final : public RemoteVariable {
 public:
  RemoteFloat(std::string remoteKey, float defaultValue);

  float Default() const { return DefaultValue; }
  // Reads Value at each conversion, so keep the object rather than a copied float to see later
  // updates.
  operator float() const { return Value; }
  std::string ConvertToString() const override;

  // Fixed at construction; updates go to Value alone.
  const float DefaultValue;
  float Value;

 protected:
  void UpdateValue(VelRemoteSettingsProvider& provider) override;
};

}  // namespace ZintarGM::RemoteSettings
