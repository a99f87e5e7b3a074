/*
 * Reads the operating system and hardware descriptions, keeping file access apart from
 * interpretation. The Read functions fetch raw text and kernel names, then hand them to the
 * Describe functions, which work on their arguments alone and can be tried with any text. A source
 * that cannot be read becomes an empty value, and each description has a fallback for that. Trim
 * and ReadSmallTextFile also serve the device id code.
 */
#include "HostFacts.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

namespace platform {
namespace {

constexpr std::string_view kWhitespace = " \t\r\n";
// Longer files are not refused: the reader returns their first 65536 bytes.
constexpr std::streamsize kMaxSmallFile = 64 * 1024;

// Unquotes one os-release value: double quotes allow \" \\ \$ \` escapes, single quotes none.
std::string UnquoteValue(std::string_view raw) {
  // Single-quoted text is returned as it stands, so its backslashes stay.
  if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'') {
    return std::string(raw.substr(1, raw.size() - 2));
  }
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    raw = raw.substr(1, raw.size() - 2);
  }
  std::string value;
  for (size_t i = 0; i < raw.size(); ++i) {
    // Drops the backslash and keeps the character after it, so a\"b becomes a"b. A backslash at
    // the very end has nothing to escape and is kept. Unquoted values pass through here too.
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    value += raw[i];
  }
  return value;
}

}  // namespace

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kWhitespace);
  // Text that is empty or all whitespace stops here, so the search from the end below must find a
  // character.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kWhitespace);
  return std::string(text.substr(first, last - first + 1));
}

std::map<std::string, std::string> ParseOsRelease(std::string_view text) {
  std::map<std::string, std::string> values;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const size_t equals = trimmed.find('=');
    // A line without '=' or with nothing before it has no key and is skipped.
    if (equals == std::string::npos || equals == 0) continue;
    // When a key occurs twice, the later line wins.
    values[Trim(std::string_view(trimmed).substr(0, equals))] =
        UnquoteValue(Trim(std::string_view(trimmed).substr(equals + 1)));
  }
  return values;
}

std::string DescribeOperatingSystem(const std::optional<std::string>& osReleaseText,
                                    const KernelInfo& kernel) {
  if (osReleaseText) {
    const auto values = ParseOsRelease(*osReleaseText);
    // A missing key reads as an empty string, so absent and empty values take the same fallback.
    auto find = [&](const char* key) -> std::string {
      auto it = values.find(key);
      return it == values.end() ? std::string{} : it->second;
    };
    if (std::string pretty = find("PRETTY_NAME"); !pretty.empty()) return pretty;
    std::string name = find("NAME");
    if (!name.empty()) {
      const std::string version = find("VERSION");
      return version.empty() ? name : name + " " + version;
    }
  }
  // Reached without os-release text, or when it has neither a pretty name nor a name. Empty kernel
  // fields are left out, so with none filled in the result is just "Linux".
  std::string description = kernel.sysname.empty() ? std::string("Linux") : kernel.sysname;
  if (!kernel.release.empty()) description += " " + kernel.release;
  if (!kernel.machine.empty()) description += " " + kernel.machine;
  return description;
}

std::string ReadOperatingSystem() {
  std::optional<std::string> osRelease = ReadSmallTextFile("/etc/os-release");
  if (!osRelease) osRelease = ReadSmallTextFile("/usr/lib/os-release");
  KernelInfo kernel;
  utsname names{};
  // If uname fails, the kernel fields stay empty.
  if (uname(&names) == 0) kernel = {names.sysname, names.release, names.machine};
  return DescribeOperatingSystem(osRelease, kernel);
}

std::string DescribeDeviceModel(const std::optional<std::string>& productName) {
  std::string model = productName ? Trim(*productName) : std::string{};
  return model.empty() ? std::string("Unknown") : model;
}

std::string ReadDeviceModel() {
  return DescribeDeviceModel(ReadSmallTextFile("/sys/class/dmi/id/product_name"));
}

std::optional<std::string> ReadSmallTextFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string contents(static_cast<size_t>(kMaxSmallFile), '\0');
  file.read(contents.data(), kMaxSmallFile);
  // A file shorter than the buffer sets the end and fail flags on a normal read, so only bad()
  // tells of a real read error. gcount then gives the true length.
  if (file.bad()) return std::nullopt;
  contents.resize(static_cast<size_t>(file.gcount()));
  return contents;
}

}  // namespace platform
