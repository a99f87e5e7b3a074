/*
 * Checks how a list of interface addresses is reduced to one reachability value. ReachabilityOf is
 * fed hand-made lists, so no case depends on the network of the machine, and a last test reads the
 * real interface list.
 */
#include "platform/device/NetworkReachability.h"

#include <gtest/gtest.h>

using platform::InterfaceAddress;
using platform::Reachability;
using platform::ReachabilityOf;
using Kind = InterfaceAddress::Kind;

namespace {

// Builds an address that counts as reachable: up, running and not loopback. Each case then spoils
// one property, so a failure points at the rule that broke.
InterfaceAddress Up(std::string name, Kind kind = Kind::Routable) {
  return InterfaceAddress{std::move(name), true, true, false, kind};
}

}  // namespace

TEST(NetworkReachability, OnlyARunningNonLoopbackRoutableAddressCounts) {
  InterfaceAddress loopback = Up("lo");
  loopback.loopback = true;
  InterfaceAddress down = Up("eth0");
  down.up = false;
  InterfaceAddress noCarrier = Up("eth0");
  noCarrier.running = false;

  // The wired and mobile cases use the same flags and kind, so the interface name alone separates
  // them: wwan0 counts as carrier data, eth0 as local. In the last case the mobile interface comes
  // first, which shows that the result does not follow list order.
  struct Case {
    const char* what;
    std::vector<InterfaceAddress> addresses;
    Reachability expected;
  } cases[] = {
      {"no interfaces", {}, Reachability::NotReachable},
      {"loopback only", {loopback}, Reachability::NotReachable},
      {"interface down", {loopback, down}, Reachability::NotReachable},
      {"cable unplugged", {noCarrier}, Reachability::NotReachable},
      {"link-local address only", {Up("eth0", Kind::LinkLocal)}, Reachability::NotReachable},
      {"interface without an address", {Up("eth0", Kind::None)}, Reachability::NotReachable},
      {"wired network", {loopback, Up("eth0")}, Reachability::ReachableViaLocalAreaNetwork},
      {"mobile broadband only", {Up("wwan0")}, Reachability::ReachableViaCarrierDataNetwork},
      {"both: the local network wins",
       {Up("wwan0"), Up("wlan0")},
       Reachability::ReachableViaLocalAreaNetwork},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReachabilityOf(c.addresses), c.expected) << c.what;
  }
}

TEST(NetworkReachability, ReadsTheSystemInterfaceList) {
  const auto addresses = platform::ReadInterfaceAddresses();
  bool sawLoopback = false;
  for (const auto& address : addresses) sawLoopback = sawLoopback || address.loopback;
  EXPECT_TRUE(sawLoopback) << "every Linux system has a loopback interface";
}
