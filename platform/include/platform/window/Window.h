// The game window: SDL2 with an OpenGL 3.3 core context, drawn by the GL renderer.
//
// - Portrait 540 x 960 by default, resizable; the picture keeps its aspect and is letterboxed, and
//   on a high-DPI display it uses the display's pixels (Screen tracks the picture's pixel size).
// - The left mouse button is the one touch: press, drag and release reach Touches() in Screen
//   coordinates. A press on the letterbox bars is not a touch.
// - Minimising or hiding the window pauses the application, restoring resumes it; focus changes are
//   focus changes (both through the Engine). Closing the window makes PumpEvents() return false: the
//   caller quits the game as on any other quit.
// - Vertical sync follows Time::VSyncCount(); pacing to Time::TargetFrameRate() is the main loop's
//   (it asks PresentWaitsForVSync()).
// - With no display, SDL's offscreen driver is tried (Mesa gives it a real context). When no GL 3.3
//   context can be had at all, Open fails with a one-line reason.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/render/Letterbox.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

class GlRenderer;

struct WindowOptions {
  std::string title;  // the window's caption, given by the host
  int width = 540;    // window units; also the picture's aspect
  int height = 960;
  float renderScale = 1.0f;  // scene resolution relative to the picture (see Screen)
  bool hidden = false;       // tests and benchmarks
};

struct WindowTouch {
  enum class Phase { Down, Move, Up };
  Phase phase = Phase::Down;
  Vec2 position{0.0f};  // Screen coordinates
  int pointerId = 0;
};

struct WindowOpenError {
  bool noContext = false;  // no GL 3.3 context at all (as opposed to one the renderer cannot use)
  std::string message;     // one line, for the user
};

class Window {
 public:
  // Opens the window, makes its context current and installs the GL renderer (RenderSystem). Null
  // with a one-line message when no usable GL 3.3 context can be had.
  static std::unique_ptr<Window> Open(const WindowOptions& options, WindowOpenError& error);

  // Starts loading the GL driver on a thread of its own, so that its load (tens of milliseconds for
  // a software rasteriser that brings its own compiler) overlaps the rest of a start-up; Open() waits
  // for it. Call on the main thread before any other use of the video subsystem, and nothing of SDL's
  // video until Open(). A failure here is met again, and reported, by Open(). `afterwards` runs on
  // that thread once the driver is loaded: other loading that would only queue behind the driver's
  // in the dynamic loader if begun beside it.
  static void BeginLoadingDriver(std::function<void()> afterwards = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles the pending window and input events; false once the window was closed.
  bool PumpEvents();
  // Shows the frame the renderer drew.
  void Present();
  // True when Present() waits for the display's vertical sync.
  bool PresentWaitsForVSync() const;

  // Feeds a window event as if it came from SDL (tests).
  void HandleEvent(const SDL_Event& event);
  // Sees every event first (an overlay drawn over the game); true keeps it from the game.
  void SetEventFilter(std::function<bool(const SDL_Event&)> filter) { _eventFilter = std::move(filter); }
  SDL_Window* NativeWindow() const { return _window; }
  void* GlContext() const { return _context; }

  Event<const WindowTouch&>& Touches() { return _touches; }
  GlRenderer& Renderer() { return *_renderer; }
  const PixelRect& Picture() const { return _picture; }
  bool IsOffscreen() const { return _offscreen; }
  bool IsClosed() const { return _closed; }
  bool IsPaused() const { return _paused; }
  // The picture just drawn, as a PNG (call before Present). False when it cannot be written.
  bool SaveScreenshot(const std::filesystem::path& path) const;

 private:
  Window() = default;
  void UpdateOutput();
  void ApplyVSync();
  void SetPaused(bool paused);
  void Touch(WindowTouch::Phase phase, int windowX, int windowY);

  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  GlRenderer* _renderer = nullptr;  // owned by RenderSystem
  Event<const WindowTouch&> _touches;
  std::function<bool(const SDL_Event&)> _eventFilter;
  PixelRect _picture;
  int _aspectWidth = 9, _aspectHeight = 16;
  float _pixelsPerUnit = 1.0f;
  int _drawableHeight = 1;
  int _vsyncWanted = -1;  // Time::VSyncCount() when last applied; -1 before
  int _swapInterval = 0;
  bool _offscreen = false;
  bool _closed = false;
  bool _paused = false;
  bool _touching = false;
};

}  // namespace platform
