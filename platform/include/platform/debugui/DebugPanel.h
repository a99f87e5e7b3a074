// The debug options panel's model: the options containers registered with it, and the one way their
// settings are changed and their actions run, whoever asks (the panel's widgets, a replay file, a
// test).
//
//   DebugOptionsContainer options;
//   options.name = "DebugOptions";
//   options.properties.push_back({"Properties", "TargetLevelNo", 1, getter, setter});
//   options.actions.push_back({"Utilities", "LoadLevel", [] { ... }});
//   DebugPanelRegistration kept = DebugPanel::Register(std::move(options));  // unregisters when released
//
// Properties are integers shown as steppers (their step is the stepper's); actions are buttons. Both
// are named uniquely across the panel (the first registered wins a clash, with a warning).
//
// A widget does not act in the middle of the frame that draws it: it asks (Request), and the asks are
// applied in the next frame's input phase, after that frame's pointer events. A replay asks the same
// way just before the frame its line names, so a recorded press happens at the same point of the same
// frame when played back. Every applied input is announced on Applied() (a recording writes it down).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Event.h"

namespace platform {

struct DebugProperty {
  std::string category;
  std::string name;
  int step = 1;
  std::function<int()> get;
  std::function<void(int)> set;
};

struct DebugAction {
  std::string category;
  std::string name;
  std::function<void()> invoke;
};

struct DebugOptionsContainer {
  std::string name;
  std::vector<DebugProperty> properties;
  std::vector<DebugAction> actions;
  // The container's change notification, if it offers one: subscribes the panel's handler, which
  // takes the changed property's name.
  std::function<Subscription(std::function<void(std::string_view)>)> subscribeChanged;
};

// One use of the panel: a property set to a value, or an action pressed.
struct DebugInput {
  enum class Kind { Set, Press };
  Kind kind = Kind::Press;
  std::string name;
  int value = 0;  // Set only
  bool operator==(const DebugInput&) const = default;
};

// Keeps a container registered for as long as it lives.
class DebugPanelRegistration {
 public:
  DebugPanelRegistration() = default;
  explicit DebugPanelRegistration(std::uint64_t id) : _id(id) {}
  DebugPanelRegistration(DebugPanelRegistration&& other) noexcept : _id(std::exchange(other._id, 0)) {}
  DebugPanelRegistration& operator=(DebugPanelRegistration&& other) noexcept;
  DebugPanelRegistration(const DebugPanelRegistration&) = delete;
  DebugPanelRegistration& operator=(const DebugPanelRegistration&) = delete;
  ~DebugPanelRegistration() { Release(); }
  void Release();
  explicit operator bool() const { return _id != 0; }

 private:
  std::uint64_t _id = 0;
};

class DebugPanel {
 public:
  static DebugPanelRegistration Register(DebugOptionsContainer container);
  // The registered containers, in registration order (the panel draws them so).
  static std::vector<const DebugOptionsContainer*> Containers();

  static const DebugProperty* FindProperty(std::string_view name);
  static const DebugAction* FindAction(std::string_view name);
  static std::optional<int> Get(std::string_view name);

  // Applies an input now; false (with a Warning naming it) when no property or action has the name.
  static bool Apply(const DebugInput& input);
  // Queues an input for the next frame's input phase.
  static void Request(DebugInput input);
  static size_t PendingRequests();

  // Every input applied, after it was applied.
  static Event<const DebugInput&>& Applied();

  // The last property a container reported changed through its notification (empty: none yet), and
  // how many reports there were.
  static const std::string& LastChanged();
  static long ChangeReports();
};

}  // namespace platform
