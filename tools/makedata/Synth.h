#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Small building blocks for synthesising the game's sounds and music.
// Everything is deterministic: noise comes from seeded generators.
namespace makedata {

constexpr int kSampleRate = 22050;
constexpr float kTwoPi = 6.28318531f;

using Wave = std::vector<float>;

inline size_t Samples(float seconds) { return size_t(seconds * kSampleRate + 0.5f); }

// White noise in [-1, 1] from a fixed seed.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  float Next();
  float Uniform();  // [0, 1)

 private:
  uint32_t state_;
};

// A two-pole filter (the usual audio biquad shapes).
class Biquad {
 public:
  static Biquad LowPass(float frequency, float q);
  static Biquad HighPass(float frequency, float q);
  static Biquad BandPass(float frequency, float q);  // unit gain at the centre
  // Moves a band pass to a new centre without losing its state (for gliding formants).
  void RetuneBandPass(float frequency, float q);
  float Process(float x);
  // Filters a loop as if it had been playing forever, so its end joins its start.
  void ProcessLoop(Wave& wave);

 private:
  Biquad(float b0, float b1, float b2, float a0, float a1, float a2)
      : b0_(b0 / a0), b1_(b1 / a0), b2_(b2 / a0), a1_(a1 / a0), a2_(a2 / a0) {}
  static Biquad Design(float frequency, float q, int kind);

  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Attack-decay envelope value at time t (seconds) for a note of length `length`:
// linear attack, then an exponential decay with the given time constant, and a
// short fade to zero at the end so nothing clicks.
float Envelope(float t, float length, float attack, float decay);

// Adds `source` into `target` starting at `offset`, wrapping around the end
// (for loops whose tails continue at their start).
void AddWrapped(Wave& target, const Wave& source, size_t offset, float gain);

// Scales the wave so that its largest magnitude is `peak`.
void NormalisePeak(Wave& wave, float peak);

// 16-bit PCM of a wave in [-1, 1] (clipped).
std::vector<int16_t> ToPcm16(const Wave& wave);

}  // namespace makedata
