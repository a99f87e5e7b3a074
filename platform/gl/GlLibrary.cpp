// The GL entry points of this program, each starting at a stand-in that loads libepoxy.
//
// <epoxy/gl.h> declares every entry point as a function pointer (epoxy_glXxx) that epoxy's library
// defines. Here they are defined instead, each set to a stand-in of the exact type: its first call
// opens the library, calls through epoxy's own pointer (whose first call resolves the function for
// the current context) and then keeps epoxy's resolved pointer, so later calls go straight to the
// driver. The executable exports none of these names, so epoxy's library keeps its own.
#include "platform/gl/GlLibrary.h"

#include <dlfcn.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <mutex>
#include <type_traits>

#include "platform/log/Log.h"

namespace {

constexpr const char* kLibraryName = "libepoxy.so.0";

// The library, opened once for the process and never closed.
struct Library {
  std::once_flag once;
  void* handle = nullptr;
  std::string reason;
};

const Library& Loaded() {
  static Library library;
  std::call_once(library.once, [] {
    library.handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library.handle != nullptr) return;
    const char* why = dlerror();
    library.reason =
        std::string(kLibraryName) + " could not be loaded (" + (why ? why : "no reason given") + ")";
    platform::Log::Error("OpenGL: " + library.reason);
  });
  return library;
}

// Epoxy's own pointer variable for `name`. A GL call needs a current context, which only a window
// makes, after GlLibrary::Load succeeded; a call without it is a programming error.
void** EpoxySlot(const char* name) {
  const Library& library = Loaded();
  void* slot = library.handle ? dlsym(library.handle, name) : nullptr;
  if (slot == nullptr) {
    platform::Log::Error(std::string("OpenGL: ") + name + " called without " + kLibraryName +
                         (library.reason.empty() ? "" : ": " + library.reason));
    std::abort();
  }
  return static_cast<void**>(slot);
}

template <auto* Slot, const char* Name, typename Function>
struct StandIn;

template <auto* Slot, const char* Name, typename Result, typename... Arguments>
struct StandIn<Slot, Name, Result (*)(Arguments...)> {
  using Function = Result (*)(Arguments...);
  static Result Call(Arguments... arguments) {
    void** epoxy = EpoxySlot(Name);
    const auto first = reinterpret_cast<Function>(*epoxy);
    if constexpr (std::is_void_v<Result>) {
      first(arguments...);
      *Slot = reinterpret_cast<Function>(*epoxy);
    } else {
      Result result = first(arguments...);
      *Slot = reinterpret_cast<Function>(*epoxy);
      return result;
    }
  }
};

}  // namespace

// The GL functions the program calls, by their GL names.
// clang-format off
#define CK_GL_FUNCTIONS(X)                                                                              \
  X(glActiveTexture) X(glAttachShader) X(glBindBuffer) X(glBindFramebuffer) X(glBindRenderbuffer)       \
  X(glBindTexture) X(glBindVertexArray) X(glBlendFuncSeparate) X(glBufferData)                          \
  X(glBufferSubData)                                                                                    \
  X(glCheckFramebufferStatus) X(glClear) X(glClearColor) X(glCompileShader) X(glCreateProgram)          \
  X(glCreateShader) X(glCullFace) X(glDeleteBuffers) X(glDeleteFramebuffers) X(glDeleteProgram)         \
  X(glDeleteRenderbuffers) X(glDeleteShader) X(glDeleteTextures) X(glDeleteVertexArrays) X(glDepthFunc) \
  X(glDepthMask) X(glDisable) X(glDisableVertexAttribArray) X(glDrawArrays) X(glDrawArraysInstanced)    \
  X(glDrawElementsInstanced) X(glEnable) X(glEnableVertexAttribArray) X(glFinish) X(glFlush)            \
  X(glFramebufferRenderbuffer) X(glFramebufferTexture2D) X(glFrontFace) X(glGenBuffers)                 \
  X(glGenFramebuffers) X(glGenRenderbuffers) X(glGenTextures) X(glGenVertexArrays) X(glGetError)        \
  X(glGetProgramInfoLog) X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetString)        \
  X(glGetUniformLocation) X(glLinkProgram) X(glMultiDrawElements) X(glPixelStorei) X(glPolygonOffset)   \
  X(glReadBuffer) X(glReadPixels) X(glRenderbufferStorage) X(glScissor) X(glShaderSource)               \
  X(glTexImage2D) X(glTexParameteri) X(glTexParameteriv) X(glUniform1i) X(glUniform3fv)                 \
  X(glUniformMatrix4fv) X(glUseProgram) X(glVertexAttrib2f) X(glVertexAttribDivisor)                    \
  X(glVertexAttribPointer) X(glViewport)
// clang-format on

namespace {
#define CK_GL_NAME(name) constexpr char kName_##name[] = "epoxy_" #name;
CK_GL_FUNCTIONS(CK_GL_NAME)
#undef CK_GL_NAME
}  // namespace

#define CK_GL_POINTER(name) \
  decltype(epoxy_##name) epoxy_##name = &StandIn<&epoxy_##name, kName_##name, decltype(epoxy_##name)>::Call;
CK_GL_FUNCTIONS(CK_GL_POINTER)
#undef CK_GL_POINTER

extern "C" int epoxy_gl_version(void) {
  using Function = int (*)();
  void* handle = Loaded().handle;
  static const auto version =
      handle ? reinterpret_cast<Function>(dlsym(handle, "epoxy_gl_version")) : nullptr;
  return version ? version() : 0;
}

namespace platform {

bool GlLibrary::Load(std::string& reason) {
  const Library& library = Loaded();
  if (library.handle == nullptr) reason = library.reason;
  return library.handle != nullptr;
}

}  // namespace platform
