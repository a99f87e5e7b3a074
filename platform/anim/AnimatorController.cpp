/*
 * Evaluates transition conditions against integer parameter values and turns names into positions
 * in the controller's parameter, state and clip lists. The lookups share one linear search that
 * returns the first match, or nullopt when no item has the name, so position 0 stays distinct from
 * "not found".
 */
#include "platform/anim/AnimatorController.h"

namespace platform {

namespace {

template <class T>
std::optional<size_t> FindByName(const std::vector<T>& items, std::string_view name) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].name == name) return i;
  }
  return std::nullopt;
}

}  // namespace

bool AnimatorCondition::Holds(int current) const {
  switch (mode) {
    case ConditionMode::Equals:
      return current == value;
    case ConditionMode::NotEqual:
      return current != value;
    case ConditionMode::Greater:
      return current > value;
    case ConditionMode::Less:
      return current < value;
  }
  // Reached only when mode holds a value outside the four cases above.
  return false;
}

std::optional<size_t> AnimatorController::FindParameter(std::string_view name) const {
  return FindByName(parameters, name);
}
std::optional<size_t> AnimatorController::FindState(std::string_view name) const {
  return FindByName(states, name);
}
std::optional<size_t> AnimatorController::FindClip(std::string_view name) const {
  return FindByName(clips, name);
}

}  // namespace platform
