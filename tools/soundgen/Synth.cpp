/*
 * Builds sounds out of buffers of doubles: oscillators and noise give the raw signal, filters
 * colour it, envelopes multiplied in shape it, and ToPcm16 turns the finished mix into 16-bit
 * samples. Most steps return a new buffer, while MixInto changes its first one in place. Levels
 * may pass 1.0 on the way, so a recipe normalises before the conversion, which would otherwise
 * clip. Random steps draw from the caller's generator, so the same seed repeats a sound only while
 * the order and number of draws stay the same.
 */
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

// A xorshift generator whose multiplication scrambles the output only. The state must not be zero,
// since shifts and xors would keep it there for good.
std::uint64_t Rng::Next() {
  _state ^= _state >> 12;
  _state ^= _state << 25;
  _state ^= _state >> 27;
  return _state * 0x2545F4914F6CDD1Dull;
}

double Rng::Uniform() {
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
  // can be 0 but stays below 1.
  return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::Range(double low, double high) {
  return low + (high - low) * Uniform();
}

int SamplesFor(double seconds) {
  // Rounds to the nearest sample: at 22,050 Hz, 0.045 s is 992.25 and gives 992.
  return static_cast<int>(std::lround(seconds * kSampleRate));
}

double TimeOf(int sample) {
  return static_cast<double>(sample) / kSampleRate;
}

// Dividing by a0 here spares Process a division per sample. The gain is 1 at the centre, and a
// higher q narrows the band.
Biquad Biquad::BandPass(double centreHz, double q) {
  const double w = 2.0 * kPi * centreHz / kSampleRate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  Biquad f;
  f._b0 = alpha / a0;
  f._b1 = 0.0;
  f._b2 = -alpha / a0;
  f._a1 = -2.0 * std::cos(w) / a0;
  f._a2 = (1.0 - alpha) / a0;
  return f;
}

Biquad Biquad::LowPass(double cutoffHz, double q) {
  const double w = 2.0 * kPi * cutoffHz / kSampleRate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double c = std::cos(w);
  const double a0 = 1.0 + alpha;
  Biquad f;
  // These weights give a constant input a gain of exactly 1.
  f._b0 = (1.0 - c) / 2.0 / a0;
  f._b1 = (1.0 - c) / a0;
  f._b2 = f._b0;
  f._a1 = -2.0 * c / a0;
  f._a2 = (1.0 - alpha) / a0;
  return f;
}

Biquad Biquad::HighPass(double cutoffHz, double q) {
  const double w = 2.0 * kPi * cutoffHz / kSampleRate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double c = std::cos(w);
  const double a0 = 1.0 + alpha;
  Biquad f;
  f._b0 = (1.0 + c) / 2.0 / a0;
  // The negative middle weight cancels the outer two for a constant input, so any offset is
  // removed.
  f._b1 = -(1.0 + c) / a0;
  f._b2 = f._b0;
  f._a1 = -2.0 * c / a0;
  f._a2 = (1.0 - alpha) / a0;
  return f;
}

double Biquad::Process(double x) {
  const double y = _b0 * x + _b1 * _x1 + _b2 * _x2 - _a1 * _y1 - _a2 * _y2;
  // The older value must move first, or it would be overwritten before it is saved.
  _x2 = _x1;
  _x1 = x;
  _y2 = _y1;
  _y1 = y;
  return y;
}

Samples WhiteNoise(Rng& rng, int count) {
  Samples out(static_cast<size_t>(count));
  for (double& v : out) v = rng.Signed();
  return out;
}

Samples PinkNoise(Rng& rng, int count) {
  Samples out(static_cast<size_t>(count));
  double b0 = 0, b1 = 0, b2 = 0;
  for (double& v : out) {
    const double white = rng.Signed();
    // Three running sums with long to short memories add up to noise that weakens towards the high
    // frequencies.
    b0 = 0.99765 * b0 + white * 0.0990460;
    b1 = 0.96300 * b1 + white * 0.2965164;
    b2 = 0.57000 * b2 + white * 1.0526913;
    v = (b0 + b1 + b2 + white * 0.1848) * 0.25;
  }
  return out;
}

// The filter comes by value, so the history it builds up here does not reach the caller's copy.
Samples Filter(const Samples& in, Biquad filter) {
  Samples out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = filter.Process(in[i]);
  return out;
}

Samples Sine(int count, double startHz, double endHz, double glideSeconds, double vibratoHz,
             double vibratoDepth) {
  Samples out(static_cast<size_t>(count));
  double phase = 0.0;
  for (int i = 0; i < count; ++i) {
    const double t = TimeOf(i);
    const double g = glideSeconds > 0.0 ? std::min(t / glideSeconds, 1.0) : 1.0;
    // Glides by ratio, as pitch is heard: halfway from 165 to 52 Hz is about 93 Hz, not 108.5.
    // Both frequencies must be above zero; without a glide the end pitch holds from the start.
    double hz = startHz * std::pow(endHz / startHz, g);
    if (vibratoHz > 0.0) hz *= 1.0 + vibratoDepth * std::sin(2.0 * kPi * vibratoHz * t);
    out[static_cast<size_t>(i)] = std::sin(phase);
    // Adding up the phase keeps the wave unbroken while the pitch moves.
    phase += 2.0 * kPi * hz / kSampleRate;
    if (phase > 2.0 * kPi) phase -= 2.0 * kPi;
  }
  return out;
}

Samples Decay(int count, double attackSeconds, double decaySeconds) {
  Samples out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double t = TimeOf(i);
    const double rise = attackSeconds > 0.0 ? std::min(t / attackSeconds, 1.0) : 1.0;
    // One decay time after the attack the level is down to about 0.37; it never quite reaches
    // zero.
    const double fall = t > attackSeconds ? std::exp(-(t - attackSeconds) / decaySeconds) : 1.0;
    out[static_cast<size_t>(i)] = rise * fall;
  }
  return out;
}

Samples AttackHoldRelease(int count, double attackSeconds, double holdSeconds, double releaseSeconds) {
  Samples out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double t = TimeOf(i);
    double v = 1.0;
    if (t < attackSeconds) {
      v = t / attackSeconds;
    } else if (t > attackSeconds + holdSeconds) {
      // Without the floor, v would turn negative after the release and the curve below would grow
      // again: -1 gives 5.
      v = std::max(0.0, 1.0 - (t - attackSeconds - holdSeconds) / releaseSeconds);
    }
    out[static_cast<size_t>(i)] = v * v * (3.0 - 2.0 * v);  // smooth steps at both ends
  }
  return out;
}

Samples Wobble(Rng& rng, int count, double rateHz, double low, double high) {
  Samples out(static_cast<size_t>(count));
  // At 28 Hz this is 787 samples per random target; the minimum of 1 keeps the modulo below valid.
  const int step = std::max(1, static_cast<int>(kSampleRate / rateHz));
  double from = rng.Range(low, high), to = rng.Range(low, high);
  for (int i = 0; i < count; ++i) {
    if (i % step == 0 && i > 0) {
      // Each stretch starts where the last one ended, so the level does not jump.
      from = to;
      to = rng.Range(low, high);
    }
    const double t = static_cast<double>(i % step) / step;
    const double s = t * t * (3.0 - 2.0 * t);
    out[static_cast<size_t>(i)] = from + (to - from) * s;
  }
  return out;
}

Samples Multiply(const Samples& a, const Samples& b) {
  // The shorter input sets the length.
  Samples out(std::min(a.size(), b.size()));
  for (size_t i = 0; i < out.size(); ++i) out[i] = a[i] * b[i];
  return out;
}

void MixInto(Samples& a, const Samples& b, double gain, int offset) {
  const size_t start = static_cast<size_t>(std::max(0, offset));
  // Grows the target to fit, so a mix can start from an empty buffer.
  if (a.size() < start + b.size()) a.resize(start + b.size(), 0.0);
  for (size_t i = 0; i < b.size(); ++i) a[start + i] += b[i] * gain;
}

Samples Scale(const Samples& a, double gain) {
  Samples out(a);
  for (double& v : out) v *= gain;
  return out;
}

Samples Normalize(const Samples& a, double peak) {
  double largest = 0.0;
  for (double v : a) largest = std::max(largest, std::abs(v));
  // Silence comes back unchanged, as it has no peak to divide by.
  return largest > 0.0 ? Scale(a, peak / largest) : a;
}

Samples FadeEdges(const Samples& a, double inSeconds, double outSeconds) {
  Samples out(a);
  const int in = SamplesFor(inSeconds), tail = SamplesFor(outSeconds);
  const int n = static_cast<int>(out.size());
  // The outermost sample gets gain 0; a fade of zero samples skips its loop and so the division.
  for (int i = 0; i < std::min(in, n); ++i) out[static_cast<size_t>(i)] *= static_cast<double>(i) / in;
  for (int i = 0; i < std::min(tail, n); ++i)
    out[static_cast<size_t>(n - 1 - i)] *= static_cast<double>(i) / tail;
  return out;
}

Samples MakeLoop(const Samples& a, int loopSamples) {
  // The input must hold at least loopSamples, and the overlap must not exceed them. Output sample
  // 0 is the input's sample loopSamples, so the wrap from the end continues the recording.
  const int overlap = static_cast<int>(a.size()) - loopSamples;
  Samples out(a.begin(), a.begin() + loopSamples);
  for (int i = 0; i < overlap; ++i) {
    // Equal-power cross-fade: the tail fades out over the head as the head fades in.
    const double t = static_cast<double>(i) / overlap;
    const double tailGain = std::cos(t * kPi / 2.0), headGain = std::sin(t * kPi / 2.0);
    out[static_cast<size_t>(i)] =
        out[static_cast<size_t>(i)] * headGain + a[static_cast<size_t>(loopSamples + i)] * tailGain;
  }
  return out;
}

std::vector<std::int16_t> ToPcm16(const Samples& a) {
  std::vector<std::int16_t> out(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Clamping comes first, so loud peaks flatten instead of wrapping round; -1.0 becomes -32767.
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(a[i], -1.0, 1.0) * 32767.0));
  }
  return out;
}

}  // namespace soundgen
