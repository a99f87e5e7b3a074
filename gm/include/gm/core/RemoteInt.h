// A remote 32-bit integer (see RemoteVariable).
#pragma once

#include <cstdint>
#include <string>

#include "gm/core/RemoteVariable.h"

namespace ZintarGM::RemoteSettings {

class RemoteInt final : public RemoteVariable {
 public:
  RemoteInt(std::string remoteKey, std::int32_t defaultValue);

  std::int32_t Default() const { return DefaultValue; }
  // Lets the object stand where an integer is expected, giving the current Value; a copied integer
  // stays as it was when updates arrive.
  operator std::int32_t() const { return Value; }
  std::string ConvertToString() const override;

  // Never reassigned, so it remains readable beside an updated Value.
  const std::int32_t DefaultValue;
  std::int32_t Value;

 protected:
  void UpdateValue(VelRemoteSettingsProvider& provider) override;
};

}  // namespace ZintarGM::RemoteSettings
