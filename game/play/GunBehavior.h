// A turret: every `spawnTime` seconds (plus the frame that starts the next wait) it takes a bullet
// from its pool, places it at the muzzle and shows it, which launches it; `bulletLifeTime` seconds
// later the bullet goes back to the pool. Five bullets are made before the first frame.
#pragma once

#include <memory>
#include <string>

#include "game/play/ObjectPool.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/routine/Routine.h"

class GunBehavior : public platform::Component {
 public:
  static constexpr int kInitialBullets = 5;

  std::string bullet;  // the bullet's template (resource path)
  float spawnTime = 2.0f;
  platform::Ref<platform::GameObject> spawnPoint;
  float bulletLifeTime = 5.0f;
  std::unique_ptr<ObjectPool> bulletPool;
  bool isCoroutineWorking = false;

  // Bullets now in flight (shown and not yet returned).
  int BulletsOut() const { return _bulletsOut; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  platform::Routine Fire();
  platform::Routine ReturnAfterLifeTime(platform::Ref<platform::GameObject> shot);

  int _bulletsOut = 0;
};
