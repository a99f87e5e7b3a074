// Instances of a template kept for reuse: a last-in-first-out stack of hidden copies. The template is
// a content file (a resource path, as Instantiate takes it); copies are made under `parent`, so they
// live and die with it. The pool never shrinks and has no upper limit.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace platform {
class GameObject;
class Transform;
}  // namespace platform

class ObjectPool {
 public:
  explicit ObjectPool(std::string prefab, platform::Transform* parent = nullptr);

  // Makes `amount` copies of the template and adds each.
  void FillThePool(int amount);
  // The most recently added copy, or a new one when the stack is empty (it joins the pool only once
  // it is returned). Either way the copy is hidden: showing it brings it to life. Null (with an Error
  // line from the loader) when the template cannot be instantiated.
  platform::GameObject* GetObjectFromPool();
  // Hides the copy and pushes it.
  void AddObjectToPool(platform::GameObject& obje);

  size_t Size() const { return pool.size(); }

  std::string prefab;
  std::vector<platform::Ref<platform::GameObject>> pool;

 private:
  platform::GameObject* MakeCopy();

  platform::Ref<platform::GameObject> _parent;
  bool _hasParent = false;
};
