// The building blocks of the game's sounds: a seeded noise source, oscillators, filters and
// envelopes over plain sample buffers. Everything is computed in double precision from fixed seeds,
// so a sound comes out the same, sample for sample, on every run.
#pragma once

#include <cstdint>
#include <vector>

namespace soundgen {

constexpr int kSampleRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// xorshift64*: small, fast and the same everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : _state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  std::uint64_t Next();
  double Uniform();                       // [0, 1)
  double Range(double low, double high);  // [low, high)
  double Signed() { return Range(-1.0, 1.0); }

 private:
  std::uint64_t _state;
};

int SamplesFor(double seconds);
double TimeOf(int sample);

// Second-order band-pass (constant peak gain), low-pass and high-pass sections.
class Biquad {
 public:
  static Biquad BandPass(double centreHz, double q);
  static Biquad LowPass(double cutoffHz, double q = 0.7071);
  static Biquad HighPass(double cutoffHz, double q = 0.7071);
  double Process(double x);

 private:
  double _b0 = 1, _b1 = 0, _b2 = 0, _a1 = 0, _a2 = 0;
  double _x1 = 0, _x2 = 0, _y1 = 0, _y2 = 0;
};

Samples WhiteNoise(Rng& rng, int count);
// Noise whose level falls about 3 dB an octave (Paul Kellet's economy filter).
Samples PinkNoise(Rng& rng, int count);
Samples Filter(const Samples& in, Biquad filter);

// A sine whose frequency glides exponentially from `startHz` to `endHz` over `glideSeconds`, then
// holds; `vibratoHz`/`vibratoDepth` (a fraction of the frequency) wobble it.
Samples Sine(int count, double startHz, double endHz, double glideSeconds, double vibratoHz = 0.0,
             double vibratoDepth = 0.0);

// Envelopes, one value per sample.
Samples Decay(int count, double attackSeconds, double decaySeconds);  // linear rise, exponential fall
Samples AttackHoldRelease(int count, double attackSeconds, double holdSeconds, double releaseSeconds);
// Slow random wobble between `low` and `high`, changing about `rateHz` times a second, smoothly.
Samples Wobble(Rng& rng, int count, double rateHz, double low, double high);

Samples Multiply(const Samples& a, const Samples& b);
// Adds `b` times `gain` into `a` starting at sample `offset` (`a` grows when needed).
void MixInto(Samples& a, const Samples& b, double gain = 1.0, int offset = 0);
Samples Scale(const Samples& a, double gain);
// Scales so that the largest magnitude is `peak`.
Samples Normalize(const Samples& a, double peak);
// Fades the first and last few milliseconds so a sound starts and stops without a click.
Samples FadeEdges(const Samples& a, double inSeconds, double outSeconds);
// Makes a seamless loop of length `loopSamples` from a longer buffer: the part past the loop's end is
// cross-faded into its start.
Samples MakeLoop(const Samples& a, int loopSamples);

// 16-bit samples, rounded, clipped at full scale.
std::vector<std::int16_t> ToPcm16(const Samples& a);

}  // namespace soundgen
