#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Synth.h"

namespace makedata {

namespace {

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// A sound `length` seconds long whose sample at t seconds is sample(t),
// normalised to `peak`.
template <typename Sample>
Wave Synthesise(float length, float peak, Sample sample) {
  Wave out(Samples(length), 0.0f);
  for (size_t i = 0; i < out.size(); ++i) out[i] = sample(float(i) / kSampleRate);
  NormalisePeak(out, peak);
  return out;
}

// Adds strike(t) to the sound from `start` seconds on, for t up to
// `duration` seconds.
template <typename Strike>
void AddStrike(Wave& out, size_t start, float duration, Strike strike) {
  for (size_t i = start; i < out.size(); ++i) {
    const float t = float(i - start) / kSampleRate;
    if (t > duration) break;
    out[i] += strike(t);
  }
}

// Fades the ends of a sound made of strikes, so that it starts and stops
// without a click.
void FadeEnds(Wave& out, float length) {
  for (size_t i = 0; i < out.size(); ++i) out[i] *= Envelope(float(i) / kSampleRate, length, 0.0f, 0.0f);
}

// Band-limited sawtooth step correction (polyBLEP), so high cries do not alias.
float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

// A cry: a buzzing or smooth source with a pitch contour, shaped by two
// gliding formants, in one or more syllables.
struct Voice {
  float length;                   // seconds
  int syllables;
  float gap;                      // silent share at the end of each syllable
  float pitchFrom, pitchPeak, pitchTo, peakAt;
  float vibratoRate, vibratoDepth;
  float f1From, f1To, f2From, f2To;
  float breath;                   // noise in the source
  float buzz;                     // 0 sine-like .. 1 sawtooth
  float syllableDrop;             // pitch factor from one syllable to the next
  float roughness;                // growl: fast amplitude flutter
};

Wave Cry(const Voice& v, uint32_t seed) {
  Wave out(Samples(v.length), 0.0f);
  Noise noise(seed);
  Biquad formant1 = Biquad::BandPass(v.f1From, 5.0f), formant2 = Biquad::BandPass(v.f2From, 6.0f);
  Biquad body = Biquad::LowPass(4000.0f, 0.7f);
  const size_t slot = out.size() / size_t(v.syllables);
  const size_t voiced = size_t(slot * (1.0f - v.gap));
  float phase = 0.0f;
  for (int s = 0; s < v.syllables; ++s) {
    const float drop = std::pow(v.syllableDrop, float(s));
    for (size_t i = 0; i < voiced; ++i) {
      const float u = float(i) / voiced;  // 0..1 through the syllable
      const float t = float(s * slot + i) / kSampleRate;
      float pitch = u < v.peakAt ? Lerp(v.pitchFrom, v.pitchPeak, Smooth(u / v.peakAt))
                                 : Lerp(v.pitchPeak, v.pitchTo, Smooth((u - v.peakAt) / (1.0f - v.peakAt)));
      pitch *= drop * (1.0f + v.vibratoDepth * std::sin(kTwoPi * v.vibratoRate * t));
      const float dt = std::min(0.45f, pitch / kSampleRate);
      phase += dt;
      phase -= std::floor(phase);
      const float saw = 2.0f * phase - 1.0f - PolyBlep(phase, dt);
      const float source = Lerp(std::sin(kTwoPi * phase), saw, v.buzz) + v.breath * noise.Next();
      if (i % 32 == 0) {
        formant1.RetuneBandPass(Lerp(v.f1From, v.f1To, u), 5.0f);
        formant2.RetuneBandPass(Lerp(v.f2From, v.f2To, u), 6.0f);
      }
      float y = 1.2f * formant1.Process(source) + 0.8f * formant2.Process(source) + 0.25f * source;
      y = body.Process(y);
      const float flutter = 1.0f - v.roughness * 0.5f * (1.0f + std::sin(kTwoPi * 47.0f * t));
      const float attack = std::min(1.0f, u * voiced / (0.015f * kSampleRate));
      const float release = std::min(1.0f, (1.0f - u) / 0.3f);
      out[s * slot + i] = y * flutter * attack * Smooth(release);
    }
  }
  // Even out loudness: thin whistles and full growls should sound about as loud.
  double energy = 0.0;
  float peak = 0.0f;
  for (float x : out) energy += double(x) * x, peak = std::max(peak, std::fabs(x));
  const float rms = float(std::sqrt(energy / std::max<size_t>(1, out.size())));
  if (rms > 0.0f) {
    const float gain = std::min(0.22f / rms, 0.9f / peak);
    for (float& x : out) x *= gain;
  }
  return out;
}

// One voice per animal (rows 1 to 30, in the order of the track) and the pilot (row 0).
const Voice kVoices[31] = {
    // length syl gap  from  peak   to  peakAt vibR vibD  f1a   f1b   f2a   f2b  breath buzz drop rough
    {0.70f, 1, 0.05f, 200, 260, 130, 0.25f, 5, 0.02f, 500, 750, 900, 1200, 0.05f, 0.6f, 1.0f, 0.0f},      // pilot
    {0.60f, 2, 0.25f, 330, 360, 260, 0.20f, 0, 0.00f, 800, 700, 1700, 1500, 0.15f, 1.0f, 0.95f, 0.4f},    // duck
    {0.90f, 1, 0.05f, 380, 400, 360, 0.30f, 7, 0.06f, 750, 800, 1200, 1300, 0.10f, 0.8f, 1.0f, 0.3f},     // sheep
    {0.55f, 2, 0.35f, 300, 330, 170, 0.15f, 0, 0.00f, 500, 400, 1000, 900, 0.35f, 0.9f, 0.9f, 0.2f},      // dog
    {0.60f, 2, 0.30f, 230, 300, 200, 0.40f, 0, 0.00f, 400, 600, 1400, 1000, 0.30f, 1.0f, 1.0f, 0.6f},     // piglet
    {0.90f, 1, 0.05f, 130, 160, 110, 0.50f, 3, 0.02f, 350, 450, 800, 700, 0.05f, 0.4f, 1.0f, 0.2f},       // bear
    {0.40f, 2, 0.30f, 1200, 1600, 1300, 0.30f, 0, 0.00f, 2000, 2200, 3500, 3500, 0.10f, 0.2f, 1.05f, 0.0f},  // rabbit
    {0.80f, 2, 0.20f, 90, 110, 80, 0.30f, 0, 0.00f, 300, 300, 700, 700, 0.10f, 0.5f, 0.95f, 0.3f},        // ostrich
    {0.80f, 1, 0.05f, 80, 95, 60, 0.20f, 0, 0.00f, 350, 300, 600, 500, 0.30f, 1.0f, 1.0f, 0.7f},          // hippo
    {0.50f, 2, 0.20f, 500, 560, 450, 0.30f, 9, 0.05f, 900, 800, 1800, 1600, 0.10f, 0.6f, 1.0f, 0.1f},     // gazelle
    {0.45f, 3, 0.35f, 2200, 2600, 2000, 0.40f, 0, 0.00f, 2600, 2600, 4200, 4200, 0.05f, 0.1f, 1.0f, 0.0f},  // mouse
    {0.80f, 1, 0.05f, 450, 700, 380, 0.35f, 5, 0.02f, 400, 900, 2300, 1200, 0.05f, 0.7f, 1.0f, 0.0f},     // cat
    {1.20f, 1, 0.05f, 110, 130, 95, 0.30f, 2, 0.01f, 350, 550, 700, 900, 0.08f, 0.9f, 1.0f, 0.1f},        // cow
    {0.60f, 4, 0.40f, 600, 700, 500, 0.20f, 0, 0.00f, 800, 700, 1800, 1600, 0.20f, 0.9f, 0.97f, 0.1f},    // hen
    {0.50f, 2, 0.30f, 800, 1100, 600, 0.20f, 0, 0.00f, 1100, 900, 2400, 2000, 0.20f, 0.8f, 0.9f, 0.2f},   // fox
    {0.55f, 2, 0.25f, 140, 150, 120, 0.50f, 0, 0.00f, 600, 600, 1400, 1400, 0.20f, 1.0f, 1.1f, 0.9f},     // frog
    {0.70f, 1, 0.05f, 520, 650, 480, 0.40f, 6, 0.03f, 400, 350, 800, 700, 0.05f, 0.2f, 1.0f, 0.0f},       // big-eared toy
    {0.75f, 2, 0.15f, 160, 190, 130, 0.30f, 4, 0.02f, 700, 650, 1100, 1000, 0.05f, 0.6f, 1.15f, 0.0f},    // crocodile
    {1.10f, 2, 0.08f, 700, 760, 650, 0.50f, 0, 0.00f, 900, 700, 2000, 1200, 0.25f, 1.0f, 0.45f, 0.4f},    // donkey
    {0.70f, 1, 0.05f, 600, 640, 550, 0.50f, 11, 0.08f, 700, 750, 1800, 1900, 0.10f, 0.7f, 1.0f, 0.2f},    // kid goat
    {1.20f, 1, 0.03f, 350, 620, 420, 0.45f, 4, 0.02f, 450, 600, 900, 1000, 0.05f, 0.3f, 1.0f, 0.0f},      // wolf
    {0.90f, 1, 0.05f, 190, 210, 170, 0.30f, 6, 0.07f, 750, 780, 1250, 1300, 0.15f, 0.9f, 1.0f, 0.4f},     // ram
    {0.50f, 2, 0.15f, 1100, 1400, 900, 0.30f, 0, 0.00f, 1500, 1300, 3000, 2800, 0.40f, 1.0f, 1.1f, 0.5f},  // parrot
    {1.00f, 1, 0.05f, 480, 900, 700, 0.30f, 8, 0.03f, 1200, 1300, 2600, 2800, 0.15f, 1.0f, 1.0f, 0.3f},   // elephant
    {0.80f, 4, 0.25f, 400, 500, 450, 0.50f, 0, 0.00f, 400, 800, 900, 1300, 0.10f, 0.6f, 1.15f, 0.1f},     // monkey
    {0.60f, 2, 0.20f, 260, 290, 240, 0.40f, 0, 0.00f, 600, 600, 1500, 1500, 0.20f, 1.0f, 1.2f, 0.5f},     // penguin
    {0.70f, 2, 0.20f, 90, 100, 80, 0.30f, 0, 0.00f, 500, 400, 1200, 1000, 0.85f, 0.8f, 0.9f, 0.6f},       // rhino
    {0.70f, 3, 0.35f, 150, 170, 120, 0.20f, 0, 0.00f, 450, 400, 900, 800, 0.30f, 1.0f, 0.95f, 0.6f},      // walrus
    {1.10f, 1, 0.04f, 900, 1000, 350, 0.15f, 14, 0.09f, 900, 700, 2000, 1400, 0.15f, 0.9f, 1.0f, 0.2f},   // horse
    {1.20f, 1, 0.03f, 120, 160, 90, 0.30f, 0, 0.00f, 500, 400, 1000, 800, 0.55f, 1.0f, 1.0f, 0.9f},       // lion
    {0.45f, 3, 0.40f, 1500, 1700, 1400, 0.30f, 0, 0.00f, 1800, 1800, 3000, 3000, 0.70f, 0.3f, 1.0f, 0.0f},  // hedgehog
};

// A comeback: a bubbly rising "bloop".
Wave Pop(int variant) {
  const float base = 180.0f * std::pow(1.26f, float(variant));
  float phase = 0.0f;
  return Synthesise(0.32f, 0.7f, [&](float t) {
    const float pitch = base * std::pow(4.0f, std::min(1.0f, t / 0.12f));
    phase += pitch / kSampleRate;
    const float tone = std::sin(kTwoPi * phase) + 0.3f * std::sin(2.0f * kTwoPi * phase);
    return tone * Envelope(t, 0.32f, 0.005f, 0.09f);
  });
}

// A cart on the track: rumble and the clack of wheels over rail joints, as a
// loop that plays without a seam. Clacks wrap around the end.
Wave TrackLoop(int variant) {
  static const float kLengths[4] = {2.0f, 1.6f, 2.4f, 1.8f};
  static const int kClackPairs[4] = {2, 2, 3, 2};
  Wave loop(Samples(kLengths[variant]), 0.0f);
  Noise noise(1000u + uint32_t(variant));
  for (float& x : loop) x = noise.Next();
  Biquad::LowPass(140.0f + 25.0f * variant, 0.9f).ProcessLoop(loop);
  NormalisePeak(loop, 0.45f);
  // The periodic hum of the wheels: whole cycles in the loop, so it joins too.
  const float cycles = std::round(kLengths[variant] * (31.0f + 4.0f * variant));
  for (size_t i = 0; i < loop.size(); ++i)
    loop[i] += 0.12f * std::sin(kTwoPi * cycles * float(i) / float(loop.size()));

  Wave clack(Samples(0.07f), 0.0f);
  Noise clackNoise(2000u + uint32_t(variant));
  Biquad ring = Biquad::BandPass(900.0f + 180.0f * variant, 12.0f);
  for (size_t i = 0; i < clack.size(); ++i) {
    const float t = float(i) / kSampleRate;
    const float burst = clackNoise.Next() * std::exp(-t / 0.004f);
    clack[i] = (0.8f * burst + 2.5f * ring.Process(burst)) * Envelope(t, 0.07f, 0.0005f, 0.02f);
  }
  const size_t pairs = size_t(kClackPairs[variant]);
  for (size_t k = 0; k < pairs; ++k) {
    const size_t at = loop.size() * k / pairs + Samples(0.05f);
    AddWrapped(loop, clack, at, 0.9f);
    AddWrapped(loop, clack, at + Samples(0.13f), 0.7f);  // the second axle
  }
  NormalisePeak(loop, 0.35f);
  return loop;
}

// The airplane: a propeller drone, periodic over the loop.
Wave EngineLoop() {
  const float length = 1.0f;
  Wave loop(Samples(length), 0.0f);
  const float engine = 64.0f, blades = 32.0f;  // whole cycles per second: the loop joins
  for (size_t i = 0; i < loop.size(); ++i) {
    const float t = float(i) / float(loop.size()) * length;
    float tone = 0.0f;
    for (int h = 1; h <= 8; ++h) tone += std::sin(kTwoPi * engine * h * t + h) / float(h);
    const float chop = 0.65f + 0.35f * std::sin(kTwoPi * blades * t);
    loop[i] = tone * chop;
  }
  Wave wind(loop.size());
  Noise noise(3000u);
  for (float& x : wind) x = noise.Next();
  Biquad::BandPass(700.0f, 0.8f).ProcessLoop(wind);
  for (size_t i = 0; i < loop.size(); ++i) loop[i] = 0.5f * loop[i] + 0.6f * wind[i];
  Biquad::LowPass(2500.0f, 0.7f).ProcessLoop(loop);
  NormalisePeak(loop, 0.35f);
  return loop;
}

// A projectile falling to the ground: a thud and smaller bounces.
Wave Fall(int variant) {
  const float length = 0.75f;
  Wave out(Samples(length), 0.0f);
  Noise noise(4000u + uint32_t(variant));
  Biquad dull = Biquad::LowPass(500.0f + 150.0f * variant, 0.8f);
  const float pitch = 70.0f + 18.0f * variant;
  float bounceAt = 0.0f, gap = 0.24f - 0.02f * variant, level = 1.0f;
  while (bounceAt < length - 0.05f && level > 0.05f) {
    AddStrike(out, Samples(bounceAt), 0.2f, [&](float t) {
      const float bend = pitch * (1.0f + 1.5f * std::exp(-t / 0.01f));
      const float thump = std::sin(kTwoPi * bend * t) * std::exp(-t / 0.05f);
      const float knock = dull.Process(noise.Next()) * std::exp(-t / 0.012f);
      return level * (thump + 1.6f * knock);
    });
    bounceAt += gap;
    gap *= 0.6f;
    level *= 0.45f;
  }
  FadeEnds(out, length);
  NormalisePeak(out, 0.75f);
  return out;
}

// Bazooka: the hiss of the rocket and a thump.
Wave BazookaShot() {
  const float length = 0.42f;
  Noise noise(5001u);
  Biquad hiss = Biquad::BandPass(1200.0f, 1.2f);
  size_t sample = 0;
  return Synthesise(length, 0.85f, [&](float t) {
    if (sample++ % 32 == 0) hiss.RetuneBandPass(900.0f + 3000.0f * t, 1.2f);
    const float thump = std::sin(kTwoPi * (60.0f + 120.0f * std::exp(-t / 0.03f)) * t) * std::exp(-t / 0.06f);
    return (1.1f * hiss.Process(noise.Next()) * Envelope(t, length, 0.01f, 0.12f) + thump) *
           Envelope(t, length, 0.0f, 0.0f);
  });
}

// Machine gun: a short rattle of cracks.
Wave MachineGunShot() {
  const float length = 0.45f;
  Wave out(Samples(length), 0.0f);
  Noise noise(5002u);
  for (int k = 0; k < 4; ++k) {
    Biquad crack = Biquad::HighPass(1200.0f, 0.7f);
    const float level = 1.0f - 0.12f * k;
    AddStrike(out, Samples(0.085f * k), 0.12f, [&](float t) {
      const float snap = crack.Process(noise.Next()) * std::exp(-t / 0.012f);
      const float body = std::sin(kTwoPi * 110.0f * t) * std::exp(-t / 0.03f);
      return level * (1.4f * snap + 0.8f * body);
    });
  }
  FadeEnds(out, length);
  NormalisePeak(out, 0.85f);
  return out;
}

// Cannon: a deep boom.
Wave CannonShot() {
  const float length = 0.44f;
  Noise noise(5003u);
  Biquad rumble = Biquad::LowPass(600.0f, 0.9f);
  return Synthesise(length, 0.9f, [&](float t) {
    const float boom = std::sin(kTwoPi * (45.0f + 100.0f * std::exp(-t / 0.04f)) * t);
    return (boom * std::exp(-t / 0.15f) + 1.5f * rumble.Process(noise.Next()) * std::exp(-t / 0.09f)) *
           Envelope(t, length, 0.001f, 0.0f);
  });
}

// A ricochet: a metallic ring gliding down.
Wave Ricochet() {
  const float length = 0.28f;
  Noise noise(5004u);
  float p1 = 0, p2 = 0, p3 = 0;
  return Synthesise(length, 0.7f, [&](float t) {
    const float f = 2600.0f - 1300.0f * (t / length);
    p1 += f / kSampleRate, p2 += 2.76f * f / kSampleRate, p3 += 0.5f * f / kSampleRate;
    const float ring = std::sin(kTwoPi * p1) + 0.35f * std::sin(kTwoPi * p2) + 0.3f * std::sin(kTwoPi * p3);
    const float click = noise.Next() * std::exp(-t / 0.003f);
    return ring * Envelope(t, length, 0.002f, 0.09f) + click;
  });
}

// The menu click: two quick ticks.
Wave Click() {
  const float length = 0.15f;
  Wave out(Samples(length), 0.0f);
  Noise noise(5005u);
  for (float start : {0.0f, 0.06f}) {
    AddStrike(out, Samples(start), 0.05f, [&](float t) {
      return std::sin(kTwoPi * 1800.0f * t) * std::exp(-t / 0.012f) + 0.5f * noise.Next() * std::exp(-t / 0.002f);
    });
  }
  FadeEnds(out, length);
  NormalisePeak(out, 0.6f);
  return out;
}

}  // namespace

std::vector<PackSound> MakeGameSounds() {
  std::vector<PackSound> sounds;
  auto add = [&](const std::string& name, const Wave& wave) {
    PackSound sound;
    sound.name = name;
    sound.rate = kSampleRate;
    sound.samples = ToPcm16(wave);
    sounds.push_back(std::move(sound));
  };
  for (int k = 0; k <= 30; ++k) add("oops" + std::to_string(k), Cry(kVoices[k], 100u + uint32_t(k)));
  for (int k = 1; k <= 4; ++k) add("restore" + std::to_string(k), Pop(k - 1));
  for (int k = 1; k <= 4; ++k) add("vag" + std::to_string(k), TrackLoop(k - 1));
  add("airplane", EngineLoop());
  for (int k = 1; k <= 4; ++k) add("loose" + std::to_string(k), Fall(k - 1));
  add("shot1", BazookaShot());
  add("shot2", MachineGunShot());
  add("shot3", CannonShot());
  add("ping", Ricochet());
  add("dblclick", Click());
  return sounds;
}

}  // namespace makedata
