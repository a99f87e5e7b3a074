// Operating-system and hardware descriptions read from the files Linux keeps for them.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// KEY=VALUE lines of an os-release file; values may be quoted and use shell escapes.
std::map<std::string, std::string> ParseOsRelease(std::string_view text);

struct KernelInfo {
  std::string sysname;  // "Linux"
  std::string release;  // "6.1.0-18-amd64"
  std::string machine;  // "x86_64"
};

// The distribution's PRETTY_NAME, else NAME and VERSION, else the kernel's name, release and machine.
std::string DescribeOperatingSystem(const std::optional<std::string>& osReleaseText,
                                    const KernelInfo& kernel);
std::string ReadOperatingSystem();

// The DMI product name, trimmed; "Unknown" when the firmware gives none.
std::string DescribeDeviceModel(const std::optional<std::string>& productName);
std::string ReadDeviceModel();

// Whole contents of a small text file, or nothing when it cannot be read.
std::optional<std::string> ReadSmallTextFile(const std::filesystem::path& path);
std::string Trim(std::string_view text);

}  // namespace platform
