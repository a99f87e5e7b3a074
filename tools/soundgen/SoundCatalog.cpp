#include "tools/soundgen/SoundCatalog.h"

#include <cmath>

namespace soundgen {
namespace {

// A boot on a ball: a low thump that drops in pitch, the leather's pop and a sharp click, all from the
// very first sample.
Samples Kick() {
  const int n = SamplesFor(0.32);
  Rng rng(101);
  Samples out = Multiply(Sine(n, 165.0, 52.0, 0.11), Decay(n, 0.0015, 0.075));
  MixInto(out, Multiply(Filter(WhiteNoise(rng, n), Biquad::BandPass(1100.0, 1.1)), Decay(n, 0.0005, 0.028)),
          1.6);
  MixInto(out, Multiply(Filter(WhiteNoise(rng, n), Biquad::HighPass(2600.0)), Decay(n, 0.0, 0.006)), 0.9);
  return FadeEdges(Normalize(out, 0.9), 0.0, 0.02);
}

// The ball in the net: a soft swish of the cords, fluttering as they settle.
Samples Net() {
  const int n = SamplesFor(0.65);
  Rng rng(202);
  const Samples swish =
      Filter(Filter(WhiteNoise(rng, n), Biquad::BandPass(1900.0, 0.8)), Biquad::LowPass(5200.0));
  Samples envelope = Multiply(Decay(n, 0.025, 0.16), Wobble(rng, n, 28.0, 0.55, 1.0));
  Samples out = Multiply(swish, envelope);
  MixInto(out, Multiply(Sine(n, 120.0, 80.0, 0.08), Decay(n, 0.004, 0.05)), 0.35);
  return FadeEdges(Normalize(out, 0.7), 0.002, 0.05);
}

// The ball against a post, a wall or the keeper: a dull thud with a short ring above it.
Samples Hit() {
  const int n = SamplesFor(0.45);
  Rng rng(303);
  Samples out = Multiply(Sine(n, 110.0, 62.0, 0.06), Decay(n, 0.001, 0.07));
  MixInto(out, Multiply(Filter(WhiteNoise(rng, n), Biquad::LowPass(900.0)), Decay(n, 0.0005, 0.03)), 1.4);
  const double partials[] = {523.0, 1237.0, 1871.0};
  for (int k = 0; k < 3; ++k) {
    MixInto(out, Multiply(Sine(n, partials[k], partials[k], 0.0), Decay(n, 0.001, 0.12 - 0.03 * k)),
            0.18 / (k + 1));
  }
  return FadeEdges(Normalize(out, 0.85), 0.0, 0.04);
}

// The referee's whistle: a bright tone trilled by the pea inside, with breath around it.
Samples Whistle() {
  const int n = SamplesFor(0.85);
  Rng rng(404);
  Samples tone = Sine(n, 2850.0, 2850.0, 0.0, 27.0, 0.022);
  MixInto(tone, Sine(n, 5700.0, 5700.0, 0.0, 27.0, 0.022), 0.18);
  const Samples trill = Sine(n, 27.0, 27.0, 0.0);
  Samples rattle(static_cast<size_t>(n));
  for (size_t i = 0; i < rattle.size(); ++i) rattle[i] = 0.72 + 0.28 * trill[i];
  Samples out = Multiply(tone, rattle);
  MixInto(out, Filter(WhiteNoise(rng, n), Biquad::BandPass(2850.0, 3.0)), 0.35);
  out = Multiply(out, AttackHoldRelease(n, 0.02, 0.7, 0.1));
  return Normalize(out, 0.6);
}

// One voice of the crowd: noise shaped by two vowel formants, with its own swell.
Samples CrowdVoices(Rng& rng, int n, int voices, double lowHz, double highHz) {
  Samples out(static_cast<size_t>(n), 0.0);
  for (int v = 0; v < voices; ++v) {
    const double f1 = rng.Range(lowHz, highHz);
    const double f2 = f1 * rng.Range(1.6, 2.1);
    const Samples noise = WhiteNoise(rng, n);
    Samples voice = Filter(noise, Biquad::BandPass(f1, 4.0));
    MixInto(voice, Filter(noise, Biquad::BandPass(f2, 5.0)), 0.6);
    MixInto(out, Multiply(voice, Wobble(rng, n, rng.Range(3.0, 7.0), 0.3, 1.0)));
  }
  return out;
}

// A crowd's cheer: a roar that swells in a quarter second, peaks, and dies away, with a few voices
// whooping above it.
Samples Cheer() {
  const int n = SamplesFor(2.6);
  Rng rng(505);
  Samples roar = CrowdVoices(rng, n, 14, 420.0, 900.0);
  MixInto(roar, Filter(PinkNoise(rng, n), Biquad::BandPass(1400.0, 0.6)), 1.2);
  Samples out = Multiply(roar, AttackHoldRelease(n, 0.22, 0.75, 1.55));
  for (int w = 0; w < 5; ++w) {
    const double start = rng.Range(0.05, 0.5), length = rng.Range(0.5, 0.9);
    const int m = SamplesFor(length);
    const double from = rng.Range(320.0, 420.0);
    Samples whoop = Multiply(Sine(m, from, from * rng.Range(1.3, 1.6), length * 0.6, 5.5, 0.02),
                             AttackHoldRelease(m, 0.08, length - 0.3, 0.22));
    MixInto(out, Filter(whoop, Biquad::LowPass(2200.0)), 0.06, SamplesFor(start));
  }
  return FadeEdges(Normalize(out, 0.8), 0.004, 0.1);
}

// A pickup: two bright notes a fourth apart.
Samples Coin() {
  const int n = SamplesFor(0.3);
  Samples out = Multiply(Sine(SamplesFor(0.07), 987.8, 987.8, 0.0), Decay(SamplesFor(0.07), 0.002, 0.05));
  Samples second = Sine(SamplesFor(0.23), 1318.5, 1318.5, 0.0);
  MixInto(second, Sine(SamplesFor(0.23), 2637.0, 2637.0, 0.0), 0.2);
  MixInto(out, Multiply(second, Decay(SamplesFor(0.23), 0.002, 0.08)), 1.0, SamplesFor(0.065));
  out.resize(static_cast<size_t>(n), 0.0);
  return FadeEdges(Normalize(out, 0.6), 0.0, 0.02);
}

// One step of a counting number: a tiny high blip.
Samples Tick() {
  const int n = SamplesFor(0.045);
  Samples out = Multiply(Sine(n, 1760.0, 1500.0, 0.03), Decay(n, 0.001, 0.012));
  return FadeEdges(Normalize(out, 0.45), 0.0, 0.005);
}

// A finger on a button: a soft, short pop.
Samples Tap() {
  const int n = SamplesFor(0.07);
  Rng rng(606);
  Samples out = Multiply(Sine(n, 720.0, 320.0, 0.05), Decay(n, 0.001, 0.018));
  MixInto(out, Multiply(Filter(WhiteNoise(rng, n), Biquad::BandPass(3000.0, 1.5)), Decay(n, 0.0, 0.004)),
          0.4);
  return FadeEdges(Normalize(out, 0.5), 0.0, 0.01);
}

// An upgrade bought: a quick rising major arpeggio with a shimmer.
Samples Buy() {
  const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
  Samples out;
  for (int k = 0; k < 4; ++k) {
    const int m = SamplesFor(0.22);
    Samples note = Sine(m, notes[k], notes[k], 0.0);
    MixInto(note, Sine(m, notes[k] * 2.0, notes[k] * 2.0, 0.0), 0.15);
    MixInto(out, Multiply(note, Decay(m, 0.003, 0.07)), 1.0, SamplesFor(0.055 * k));
  }
  return FadeEdges(Normalize(out, 0.6), 0.0, 0.03);
}

// A purchase refused: two low, buzzing notes going down.
Samples Refuse() {
  Samples out;
  const double notes[] = {233.1, 185.0};
  for (int k = 0; k < 2; ++k) {
    const int m = SamplesFor(0.14);
    Samples buzz = Sine(m, notes[k], notes[k], 0.0);
    for (double& v : buzz) v = std::tanh(v * 3.0);  // a softened square
    MixInto(out, Multiply(Filter(buzz, Biquad::LowPass(1400.0)), AttackHoldRelease(m, 0.005, 0.09, 0.04)),
            1.0, SamplesFor(0.13 * k));
  }
  return FadeEdges(Normalize(out, 0.4), 0.0, 0.01);
}

// The stadium's murmur, a seamless loop: a distant crowd talking, rising and falling slowly.
Samples Ambience() {
  const double loopSeconds = 6.0, overlapSeconds = 0.6;
  const int n = SamplesFor(loopSeconds + overlapSeconds);
  Rng rng(707);
  Samples murmur = CrowdVoices(rng, n, 10, 300.0, 700.0);
  MixInto(murmur, Filter(PinkNoise(rng, n), Biquad::LowPass(900.0)), 2.0);
  murmur = Multiply(murmur, Wobble(rng, n, 0.6, 0.7, 1.0));
  return Normalize(MakeLoop(murmur, SamplesFor(loopSeconds)), 0.5);
}

}  // namespace

const std::vector<SoundRecipe>& SoundCatalog() {
  static const std::vector<SoundRecipe> catalog = {
      {"kick", "the ball is kicked: low thump, leather pop and click, from the first sample", &Kick},
      {"net", "the ball in the net: a swish of the cords", &Net},
      {"hit", "the ball against a post, a wall or the keeper: a thud with a short ring", &Hit},
      {"whistle", "the referee's trilled whistle after a missed shot", &Whistle},
      {"cheer", "the crowd cheering a goal: a roar that swells and dies away over 2.6 s", &Cheer},
      {"coin", "a pickup collected: two bright notes", &Coin},
      {"tick", "one step of the reward's count-down", &Tick},
      {"tap", "a button tapped", &Tap},
      {"buy", "an upgrade bought: a rising arpeggio", &Buy},
      {"refuse", "an upgrade the player cannot afford: two low buzzing notes", &Refuse},
      {"ambience", "the stadium's murmur, a 6 s seamless loop (music)", &Ambience},
  };
  return catalog;
}

}  // namespace soundgen
