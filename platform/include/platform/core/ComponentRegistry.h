// Component types known by name, and the binding of their fields to the JSON of scene files.
//
//   ComponentRegistry::Register<BallBehavior>("BallBehavior", [](FieldBinder<BallBehavior>& f) {
//     f.Field("speed", &BallBehavior::speed);
//     f.Field("target", &BallBehavior::target);   // Ref<GameObject>: an object id of the same file
//   });
//
// Field types: bool, integers, float, double, std::string, Vec2/3/4 (Color), Quat (Euler degrees in
// the file), enums (as integers), Ref<GameObject>, Ref<SomeComponent>, std::vector of any of these, and
// plain records registered with RecordRegistry::Register<T>(...) in the same way. A reference field
// holds the id of an object or component of the same file, or null; references are resolved once every
// object of the file exists. Registration is explicit: each module has a function that registers its
// types, called at start-up.
#pragma once
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/FieldBinder.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/LoadContext.h"
#include "platform/core/RecordRegistry.h"
#include "platform/serial/JsonDocument.h"

namespace platform {

class ComponentRegistry {
 public:
  struct Type {
    std::string name;
    std::type_index type{typeid(void)};
    std::function<std::unique_ptr<Component>()> create;
    // Reads the "fields" object of a file into a component of this type.
    std::function<bool(Component& target, JsonView value, LoadContext& context, std::string& error,
                       std::string& failedField)>
        readFields;
  };

  // Registering a name again replaces the earlier entry.
  template <class T>
  static void Register(std::string typeName, std::function<void(FieldBinder<T>&)> describe = {}) {
    static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>,
                  "a registered component is a default-constructible Component");
    auto fields = std::make_shared<FieldBinder<T>>();
    if (describe) describe(*fields);
    Type type;
    type.name = typeName;
    type.type = std::type_index(typeid(T));
    type.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    type.readFields = [fields](Component& target, JsonView value, LoadContext& context, std::string& error,
                               std::string& failedField) {
      return ReadFields(*fields, static_cast<T&>(target), value, context, error, &failedField);
    };
    Add(std::move(type));
  }

  static const Type* Find(std::string_view typeName);
  static const Type* Find(std::type_index type);
  static bool IsRegistered(std::string_view typeName) { return Find(typeName) != nullptr; }
  static void Clear();  // tests

 private:
  static void Add(Type type);
};

}  // namespace platform
