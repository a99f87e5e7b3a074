#include "game/play/GunBehavior.h"

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/routine/Waits.h"

void GunBehavior::Awake() {
  // The copies belong to what the turret belongs to, so they go when its sub-level goes.
  bulletPool = std::make_unique<ObjectPool>(bullet, GetTransform().Parent());
}

void GunBehavior::Start() {
  bulletPool->FillThePool(kInitialBullets);
}

void GunBehavior::OnDisable() {
  // Its routines end with it; a turret shown again fires again.
  isCoroutineWorking = false;
}

void GunBehavior::Update() {
  if (!isCoroutineWorking) StartRoutine(Fire());
}

platform::Routine GunBehavior::Fire() {
  isCoroutineWorking = true;
  co_await platform::WaitSeconds{spawnTime};
  platform::GameObject* shot = bulletPool->GetObjectFromPool();
  if (shot) {
    platform::Transform& muzzle = spawnPoint ? spawnPoint->GetTransform() : GetTransform();
    shot->GetTransform().SetPosition(muzzle.Position());
    shot->GetTransform().SetRotation(muzzle.Rotation());
    shot->SetActive(true);
    ++_bulletsOut;
    StartRoutine(ReturnAfterLifeTime(shot));
  }
  isCoroutineWorking = false;
}

platform::Routine GunBehavior::ReturnAfterLifeTime(platform::Ref<platform::GameObject> shot) {
  co_await platform::WaitSeconds{bulletLifeTime};
  --_bulletsOut;
  if (shot) bulletPool->AddObjectToPool(*shot);
}
