/*
 * Hands out hidden copies of one template, the last returned first, and makes a new one through
 * MakeCopy when none is left. Only AddObjectToPool puts a copy on the stack.
 */
#include "game/play/ObjectPool.h"

#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"

ObjectPool::ObjectPool(std::string prefabPath, platform::Transform* parent)
    : prefab(std::move(prefabPath)), _hasParent(parent != nullptr) {
  // `_hasParent` records that a parent was given, so MakeCopy can tell a pool that never had one
  // from a pool whose parent was destroyed since.
  if (parent) _parent = &parent->GetGameObject();
}

platform::GameObject* ObjectPool::MakeCopy() {
  platform::GameObject* parent = _parent.Get();
  if (_hasParent && parent == nullptr) return nullptr;  // what the copies belong to is gone
  platform::GameObject* copy = platform::Instantiate(prefab, parent ? &parent->GetTransform() : nullptr);
  if (copy) copy->SetActive(false);
  return copy;
}

void ObjectPool::FillThePool(int amount) {
  for (int i = 0; i < amount; ++i) {
    if (platform::GameObject* copy = MakeCopy()) AddObjectToPool(*copy);
  }
}

platform::GameObject* ObjectPool::GetObjectFromPool() {
  while (!pool.empty()) {
    platform::Ref<platform::GameObject> top = pool.back();
    pool.pop_back();
    if (top) return top.Get();  // a copy destroyed with its parent is skipped
  }
  return MakeCopy();
}

void ObjectPool::AddObjectToPool(platform::GameObject& obje) {
  obje.SetActive(false);
  pool.emplace_back(&obje);
}
