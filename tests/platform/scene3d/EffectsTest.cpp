// Particles and trails through the real frame loop with a manual clock.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/TrailRenderer.h"
#include "platform/time/Time.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

using EffectsTest = ck::test::EngineFixture;

TEST_F(EffectsTest, BurstPlaysOnCreationAgesOutAndFadesOverLife) {
  GameObject& object = GameObject::Create("Coins");
  object.GetTransform().SetPosition({0, 1, 0});
  auto& particles = object.AddComponent<ParticleSystem>();
  // The burst comes out inside AddComponent, before any frame has run.
  EXPECT_EQ(particles.ParticleCount(), static_cast<size_t>(particles.burstCount));
  // The particles already exist at this point, so ColorOf has to blend the system's present
  // colours rather than ones stored at birth.
  particles.startColor = {1, 0, 0, 1};
  particles.endColor = {0, 0, 1, 0};
  // Without gravity a particle flies straight, which makes speed times time a valid bound on its
  // distance below.
  particles.gravityModifier = 0.0f;

  Step(30, 1.0 / 60);  // half of the one-second life
  ASSERT_FALSE(particles.Particles().empty());
  const auto& p = particles.Particles().front();
  EXPECT_NEAR(p.age, 0.5f, 1e-3f);
  // Red goes from 1 to 0 over the life, so half the life leaves 0.5; alpha does the same.
  EXPECT_NEAR(particles.ColorOf(p).r, 0.5f, 1e-2f);
  EXPECT_NEAR(particles.ColorOf(p).a, 0.5f, 1e-2f);
  EXPECT_NEAR(particles.SizeOf(p), (particles.startSize + particles.endSize) / 2, 1e-2f);
  // Thrown into the cone around up, at most startSpeed.
  const Vec3 travelled = p.position - Vec3{0, 1, 0};
  EXPECT_GT(travelled.y, 0.0f);
  EXPECT_LE(glm::length(travelled), particles.startSpeed * 0.5f + 1e-3f);

  // 61 frames in all, about 1.017 seconds. The extra frame keeps the result from hanging on
  // whether sixty rounded steps add up to exactly one second.
  Step(31, 1.0 / 60);
  EXPECT_EQ(particles.ParticleCount(), 0u);
  EXPECT_FALSE(particles.IsAlive()) << "a one-shot system ends after its cycle";
}

TEST_F(EffectsTest, EmissionRateLoopingCapAndTimeScale) {
  auto& particles = GameObject::Create("Fountain").AddComponent<ParticleSystem>();
  // Removes the burst made on creation, so that the counts below come from the emission rate
  // alone.
  particles.Clear();
  particles.burstCount = 0;
  particles.emissionRate = 30.0f;
  particles.looping = true;
  // Longer than the whole test, so no particle dies and the count equals the number emitted.
  particles.startLifetime = 10.0f;
  particles.maxParticles = 50;
  particles.Play();
  Step(60, 1.0 / 60);
  EXPECT_EQ(particles.ParticleCount(), 30u);
  // Uncapped, three seconds at 30 per second would give 90.
  Step(120, 1.0 / 60);
  EXPECT_EQ(particles.ParticleCount(), 50u) << "capped";
  EXPECT_TRUE(particles.IsPlaying());

  particles.Clear();
  // Frames still step, but scaled time does not advance, so nothing is emitted until the system
  // switches to unscaled time.
  Time::SetTimeScale(0.0f);
  Step(60, 1.0 / 60);
  EXPECT_EQ(particles.ParticleCount(), 0u) << "scaled time stopped";
  particles.useUnscaledTime = true;
  Step(60, 1.0 / 60);
  EXPECT_EQ(particles.ParticleCount(), 30u);
  // Stop ends emission only: ten more frames would have added five particles, while those in
  // flight remain.
  particles.Stop();
  Step(10, 1.0 / 60);
  EXPECT_EQ(particles.ParticleCount(), 30u);
}

TEST_F(EffectsTest, TrailLaysPointsAsItMovesAndForgetsThemAfterItsTime) {
  GameObject& painter = GameObject::Create("Painter");
  auto& trail = painter.AddComponent<TrailRenderer>();
  trail.time = 0.5f;
  trail.minVertexDistance = 0.1f;
  Step();
  ASSERT_EQ(trail.Points().size(), 1u);
  painter.GetTransform().SetPosition({0.05f, 0, 0});
  Step();
  EXPECT_EQ(trail.Points().size(), 1u) << "closer than minVertexDistance";
  // Each position is 0.2 from the last, above the 0.1 minimum, so five points join the first one.
  for (int i = 1; i <= 5; ++i) {
    painter.GetTransform().SetPosition({0.2f * i, 0, 0});
    Step();
  }
  EXPECT_EQ(trail.Points().size(), 6u);
  // New points go to the back, so the front is the oldest and furthest through its time.
  EXPECT_LT(trail.AgeFraction(trail.Points().back()), trail.AgeFraction(trail.Points().front()));
  // 40 frames are about 0.67 seconds, past the trail's 0.5.
  Step(40, 1.0 / 60);  // standing still: every old point expires; the head is laid again
  ASSERT_EQ(trail.Points().size(), 1u);
  EXPECT_EQ(trail.Points()[0].position, (Vec3{1.0f, 0, 0}));

  painter.GetTransform().SetPosition({5, 0, 0});
  Step();
  // The jump happens while the trail is off and no frame runs in between, so the toggle itself
  // must drop the old points.
  trail.SetEnabled(false);
  painter.GetTransform().SetPosition({-5, 0, 0});
  trail.SetEnabled(true);
  Step();
  ASSERT_EQ(trail.Points().size(), 1u) << "re-enabling starts afresh, no streak across the jump";
  EXPECT_EQ(trail.Points()[0].position, (Vec3{-5, 0, 0}));
  trail.Clear();
  EXPECT_TRUE(trail.Points().empty());
}

}  // namespace
}  // namespace platform
