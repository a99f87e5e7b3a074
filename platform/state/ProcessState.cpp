#include "platform/state/ProcessState.h"

#include <algorithm>
#include <cassert>
#include <mutex>

namespace platform {
namespace {

struct Holder {
  std::string name;
  int order = 0;
  void (*reset)() = nullptr;
  void (*shutdown)() = nullptr;
  bool shutDown = false;
};

struct Registry {
  std::mutex lock;              // holders are made on the frame thread, but the HTTP thread may make its own
  std::vector<Holder> holders;  // sorted by (order, name)
};

// Never destroyed: holders are reset and shut down through it until the very end of the process.
Registry& TheRegistry() {
  static Registry* registry = new Registry();
  return *registry;
}

bool Before(const Holder& a, int order, std::string_view name) {
  return a.order != order ? a.order < order : a.name < name;
}

// A copy, so that a hook may register further holders while the list runs.
std::vector<Holder> HighestFirst() {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  return {registry.holders.rbegin(), registry.holders.rend()};
}

}  // namespace

void ProcessState::Register(const StateHolderDef& def) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  auto& holders = registry.holders;
  auto same =
      std::find_if(holders.begin(), holders.end(), [&](const Holder& h) { return h.name == def.name; });
  if (same != holders.end()) {
    assert(same->order == def.order && "a holder registered twice with two places");
    return;
  }
  auto at = std::find_if(holders.begin(), holders.end(),
                         [&](const Holder& h) { return !Before(h, def.order, def.name); });
  holders.insert(at, Holder{std::string(def.name), def.order, def.reset, def.shutdown});
}

void ProcessState::ResetAll() {
  for (const Holder& holder : HighestFirst()) {
    if (holder.reset) holder.reset();
  }
}

void ProcessState::ShutdownAll() {
  for (const Holder& holder : HighestFirst()) {
    if (!holder.shutdown) continue;
    {
      Registry& registry = TheRegistry();
      std::lock_guard guard(registry.lock);
      auto live = std::find_if(registry.holders.begin(), registry.holders.end(),
                               [&](const Holder& h) { return h.name == holder.name; });
      if (live == registry.holders.end() || live->shutDown) continue;
      live->shutDown = true;
    }
    holder.shutdown();
  }
}

std::vector<std::string> ProcessState::Names() {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  std::vector<std::string> names;
  for (const Holder& holder : registry.holders) names.push_back(holder.name);
  return names;
}

}  // namespace platform
