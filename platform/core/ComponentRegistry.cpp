/*
 * Keeps one process-wide list of component types, searched in order by name or by C++ type; adding
 * a name that is already there replaces its entry.
 */
#include "platform/core/ComponentRegistry.h"

#include <algorithm>

namespace platform {

namespace {

std::vector<ComponentRegistry::Type>& Types() {
  static std::vector<ComponentRegistry::Type> types;
  return types;
}

}  // namespace

// The pointer leads into the list itself, so it holds only until the next Add or Clear.
const ComponentRegistry::Type* ComponentRegistry::Find(std::string_view typeName) {
  for (const auto& type : Types()) {
    if (type.name == typeName) return &type;
  }
  return nullptr;
}

const ComponentRegistry::Type* ComponentRegistry::Find(std::type_index typeIndex) {
  for (const auto& type : Types()) {
    if (type.type == typeIndex) return &type;
  }
  return nullptr;
}

void ComponentRegistry::Clear() {
  Types().clear();
}

void ComponentRegistry::Add(Type type) {
  auto& types = Types();
  auto existing =
      std::find_if(types.begin(), types.end(), [&](const Type& each) { return each.name == type.name; });
  if (existing != types.end()) {
    *existing = std::move(type);
  } else {
    types.push_back(std::move(type));
  }
}

}  // namespace platform
