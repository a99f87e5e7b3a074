// A remote switch (see RemoteVariable).
#pragma once

#include <string>

#include "gm/core/RemoteVariable.h"

namespace ZintarGM::RemoteSettings {

class RemoteBool final : public RemoteVariable {
 public:
  RemoteBool(std::string remoteKey, bool defaultValue);

  bool Default() const { return DefaultValue; }
  // Converts to the Value of that moment; a bool copied from it doesn't follow later updates.
  operator bool() const { return Value; }
  std::string ConvertToString() const override;

  // Const, so Default() still answers the original after Value has changed.
  const bool DefaultValue;
  bool Value;

 protected:
  void UpdateValue(VelRemoteSettingsProvider& provider) override;
};

}  // namespace ZintarGM::RemoteSettings
