#include "platform/window/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "platform/core/Engine.h"
#include "platform/gl/GlLibrary.h"
#include "platform/log/Log.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene3d/Screen.h"
#include "platform/sdl/SdlLibrary.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

constexpr const char* kOffscreenDriver = "offscreen";

struct Opened {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

// One attempt with the current video driver; the reason of a failure goes to `error`.
Opened TryOpen(const WindowOptions& options, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return {};
  }
  // Each open takes a reference on the GL library that is never given back: SDL would otherwise
  // unload the driver with the last window and load it again with the next one, which costs time and
  // leaks the driver's state each round.
  SDL_GL_LoadLibrary(nullptr);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // At render scale 1 the scene is drawn straight into the window, which needs a depth buffer.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  Opened opened;
  opened.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, flags);
  if (!opened.window) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return {};
  }
  opened.context = SDL_GL_CreateContext(opened.window);
  if (!opened.context) {
    error = SDL_GetError();
    SDL_DestroyWindow(opened.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return {};
  }
  return opened;
}

bool DriverChosenByUser() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && *driver;
}

// The driver load begun by BeginLoadingDriver: the thread, and the video subsystem reference it was
// begun under, which Open gives back once it holds its own. An SDL thread, so that what SDL keeps per
// thread goes with it.
struct DriverLoad {
  SDL_Thread* thread = nullptr;
  bool holdsVideo = false;
  std::function<void()> afterwards;
  ~DriverLoad() { Join(); }
  void Join() {
    if (thread != nullptr) SDL_WaitThread(thread, nullptr);
    thread = nullptr;
  }
};

DriverLoad& EarlyLoad() {
  static DriverLoad load;
  return load;
}

void FinishLoadingDriver() {
  EarlyLoad().Join();
}

void ReleaseEarlyVideo() {
  DriverLoad& load = EarlyLoad();
  if (!load.holdsVideo) return;
  load.holdsVideo = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

void Window::BeginLoadingDriver(std::function<void()> afterwards) {
  DriverLoad& load = EarlyLoad();
  if (load.thread != nullptr || load.holdsVideo) return;
  std::string missing;
  if (!SdlLibrary::Load(missing)) return;              // Open() reports it
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;  // Open() tries again and reports
  load.holdsVideo = true;
  load.afterwards = std::move(afterwards);
  // Nothing else touches SDL's video state until Open() has joined this thread.
  load.thread = SDL_CreateThread(
      [](void* data) {
        auto* self = static_cast<DriverLoad*>(data);
        const int loaded = SDL_GL_LoadLibrary(nullptr);
        if (self->afterwards) self->afterwards();
        return loaded;
      },
      "gl-driver-load", &load);
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, WindowOpenError& error) {
  std::string missing;
  if (!SdlLibrary::Load(missing)) {
    error.message = "No window without SDL2: " + missing + "; install SDL2 or run with --headless.";
    return nullptr;
  }
  FinishLoadingDriver();
  if (!GlLibrary::Load(missing)) {
    ReleaseEarlyVideo();
    error.message = "No window without libepoxy: " + missing + "; install it or run with --headless.";
    return nullptr;
  }
  std::string reason;
  Opened opened = TryOpen(options, reason);
  // The open holds its own reference now; a failed one must be able to start the subsystem afresh
  // with another driver.
  ReleaseEarlyVideo();
  if (!opened.window && !DriverChosenByUser()) {
    // No display (or no GL on it): Mesa still gives a real context to the offscreen driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, kOffscreenDriver);
    std::string offscreenReason;
    opened = TryOpen(options, offscreenReason);
    if (!opened.window) reason += "; offscreen: " + offscreenReason;
  }
  if (!opened.window) {
    error.noContext = true;
    error.message = "No OpenGL 3.3 context could be created (" + reason +
                    "); run with --headless to play without a window.";
    return nullptr;
  }
  std::unique_ptr<Window> window(new Window());
  window->_window = opened.window;
  window->_context = opened.context;
  const char* driver = SDL_GetCurrentVideoDriver();
  window->_offscreen = driver && std::string(driver) == kOffscreenDriver;
  const int divisor = std::gcd(std::max(1, options.width), std::max(1, options.height));
  window->_aspectWidth = std::max(1, options.width) / divisor;
  window->_aspectHeight = std::max(1, options.height) / divisor;

  std::string rendererError;
  std::unique_ptr<GlRenderer> renderer = GlRenderer::Create(rendererError);
  if (!renderer) {
    error.message =
        "No usable OpenGL 3.3 context (" + rendererError + "); run with --headless to play without a window.";
    return nullptr;  // the destructor closes the window
  }
  window->_renderer = renderer.get();
  RenderSystem::Install(std::move(renderer));
  Screen::SetRenderScale(options.renderScale);
  window->UpdateOutput();
  window->ApplyVSync();
  Log::Info(std::string("Window open: ") + (driver ? driver : "?") + " video, " +
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return window;
}

Window::~Window() {
  if (_renderer) {
    SDL_GL_MakeCurrent(_window, _context);
    RenderSystem::Uninstall();  // the renderer's GL objects go while the context still exists
  }
  if (_context) SDL_GL_DeleteContext(_context);
  if (_window) SDL_DestroyWindow(_window);
  // The video subsystem stays up for the process: the GL driver keeps its state, and a window opened
  // again (tests, a restart of the renderer) does not load the driver afresh.
}

bool Window::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  ApplyVSync();
  return !_closed;
}

void Window::HandleEvent(const SDL_Event& event) {
  if (_eventFilter && _eventFilter(event)) return;
  switch (event.type) {
    case SDL_QUIT:
      _closed = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          _closed = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          SetPaused(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          SetPaused(false);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Engine::RaiseFocus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          Engine::RaiseFocus(false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          UpdateOutput();
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT)
        Touch(WindowTouch::Phase::Down, event.button.x, event.button.y);
      break;
    case SDL_MOUSEMOTION:
      if (_touching) Touch(WindowTouch::Phase::Move, event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT)
        Touch(WindowTouch::Phase::Up, event.button.x, event.button.y);
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_F3 && !event.key.repeat) {
        RenderSettings::Current().showStats = !RenderSettings::Current().showStats;
      }
      break;
    default:
      break;
  }
}

void Window::Touch(WindowTouch::Phase phase, int windowX, int windowY) {
  const Vec2 position = WindowToPicture({static_cast<float>(windowX), static_cast<float>(windowY)},
                                        _pixelsPerUnit, _drawableHeight, _picture);
  if (phase == WindowTouch::Phase::Down) {
    const bool onPicture = position.x >= 0.0f && position.y >= 0.0f &&
                           position.x < static_cast<float>(_picture.width) &&
                           position.y < static_cast<float>(_picture.height);
    if (!onPicture || _touching) return;
    _touching = true;
  } else if (!_touching) {
    return;
  } else if (phase == WindowTouch::Phase::Up) {
    _touching = false;
  }
  _touches.Invoke(WindowTouch{phase, position, 0});
}

void Window::SetPaused(bool paused) {
  if (paused == _paused) return;
  _paused = paused;
  if (paused && _touching) Touch(WindowTouch::Phase::Up, 0, 0);  // a hidden window cannot hold a finger down
  Engine::RaisePause(paused);
}

void Window::UpdateOutput() {
  int windowWidth = 1, windowHeight = 1, drawableWidth = 1, drawableHeight = 1;
  SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
  SDL_GL_GetDrawableSize(_window, &drawableWidth, &drawableHeight);
  // A minimised window has no area; the picture keeps its last size until it comes back.
  if (drawableWidth <= 0 || drawableHeight <= 0 || windowWidth <= 0) return;
  _pixelsPerUnit =
      windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
  _drawableHeight = drawableHeight;
  _picture = Letterbox(drawableWidth, drawableHeight, _aspectWidth, _aspectHeight);
  Screen::SetDpiScale(_pixelsPerUnit);
  Screen::SetSize(_picture.width, _picture.height);
  if (_renderer) _renderer->SetOutput(drawableWidth, drawableHeight, _picture);
}

void Window::ApplyVSync() {
  const int wanted = std::max(0, Time::VSyncCount());
  if (wanted == _vsyncWanted) return;
  _vsyncWanted = wanted;
  // One frame every `wanted` refreshes where the driver allows it, else every refresh.
  _swapInterval = wanted;
  if (SDL_GL_SetSwapInterval(wanted) == 0) return;
  _swapInterval = wanted > 1 && SDL_GL_SetSwapInterval(1) == 0 ? 1 : 0;
  if (_swapInterval == 0 && wanted > 0) {
    Log::Warning(std::string("Vertical sync is not available: ") + SDL_GetError());
  }
}

void Window::Present() {
  SDL_GL_SwapWindow(_window);
}

bool Window::PresentWaitsForVSync() const {
  return _swapInterval > 0 && !_offscreen;
}

bool Window::SaveScreenshot(const std::filesystem::path& path) const {
  return _renderer && _renderer->ReadPicture().WritePng(path);
}

}  // namespace platform
