/*
 * Implements the deterministic synthesis helpers: a xorshift noise source, biquad filters designed
 * from a frequency and Q, an envelope, wrapped mixing, peak normalisation and conversion to 16-bit
 * PCM. A Biquad keeps the last two inputs and outputs between Process calls, so one instance must
 * be fed one stream in order. RetuneBandPass swaps the coefficients while keeping that history.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace makedata {

// Maps Uniform's [0, 1) onto [-1, 1).
float Noise::Next() { return Uniform() * 2.0f - 1.0f; }

float Noise::Uniform() {
  // xorshift32: tiny, fast and the same everywhere.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // The top 24 bits divided by 2^24 fit a float's mantissa exactly, so the result stays below 1.0;
  // dividing all 32 bits could round up to 1.0f.
  return float(state_ >> 8) / float(1u << 24);
}

Biquad Biquad::Design(float frequency, float q, int kind) {
  // The frequency is capped at 0.45 of the sample rate (9922.5 Hz), keeping w below pi.
  const float w = kTwoPi * std::min(frequency, kSampleRate * 0.45f) / kSampleRate;
  // alpha sets the bandwidth: a larger q gives a smaller alpha and a narrower band.
  const float cosw = std::cos(w), alpha = std::sin(w) / (2.0f * q);
  switch (kind) {
    case 0:  // low pass
      // The constructor divides every coefficient by a0, so Process never uses a0.
      return Biquad((1 - cosw) / 2, 1 - cosw, (1 - cosw) / 2, 1 + alpha, -2 * cosw, 1 - alpha);
    case 1:  // high pass
      return Biquad((1 + cosw) / 2, -(1 + cosw), (1 + cosw) / 2, 1 + alpha, -2 * cosw, 1 - alpha);
    default:  // band pass, 0 dB at the centre
      return Biquad(alpha, 0, -alpha, 1 + alpha, -2 * cosw, 1 - alpha);
  }
}

Biquad Biquad::LowPass(float frequency, float q) { return Design(frequency, q, 0); }
Biquad Biquad::HighPass(float frequency, float q) { return Design(frequency, q, 1); }
Biquad Biquad::BandPass(float frequency, float q) { return Design(frequency, q, 2); }

void Biquad::RetuneBandPass(float frequency, float q) {
  const Biquad tuned = BandPass(frequency, q);
  // Only the coefficients are copied; x1_ to y2_ stay, so the output does not jump when the centre
  // moves.
  b0_ = tuned.b0_, b1_ = tuned.b1_, b2_ = tuned.b2_, a1_ = tuned.a1_, a2_ = tuned.a2_;
}

float Biquad::Process(float x) {
  const float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
  return y;
}

// An empty wave leaves the filter untouched.
void Biquad::ProcessLoop(Wave& wave) {
  // A first pass settles the filter on the loop's own end, so the kept second
  // pass starts exactly where a repeating loop would be.
  for (float x : wave) Process(x);
  for (float& x : wave) x = Process(x);
}

float Envelope(float t, float length, float attack, float decay) {
  if (t < 0.0f || t >= length) return 0.0f;
  const float rise = attack > 0.0f ? std::min(1.0f, t / attack) : 1.0f;
  // The decay counts from the end of the attack: with attack 0.01 and decay 0.1, at t = 0.11 fall
  // is e^-1, about 0.37; a zero attack or decay disables that stage.
  const float fall = decay > 0.0f ? std::exp(-std::max(0.0f, t - attack) / decay) : 1.0f;
  // Example: for length 0.32, at t = 0.315 the tail is 0.5.
  const float tail = std::min(1.0f, (length - t) / 0.01f);  // 10 ms fade out
  return rise * fall * tail;
}

void AddWrapped(Wave& target, const Wave& source, size_t offset, float gain) {
  // Returning early on an empty target avoids a modulo by zero.
  if (target.empty()) return;
  // Each source index wraps on its own, so a source longer than the target overlaps itself.
  for (size_t i = 0; i < source.size(); ++i) target[(offset + i) % target.size()] += source[i] * gain;
}

void NormalisePeak(Wave& wave, float peak) {
  float largest = 0.0f;
  for (float x : wave) largest = std::max(largest, std::fabs(x));
  // A silent wave is left as it is, avoiding a division by zero.
  if (largest <= 0.0f) return;
  const float scale = peak / largest;
  for (float& x : wave) x *= scale;
}

std::vector<int16_t> ToPcm16(const Wave& wave) {
  std::vector<int16_t> pcm(wave.size());
  for (size_t i = 0; i < wave.size(); ++i)
    pcm[i] = int16_t(std::lround(std::clamp(wave[i], -1.0f, 1.0f) * 32767.0f));
  return pcm;
}

}  // namespace makedata
