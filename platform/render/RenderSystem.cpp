#include "platform/render/RenderSystem.h"

#include "platform/core/Engine.h"

namespace platform {
namespace {

struct State {
  std::unique_ptr<Renderer> renderer;
  Subscription renderPhase;
};

// Never destroyed: a GL renderer still installed at exit must not delete its GL objects after the
// context is gone (the window uninstalls it while the context lives).
State& Current_() {
  static State* state = new State();
  return *state;
}

}  // namespace

void RenderSystem::Install(std::unique_ptr<Renderer> renderer) {
  State& state = Current_();
  state.renderer = std::move(renderer);
  if (!state.renderPhase) {
    state.renderPhase = Engine::RenderPhase().SubscribeScoped([] {
      if (Renderer* current = Current_().renderer.get()) current->RenderFrame();
    });
  }
}

void RenderSystem::Uninstall() {
  State& state = Current_();
  state.renderPhase.Release();
  state.renderer.reset();
}

Renderer* RenderSystem::Current() {
  return Current_().renderer.get();
}

FrameStats RenderSystem::LastStats() {
  const Renderer* renderer = Current();
  return renderer ? renderer->Stats() : FrameStats{};
}

}  // namespace platform
