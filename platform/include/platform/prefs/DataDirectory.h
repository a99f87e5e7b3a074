// Where the program keeps the user's data (the preference store, the device id): the directory given on
// the command line, else $XDG_DATA_HOME/NAME, else ~/.local/share/NAME, where NAME is the host
// identity's data folder name.
#pragma once

#include <filesystem>

namespace platform {

class DataDirectory {
 public:
  // `fromCommandLine` (the --data-dir value) wins when not empty. The directory is not created here.
  static std::filesystem::path Resolve(const std::filesystem::path& fromCommandLine = {});
  // The per-user default, from the environment.
  static std::filesystem::path Default();
};

}  // namespace platform
