#pragma once
// A secondary sound buffer of PCM samples for the DirectSound suites.
#include <dsound.h>

#include <cstdint>
#include <vector>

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

// Every byte of a buffer, as a lock of the whole buffer shows it.
inline std::vector<uint8_t> BufferBytes(IDirectSoundBuffer* buffer) {
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (FAILED(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER))) return {};
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
  buffer->Unlock(p1, n1, p2, n2);
  return bytes;
}
