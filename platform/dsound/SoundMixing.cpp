// The software mixer: every playing buffer resampled, attenuated, panned
// and placed in 3D, summed into the device's output.
#include <algorithm>
#include <cmath>

#include "dsound_mix.h"
#include "platform/dsound/MixerCore.h"
#include "platform/dsound/SoundBuffer.h"

namespace {

constexpr double kSpeedOfSound = 343.0;  // units per second, distance factor 1
constexpr uint64_t kOne = uint64_t(1) << 32;  // play positions are 32.32 frames

}  // namespace

namespace dsound {

void MixerCore::Mix(int16_t* out, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex);
  if (accumulator.size() < frames * 2) accumulator.resize(frames * 2);
  float* acc = accumulator.data();
  std::fill(acc, acc + frames * 2, 0.0f);
  for (SoundBuffer* buffer : buffers) buffer->MixLocked(acc, frames, rate, masterVolume);
  // Muted, never paused, while the window is not in focus: buffers play on.
  const bool muted = !focused.load();
  for (size_t i = 0; i < frames; ++i) {
    float l = muted ? 0.0f : acc[2 * i];
    float r = muted ? 0.0f : acc[2 * i + 1];
    auto clamp = [](float v) { return int16_t(std::lrint(std::min(32767.0f, std::max(-32768.0f, v)))); };
    if (channels == 2) {
      out[2 * i] = clamp(l);
      out[2 * i + 1] = clamp(r);
    } else {
      out[i] = clamp((l + r) * 0.5f);
    }
  }
}

void SoundBuffer::MixLocked(float* acc, size_t frames, int outputRate, LONG masterVolume) {
  if (!playing_) return;
  const uint32_t totalFrames = Size() / format_.nBlockAlign;
  if (totalFrames == 0) {
    playing_ = false;
    return;
  }
  float gain = DSoundVolumeToGain(volume_) * DSoundVolumeToGain(masterVolume);
  float left = 1.0f, right = 1.0f;
  DSoundPanGains(pan_, &left, &right);
  double pitch = 1.0;
  if (Is3DActive()) {
    DSound3DEffect effect = DSound3DEffectOf(params_);
    gain *= effect.gain;
    left *= effect.left;
    right *= effect.right;
    pitch = effect.pitch;
  }
  left *= gain;
  right *= gain;
  const double ratio = double(frequency_) * pitch / double(outputRate);
  uint64_t step = uint64_t(std::llround(ratio * double(kOne)));
  if (step == 0) step = 1;
  const uint64_t end = uint64_t(totalFrames) << 32;
  const bool stereo = format_.nChannels == 2;
  // Kept in a local through the loop: the member would be written back on
  // every frame.
  uint64_t position = position_;
  for (size_t i = 0; i < frames; ++i) {
    const uint32_t frame = uint32_t(position >> 32);
    const uint32_t fraction = uint32_t(position);
    float l = SampleAt(frame, 0);
    float r = stereo ? SampleAt(frame, 1) : l;
    if (fraction != 0) {
      // Linear interpolation towards the next frame (silence past a one-shot's end).
      uint32_t next = frame + 1;
      float nl = 0.0f, nr = 0.0f;
      if (next >= totalFrames && looping_) next = 0;
      if (next < totalFrames) {
        nl = SampleAt(next, 0);
        nr = stereo ? SampleAt(next, 1) : nl;
      }
      const float t = float(double(fraction) / double(kOne));
      l += (nl - l) * t;
      r += (nr - r) * t;
    }
    acc[2 * i] += l * left;
    acc[2 * i + 1] += r * right;
    position += step;
    if (position >= end) {
      if (looping_) {
        position %= end;
      } else {
        // A one-shot that reached its end stops and is back at its start.
        playing_ = false;
        position_ = 0;
        return;
      }
    }
  }
  position_ = position;
}

float SoundBuffer::SampleAt(uint32_t frame, int channel) const {
  const uint8_t* p = data_->data() + size_t(frame) * format_.nBlockAlign;
  if (format_.wBitsPerSample == 8) return float(int(p[channel]) - 128) * 256.0f;
  return float(int16_t(uint16_t(p[2 * channel]) | uint16_t(p[2 * channel + 1]) << 8));
}

}  // namespace dsound

using dsound::Finite;
using dsound::ValidDistance;

float DSoundVolumeToGain(LONG millibels) {
  if (millibels <= DSBVOLUME_MIN) return 0.0f;
  return std::pow(10.0f, float(millibels) / 2000.0f);
}

void DSoundPanGains(LONG pan, float* left, float* right) {
  *left = pan > 0 ? DSoundVolumeToGain(-pan) : 1.0f;
  *right = pan < 0 ? DSoundVolumeToGain(pan) : 1.0f;
}

DSound3DEffect DSound3DEffectOf(const DS3DBUFFER& p) {
  DSound3DEffect effect{1.0f, 1.0f, 1.0f, 1.0f};
  const double x = p.vPosition.x, y = p.vPosition.y, z = p.vPosition.z;
  const double distance = std::sqrt(x * x + y * y + z * z);
  if (!std::isfinite(distance)) {
    effect.gain = 0.0f;
    return effect;
  }
  const double minimum = ValidDistance(p.flMinDistance) ? p.flMinDistance : DS3D_DEFAULTMINDISTANCE;
  const double maximum = ValidDistance(p.flMaxDistance) ? p.flMaxDistance : DS3D_DEFAULTMAXDISTANCE;
  const double clamped = std::min(distance, maximum);
  effect.gain = clamped <= minimum ? 1.0f : float(minimum / clamped);
  // Only the horizontal direction places the sound: 90 degrees to the right
  // is the right speaker alone, straight ahead or behind is centred.
  const double horizontal = std::sqrt(x * x + z * z);
  const double side = horizontal > 0.0 ? x / horizontal : 0.0;
  effect.left = float(std::min(1.0, 1.0 - side));
  effect.right = float(std::min(1.0, 1.0 + side));
  if (distance > 0.0 && Finite(p.vVelocity)) {
    const double away = (p.vVelocity.x * x + p.vVelocity.y * y + p.vVelocity.z * z) / distance;
    const double pitch = kSpeedOfSound / (kSpeedOfSound + away);
    effect.pitch = float(std::isfinite(pitch) && pitch > 0.0 ? std::min(2.0, std::max(0.5, pitch)) : 1.0);
  }
  return effect;
}
