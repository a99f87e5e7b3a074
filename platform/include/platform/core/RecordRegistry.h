// Plain records (no component) whose fields can be read from a scene file, nested in a component field.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/core/FieldBinder.h"

namespace platform {

class RecordRegistry {
 public:
  template <class T>
  static void Register(std::string typeName, std::function<void(FieldBinder<T>&)> describe) {
    auto& slot = Slot<T>();
    slot.name = std::move(typeName);
    slot.fields = FieldBinder<T>();
    if (describe) describe(slot.fields);
    slot.registered = true;
  }
  template <class T>
  static bool IsRegistered() {
    return Slot<T>().registered;
  }
  template <class T>
  static const FieldBinder<T>* Fields() {
    auto& slot = Slot<T>();
    return slot.registered ? &slot.fields : nullptr;
  }

 private:
  template <class T>
  struct Record {
    bool registered = false;
    std::string name;
    FieldBinder<T> fields;
  };
  template <class T>
  static Record<T>& Slot() {
    static Record<T> record;
    return record;
  }
};

}  // namespace platform
