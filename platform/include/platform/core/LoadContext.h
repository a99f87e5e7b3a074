// State of one scene or template file load, shared by the field readers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace platform {

// State of one file load: where the loader is, and the references waiting for every object of the
// file to exist.
class LoadContext {
 public:
  using Assign = std::function<bool(Object& target, std::string& error)>;
  struct Pending {
    std::string id;
    Assign assign;
    std::string object;  // where the reference was written, for the error line
    std::string component;
    std::string field;
  };

  // Resolves `id` once the file is built; assign returns false (with an error text) on a wrong type.
  void DeferReference(std::string id, Assign assign) {
    _pending.push_back({std::move(id), std::move(assign), _object, _component, FieldPath()});
  }

  void SetOwner(std::string_view object, std::string_view component) {
    _object.assign(object);
    _component.assign(component);
    _fields.clear();
  }
  // `name` must stay valid until it is popped (the field names of the document being read).
  void PushField(std::string_view name) { _fields.push_back(name); }
  void PopField() {
    if (!_fields.empty()) _fields.pop_back();
  }
  std::string FieldPath() const {
    std::string path;
    for (const std::string_view name : _fields) {
      if (!path.empty()) path += '.';
      path += name;
    }
    return path;
  }
  // Remembers the current field path as the one that failed; the innermost failure wins.
  void NoteFailure() {
    if (_failedPath.empty()) _failedPath = FieldPath();
  }
  const std::string& FailedPath() const { return _failedPath; }
  std::vector<Pending>& PendingReferences() { return _pending; }

 private:
  std::vector<Pending> _pending;
  std::string _object;
  std::string _component;
  std::vector<std::string_view> _fields;
  std::string _failedPath;
};

}  // namespace platform
