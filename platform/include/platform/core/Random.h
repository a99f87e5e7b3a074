// The process-wide source of random numbers for the game: effects that vary from run to run (which
// compliment is shown, how far a coin flies out) draw from here, so that one SetSeed makes a run repeat
// exactly, as a replay needs. It starts seeded from the system.
//
// The numbers come from a 32-bit Mersenne Twister with our own mapping to ranges (the standard
// distributions may differ between library versions), so a seed gives the same numbers everywhere.
#pragma once

#include <cstdint>

namespace platform {

class Random {
 public:
  // Restarts the sequence: the same seed gives the same numbers afterwards.
  static void SetSeed(uint32_t seed);
  // Seeds from the system, as at start.
  static void SeedFromSystem();

  // A number in [min, max); min when the range is empty or reversed.
  static float Range(float min, float max);
  // A whole number in [min, maxExclusive); min when the range is empty or reversed.
  static int RangeInt(int min, int maxExclusive);
  // The next raw 32-bit number.
  static uint32_t Next();
};

}  // namespace platform
