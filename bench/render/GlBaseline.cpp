// The least any program pays for a window with an OpenGL 3.3 core context here: it opens the window
// the way the game does (SDL, the same context attributes, 540 x 960), draws one triangle with a
// one-line shader, presents, and repeats at about 60 frames per second until an interrupt or the
// frame count. scripts/measure-startup runs it beside curvekick, so the game's own share of the
// windowed peak memory is the difference of the two figures; given the launcher's clock reading in
// CK_LAUNCH_TIME (seconds since the epoch, as curvekick takes it), it also logs when its first frame
// was presented, the least time to a first frame any GL program has here.
//
//   gl_baseline [FRAMES]     (default: run until interrupted)
#include <SDL.h>
#include <epoxy/gl.h>

#include <time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t interrupted = 0;

constexpr const char* kVertex = R"(#version 330 core
void main() {
  vec2 corners[3] = vec2[](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(0.0, 0.5));
  gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
})";
constexpr const char* kFragment = R"(#version 330 core
out vec4 color;
void main() { color = vec4(0.2, 0.6, 0.3, 1.0); })";

// Milliseconds since the launcher's clock reading, or a negative number without one.
double MillisecondsSinceLaunch() {
  const char* launched = std::getenv("CK_LAUNCH_TIME");
  if (launched == nullptr || *launched == '\0') return -1.0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
          std::strtod(launched, nullptr)) *
         1000.0;
}

GLuint Compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : -1;
  std::signal(SIGINT, [](int) { interrupted = 1; });
  std::signal(SIGTERM, [](int) { interrupted = 1; });
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "gl_baseline: %s\n", SDL_GetError());
    return 2;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("gl_baseline", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540,
                                        960, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "gl_baseline: no OpenGL 3.3 context: %s\n", SDL_GetError());
    SDL_Quit();
    return 2;
  }
  SDL_GL_SetSwapInterval(0);
  GLuint program = glCreateProgram();
  GLuint vertex = Compile(GL_VERTEX_SHADER, kVertex), fragment = Compile(GL_FRAGMENT_SHADER, kFragment);
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);

  for (long frame = 0; !interrupted && (frames < 0 || frame < frames); ++frame) {
    for (SDL_Event event; SDL_PollEvent(&event);) {
      if (event.type == SDL_QUIT) interrupted = 1;
    }
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    SDL_GL_SwapWindow(window);
    if (frame == 0) {
      if (const double ms = MillisecondsSinceLaunch(); ms >= 0.0) {
        std::fprintf(stderr, "gl_baseline: first frame presented %.0f ms after launch\n", ms);
      }
    }
    SDL_Delay(16);
  }
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
