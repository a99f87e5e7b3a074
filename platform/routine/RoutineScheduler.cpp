// Scheduled routines live in one vector in start order. A phase walks the entries that existed when
// it began; entries whose routine ended or was stopped are only emptied there and swept out once the
// phase is over, so starting or stopping routines from inside a routine never disturbs the walk.
// An entry is `busy` while its routine is polled or stepped: stopping it then only marks it, and the
// phase drops it when the step returns (a frame must not be destroyed while it runs).
#include "platform/routine/RoutineScheduler.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

namespace platform {
namespace detail {

struct ScheduledRoutine {
  Routine routine;
  std::weak_ptr<void> owner;
  const void* ownerTarget = nullptr;
  bool owned = false;
  bool busy = false;
  bool stopRequested = false;

  bool Live() const { return static_cast<bool>(routine) && !stopRequested; }
  bool OwnerGone() const { return owned && owner.expired(); }
};

}  // namespace detail

namespace {

using detail::ScheduledRoutine;

struct SchedulerState {
  std::vector<std::shared_ptr<ScheduledRoutine>> entries;
  unsigned long endOfFramePhases = 0;
  bool inPhase = false;
};

SchedulerState& State() {
  static SchedulerState state = [] {
    ProcessState::Register({"platform.routines", kRoutineStateOrder, [] { RoutineScheduler::Reset(); }});
    return SchedulerState{};
  }();
  return state;
}

// True when the weak pointer was made from a shared pointer at all (a default one has no owner).
bool HasOwner(const std::weak_ptr<void>& token) {
  const std::weak_ptr<void> none;
  return token.owner_before(none) || none.owner_before(token);
}

void End(ScheduledRoutine& entry) {
  entry.stopRequested = true;
  if (entry.busy) return;                       // dropped once its step returns
  Routine finished = std::move(entry.routine);  // frame destroyed here, outside the entry
}

// Polls and, when the wait is over, steps one entry. `busy` shields the frame while it runs.
void ResumeIfDue(ScheduledRoutine& entry) {
  entry.busy = true;
  bool alive = true;
  if (entry.routine.IsWaitOver()) alive = entry.routine.Step();
  alive = alive && !entry.routine.Done();
  entry.busy = false;
  if (!alive || entry.stopRequested || entry.OwnerGone()) End(entry);
}

bool WaitsForEndOfFrame(const ScheduledRoutine& entry) {
  return std::holds_alternative<EndOfFrame>(entry.routine.InnermostWait());
}

template <class Visit>
void RunPhase(Visit&& visit) {
  SchedulerState& state = State();
  assert(!state.inPhase && "routine phases do not nest");
  state.inPhase = true;
  const size_t count = state.entries.size();
  for (size_t i = 0; i < count && i < state.entries.size(); ++i) {
    // The vector may grow during the walk; the entry itself stays put.
    ScheduledRoutine& entry = *state.entries[i];
    if (!entry.Live()) continue;
    if (entry.OwnerGone()) {
      End(entry);
      continue;
    }
    visit(entry);
  }
  state.inPhase = false;
  std::erase_if(state.entries, [](const std::shared_ptr<ScheduledRoutine>& entry) { return !entry->Live(); });
}

}  // namespace

bool RoutineHandle::IsRunning() const {
  const auto entry = _slot.lock();
  return entry && entry->Live() && !entry->OwnerGone();
}

RoutineKind RoutineHandle::Kind() const {
  const auto entry = _slot.lock();
  return entry && entry->Live() ? entry->routine.Kind() : RoutineKind{};
}

RoutineHandle RoutineScheduler::Start(Routine routine, std::weak_ptr<void> owner) {
  if (!routine || routine.Done()) return {};
  auto entry = std::make_shared<ScheduledRoutine>();
  entry->owned = HasOwner(owner);
  if (entry->owned) {
    const auto target = owner.lock();
    if (!target) return {};  // its owner is gone already: the routine never runs
    entry->ownerTarget = target.get();
  }
  entry->owner = std::move(owner);
  entry->routine = std::move(routine);
  // Registered before its first step, so that the body can already be stopped through its owner.
  State().entries.push_back(entry);

  if (!entry->routine.Started()) {
    entry->busy = true;
    const bool alive = entry->routine.Step();
    entry->busy = false;
    if (!alive || entry->stopRequested || entry->OwnerGone()) End(*entry);
  }
  if (!entry->Live()) {
    SchedulerState& state = State();
    if (!state.inPhase && !state.entries.empty() && state.entries.back() == entry) state.entries.pop_back();
    return {};
  }
  return RoutineHandle(entry);
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  if (const auto entry = handle._slot.lock()) End(*entry);
}

void RoutineScheduler::StopAllOwnedBy(const void* ownerTokenTarget) {
  if (!ownerTokenTarget) return;
  // Ending a routine runs destructors that may start or stop others: walk a snapshot.
  const auto entries = State().entries;
  for (const auto& entry : entries) {
    if (entry->owned && entry->ownerTarget == ownerTokenTarget && entry->Live()) End(*entry);
  }
}

void RoutineScheduler::RunUpdatePhase() {
  RunPhase([](ScheduledRoutine& entry) {
    if (!WaitsForEndOfFrame(entry)) ResumeIfDue(entry);
  });
}

void RoutineScheduler::RunEndOfFramePhase() {
  ++State().endOfFramePhases;
  RunPhase([](ScheduledRoutine& entry) {
    if (WaitsForEndOfFrame(entry)) ResumeIfDue(entry);
  });
}

unsigned long RoutineScheduler::EndOfFramePhaseCount() {
  return State().endOfFramePhases;
}

size_t RoutineScheduler::Count() {
  const auto& entries = State().entries;
  return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [](const auto& entry) {
    return entry->Live() && !entry->OwnerGone();
  }));
}

void RoutineScheduler::Reset() {
  SchedulerState& state = State();
  assert(!state.inPhase && "routine scheduler reset from inside a routine phase");
  // Destroying frames may start new routines; keep going until nothing is left.
  while (!state.entries.empty()) {
    auto entries = std::move(state.entries);
    state.entries.clear();
    for (const auto& entry : entries) End(*entry);
    bool anyBusy = false;
    for (const auto& entry : entries) anyBusy = anyBusy || entry->busy;
    if (anyBusy) {
      // Reset from inside a running routine: its entry must outlive the step that is running.
      for (auto& entry : entries)
        if (entry->busy) state.entries.push_back(std::move(entry));
      break;
    }
  }
  state.endOfFramePhases = 0;
}

}  // namespace platform
