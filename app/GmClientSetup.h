// The game-management client's side of start-up: the command line's client settings handed to the
// host component and the HTTP client before the first scene loads, and a few lines in the game's log
// about the client's registration (its own lines show only at the debug log level).
#pragma once

#include <optional>
#include <string>

#include "app/AppOptions.h"

namespace curvekick {

class GmClientSetup {
 public:
  // Applies --tracker, --tracker-ca, --game-id, --secret-key-file and --offline. A CA or key file that
  // cannot be used gives a message naming it (the caller ends the start-up), and nothing is applied.
  static std::optional<std::string> Apply(const AppOptions& options);

  // The secret key held by `file`: its text without blanks and line ends around it. A message naming
  // the file when it cannot be read, is empty, or holds more than one line.
  static bool ReadSecretKey(const std::filesystem::path& file, std::string& key, std::string& error);

  // Info lines when the client registers or waits for a network, a Warning the first time the
  // tracker fails (the client retries every 10 s on its own). Never the secret key.
  static void ReportStatusChanges();
};

}  // namespace curvekick
