// The services the facade's constructor creates, and the order it creates them in: reporting, live
// tuning, player progress.
//
// Each service lives in a module of its own that builds on this one, so the facade cannot name them;
// instead each module registers a factory for its slot once, at start-up, before the host component
// is created (the application's registration of the client's types does it). The facade's
// constructor then creates every registered service in slot order and keeps it for the process; a
// slot nobody registered stays empty, and Get returns null for it.
//
//   VelGmServices::Register(VelGmServiceSlot::Reporting,
//                           [](const VelGmGameSettings&) { return std::make_shared<VelGmReporting>(); });
//   auto* reporting = VelGmServices::Get<VelGmReporting>(VelGmServiceSlot::Reporting);
//
// Registrations stay across engine resets; the created services are released by one (tests).
// Frame-loop thread only.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>

namespace ZintarGM {

class VelGmGameSettings;

enum class VelGmServiceSlot : std::size_t { Reporting = 0, LiveTune = 1, PlayerProgress = 2 };

class VelGmServices {
 public:
  static constexpr std::size_t kSlotCount = 3;
  // Makes the service from the local game settings (the player progress reads
  // PersistentProgressEnabled from them).
  using Factory = std::function<std::shared_ptr<void>(const VelGmGameSettings& localSettings)>;

  // Registering a slot again replaces its factory (a service already created stays).
  static void Register(VelGmServiceSlot slot, Factory factory);
  static bool IsRegistered(VelGmServiceSlot slot);

  // The service created for the slot, or null when none was (not registered, or before the facade).
  template <class Service>
  static Service* Get(VelGmServiceSlot slot) {
    return static_cast<Service*>(Instance(slot).get());
  }

 private:
  friend class VelGm;
  // Called by the facade's constructor: creates each registered service, in slot order, that does
  // not exist yet.
  static void CreateAll(const VelGmGameSettings& localSettings);
  static std::shared_ptr<void>& Instance(VelGmServiceSlot slot);
};

}  // namespace ZintarGM
