// Test fixture for anything that runs in the frame loop: a ManualClock is installed and the engine is
// reset before and after each test, so every test starts from an empty scene at time zero.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Engine.h"
#include "platform/time/Clock.h"

namespace ck::test {

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<platform::ManualClock>();
    platform::Engine::SetClock(clock);
    platform::Engine::Reset();
  }
  void TearDown() override { platform::Engine::Reset(); }

  // Runs `frames` frames of exactly `seconds` each.
  void Step(int frames = 1, double seconds = 1.0 / 60) {
    for (int i = 0; i < frames; ++i) platform::Engine::StepFrame(seconds);
  }

  std::shared_ptr<platform::ManualClock> clock;
};

}  // namespace ck::test
