#include "HttpFrameHook.h"

#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

namespace platform {

void EnsureHttpFrameHook() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  // Just before the routines step, so a routine waiting on an exchange resumes in the frame its
  // answer arrived. The hooks stay for the process, across engine resets.
  Engine::BeforeRoutinesPhase().Subscribe([] { HttpClient::Pump(); });
  // What one test (or scene run) started must not finish into the next, and nothing in flight may hold
  // the end of the process.
  ProcessState::Register(
      {"platform.http", kHttpStateOrder, [] { HttpClient::AbortAll(); }, [] { HttpClient::AbortAll(); }});
}

}  // namespace platform
