// The OpenGL function loader (libepoxy), loaded when a window first draws rather than with the program.
//
// Only a window uses OpenGL; a headless run maps none of it. The program does not link libepoxy: the
// GL entry points its code calls (epoxy's function pointers, which <epoxy/gl.h> names glXxx) are
// defined here, each starting at a stand-in that opens libepoxy.so.0 on its first call, takes epoxy's
// own pointer for the function and forwards to it from then on. Code keeps calling GL as before; only
// the functions listed in GlLibrary.cpp exist (another one shows as an undefined reference to
// epoxy_glXxx when linking: add it to the list).
//
// Load() opens the library now and says why it could not; a window asks it before it makes a context,
// so that a missing libepoxy is reported as such rather than met at the first GL call.
#pragma once

#include <string>

namespace platform {

struct GlLibrary {
  // True once the library is loaded (loading it on the first call); otherwise false with the reason.
  static bool Load(std::string& reason);
};

}  // namespace platform
