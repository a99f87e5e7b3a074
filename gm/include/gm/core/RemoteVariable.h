// A remote setting read through an object: a key, a default, and a value that updates itself
// whenever remote settings are received and hold the key, announcing each update. An empty key
// never updates. Released, it stops listening.
#pragma once

#include <string>

#include "gm/log/VelLog.h"
#include "platform/core/Event.h"

namespace ZintarGM::RemoteSettings {

class VelRemoteSettingsProvider;

class RemoteVariable {
 public:
  explicit RemoteVariable(std::string remoteKey) : RemoteKey(std::move(remoteKey)) {}
  virtual ~RemoteVariable() = default;
  RemoteVariable(const RemoteVariable&) = delete;
  RemoteVariable& operator=(const RemoteVariable&) = delete;

  // Fired after each update of the value.
  platform::Event<> ValueUpdated;
  // True once a received value has been taken.
  bool IsUpdated() const { return _isUpdated; }
  const std::string RemoteKey;

  // The value as text ("True"/"False" for a switch).
  virtual std::string ConvertToString() const = 0;
  operator std::string() const { return ConvertToString(); }

 protected:
  // Reads the value from the provider with the kind's getter.
  virtual void UpdateValue(VelRemoteSettingsProvider& provider) = 0;
  // Called by each kind's constructor once its value is set: an update now, and on every receipt.
  void Listen();

 private:
  void Update();

  bool _isUpdated = false;
  platform::Subscription _received;
  ZintarLog::VelLog _log{"RemoteVariable", ZintarLog::DebugLevels::Info};
};

}  // namespace ZintarGM::RemoteSettings
