// A pickup's life while it waits for the ball: it spins, bobs and pulses (each when switched on), and
// bursts when the ball collects it (the ball hides it).
//
// The bob moves a fixed step every frame along the pickup's own z axis, reversing every other phase
// (+, -, -, +, +, ...), so it swings evenly about where it started; the pulse eases the scale toward
// one limit and then the other, switching every `scaleRate` seconds.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform {
class ParticleSystem;
}

class CollectableAnimation : public platform::Component {
 public:
  bool isAnimated = true;
  bool isRotating = true;
  bool isFloating = true;
  bool isScaling = false;
  platform::Vec3 rotationAngle{0.0f, 0.0f, 90.0f};
  float rotationSpeed = 1.0f;
  float floatSpeed = 0.004f;
  bool goingUp = true;
  float floatRate = 1.0f;
  float floatTimer = 0.0f;
  platform::Vec3 startScale{1.0f};
  platform::Vec3 endScale{1.15f};
  bool scalingUp = true;
  float scaleSpeed = 2.0f;
  float scaleRate = 0.6f;
  float scaleTimer = 0.0f;
  platform::Ref<platform::ParticleSystem> explosionParticle;

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  void Spin(float deltaTime);
  void Bob(float deltaTime);
  void Pulse(float deltaTime);
};
