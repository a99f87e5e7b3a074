// Settings of the host component that the host application gives from outside the scene (its
// command line): each one present replaces the scene's value. Set before the scene loads; an engine
// reset clears them (tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ZintarGM {

struct VelGmHostOverrides {
  std::optional<std::string> trackerUrl;
  std::optional<std::int32_t> gameId;
  std::optional<std::string> secretKey;
};

}  // namespace ZintarGM
