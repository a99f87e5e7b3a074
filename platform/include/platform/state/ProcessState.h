// One owner of process-wide state. Every class-wide holder (the clock, the routine scheduler, the
// scene manager, pointer input, tweens, the HTTP client, the client library's routine registry, the
// game's live records, ...) registers here with its place in one fixed order, and the engine resets
// and shuts them all down through this list: the reverse of that order, newest layer first, so a
// holder is always reset before what it is built on.
//
// The order is a number from the tables of each layer (platform/state/StateOrder.h for the engine,
// one header of the same kind per layer above it); ties are broken by name. A holder registers when
// it is created, usually inside the function that makes its state, but its place never depends on
// which holder was used first.
//
//   ProcessState::Register({"platform.tweens", kTweenStateOrder, [] { TweenManager::Reset(); }});
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct StateHolderDef {
  std::string_view name;         // unique; "layer.what", shown in logs and tests
  int order = 0;                 // place in the fixed order (see StateOrder.h)
  void (*reset)() = nullptr;     // back to a fresh process's state (tests, Engine::Reset)
  void (*shutdown)() = nullptr;  // at the end of the process, before static destruction (may be null)
};

class ProcessState {
 public:
  // Adds a holder at its place. Registering a name again changes nothing (a holder made twice is a
  // programming error only when the two disagree on the order, which asserts).
  static void Register(const StateHolderDef& def);
  // Every holder's reset, from the highest order to the lowest.
  static void ResetAll();
  // Every holder's shutdown, from the highest order to the lowest; each runs once per process.
  static void ShutdownAll();
  // The registered names, lowest order first.
  static std::vector<std::string> Names();
};

}  // namespace platform
