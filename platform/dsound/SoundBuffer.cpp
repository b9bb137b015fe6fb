// DirectSound buffers: byte arrays with play and write cursors, locked with
// wrap-around, and their volume, pan, frequency and 3D parameters.
#include "platform/dsound/SoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

namespace dsound {

using win32::AnswerQuery;

// Accepts only plain PCM, mono or stereo, 8 or 16 bits, at a rate inside the DirectSound frequency
// range, and requires nBlockAlign to match the frame size: stereo 16-bit must give 4.
bool ValidPcmFormat(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
         f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// A vector passes only when all three components are finite; NaN or infinity in any one rejects
// it.
bool Finite(const D3DVECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Distances must be finite and strictly positive, so zero is rejected along with negatives and
// NaN.
bool ValidDistance(float distance) { return std::isfinite(distance) && distance > 0.0f; }

namespace {

// Value-initialising the struct leaves position and velocity at the origin; the cone then faces +z
// with the default angles and outside volume.
DS3DBUFFER Default3DParameters() {
  DS3DBUFFER p{};
  p.dwSize = sizeof(DS3DBUFFER);
  p.dwInsideConeAngle = DS3D_DEFAULTCONEANGLE;
  p.dwOutsideConeAngle = DS3D_DEFAULTCONEANGLE;
  p.vConeOrientation = {0.0f, 0.0f, 1.0f};
  p.lConeOutsideVolume = DS3D_DEFAULTCONEOUTSIDEVOLUME;
  p.flMinDistance = DS3D_DEFAULTMINDISTANCE;
  p.flMaxDistance = DS3D_DEFAULTMAXDISTANCE;
  p.dwMode = DS3DMODE_NORMAL;
  return p;
}

}  // namespace

SoundBuffer::SoundBuffer(std::shared_ptr<MixerCore> core, bool primary, DWORD caps, const WAVEFORMATEX& format,
                         std::shared_ptr<std::vector<uint8_t>> data)
    : core_(std::move(core)), primary_(primary), caps_(caps), format_(format), data_(std::move(data)) {
  frequency_ = format_.nSamplesPerSec;
  params_ = Default3DParameters();
  // Only secondary buffers join the core's buffer list; the primary buffer stays out of it and
  // reports the core's format, volume and rate instead of its own.
  if (!primary_) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->buffers.push_back(this);
  }
}

// Removal happens under the shared mutex, so once the destructor returns the list no longer holds
// this pointer.
SoundBuffer::~SoundBuffer() {
  if (!primary_) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    auto& list = core_->buffers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

HRESULT SoundBuffer::QueryInterface(REFIID riid, void** object) {
  // The 3D interface is handed out only for buffers with 3D control; otherwise the request falls
  // through to the plain buffer interface, which does not list that IID.
  if (riid == IID_IDirectSound3DBuffer && Has3DControl())
    return AnswerQuery<IDirectSound3DBuffer>(this, riid, object, {&IID_IDirectSound3DBuffer});
  return AnswerQuery<IDirectSoundBuffer>(this, riid, object, {&IID_IDirectSoundBuffer});
}

HRESULT SoundBuffer::GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) {
  if (primary_) return DSERR_INVALIDCALL;
  std::lock_guard<std::mutex> lock(core_->mutex);
  DWORD play = 0, write = 0;
  CursorsLocked(&play, &write);
  if (playCursor) *playCursor = play;
  if (writeCursor) *writeCursor = write;
  return DS_OK;
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) {
  // A null format pointer is a size query: only sizeWritten is filled, and it must be present.
  if (!format) {
    if (!sizeWritten) return DSERR_INVALIDPARAM;
    *sizeWritten = sizeof(WAVEFORMATEX);
    return DS_OK;
  }
  if (sizeAllocated < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *format = primary_ ? PrimaryFormatLocked() : format_;
  if (sizeWritten) *sizeWritten = sizeof(WAVEFORMATEX);
  return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LPLONG volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *volume = primary_ ? core_->masterVolume : volume_;
  return DS_OK;
}

HRESULT SoundBuffer::GetPan(LPLONG pan) {
  if (!pan) return DSERR_INVALIDPARAM;
  if (primary_) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *pan = pan_;
  return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(LPDWORD frequency) {
  if (!frequency) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *frequency = primary_ ? DWORD(core_->rate) : frequency_;
  return DS_OK;
}

HRESULT SoundBuffer::GetStatus(LPDWORD status) {
  if (!status) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *status = playing_ ? (DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0)) : 0;
  return DS_OK;
}

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2,
                          LPDWORD bytes2, DWORD flags) {
  // The primary buffer cannot be locked; this and Unlock are the only paths that reject it this
  // way.
  if (primary_) return DSERR_PRIOLEVELNEEDED;  // the primary buffer is written by the mixer only
  if (!audio1 || !bytes1) return DSERR_INVALIDPARAM;
  const DWORD size = Size();
  // The requested offset is replaced by the current write cursor; the mutex is held only while the
  // cursors are read, not while the caller uses the returned pointers.
  if (flags & DSBLOCK_FROMWRITECURSOR) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    DWORD play = 0;
    CursorsLocked(&play, &offset);
  }
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  uint8_t* base = data_->data();
  // A region crossing the end wraps to the start: with size 8000, offset 6000 and 4000 bytes, the
  // first part is 2000 bytes at offset 6000 and the second is 2000 bytes at the base. Without
  // audio2 the caller gets only the first part and bytes2 is 0.
  const DWORD first = std::min<DWORD>(bytes, size - offset);
  *audio1 = base + offset;
  *bytes1 = first;
  if (audio2) *audio2 = bytes > first ? base : nullptr;
  if (bytes2) *bytes2 = (audio2 && bytes > first) ? bytes - first : 0;
  return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
  if (reserved != 0) return DSERR_INVALIDPARAM;
  // A nonzero priority is accepted only for buffers created with deferred location.
  if (priority != 0 && !(caps_ & DSBCAPS_LOCDEFER)) return DSERR_INVALIDPARAM;
  // The primary buffer can only be played looping.
  if (primary_ && !(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  // A playing buffer is not restarted; only its looping changes.
  playing_ = true;
  looping_ = (flags & DSBPLAY_LOOPING) != 0;
  return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
  if (primary_) return DSERR_INVALIDCALL;
  if (position >= Size()) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  // position_ keeps the frame index in its upper 32 bits, so byte 1000 with a 4-byte block becomes
  // frame 250 shifted left by 32; a position inside a frame is rounded down to its start.
  position_ = uint64_t(position / format_.nBlockAlign) << 32;
  return DS_OK;
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX format) {
  // Only the primary buffer's format can change; secondary formats are fixed at creation.
  if (!primary_) return DSERR_INVALIDCALL;
  if (!format) return DSERR_INVALIDPARAM;
  if (!ValidPcmFormat(*format)) return DSERR_BADFORMAT;
  std::function<HRESULT(int, int)> reformat;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    // The callback is copied under the mutex and called after it is released, so reformat runs
    // without the lock held and may take it itself.
    reformat = core_->reformat;
  }
  if (!reformat) return DSERR_UNINITIALIZED;
  HRESULT hr = reformat(int(format->nSamplesPerSec), format->nChannels);
  // The bit depth is kept only after a successful reformat; rate and channels are read back from
  // the core by PrimaryFormatLocked.
  if (SUCCEEDED(hr)) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    primaryBits_ = format->wBitsPerSample;
  }
  return hr;
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  (primary_ ? core_->masterVolume : volume_) = volume;
  return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG pan) {
  if (primary_) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  pan_ = pan;
  return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD frequency) {
  if (primary_) return DSERR_CONTROLUNAVAIL;
  // DSBFREQUENCY_ORIGINAL is mapped to the buffer's own sample rate before the range check.
  if (frequency == DSBFREQUENCY_ORIGINAL) frequency = format_.nSamplesPerSec;
  if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  frequency_ = frequency;
  return DS_OK;
}

HRESULT SoundBuffer::Stop() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  // Play later resumes from the stored position rather than from the start.
  playing_ = false;  // the position stays where it stopped
  return DS_OK;
}

HRESULT SoundBuffer::Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) {
  if (primary_) return DSERR_PRIOLEVELNEEDED;
  // Unlock only checks that each pointer and length lies within the buffer's data; the second
  // range is skipped when audio2 is null.
  if (!Inside(audio1, bytes1) || (audio2 && !Inside(audio2, bytes2))) return DSERR_INVALIDPARAM;
  return DS_OK;
}

HRESULT SoundBuffer::GetAllParameters(LPDS3DBUFFER parameters) {
  if (!parameters || parameters->dwSize != sizeof(DS3DBUFFER)) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *parameters = params_;
  return DS_OK;
}

// Each field is validated on its own and stored if it passes, so a call with some bad fields still
// applies the good ones and returns DSERR_INVALIDPARAM.
HRESULT SoundBuffer::SetAllParameters(LPCDS3DBUFFER parameters, DWORD apply) {
  if (!parameters || parameters->dwSize != sizeof(DS3DBUFFER)) return DSERR_INVALIDPARAM;
  const DS3DBUFFER& p = *parameters;
  bool valid = true;
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (Finite(p.vPosition)) params_.vPosition = p.vPosition; else valid = false;
  if (Finite(p.vVelocity)) params_.vVelocity = p.vVelocity; else valid = false;
  // The two cone angles are accepted only as a pair, with the inside angle no wider than the
  // outside one.
  if (p.dwInsideConeAngle <= DS3D_MAXCONEANGLE && p.dwOutsideConeAngle <= DS3D_MAXCONEANGLE &&
      p.dwInsideConeAngle <= p.dwOutsideConeAngle) {
    params_.dwInsideConeAngle = p.dwInsideConeAngle;
    params_.dwOutsideConeAngle = p.dwOutsideConeAngle;
  } else {
    valid = false;
  }
  if (Finite(p.vConeOrientation)) params_.vConeOrientation = p.vConeOrientation; else valid = false;
  if (p.lConeOutsideVolume >= DSBVOLUME_MIN && p.lConeOutsideVolume <= DSBVOLUME_MAX)
    params_.lConeOutsideVolume = p.lConeOutsideVolume;
  else
    valid = false;
  if (ValidDistance(p.flMinDistance)) params_.flMinDistance = p.flMinDistance; else valid = false;
  if (ValidDistance(p.flMaxDistance)) params_.flMaxDistance = p.flMaxDistance; else valid = false;
  if (p.dwMode <= DS3DMODE_DISABLE) params_.dwMode = p.dwMode; else valid = false;
  return valid ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT SoundBuffer::SetMaxDistance(D3DVALUE distance, DWORD apply) {
  if (!ValidDistance(distance)) return DSERR_INVALIDPARAM;
  return Set3D(&DS3DBUFFER::flMaxDistance, distance);
}

HRESULT SoundBuffer::SetMinDistance(D3DVALUE distance, DWORD apply) {
  if (!ValidDistance(distance)) return DSERR_INVALIDPARAM;
  return Set3D(&DS3DBUFFER::flMinDistance, distance);
}

HRESULT SoundBuffer::SetMode(DWORD mode, DWORD apply) {
  if (mode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
  return Set3D(&DS3DBUFFER::dwMode, mode);
}

HRESULT SoundBuffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  D3DVECTOR v = {x, y, z};
  if (!Finite(v)) return DSERR_INVALIDPARAM;
  return Set3D(&DS3DBUFFER::vPosition, v);
}

HRESULT SoundBuffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
  D3DVECTOR v = {x, y, z};
  if (!Finite(v)) return DSERR_INVALIDPARAM;
  return Set3D(&DS3DBUFFER::vVelocity, v);
}

// The copy is built before the mutex is taken, because its constructor locks the same
// non-recursive mutex to register itself.
SoundBuffer* SoundBuffer::MakeDuplicate() {
  // Sharing data_ lets both buffers read the same sample bytes; the copy gets volume, pan,
  // frequency and 3D settings, but not the play state or position.
  auto* copy = new (std::nothrow) SoundBuffer(core_, false, caps_, format_, data_);
  if (!copy) return nullptr;
  std::lock_guard<std::mutex> lock(core_->mutex);
  copy->volume_ = volume_;
  copy->pan_ = pan_;
  copy->frequency_ = frequency_;
  copy->params_ = params_;
  return copy;
}

bool SoundBuffer::Inside(const void* p, DWORD bytes) const {
  const uint8_t* base = data_->data();
  const uint8_t* q = static_cast<const uint8_t*>(p);
  // The pointer may sit exactly at the end only with a zero length; the length check subtracts the
  // pointer's offset, so it never exceeds the bytes left.
  return q >= base && q <= base + Size() && bytes <= Size() - DWORD(q - base);
}

WAVEFORMATEX SoundBuffer::PrimaryFormatLocked() const {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = WORD(core_->channels);
  f.nSamplesPerSec = DWORD(core_->rate);
  f.wBitsPerSample = WORD(primaryBits_);
  // Block alignment and byte rate are derived from the core's current channels and rate with the
  // stored bit depth: stereo 16-bit at 22050 gives 4 and 88200.
  f.nBlockAlign = WORD(f.nChannels * f.wBitsPerSample / 8);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  return f;
}

void SoundBuffer::CursorsLocked(DWORD* play, DWORD* write) const {
  const DWORD size = Size();
  const DWORD align = format_.nBlockAlign;
  *play = DWORD(position_ >> 32) * align;
  *write = *play;
  if (playing_) {
    // The next period may already be mixed: writing starts after it.
    uint64_t lead = (uint64_t(core_->periodFrames) * frequency_ + core_->rate - 1) / uint64_t(core_->rate);
    // The lead is capped at the largest block multiple within the buffer; with size 8000 and play
    // cursor 6000, a 4096-byte lead puts the write cursor at 2096.
    uint64_t leadBytes = std::min<uint64_t>(lead * align, size - size % align);
    *write = DWORD((*play + leadBytes) % size);
  }
}

}  // namespace dsound
