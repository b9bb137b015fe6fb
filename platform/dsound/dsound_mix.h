#pragma once
// Our additions to DirectSound: rendering a device's mix into memory (for
// tests and tools, with no audio device) and the gains the mixer applies.
#include <cstddef>
#include <cstdint>

#include "dsound.h"

// Devices created while this is on open no audio output; their mix is only
// rendered by DSoundRenderManual. Off by default.
void DSoundUseManualOutput(bool manual);

// Mixes the next `frames` frames of the most recently created live manual
// device into `out` (interleaved, 16-bit, in the primary buffer's channel
// count; room for two channels is always enough). Advances every playing
// buffer exactly as the audio callback would. Returns the channel count
// written, or 0 (and writes nothing) when there is no manual device.
int DSoundRenderManual(int16_t* out, size_t frames);

// Amplitude factor of a volume in hundredths of a decibel: 10^(v/2000);
// DSBVOLUME_MIN and below are silence.
float DSoundVolumeToGain(LONG millibels);

// Left and right factors of a pan in hundredths of a decibel: a positive pan
// attenuates the left channel, a negative one the right.
void DSoundPanGains(LONG pan, float* left, float* right);

// What the 3D parameters of a mono buffer do for the listener at the origin
// facing +z: a distance gain (1 up to the minimum distance, then
// minimum / distance, constant beyond the maximum distance), the left and
// right factors of the direction, and the Doppler pitch factor.
struct DSound3DEffect {
  float gain;
  float left;
  float right;
  float pitch;
};
DSound3DEffect DSound3DEffectOf(const DS3DBUFFER& parameters);
