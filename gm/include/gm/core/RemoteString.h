// A remote text (see RemoteVariable).
#pragma once

#include <string>

#include "gm/core/RemoteVariable.h"

namespace ZintarGM::RemoteSettings {

class RemoteString final : public RemoteVariable {
 public:
  RemoteString(std::string remoteKey, std::string defaultValue);

  std::string Default() const { return DefaultValue; }
  // The inherited std::string conversion goes through this override; this class adds no conversion
  // operator of its own.
  std::string ConvertToString() const override;

  // Const and separate from Value, so an update can't overwrite it.
  const std::string DefaultValue;
  std::string Value;

 protected:
  void UpdateValue(VelRemoteSettingsProvider& provider) override;
};

}  // namespace ZintarGM::RemoteSettings
