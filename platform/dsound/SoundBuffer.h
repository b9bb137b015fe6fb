#pragma once
// A DirectSound buffer: sample bytes with a play position, looping, volume,
// pan, frequency and 3D parameters. Internal to the layer's DirectSound.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "dsound.h"
#include "platform/dsound/MixerCore.h"
#include "platform/win32/RefCounted.h"

namespace dsound {

// The PCM formats buffers take: 8 or 16 bits, one or two channels.
bool ValidPcmFormat(const WAVEFORMATEX& format);
bool Finite(const D3DVECTOR& v);
// Minimum and maximum distances are finite and positive.
bool ValidDistance(float distance);

class SoundBuffer final : public win32::RefCounted<IDirectSoundBuffer, IDirectSound3DBuffer> {
 public:
  SoundBuffer(std::shared_ptr<MixerCore> core, bool primary, DWORD caps, const WAVEFORMATEX& format,
              std::shared_ptr<std::vector<uint8_t>> data);
  ~SoundBuffer() override;

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** object) override;

  // IDirectSoundBuffer
  HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override;
  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override;
  HRESULT GetVolume(LPLONG volume) override;
  HRESULT GetPan(LPLONG pan) override;
  HRESULT GetFrequency(LPDWORD frequency) override;
  HRESULT GetStatus(LPDWORD status) override;
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
               DWORD flags) override;
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
  HRESULT SetCurrentPosition(DWORD position) override;
  HRESULT SetFormat(LPCWAVEFORMATEX format) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT SetFrequency(DWORD frequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) override;
  // Our buffers live in ordinary memory and are never lost.
  HRESULT Restore() override { return DS_OK; }

  // IDirectSound3DBuffer
  HRESULT GetAllParameters(LPDS3DBUFFER parameters) override;
  HRESULT GetMaxDistance(D3DVALUE* distance) override { return Get3D(distance, &DS3DBUFFER::flMaxDistance); }
  HRESULT GetMinDistance(D3DVALUE* distance) override { return Get3D(distance, &DS3DBUFFER::flMinDistance); }
  HRESULT GetMode(LPDWORD mode) override { return Get3D(mode, &DS3DBUFFER::dwMode); }
  HRESULT GetPosition(LPD3DVECTOR position) override { return Get3D(position, &DS3DBUFFER::vPosition); }
  HRESULT GetVelocity(LPD3DVECTOR velocity) override { return Get3D(velocity, &DS3DBUFFER::vVelocity); }
  // Deferred settings take effect at once: there is no listener object to
  // commit them, so they could never be applied otherwise. An invalid field
  // is refused and keeps its previous value; the valid ones are applied.
  HRESULT SetAllParameters(LPCDS3DBUFFER parameters, DWORD apply) override;
  HRESULT SetMaxDistance(D3DVALUE distance, DWORD apply) override;
  HRESULT SetMinDistance(D3DVALUE distance, DWORD apply) override;
  HRESULT SetMode(DWORD mode, DWORD apply) override;
  HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
  HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;

  // Layer side.
  bool IsPrimary() const { return primary_; }
  bool IsSameDevice(const std::shared_ptr<MixerCore>& core) const { return core_ == core; }
  // A new buffer over the same sample data, with its own play state.
  SoundBuffer* MakeDuplicate();
  // Adds this buffer's next `frames` output frames into the stereo float
  // accumulator. The core's mutex is held.
  void MixLocked(float* acc, size_t frames, int outputRate, LONG masterVolume);

 private:
  DWORD Size() const { return DWORD(data_->size()); }
  bool Has3DControl() const { return !primary_ && (caps_ & DSBCAPS_CTRL3D); }
  // Stereo buffers are accepted with 3D control but play without 3D.
  bool Is3DActive() const { return Has3DControl() && format_.nChannels == 1 && params_.dwMode != DS3DMODE_DISABLE; }
  bool Inside(const void* p, DWORD bytes) const;
  WAVEFORMATEX PrimaryFormatLocked() const;
  void CursorsLocked(DWORD* play, DWORD* write) const;
  float SampleAt(uint32_t frame, int channel) const;

  template <typename T>
  HRESULT Get3D(T* out, T DS3DBUFFER::*field) {
    if (!out) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(core_->mutex);
    *out = params_.*field;
    return DS_OK;
  }
  template <typename T>
  HRESULT Set3D(T DS3DBUFFER::*field, const T& value) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    params_.*field = value;
    return DS_OK;
  }

  std::shared_ptr<MixerCore> core_;
  const bool primary_;
  const DWORD caps_;
  const WAVEFORMATEX format_;
  // Never resized after creation: Lock hands out pointers into it.
  const std::shared_ptr<std::vector<uint8_t>> data_;
  int primaryBits_ = 16;
  // Play state, under the core's mutex.
  bool playing_ = false;
  bool looping_ = false;
  uint64_t position_ = 0;
  LONG volume_ = 0;
  LONG pan_ = 0;
  DWORD frequency_ = 0;
  DS3DBUFFER params_{};
};

}  // namespace dsound
