/*
 * Gathers what the program knows about its device into one process-wide state: detected facts,
 * test or host overrides, the data directory and the advertising id provider. Facts are detected
 * on the first request and kept, while reachability is read afresh on each call. An override, when
 * set, wins over detection in both cases. The data directory feeds the unique id, so setting it
 * before the first request avoids detecting twice.
 */
#include "platform/device/Device.h"

#include <utility>

#include "DeviceIdentity.h"
#include "HostFacts.h"
#include "platform/host/HostIdentity.h"

namespace platform {
namespace {

// An empty optional means "not set", which lets an override be told apart from a detected value.
struct DeviceState {
  std::optional<DeviceFacts> cachedFacts;
  std::optional<DeviceFacts> overriddenFacts;
  std::optional<Reachability> overriddenReachability;
  std::optional<std::filesystem::path> dataDirectory;
  Device::AdvertisingIdProvider advertisingIdProvider;
};

DeviceState& State() {
  static DeviceState state;
  return state;
}

}  // namespace

DeviceFacts Device::DetectFacts() {
  DeviceFacts facts;
  facts.operatingSystem = ReadOperatingSystem();
  facts.model = ReadDeviceModel();
  const HostIdentityDef& host = HostIdentity::Get();
  // The id depends on the data directory only when no machine id can be used.
  facts.uniqueId =
      DeviceIdentity::Resolve(DeviceIdentity::DefaultMachineIdFiles(), State().dataDirectory, host.packageId);
  facts.language = DetectSystemLanguage();
  facts.applicationVersion = host.version;
  facts.packageId = host.packageId;
  facts.platform = PlatformKind::Desktop;
  return facts;
}

const DeviceFacts& Device::Facts() {
  DeviceState& state = State();
  if (state.overriddenFacts) return *state.overriddenFacts;
  if (!state.cachedFacts) state.cachedFacts = DetectFacts();
  return *state.cachedFacts;
}

void Device::SetDataDirectory(std::filesystem::path directory) {
  State().dataDirectory = std::move(directory);
  // The cached unique id may come from the old directory, so the next Facts call must detect
  // again.
  State().cachedFacts.reset();
}

const std::optional<std::filesystem::path>& Device::DataDirectory() {
  return State().dataDirectory;
}

Reachability Device::InternetReachability() {
  if (State().overriddenReachability) return *State().overriddenReachability;
  return ReachabilityOf(ReadInterfaceAddresses());
}

bool Device::RequestAdvertisingId(AdvertisingIdCallback callback) {
  // Copied first: a provider may replace itself while it answers.
  const AdvertisingIdProvider provider = State().advertisingIdProvider;
  // On false the callback has not been called here.
  if (!provider || !callback) return false;
  return provider(std::move(callback));
}

void Device::OverrideFacts(DeviceFacts facts) {
  State().overriddenFacts = std::move(facts);
}

void Device::OverrideReachability(Reachability reachability) {
  State().overriddenReachability = reachability;
}

void Device::SetAdvertisingIdProvider(AdvertisingIdProvider provider) {
  State().advertisingIdProvider = std::move(provider);
}

void Device::SupplyAdvertisingId(std::string id, bool trackingEnabled) {
  SetAdvertisingIdProvider([id = std::move(id), trackingEnabled](AdvertisingIdCallback callback) {
    callback(id, trackingEnabled, std::string{});
    return true;
  });
}

// The data directory and the cached facts survive, so Facts returns to the detected values without
// a new detection.
void Device::ResetOverrides() {
  DeviceState& state = State();
  state.overriddenFacts.reset();
  state.overriddenReachability.reset();
  state.advertisingIdProvider = nullptr;
}

}  // namespace platform
