// What the main loop needs from its surroundings: a window or nothing at all (headless). The loop
// asks the host once per frame for its events before the frame and to show the picture after it; a
// host that reports its window closed ends the loop like a quit signal.
#pragma once

#include <filesystem>

namespace curvekick {

class FrameHost {
 public:
  virtual ~FrameHost() = default;
  // Polls window and input events; false once the user closed the window.
  virtual bool PumpEvents() = 0;
  // Shows the frame just rendered.
  virtual void Present() = 0;
  // True when Present() already waits for the display's vertical sync.
  virtual bool PresentWaitsForVSync() const = 0;
  // Writes the frame just rendered (before Present) as a PNG; false when there is no picture or the
  // file cannot be written.
  virtual bool SaveScreenshot(const std::filesystem::path& /*path*/) { return false; }
};

class HeadlessHost final : public FrameHost {
 public:
  bool PumpEvents() override { return true; }
  void Present() override {}
  bool PresentWaitsForVSync() const override { return false; }
};

}  // namespace curvekick
