// The fields of a component or record type, each bound to a reader of its JSON value.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/LoadContext.h"
#include "platform/serial/JsonDocument.h"

namespace platform {

// Reads one field value; false with an error text on a bad value.
template <class F, class Enable = void>
struct FieldCodec;

template <class T>
class FieldBinder {
 public:
  using Reader = std::function<bool(T& target, JsonView value, LoadContext& context, std::string& error)>;
  struct Entry {
    std::string name;
    Reader read;
  };

  template <class F, class C>
  FieldBinder& Field(std::string name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>, "Field: the member belongs to another type");
    _entries.push_back(
        {std::move(name), [member](T& target, JsonView value, LoadContext& context, std::string& error) {
           return FieldCodec<F>::Read(value, static_cast<C&>(target).*member, context, error);
         }});
    return *this;
  }
  // A field read by hand (a setter, a derived value).
  FieldBinder& Custom(std::string name, Reader read) {
    _entries.push_back({std::move(name), std::move(read)});
    return *this;
  }

  const std::vector<Entry>& Entries() const { return _entries; }
  const Entry* Find(std::string_view name) const {
    for (const auto& entry : _entries) {
      if (entry.name == name) return &entry;
    }
    return nullptr;
  }

 private:
  std::vector<Entry> _entries;
};

// Reads a JSON object into a target with the given fields. Unknown members are an error. On failure,
// failedField receives the path of the field that failed ("settings.delay" inside a nested record).
template <class T>
bool ReadFields(const FieldBinder<T>& fields, T& target, JsonView value, LoadContext& context,
                std::string& error, std::string* failedField = nullptr) {
  if (!value.IsObject()) {
    error = "expected an object";
    return false;
  }
  for (const auto& [name, member] : value.Members()) {
    const auto* entry = fields.Find(name);
    context.PushField(name);
    bool ok = entry != nullptr;
    if (!ok) {
      error = "unknown field";
    } else {
      ok = entry->read(target, member, context, error);
    }
    if (!ok) context.NoteFailure();
    context.PopField();
    if (!ok) {
      if (failedField) *failedField = context.FailedPath();
      return false;
    }
  }
  return true;
}

}  // namespace platform
