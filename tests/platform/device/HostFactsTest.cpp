/*
 * Checks how the host's system name and model are described, mostly by passing file contents and
 * kernel data in as values, so the results do not depend on the machine. The two Read functions
 * are run against the real host and need only return something.
 */
#include "platform/device/HostFacts.h"

#include <gtest/gtest.h>

using platform::DescribeDeviceModel;
using platform::DescribeOperatingSystem;
using platform::KernelInfo;

TEST(HostFacts, OsReleaseValuesAreUnquotedAndUnescaped) {
  const auto values = platform::ParseOsRelease(
      "# comment\n"
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
      "NAME='Single $quoted'\n"
      "ID=debian\n"
      "VARIANT=\"say \\\"hi\\\" \\\\ \\$HOME\"\n"
      "   \n"
      "=broken\n"
      "noequals\n");
  EXPECT_EQ(values.at("PRETTY_NAME"), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(values.at("NAME"), "Single $quoted");
  EXPECT_EQ(values.at("ID"), "debian");
  EXPECT_EQ(values.at("VARIANT"), "say \"hi\" \\ $HOME");
  // Four valid assignments count; the comment, the blank line, the line with no key and the one
  // with no equals sign leave no entry.
  EXPECT_EQ(values.size(), 4u);
}

TEST(HostFacts, OperatingSystemFallsBackFromPrettyNameToKernel) {
  const KernelInfo kernel{"Linux", "6.1.0-18-amd64", "x86_64"};
  EXPECT_EQ(DescribeOperatingSystem("PRETTY_NAME=\"Fedora Linux 39\"\nNAME=Fedora\n", kernel),
            "Fedora Linux 39");
  // Without PRETTY_NAME, the name and version are joined by a space; with no version, the name
  // stands alone.
  EXPECT_EQ(DescribeOperatingSystem("NAME=\"Arch\"\nVERSION=rolling\n", kernel), "Arch rolling");
  EXPECT_EQ(DescribeOperatingSystem("NAME=Gentoo\n", kernel), "Gentoo");
  // An os-release text without any name is treated like a missing file: both give the three kernel
  // fields joined by spaces.
  EXPECT_EQ(DescribeOperatingSystem("ID=x\n", kernel), "Linux 6.1.0-18-amd64 x86_64");
  EXPECT_EQ(DescribeOperatingSystem(std::nullopt, kernel), "Linux 6.1.0-18-amd64 x86_64");
  EXPECT_FALSE(platform::ReadOperatingSystem().empty());
}

TEST(HostFacts, DeviceModelIsTrimmedProductNameOrUnknown) {
  EXPECT_EQ(DescribeDeviceModel("ThinkPad X1 Carbon Gen 9\n"), "ThinkPad X1 Carbon Gen 9");
  EXPECT_EQ(DescribeDeviceModel(" \n"), "Unknown");
  EXPECT_EQ(DescribeDeviceModel(std::nullopt), "Unknown");
  EXPECT_FALSE(platform::ReadDeviceModel().empty());
}
