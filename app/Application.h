// One run of curvekick from parsed options: data directory, preference store, device facts, the
// component types, the clock, a window or none, the first scene, the main loop (RunSession), and an
// orderly end (quit notifications, then shutdown), whether the run ends by a signal, a closed window,
// the --frames budget, the end of a replay or a screenshot taken.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "app/AppOptions.h"

namespace curvekick {

class Application {
 public:
  static constexpr int kStartupFailureExitCode = 1;
  // Shared with usage errors: the command asked for something this machine cannot give.
  static constexpr int kNoGlContextExitCode = 2;
  static constexpr const char* kFirstScene = "SampleScene";
  static constexpr int kHeadlessFrameRate = 60;
  static constexpr const char* kDataFolderName = "curvekick";

  // Returns the process exit code. Help and version go to `out`, start-up failures to `err`.
  static int Run(const AppOptions& options, std::ostream& out, std::ostream& err);

  // Parses the command line and runs; a bad command line is reported on `err` with exit code 2.
  static int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

  static void ApplyLogLevel(LogLevel level);
  // The product's identity, handed to the engine before anything reads it: package id, version, data
  // folder name and the content found from `contentDirectory` (see ContentRoot). Also what programs
  // that play the game in process (the level bot, the game benchmarks) start with. False, with the
  // reason on `err`, when no content is found.
  static bool HandInIdentity(const std::filesystem::path& contentDirectory, std::ostream& err);
};

}  // namespace curvekick
