// A simple particle effect: a burst when it plays and a steady emission while it plays, particles
// thrown into a cone around the object's up axis, pulled by gravity, their colour and size moving
// from a start to an end value over their life. Particles live in world space, so moving the emitter
// leaves them where they were born.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class ParticleSystem : public Component {
 public:
  struct Particle {
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
  };

  bool playOnAwake = true;
  bool looping = false;
  float duration = 1.0f;      // one cycle; a looping system bursts again at each cycle
  int burstCount = 20;        // particles at the start of a cycle
  float emissionRate = 0.0f;  // particles per second while playing
  float startLifetime = 1.0f;
  float startSpeed = 3.0f;
  float speedVariation = 0.5f;  // fraction: speeds spread over [1 - v, 1] times startSpeed
  float spreadAngle = 35.0f;    // degrees from the up axis
  float startSize = 0.25f;
  float endSize = 0.05f;
  Color startColor{1.0f, 0.85f, 0.2f, 1.0f};
  Color endColor{1.0f, 0.5f, 0.1f, 0.0f};
  float gravityModifier = 1.0f;  // times (0, -9.81, 0)
  int maxParticles = 256;
  bool useUnscaledTime = false;

  void Play();   // starts a cycle: clears nothing, bursts, emits from now on
  void Stop();   // stops emitting; living particles finish their lives
  void Clear();  // removes every particle
  void Emit(int count);
  bool IsPlaying() const { return _playing; }
  // Playing, or particles still alive.
  bool IsAlive() const { return _playing || !_particles.empty(); }

  const std::vector<Particle>& Particles() const { return _particles; }
  size_t ParticleCount() const { return _particles.size(); }
  // Colour and size of a particle at its current age.
  Color ColorOf(const Particle& particle) const;
  float SizeOf(const Particle& particle) const;

  // Advances the simulation; the engine calls it from Update with the frame's delta.
  void Simulate(float deltaSeconds);

  static const std::vector<ParticleSystem*>& AllEnabled();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  float Random01();
  void SpawnOne();

  std::vector<Particle> _particles;
  bool _playing = false;
  float _cycleTime = 0.0f;
  float _emissionDebt = 0.0f;
  std::uint32_t _randomState = 0x9E3779B9u;
};

}  // namespace platform
