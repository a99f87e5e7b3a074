/*
 * Holds three replaceable callbacks in one function-local struct and forwards the game's calls to
 * whichever are installed. The first use of any method also registers the reset hook that empties
 * them.
 */
#include "game/flow/GmClientBridge.h"

#include <utility>

#include "game/common/GameStateOrder.h"
#include "platform/state/ProcessState.h"

namespace {

struct Calls {
  GmClientBridge::LevelCall startProgress;
  GmClientBridge::StatusCall stopProgress;
  GmClientBridge::LevelCall sendLevelReached;
};

// Tests install their own calls; a reset takes them away.
Calls& Installed() {
  static Calls calls = [] {
    // Clear() goes through Installed() again, so the hook must not run until this initializer has
    // returned.
    platform::ProcessState::Register(
        {"game.client-bridge", kGameSeamsStateOrder, [] { GmClientBridge::Clear(); }});
    return Calls();
  }();
  return calls;
}

}  // namespace

void GmClientBridge::SetStartProgress(LevelCall call) {
  // Replaces an earlier operation; passing an empty function removes it.
  Installed().startProgress = std::move(call);
}
void GmClientBridge::SetStopProgress(StatusCall call) {
  Installed().stopProgress = std::move(call);
}
void GmClientBridge::SetSendLevelReachedEvent(LevelCall call) {
  Installed().sendLevelReached = std::move(call);
}
void GmClientBridge::Clear() {
  Installed() = Calls();
}

void GmClientBridge::StartProgress(int level) {
  // Calling an empty std::function throws, hence the test before each forward.
  if (Installed().startProgress) Installed().startProgress(level);
}
void GmClientBridge::StopProgress(int status) {
  if (Installed().stopProgress) Installed().stopProgress(status);
}
void GmClientBridge::SendLevelReachedEvent(int level) {
  if (Installed().sendLevelReached) Installed().sendLevelReached(level);
}
