/*
 * Keeps one factory and one shared instance per service slot for the whole process. Factories are
 * registered first, CreateAll then builds the instances in slot order, and a process state reset
 * releases them.
 */
#include "gm/core/VelGmServices.h"

#include "gm/state/ClientStateOrder.h"
#include "platform/state/ProcessState.h"

namespace ZintarGM {
namespace {

struct Slots {
  std::array<VelGmServices::Factory, VelGmServices::kSlotCount> factories;
  std::array<std::shared_ptr<void>, VelGmServices::kSlotCount> instances;
};

Slots& State() {
  static Slots slots;
  return slots;
}

void EnsureResetHook() {
  // The static's initializer runs once, so repeated calls register a single hook.
  static const bool subscribed = [] {
    // Released last to first, the reverse of their creation.
    platform::ProcessState::Register({"velgm.services", ZintarGM::kServiceSlotsStateOrder, [] {
                                        // Only instances are released; the factories stay, so
                                        // CreateAll can build the services again after a reset.
                                        auto& instances = State().instances;
                                        for (auto it = instances.rbegin(); it != instances.rend(); ++it)
                                          it->reset();
                                      }});
    return true;
  }();
  (void)subscribed;
}

}  // namespace

void VelGmServices::Register(VelGmServiceSlot slot, Factory factory) {
  EnsureResetHook();
  State().factories[static_cast<std::size_t>(slot)] = std::move(factory);
}

bool VelGmServices::IsRegistered(VelGmServiceSlot slot) {
  return static_cast<bool>(State().factories[static_cast<std::size_t>(slot)]);
}

void VelGmServices::CreateAll(const VelGmGameSettings& localSettings) {
  EnsureResetHook();
  Slots& state = State();
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    // Slots without a factory stay null, and a filled slot is kept, so a second CreateAll neither
    // rebuilds a service nor applies new localSettings to it.
    if (state.factories[i] && !state.instances[i]) state.instances[i] = state.factories[i](localSettings);
  }
}

// Returns the slot itself, not a copy: assigning to the result changes the stored instance.
std::shared_ptr<void>& VelGmServices::Instance(VelGmServiceSlot slot) {
  return State().instances[static_cast<std::size_t>(slot)];
}

}  // namespace ZintarGM
