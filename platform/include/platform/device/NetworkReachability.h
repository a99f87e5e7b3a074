// Whether a network path exists, read from the operating system's interface list.
//
// A path exists when some interface is up, has its link running, is not a loopback interface and
// carries a routable address (link-local addresses are assigned without any network behind them).
// Mobile broadband interfaces count as a carrier data network, everything else as a local area
// network; a local area network wins when both exist. No packet is sent.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The numeric values are part of the contract with the client library.
enum class Reachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

struct InterfaceAddress {
  enum class Kind { None, Routable, LinkLocal };
  std::string name;
  bool up = false;
  bool running = false;
  bool loopback = false;
  Kind kind = Kind::None;
};

Reachability ReachabilityOf(const std::vector<InterfaceAddress>& addresses);

// One entry per address of the interfaces (getifaddrs); empty when the list cannot be read.
std::vector<InterfaceAddress> ReadInterfaceAddresses();

}  // namespace platform
