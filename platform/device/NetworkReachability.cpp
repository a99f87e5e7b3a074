/*
 * Judges from the local network interfaces alone whether a network can be reached, without sending
 * anything. One function turns the system's interface list into plain records, and another
 * classifies such records, so the decision can be tried on made-up lists. An empty list, which is
 * also the result of a failed read, means not reachable.
 */
#include "platform/device/NetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/log/Log.h"

namespace platform {
namespace {

// Matches by prefix because a number or bus position follows it, as in "wwan0" or "ppp0".
bool IsCarrierInterface(std::string_view name) {
  for (std::string_view prefix : {"wwan", "wwp", "rmnet", "ppp", "ccmni"}) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

InterfaceAddress::Kind KindOf(const sockaddr* address) {
  // getifaddrs may list an interface that has no address.
  if (address == nullptr) return InterfaceAddress::Kind::None;
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    const uint32_t host = ntohl(v4->sin_addr.s_addr);
    const bool linkLocal = (host & 0xFFFF0000u) == 0xA9FE0000u;  // 169.254.0.0/16
    return linkLocal ? InterfaceAddress::Kind::LinkLocal : InterfaceAddress::Kind::Routable;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    return IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr) ? InterfaceAddress::Kind::LinkLocal
                                                 : InterfaceAddress::Kind::Routable;
  }
  // Other families, such as the link-layer entries Linux lists, do not count as network addresses.
  return InterfaceAddress::Kind::None;
}

}  // namespace

Reachability ReachabilityOf(const std::vector<InterfaceAddress>& addresses) {
  bool carrier = false;
  for (const InterfaceAddress& address : addresses) {
    const bool usable = address.up && address.running && !address.loopback &&
                        address.kind == InterfaceAddress::Kind::Routable;
    if (!usable) continue;
    // A usable non-carrier interface settles the answer at once, whereas a carrier one is only
    // remembered. With wwan0 listed before eth0 and both usable, the result is still the local
    // network.
    if (!IsCarrierInterface(address.name)) return Reachability::ReachableViaLocalAreaNetwork;
    carrier = true;
  }
  return carrier ? Reachability::ReachableViaCarrierDataNetwork : Reachability::NotReachable;
}

std::vector<InterfaceAddress> ReadInterfaceAddresses() {
  std::vector<InterfaceAddress> result;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    Log::Warning(std::string("Cannot read the network interfaces: ") + std::strerror(errno));
    return result;
  }
  // There is one entry per address, so an interface can appear several times. The head stays in
  // `list` because freeifaddrs needs it.
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    InterfaceAddress address;
    address.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
    address.up = (entry->ifa_flags & IFF_UP) != 0;
    address.running = (entry->ifa_flags & IFF_RUNNING) != 0;
    address.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    address.kind = KindOf(entry->ifa_addr);
    result.push_back(std::move(address));
  }
  freeifaddrs(list);
  return result;
}

}  // namespace platform
