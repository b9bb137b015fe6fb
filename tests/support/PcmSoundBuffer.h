#pragma once
// A secondary sound buffer of PCM samples for the DirectSound suites.
#include <dsound.h>

// `bytes` of `channels` x `bits` samples at `rate`, or null when the device
// refuses it.
inline IDirectSoundBuffer* CreatePcmBuffer(IDirectSound* ds, DWORD bytes, int channels, int bits, int rate,
                                           DWORD flags = DSBCAPS_CTRL3D, const GUID& algorithm = DS3DALG_DEFAULT) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = WORD(channels);
  format.wBitsPerSample = WORD(bits);
  format.nSamplesPerSec = DWORD(rate);
  format.nBlockAlign = WORD(channels * bits / 8);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = flags;
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = &format;
  desc.guid3DAlgorithm = algorithm;
  IDirectSoundBuffer* buffer = nullptr;
  if (ds->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK) return nullptr;
  return buffer;
}
