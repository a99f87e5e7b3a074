// The SDL functions of this program, each a stand-in that forwards to libSDL2 once it is loaded.
//
// Every function is declared by SDL's own headers, so a signature that does not match the header
// does not compile. The library is opened with RTLD_LOCAL and this executable exports none of these
// names, so SDL's calls among its own functions never come back here. A function missing from the
// list shows as an undefined reference when linking; add it here with the value SDL returns on error.
#include "platform/sdl/SdlLibrary.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/log/Log.h"

namespace {

// The versioned runtime name: the plain libSDL2.so usually comes only with development packages,
// so it may be absent on a player's machine.
constexpr const char* kLibraryName = "libSDL2-2.0.so.0";

// (return type, name, parameters, arguments, what the function returns when SDL2 is not there)
#define CK_SDL_FUNCTIONS(X)                                                                                 \
  X(int, SDL_Init, (Uint32 flags), (flags), -1)                                                             \
  X(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)                                                    \
  X(void, SDL_QuitSubSystem, (Uint32 flags), (flags), void())                                               \
  X(Uint32, SDL_WasInit, (Uint32 flags), (flags), 0)                                                        \
  X(void, SDL_Quit, (void), (), void())                                                                     \
  X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)                 \
  X(void, SDL_free, (void* memory), (memory), void())                                                       \
  X(void, SDL_Delay, (Uint32 ms), (ms), void())                                                             \
  X(Uint64, SDL_GetPerformanceCounter, (void), (), 0)                                                       \
  X(Uint64, SDL_GetPerformanceFrequency, (void), (), 1)                                                     \
  X(SDL_Thread*, SDL_CreateThread, (SDL_ThreadFunction fn, const char* name, void* data), (fn, name, data), \
    nullptr)                                                                                                \
  X(void, SDL_WaitThread, (SDL_Thread * thread, int* status), (thread, status), void())                     \
  X(void, SDL_TLSCleanup, (void), (), void())                                                               \
  X(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)                                            \
  X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),           \
    (title, x, y, w, h, flags), nullptr)                                                                    \
  X(void, SDL_DestroyWindow, (SDL_Window * window), (window), void())                                       \
  X(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h), void())                 \
  X(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h), void())                   \
  X(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y), void())             \
  X(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window), 0)                                         \
  X(int, SDL_GL_LoadLibrary, (const char* path), (path), -1)                                                \
  X(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value), -1)                              \
  X(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window), nullptr)                          \
  X(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context), void())                                 \
  X(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context), -1)           \
  X(SDL_Window*, SDL_GL_GetCurrentWindow, (void), (), nullptr)                                              \
  X(int, SDL_GL_SetSwapInterval, (int interval), (interval), -1)                                            \
  X(void, SDL_GL_SwapWindow, (SDL_Window * window), (window), void())                                       \
  X(void, SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h), void())            \
  X(int, SDL_PollEvent, (SDL_Event * event), (event), 0)                                                    \
  X(SDL_Keymod, SDL_GetModState, (void), (), KMOD_NONE)                                                     \
  X(SDL_Window*, SDL_GetKeyboardFocus, (void), (), nullptr)                                                 \
  X(SDL_Window*, SDL_GetMouseFocus, (void), (), nullptr)                                                    \
  X(Uint32, SDL_GetMouseState, (int* x, int* y), (x, y), 0)                                                 \
  X(Uint32, SDL_GetGlobalMouseState, (int* x, int* y), (x, y), 0)                                           \
  X(int, SDL_CaptureMouse, (SDL_bool enabled), (enabled), -1)                                               \
  X(void, SDL_WarpMouseInWindow, (SDL_Window * window, int x, int y), (window, x, y), void())               \
  X(SDL_Cursor*, SDL_CreateSystemCursor, (SDL_SystemCursor id), (id), nullptr)                              \
  X(void, SDL_SetCursor, (SDL_Cursor * cursor), (cursor), void())                                           \
  X(void, SDL_FreeCursor, (SDL_Cursor * cursor), (cursor), void())                                          \
  X(int, SDL_ShowCursor, (int toggle), (toggle), -1)                                                        \
  X(char*, SDL_GetClipboardText, (void), (), nullptr)                                                       \
  X(int, SDL_SetClipboardText, (const char* text), (text), -1)                                              \
  X(SDL_GameController*, SDL_GameControllerOpen, (int index), (index), nullptr)                             \
  X(Sint16, SDL_GameControllerGetAxis, (SDL_GameController * controller, SDL_GameControllerAxis axis),      \
    (controller, axis), 0)                                                                                  \
  X(Uint8, SDL_GameControllerGetButton, (SDL_GameController * controller, SDL_GameControllerButton button), \
    (controller, button), 0)                                                                                \
  X(SDL_AudioDeviceID, SDL_OpenAudioDevice,                                                                 \
    (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,              \
     int allowed_changes),                                                                                  \
    (device, iscapture, desired, obtained, allowed_changes), 0)                                             \
  X(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on), void())             \
  X(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev), void())                                     \
  X(const char*, SDL_GetCurrentAudioDriver, (void), (), nullptr)                                            \
  X(Uint32, SDL_GetQueuedAudioSize, (SDL_AudioDeviceID dev), (dev), 0)                                      \
  X(int, SDL_QueueAudio, (SDL_AudioDeviceID dev, const void* data, Uint32 len), (dev, data, len), -1)

struct Functions {
// The type comes from SDL's header, and the leading :: names the global function rather than the
// member being declared: SDL_Delay gives `decltype(&::SDL_Delay) SDL_Delay = nullptr;`.
#define CK_SDL_POINTER(type, name, parameters, arguments, failed) decltype(&::name) name = nullptr;
  CK_SDL_FUNCTIONS(CK_SDL_POINTER)
#undef CK_SDL_POINTER
  decltype(&::SDL_GetError) SDL_GetError = nullptr;
};

// The library, opened once for the process and never closed (SDL keeps threads and driver state
// that outlive any one window).
struct Library {
  // Lets Open run for one caller only. A failed open counts as done too, so it is not tried again
  // later in the process.
  std::once_flag once;
  // Atomic because IsLoaded reads it without going through `once`, possibly while another thread
  // is still inside Open. The other members are read only after `once` has completed, which orders
  // them.
  std::atomic<bool> loaded = false;
  // Stays empty unless opening fails. It must not change after that, since SDL_GetError hands out
  // a pointer into it.
  std::string reason;
  Functions functions;
};

Library& TheLibrary() {
  static Library library;
  return library;
}

// Ends in one of two states: `loaded` set with every pointer filled, or `loaded` false with
// `reason` filled. Meant to run only under the `once` flag in Loaded.
void Open(Library& library) {
  // RTLD_NOW resolves the library's own undefined symbols here, so a broken installation fails at
  // this line with a message instead of in the middle of some later SDL call.
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is read once and kept. It may return null, which
    // must not reach the string concatenation.
    const char* why = dlerror();
    library.reason =
        std::string(kLibraryName) + " could not be loaded (" + (why ? why : "no reason given") + ")";
    return;
  }
  // Resolved into a local table first, so a library that lacks a function never leaves a
  // half-filled table in the shared object.
  Functions functions;
  std::string missing;
// `#name` turns the entry into the text that dlsym looks up. Only the first absent name is kept,
// in list order: with SDL_Delay and SDL_PollEvent both absent, `missing` ends as "SDL_Delay". The
// walk still goes on to the end, and the extra use below adds SDL_GetError, which the list does
// not hold.
#define CK_SDL_RESOLVE(type, name, parameters, arguments, failed)                    \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(handle, #name)); \
  if (functions.name == nullptr && missing.empty()) missing = #name;
  CK_SDL_FUNCTIONS(CK_SDL_RESOLVE)
  CK_SDL_RESOLVE(const char*, SDL_GetError, (void), (), nullptr)
#undef CK_SDL_RESOLVE
  if (!missing.empty()) {
    library.reason =
        std::string(kLibraryName) + " has no " + missing + " (an older SDL2 than this program needs)";
    // Pointers found so far become invalid here; they exist only in the local table, which is
    // dropped with this return.
    dlclose(handle);
    return;
  }
  // The table is stored before the flag is raised, because a true `loaded` promises that every
  // pointer can be called.
  library.functions = functions;
  library.loaded = true;
}

// The loaded library, opening it on the first call from any thread.
const Library& Loaded() {
  Library& library = TheLibrary();
  // Threads that arrive while the first one is opening the library wait here, so each caller gets
  // a finished result, whether success or failure.
  std::call_once(library.once, [&library] {
    Open(library);
    if (!library.loaded) platform::Log::Error("SDL2: " + library.reason);
  });
  return library;
}

}  // namespace

namespace platform {

// Opens the library if nothing has yet. `reason` is written only on failure; on success the
// caller's string keeps its old content.
bool SdlLibrary::Load(std::string& reason) {
  const Library& library = Loaded();
  if (!library.loaded) reason = library.reason;
  return library.loaded;
}

// Goes past Loaded on purpose of not opening anything: false can mean failed, still opening, or
// not yet asked for.
bool SdlLibrary::IsLoaded() {
  return TheLibrary().loaded;
}

}  // namespace platform

// SDL_GetError is the one function whose failure value is text: the reason the library is missing.
extern "C" const char* SDL_GetError(void) {
  // This call may itself be the first to open the library. Without SDL the returned text remains
  // valid after the call, as it belongs to the static Library.
  const Library& library = Loaded();
  if (!library.loaded) return library.reason.c_str();
  return library.functions.SDL_GetError();
}

// `parameters` and `arguments` bring their own parentheses, so SDL_Init forwards as
// `library.functions.SDL_Init (flags)`. Void functions pass `void()` as their failure value,
// because returning a void expression is allowed there and one body then serves every entry.
// Without the library SDL_Init returns -1, and a following SDL_GetError gives the load failure,
// just as a caller expects from a failed SDL call. SDL_GetPerformanceFrequency answers 1 rather
// than 0, so dividing by it still works.
#define CK_SDL_STAND_IN(type, name, parameters, arguments, failed) \
  extern "C" type name parameters {                                \
    const Library& library = Loaded();                             \
    if (!library.loaded) return failed;                            \
    return library.functions.name arguments;                       \
  }
// Expanded outside any namespace, since these must be the very C functions that SDL's headers
// declare.
CK_SDL_FUNCTIONS(CK_SDL_STAND_IN)
#undef CK_SDL_STAND_IN
