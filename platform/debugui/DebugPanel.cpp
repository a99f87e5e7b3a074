/*
 * Holds one process-wide list of option containers and applies inputs to them by name. Register
 * adds an entry and returns a handle whose release removes it again. Request only queues an input;
 * when the engine's input phase fires, ApplyPending passes the queue to Apply, which calls the
 * matching setter or action and then raises Applied. Change reports from containers are kept
 * beside the list, and ResetPanel empties all of this state except the id counter.
 */
#include "platform/debugui/DebugPanel.h"

#include <algorithm>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

namespace platform {
namespace {

struct Entry {
  std::uint64_t id = 0;
  // Held on the heap so that pointers handed out by Containers and the Find methods survive growth
  // of the entries vector. They end when the entry is removed.
  std::unique_ptr<DebugOptionsContainer> container;
  Subscription changes;
};

struct PanelState {
  std::vector<Entry> entries;
  std::vector<DebugInput> pending;
  // Starts at 1 because 0 marks an empty handle. ResetPanel leaves it running: if ids began again,
  // a handle kept from before the reset could remove a newer entry.
  std::uint64_t nextId = 1;
  std::string lastChanged;
  long changeReports = 0;
  Subscription inputPhase;
};

void ResetPanel();

// Never destroyed: registrations held in other statics may be released after this file's statics go.
PanelState& State() {
  static PanelState& state = *new PanelState;
  static const bool registered = [] {
    ProcessState::Register({"platform.debug-panel", kDebugPanelStateOrder, &ResetPanel, nullptr});
    return true;
  }();
  (void)registered;
  return state;
}

// Registrations held elsewhere stay valid handles; they simply find nothing to remove.
void ResetPanel() {
  PanelState& state = State();
  state.entries.clear();
  state.pending.clear();
  state.lastChanged.clear();
  state.changeReports = 0;
  state.inputPhase.Release();
}

void ApplyPending() {
  std::vector<DebugInput> due;
  // Swapping first keeps the loop valid when a setter or action calls Request: the new input lands
  // in the emptied queue and waits for the next input phase.
  due.swap(State().pending);
  for (const DebugInput& input : due) DebugPanel::Apply(input);
}

std::string Describe(const DebugInput& input) {
  return input.kind == DebugInput::Kind::Press ? "action " + input.name : "property " + input.name;
}

bool NameTaken(std::string_view name) {
  return DebugPanel::FindProperty(name) || DebugPanel::FindAction(name);
}

}  // namespace

// Drops the entry this handle already owns, then zeroes the source so that its own Release does
// nothing.
DebugPanelRegistration& DebugPanelRegistration::operator=(DebugPanelRegistration&& other) noexcept {
  if (this != &other) {
    Release();
    _id = std::exchange(other._id, 0);
  }
  return *this;
}

void DebugPanelRegistration::Release() {
  if (_id == 0) return;
  std::erase_if(State().entries, [id = _id](const Entry& entry) { return entry.id == id; });
  _id = 0;
}

DebugPanelRegistration DebugPanel::Register(DebugOptionsContainer container) {
  PanelState& state = State();
  auto owned = std::make_unique<DebugOptionsContainer>(std::move(container));
  // The new entry is not in the list yet, so names are compared with earlier containers only. A
  // duplicate is still added after the warning, but lookups return the earlier one until that is
  // removed.
  for (const DebugProperty& property : owned->properties) {
    if (NameTaken(property.name))
      Log::Warning("The debug option " + property.name + " is already on the panel");
  }
  for (const DebugAction& action : owned->actions) {
    if (NameTaken(action.name)) Log::Warning("The debug action " + action.name + " is already on the panel");
  }
  Entry entry;
  entry.id = state.nextId++;
  if (owned->subscribeChanged) {
    entry.changes = owned->subscribeChanged([](std::string_view property) {
      State().lastChanged = std::string(property);
      ++State().changeReports;
    });
  }
  entry.container = std::move(owned);
  state.entries.push_back(std::move(entry));
  // Subscribes on the first registration, and again on the first one after a reset. Inputs
  // requested before then stay queued.
  if (!state.inputPhase) state.inputPhase = Engine::InputPhase().SubscribeScoped([] { ApplyPending(); });
  return DebugPanelRegistration(state.entries.back().id);
}

std::vector<const DebugOptionsContainer*> DebugPanel::Containers() {
  std::vector<const DebugOptionsContainer*> result;
  for (const Entry& entry : State().entries) result.push_back(entry.container.get());
  return result;
}

const DebugProperty* DebugPanel::FindProperty(std::string_view name) {
  for (const Entry& entry : State().entries) {
    for (const DebugProperty& property : entry.container->properties) {
      if (property.name == name) return &property;
    }
  }
  return nullptr;
}

const DebugAction* DebugPanel::FindAction(std::string_view name) {
  for (const Entry& entry : State().entries) {
    for (const DebugAction& action : entry.container->actions) {
      if (action.name == name) return &action;
    }
  }
  return nullptr;
}

std::optional<int> DebugPanel::Get(std::string_view name) {
  const DebugProperty* property = FindProperty(name);
  if (!property || !property->get) return std::nullopt;
  return property->get();
}

// Acts at once, without the queue. An unknown name or an option without a callback gives a warning
// and false, and Applied is not raised; the value is passed on without a range check.
bool DebugPanel::Apply(const DebugInput& input) {
  if (input.kind == DebugInput::Kind::Set) {
    const DebugProperty* property = FindProperty(input.name);
    if (!property || !property->set) {
      Log::Warning("The debug panel has no " + Describe(input));
      return false;
    }
    property->set(input.value);
  } else {
    const DebugAction* action = FindAction(input.name);
    if (!action || !action->invoke) {
      Log::Warning("The debug panel has no " + Describe(input));
      return false;
    }
    // A copy: the action may unregister its own container.
    const std::function<void()> invoke = action->invoke;
    invoke();
  }
  Applied().Invoke(input);
  return true;
}

void DebugPanel::Request(DebugInput input) {
  State().pending.push_back(std::move(input));
}

size_t DebugPanel::PendingRequests() {
  return State().pending.size();
}

// Lives outside PanelState, so ResetPanel does not clear its subscribers.
Event<const DebugInput&>& DebugPanel::Applied() {
  static Event<const DebugInput&> event;
  return event;
}

const std::string& DebugPanel::LastChanged() {
  return State().lastChanged;
}

long DebugPanel::ChangeReports() {
  return State().changeReports;
}

}  // namespace platform
