// SDL2, loaded when a window or the sound card first needs it rather than with the program.
//
// SDL2 as distributions build it brings some fifty libraries (display servers, sound servers, their
// codecs and IPC); loading them with the executable costs every start milliseconds before main() and
// megabytes of mappings, which a headless run never uses. So the program does not link SDL2: it
// defines the SDL functions it (and the debug panel's ImGui backend) calls as thin stand-ins that
// open libSDL2-2.0.so.0 (SDL's stable ABI) on their first call and forward to it. Code keeps calling
// SDL's own API; only what is listed in SdlLibrary.cpp exists.
//
// Load() opens the library now and says why it could not; a window or sound card asks it first, so
// that a missing SDL2 is reported as such. When the library cannot be loaded, every stand-in fails as
// its SDL function does on error (a null handle, -1, 0) and SDL_GetError() gives the reason.
#pragma once

#include <string>

namespace platform {

struct SdlLibrary {
  // True once the library is loaded (loading it on the first call); otherwise false with the reason.
  static bool Load(std::string& reason);
  // True when the library was loaded, without loading it.
  static bool IsLoaded();
};

}  // namespace platform
