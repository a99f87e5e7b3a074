/*
 * Simulates particles on the CPU and keeps a process-wide list of the enabled systems. Each Update
 * ages, moves and removes the live particles first, then emits new ones, so a fresh particle
 * starts the frame at age zero. Play restarts the cycle and fires a burst, while Stop only ends
 * emission and lets live particles run out. Color and size are not stored per particle but blended
 * from age on request.
 */
#include "platform/scene3d/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/GameObject.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

constexpr float kGravity = 9.81f;

std::vector<ParticleSystem*>& Registry() {
  static std::vector<ParticleSystem*> systems;
  return systems;
}

float LifeFraction(const ParticleSystem::Particle& particle) {
  // A lifetime of zero or less counts as fully aged, which also avoids dividing by zero.
  return particle.lifetime > 0.0f ? std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

const std::vector<ParticleSystem*>& ParticleSystem::AllEnabled() {
  return Registry();
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() {
  Registry().push_back(this);
}

void ParticleSystem::OnDisable() {
  std::erase(Registry(), this);
}

void ParticleSystem::Update() {
  Simulate(useUnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime());
}

void ParticleSystem::Play() {
  _playing = true;
  _cycleTime = 0.0f;
  _emissionDebt = 0.0f;
  Emit(burstCount);
}

void ParticleSystem::Stop() {
  _playing = false;
}

void ParticleSystem::Clear() {
  _particles.clear();
}

void ParticleSystem::Emit(int count) {
  // Once maxParticles are alive the rest of the request is dropped, not queued for later.
  for (int i = 0; i < count && static_cast<int>(_particles.size()) < maxParticles; ++i) SpawnOne();
}

Color ParticleSystem::ColorOf(const Particle& particle) const {
  return glm::mix(startColor, endColor, LifeFraction(particle));
}

float ParticleSystem::SizeOf(const Particle& particle) const {
  return glm::mix(startSize, endSize, LifeFraction(particle));
}

void ParticleSystem::Simulate(float deltaSeconds) {
  if (deltaSeconds <= 0.0f) return;
  const Vec3 gravity{0.0f, -kGravity * gravityModifier, 0.0f};
  for (Particle& particle : _particles) {
    particle.age += deltaSeconds;
    // Velocity changes before position, so this step's gravity already affects this step's
    // movement.
    particle.velocity += gravity * deltaSeconds;
    particle.position += particle.velocity * deltaSeconds;
  }
  std::erase_if(_particles, [](const Particle& particle) { return particle.age >= particle.lifetime; });

  if (!_playing) return;
  // The fraction of a particle left over carries to the next step: a rate of 10 over 0.25 s adds
  // 2.5, so two are emitted and 0.5 stays. Without it, low rates at short frames would never emit.
  _emissionDebt += emissionRate * deltaSeconds;
  const int due = static_cast<int>(_emissionDebt);
  _emissionDebt -= static_cast<float>(due);
  Emit(due);
  _cycleTime += deltaSeconds;
  if (_cycleTime < duration) return;
  if (looping && duration > 0.0f) {
    // Keeps the overshoot so that cycles do not drift: 2.1 s into a 2 s cycle restarts at 0.1 s. A
    // step spanning several cycles still gives one burst.
    _cycleTime = std::fmod(_cycleTime, duration);
    Emit(burstCount);
  } else {
    _playing = false;
  }
}

float ParticleSystem::Random01() {
  // xorshift32: cheap, and the same effect looks the same on every run.
  _randomState ^= _randomState << 13;
  _randomState ^= _randomState >> 17;
  _randomState ^= _randomState << 5;
  // The top 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(_randomState >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::SpawnOne() {
  const Transform& transform = GetTransform();
  // The square root keeps directions from crowding around the axis. With a spread of 30 degrees, a
  // random value of 0.25 gives 15 degrees, not 7.5.
  const float polar = glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f)) * std::sqrt(Random01());
  const float azimuth = glm::two_pi<float>() * Random01();
  const Vec3 local{std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)};
  const Vec3 direction = glm::normalize(transform.Rotation() * local);
  const float speed = startSpeed * (1.0f - std::clamp(speedVariation, 0.0f, 1.0f) * Random01());
  _particles.push_back({transform.Position(), direction * speed, 0.0f, std::max(startLifetime, 1e-3f)});
}

}  // namespace platform
