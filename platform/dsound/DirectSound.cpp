// DirectSound over SDL2 audio: buffers are byte arrays with a play position;
// a software mixer sums every playing buffer in the audio callback (or, for
// tests, in DSoundRenderManual).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "dsound.h"
#include "dsound_mix.h"
#include "win_sdl.h"

namespace {

// Compared in both QueryInterface methods next to the interface's own id, so a request for this id
// returns the same interface pointer as the object's main interface.
const GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Output format used until SetFormat on the primary buffer reformats the output; CursorsLocked
// also uses the rate to turn an output period into source frames.
constexpr int kDefaultRate = 22050;
constexpr int kDefaultChannels = 2;
constexpr double kSpeedOfSound = 343.0;  // units per second, distance factor 1
constexpr uint64_t kOne = uint64_t(1) << 32;  // play positions are 32.32 frames

// Admits only what SampleAt can read. The block align must equal channels times bits / 8 (4 for
// stereo 16-bit). This keeps nBlockAlign non-zero for the divisions in SetCurrentPosition and
// MixLocked, and makes the cursor arithmetic land on whole frames.
bool ValidPcmFormat(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
         f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// NaN and infinite components fail; every vector a 3D setter stores passes this first, and
// DSound3DEffectOf checks velocity with it before computing Doppler.
bool Finite(const D3DVECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Distances must be positive because DSound3DEffectOf divides the minimum distance by the clamped
// distance.
bool ValidDistance(float d) { return std::isfinite(d) && d > 0.0f; }

// A new 3D buffer starts at the listener's position with zero velocity. Distance 0 gives gain 1,
// centred pan and no pitch change until a setter moves it.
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

class SoundBuffer;

// State shared by a device and its buffers; one mutex covers every play
// state change and the mix, so the audio thread sees consistent buffers.
struct MixerCore {
  // Guards the buffer list, rate, channels, master volume, level, period, reformat and every
  // buffer's play state and 3D parameters.
  std::mutex mutex;
  // Not owning: each secondary SoundBuffer adds itself in its constructor and removes itself in
  // its destructor, both under the mutex. A released buffer therefore drops out before its memory
  // is freed. Primary buffers are never listed.
  std::vector<SoundBuffer*> buffers;
  int rate = kDefaultRate;
  int channels = kDefaultChannels;
  // Millibels applied on top of each buffer's own volume in MixLocked; written through the primary
  // buffer's SetVolume.
  LONG masterVolume = 0;
  // Zero until SetCooperativeLevel, and CreateSoundBuffer refuses while it is zero; SetFormat
  // additionally needs DSSCL_PRIORITY or higher.
  DWORD level = 0;
  // Frames per audio callback as granted by SDL; CursorsLocked places the write cursor this far
  // ahead, converted to the buffer's rate.
  uint32_t periodFrames = 512;
  // Atomics because FocusWatch writes them from SDL's event path without taking the mutex.
  std::atomic<bool> focused{true};
  std::atomic<uint32_t> windowId{0};
  // Interleaved stereo floats, grown but never shrunk, reused by every Mix so steady callbacks do
  // not allocate.
  std::vector<float> accumulator;
  // Reopens the output in a new primary format; empty once the device is gone.
  std::function<HRESULT(int rate, int channels)> reformat;

  void Mix(int16_t* out, size_t frames);
};

// One object serves both interfaces with one reference count. A secondary buffer owns sample bytes
// and its play state. The primary buffer has no bytes and forwards volume, format and frequency
// queries to the shared core.
class SoundBuffer final : public IDirectSoundBuffer, public IDirectSound3DBuffer {
 public:
  SoundBuffer(std::shared_ptr<MixerCore> core, bool primary, DWORD caps, const WAVEFORMATEX& format,
              std::shared_ptr<std::vector<uint8_t>> data)
      : core_(std::move(core)), primary_(primary), caps_(caps), format_(format), data_(std::move(data)) {
    // The primary buffer's zeroed format makes this 0 there, but its GetFrequency answers with the
    // core's rate instead.
    frequency_ = format_.nSamplesPerSec;
    params_ = Default3DParameters();
    // Registration takes the mutex because the audio thread may be iterating the list inside Mix
    // at this moment.
    if (!primary_) {
      std::lock_guard<std::mutex> lock(core_->mutex);
      core_->buffers.push_back(this);
    }
  }

  // Removal under the mutex means a Mix in progress finishes with this buffer before it is freed,
  // and later mixes no longer see it.
  ~SoundBuffer() override {
    if (!primary_) {
      std::lock_guard<std::mutex> lock(core_->mutex);
      auto& list = core_->buffers;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
  }

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** object) override {
    // The output is cleared first, so an unsupported id leaves the caller's pointer null.
    if (!object) return E_POINTER;
    *object = nullptr;
    // The 3D interface is offered only to secondary buffers created with DSBCAPS_CTRL3D; otherwise
    // the request falls through to E_NOINTERFACE.
    if (riid == IID_IDirectSoundBuffer || riid == kIidUnknown) {
      *object = static_cast<IDirectSoundBuffer*>(this);
    } else if (riid == IID_IDirectSound3DBuffer && Has3DControl()) {
      *object = static_cast<IDirectSound3DBuffer*>(this);
    } else {
      return E_NOINTERFACE;
    }
    // The caller receives its own reference, on top of the one it queried through.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  // Reaching zero runs the destructor, which unregisters the buffer; the core stays alive while
  // any buffer or the device still holds it.
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IDirectSoundBuffer
  HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override {
    if (primary_) return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(core_->mutex);
    DWORD play = 0, write = 0;
    // Computed under the mutex so the position and playing flag come from the same moment between
    // two mixes.
    CursorsLocked(&play, &write);
    if (playCursor) *playCursor = play;
    if (writeCursor) *writeCursor = write;
    return DS_OK;
  }

  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override {
    // A null format pointer is a size query: only the needed size is reported.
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

  HRESULT GetVolume(LPLONG volume) override {
    if (!volume) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(core_->mutex);
    *volume = primary_ ? core_->masterVolume : volume_;
    return DS_OK;
  }

  HRESULT GetPan(LPLONG pan) override {
    if (!pan) return DSERR_INVALIDPARAM;
    if (primary_) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(core_->mutex);
    *pan = pan_;
    return DS_OK;
  }

  HRESULT GetFrequency(LPDWORD frequency) override {
    if (!frequency) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(core_->mutex);
    *frequency = primary_ ? DWORD(core_->rate) : frequency_;
    return DS_OK;
  }

  HRESULT GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(core_->mutex);
    *status = playing_ ? (DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0)) : 0;
    return DS_OK;
  }

  // Returns pointers straight into the shared sample bytes; there is no staging copy, so bytes
  // written are what the mixer reads. With size 1000, offset 800 and 300 bytes, the first region
  // is 200 bytes at 800 and the second is 100 bytes at the start.
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
               DWORD flags) override {
    if (primary_) return DSERR_PRIOLEVELNEEDED;  // the primary buffer is written by the mixer only
    if (!audio1 || !bytes1) return DSERR_INVALIDPARAM;
    const DWORD size = Size();
    // The caller's offset is replaced by the write cursor, which needs the mutex for the play
    // position.
    if (flags & DSBLOCK_FROMWRITECURSOR) {
      std::lock_guard<std::mutex> lock(core_->mutex);
      DWORD play = 0;
      CursorsLocked(&play, &offset);
    }
    // Only the length changes; a non-zero offset is kept, so the whole buffer is handed out as two
    // wrapped regions.
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    uint8_t* base = data_->data();
    const DWORD first = std::min<DWORD>(bytes, size - offset);
    *audio1 = base + offset;
    *bytes1 = first;
    // Without an audio2 pointer the wrapped part is not reported, and bytes1 covers only up to the
    // end.
    if (audio2) *audio2 = bytes > first ? base : nullptr;
    if (bytes2) *bytes2 = (audio2 && bytes > first) ? bytes - first : 0;
    return DS_OK;
  }

  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override {
    if (reserved != 0) return DSERR_INVALIDPARAM;
    // A non-zero priority is accepted only for buffers created with DSBCAPS_LOCDEFER, and the
    // primary buffer can only be played looping.
    if (priority != 0 && !(caps_ & DSBCAPS_LOCDEFER)) return DSERR_INVALIDPARAM;
    if (primary_ && !(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(core_->mutex);
    // A playing buffer is not restarted; only its looping changes.
    playing_ = true;
    // Calling Play again on a playing buffer only switches between looping and one-shot.
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
  }

  HRESULT SetCurrentPosition(DWORD position) override {
    if (primary_) return DSERR_INVALIDCALL;
    if (position >= Size()) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(core_->mutex);
    // Rounds down to a whole frame and drops any fraction: with stereo 16-bit (align 4), byte 10
    // becomes frame 2, so the play cursor then reads 8.
    position_ = uint64_t(position / format_.nBlockAlign) << 32;
    return DS_OK;
  }

  HRESULT SetFormat(LPCWAVEFORMATEX format) override {
    if (!primary_) return DSERR_INVALIDCALL;
    if (!format) return DSERR_INVALIDPARAM;
    if (!ValidPcmFormat(*format)) return DSERR_BADFORMAT;
    // The callback is copied out under the mutex and called without it. Reformat closes the SDL
    // device, which waits for the audio callback, and that callback takes this same mutex in Mix.
    std::function<HRESULT(int, int)> reformat;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      if (core_->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
      reformat = core_->reformat;
    }
    // Empty once the device's destructor has run, for buffers that outlive it.
    if (!reformat) return DSERR_UNINITIALIZED;
    HRESULT hr = reformat(int(format->nSamplesPerSec), format->nChannels);
    if (SUCCEEDED(hr)) {
      std::lock_guard<std::mutex> lock(core_->mutex);
      // Only the reported bit depth changes; the output itself stays 16-bit in OpenOutput.
      primaryBits_ = format->wBitsPerSample;
    }
    return hr;
  }

  HRESULT SetVolume(LONG volume) override {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(core_->mutex);
    (primary_ ? core_->masterVolume : volume_) = volume;
    return DS_OK;
  }

  HRESULT SetPan(LONG pan) override {
    if (primary_) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(core_->mutex);
    pan_ = pan;
    return DS_OK;
  }

  HRESULT SetFrequency(DWORD frequency) override {
    if (primary_) return DSERR_CONTROLUNAVAIL;
    // DSBFREQUENCY_ORIGINAL is mapped to the format's rate before the range check, so it always
    // passes.
    if (frequency == DSBFREQUENCY_ORIGINAL) frequency = format_.nSamplesPerSec;
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(core_->mutex);
    frequency_ = frequency;
    return DS_OK;
  }

  HRESULT Stop() override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    // A one-shot that reached its end has already been reset to 0 by MixLocked.
    playing_ = false;  // the position stays where it stopped
    return DS_OK;
  }

  HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) override {
    if (primary_) return DSERR_PRIOLEVELNEEDED;
    // No data moves here: Lock gave direct pointers, so only the pointers and lengths are checked
    // against the buffer.
    if (!Inside(audio1, bytes1) || (audio2 && !Inside(audio2, bytes2))) return DSERR_INVALIDPARAM;
    return DS_OK;
  }

  // Our buffers live in ordinary memory and are never lost.
  HRESULT Restore() override { return DS_OK; }

  // IDirectSound3DBuffer
  HRESULT GetAllParameters(LPDS3DBUFFER parameters) override {
    // The caller's dwSize must match before anything is copied.
    if (!parameters || parameters->dwSize != sizeof(DS3DBUFFER)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(core_->mutex);
    *parameters = params_;
    return DS_OK;
  }
  // The getters and setters share Get3D and Set3D through member pointers, so each takes the mutex
  // exactly once.
  HRESULT GetMaxDistance(D3DVALUE* distance) override { return Get3D(distance, &DS3DBUFFER::flMaxDistance); }
  HRESULT GetMinDistance(D3DVALUE* distance) override { return Get3D(distance, &DS3DBUFFER::flMinDistance); }
  HRESULT GetMode(LPDWORD mode) override { return Get3D(mode, &DS3DBUFFER::dwMode); }
  HRESULT GetPosition(LPD3DVECTOR position) override { return Get3D(position, &DS3DBUFFER::vPosition); }
  HRESULT GetVelocity(LPD3DVECTOR velocity) override { return Get3D(velocity, &DS3DBUFFER::vVelocity); }

  // Deferred settings take effect at once: there is no listener object to
  // commit them, so they could never be applied otherwise. An invalid field
  // is refused and keeps its previous value; the valid ones are applied.
  HRESULT SetAllParameters(LPCDS3DBUFFER parameters, DWORD apply) override {
    if (!parameters || parameters->dwSize != sizeof(DS3DBUFFER)) return DSERR_INVALIDPARAM;
    const DS3DBUFFER& p = *parameters;
    bool valid = true;
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (Finite(p.vPosition)) params_.vPosition = p.vPosition; else valid = false;
    if (Finite(p.vVelocity)) params_.vVelocity = p.vVelocity; else valid = false;
    // Both cone angles are stored together only if both are in range and inside does not exceed
    // outside, so the pair is never half updated.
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
    // Any mode value up to DS3DMODE_DISABLE is accepted.
    if (p.dwMode <= DS3DMODE_DISABLE) params_.dwMode = p.dwMode; else valid = false;
    return valid ? DS_OK : DSERR_INVALIDPARAM;
  }
  // The apply argument is ignored here, as in every 3D setter.
  HRESULT SetMaxDistance(D3DVALUE distance, DWORD apply) override {
    if (!ValidDistance(distance)) return DSERR_INVALIDPARAM;
    return Set3D(&DS3DBUFFER::flMaxDistance, distance);
  }
  HRESULT SetMinDistance(D3DVALUE distance, DWORD apply) override {
    if (!ValidDistance(distance)) return DSERR_INVALIDPARAM;
    return Set3D(&DS3DBUFFER::flMinDistance, distance);
  }
  HRESULT SetMode(DWORD mode, DWORD apply) override {
    if (mode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
    return Set3D(&DS3DBUFFER::dwMode, mode);
  }
  HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override {
    D3DVECTOR v = {x, y, z};
    if (!Finite(v)) return DSERR_INVALIDPARAM;
    return Set3D(&DS3DBUFFER::vPosition, v);
  }
  HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override {
    D3DVECTOR v = {x, y, z};
    if (!Finite(v)) return DSERR_INVALIDPARAM;
    return Set3D(&DS3DBUFFER::vVelocity, v);
  }

  // Layer side.
  bool IsPrimary() const { return primary_; }
  // Lets DuplicateSoundBuffer refuse a buffer that belongs to another device's mixer.
  bool IsSameDevice(const std::shared_ptr<MixerCore>& core) const { return core_ == core; }

  // A new buffer over the same sample data, with its own play state.
  SoundBuffer* MakeDuplicate() {
    // The copy shares data_, so bytes written through either buffer's Lock are heard from both.
    // Its constructor registers it, taking the mutex itself; the mutex is not recursive, so
    // settings are copied only after construction.
    auto* copy = new (std::nothrow) SoundBuffer(core_, false, caps_, format_, data_);
    if (!copy) return nullptr;
    std::lock_guard<std::mutex> lock(core_->mutex);
    // Play state is not copied: the duplicate starts stopped at position 0.
    copy->volume_ = volume_;
    copy->pan_ = pan_;
    copy->frequency_ = frequency_;
    copy->params_ = params_;
    return copy;
  }

  // Adds this buffer's next `frames` output frames into the stereo float
  // accumulator. The core's mutex is held.
  void MixLocked(float* acc, size_t frames, int outputRate, LONG masterVolume) {
    if (!playing_) return;
    // Only whole frames play; trailing bytes shorter than a block are ignored.
    const uint32_t totalFrames = Size() / format_.nBlockAlign;
    // A buffer shorter than one frame is stopped at once rather than read out of range.
    if (totalFrames == 0) {
      playing_ = false;
      return;
    }
    // Millibels become linear factors: a volume of -600 with master 0 gives about 0.501.
    float gain = DSoundVolumeToGain(volume_) * DSoundVolumeToGain(masterVolume);
    float left = 1.0f, right = 1.0f;
    DSoundPanGains(pan_, &left, &right);
    double pitch = 1.0;
    // Only mono buffers with 3D control and a mode other than disabled get distance, side and
    // Doppler.
    if (Is3DActive()) {
      DSound3DEffect effect = DSound3DEffectOf(params_);
      gain *= effect.gain;
      left *= effect.left;
      right *= effect.right;
      pitch = effect.pitch;
    }
    left *= gain;
    right *= gain;
    // A 44100 Hz buffer on 22050 Hz output at pitch 1 gives ratio 2, so the step is two whole
    // frames and every other source frame is skipped.
    const double ratio = double(frequency_) * pitch / double(outputRate);
    uint64_t step = uint64_t(std::llround(ratio * double(kOne)));
    // At least one fraction unit, so the position keeps moving even for extremely low ratios.
    if (step == 0) step = 1;
    const uint64_t end = uint64_t(totalFrames) << 32;
    const bool stereo = format_.nChannels == 2;
    for (size_t i = 0; i < frames; ++i) {
      const uint32_t frame = uint32_t(position_ >> 32);
      const uint32_t fraction = uint32_t(position_);
      float l = SampleAt(frame, 0);
      float r = stereo ? SampleAt(frame, 1) : l;
      if (fraction != 0) {
        // Linear interpolation towards the next frame (silence past a one-shot's end).
        uint32_t next = frame + 1;
        float nl = 0.0f, nr = 0.0f;
        // A looping buffer interpolates its last frame towards frame 0, so the loop seam has no
        // click.
        if (next >= totalFrames && looping_) next = 0;
        if (next < totalFrames) {
          nl = SampleAt(next, 0);
          nr = stereo ? SampleAt(next, 1) : nl;
        }
        const float t = float(double(fraction) / double(kOne));
        l += (nl - l) * t;
        r += (nr - r) * t;
      }
      // The accumulator is stereo whatever the output channel count; Mix folds it to mono if
      // needed.
      acc[2 * i] += l * left;
      acc[2 * i + 1] += r * right;
      position_ += step;
      if (position_ >= end) {
        if (looping_) {
          // The remainder keeps the overshoot, so looping stays in phase. With end at frame 100
          // and the position at 100.5, playback continues at 0.5; a step longer than the whole
          // buffer also wraps correctly.
          position_ %= end;
        } else {
          // A one-shot that reached its end stops and is back at its start.
          playing_ = false;
          // Reset to the start, so a later Play replays the sound from the beginning.
          position_ = 0;
          return;
        }
      }
    }
  }

 private:
  DWORD Size() const { return DWORD(data_->size()); }

  // The primary buffer never has 3D control, whatever flags it was created with.
  bool Has3DControl() const { return !primary_ && (caps_ & DSBCAPS_CTRL3D); }
  // Stereo buffers are accepted with 3D control but play without 3D.
  bool Is3DActive() const { return Has3DControl() && format_.nChannels == 1 && params_.dwMode != DS3DMODE_DISABLE; }

  // Valid when the pointer lies within the buffer, its end included, and the length fits in what
  // remains. The subtraction is evaluated only after both bounds hold, so it is never negative; a
  // pointer at the end with 0 bytes passes.
  bool Inside(const void* p, DWORD bytes) const {
    const uint8_t* base = data_->data();
    const uint8_t* q = static_cast<const uint8_t*>(p);
    return q >= base && q <= base + Size() && bytes <= Size() - DWORD(q - base);
  }

  // For 22050 Hz stereo at 16 bits this gives block align 4 and 88200 bytes per second.
  WAVEFORMATEX PrimaryFormatLocked() const {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(core_->channels);
    f.nSamplesPerSec = DWORD(core_->rate);
    f.wBitsPerSample = WORD(primaryBits_);
    f.nBlockAlign = WORD(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    return f;
  }

  // The play cursor is the current whole frame in bytes. When playing, the write cursor leads by
  // one output period converted to source frames, rounded up. The lead is capped at the buffer
  // size rounded down to whole frames, and wraps.
  void CursorsLocked(DWORD* play, DWORD* write) const {
    const DWORD size = Size();
    const DWORD align = format_.nBlockAlign;
    *play = DWORD(position_ >> 32) * align;
    *write = *play;
    if (playing_) {
      // The next period may already be mixed: writing starts after it.
      uint64_t lead = (uint64_t(core_->periodFrames) * frequency_ + core_->rate - 1) / uint64_t(core_->rate);
      uint64_t leadBytes = std::min<uint64_t>(lead * align, size - size % align);
      *write = DWORD((*play + leadBytes) % size);
    }
  }

  // Unsigned 8-bit samples are centred on 128 and scaled to the 16-bit range, so 0xFF gives 32512.
  // 16-bit samples are assembled little-endian, so the bytes 0x00, 0x80 give -32768.
  float SampleAt(uint32_t frame, int channel) const {
    const uint8_t* p = data_->data() + size_t(frame) * format_.nBlockAlign;
    if (format_.wBitsPerSample == 8) return float(int(p[channel]) - 128) * 256.0f;
    return float(int16_t(uint16_t(p[2 * channel]) | uint16_t(p[2 * channel + 1]) << 8));
  }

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

  // Starts at 1 for the creator's reference.
  std::atomic<ULONG> refs_{1};
  // Shared, so buffers keep the core alive after the device goes.
  std::shared_ptr<MixerCore> core_;
  const bool primary_;
  const DWORD caps_;
  const WAVEFORMATEX format_;
  // Never resized after creation: Lock hands out pointers into it.
  const std::shared_ptr<std::vector<uint8_t>> data_;
  // Recorded by SetFormat and reported by GetFormat only.
  int primaryBits_ = 16;
  // Play state, under the core's mutex.
  bool playing_ = false;
  bool looping_ = false;
  // 32.32 frames, not bytes; cursors convert it with nBlockAlign.
  uint64_t position_ = 0;
  LONG volume_ = 0;
  LONG pan_ = 0;
  DWORD frequency_ = 0;
  DS3DBUFFER params_{};
};

// Every buffer is mixed even while the window is unfocused, so positions advance. Sums beyond the
// 16-bit range saturate: two full-scale sounds adding to 50000 give 32767.
void MixerCore::Mix(int16_t* out, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex);
  // Grown only when a larger block is asked for, then cleared each call because buffers add into
  // it.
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
      // Mono output is the average of the two accumulated channels.
      out[i] = clamp((l + r) * 0.5f);
    }
  }
}

// The manual-output registry outlives every static object: a device may
// still be released by another object's destructor at exit.
struct ManualOutputs {
  std::mutex mutex;
  // DirectSoundCreate reads this once per device, so changing it later leaves existing devices as
  // they are.
  bool enabled = false;
  // Not owning; each manual device adds its core in Open and removes it in its destructor.
  std::vector<MixerCore*> cores;
};
ManualOutputs& Manual() {
  // Never deleted, so it is still usable while static objects are destroyed.
  static ManualOutputs* outputs = new ManualOutputs;
  return *outputs;
}

void AudioCallback(void* userdata, Uint8* stream, int length) {
  auto* core = static_cast<MixerCore*>(userdata);
  // SDL reports bytes; the stream is 16-bit at the core's channel count, so 4096 stereo bytes are
  // 1024 frames.
  const size_t frames = size_t(length) / (sizeof(int16_t) * size_t(core->channels));
  core->Mix(reinterpret_cast<int16_t*>(stream), frames);
}

int FocusWatch(void* userdata, SDL_Event* event) {
  auto* core = static_cast<MixerCore*>(userdata);
  // Only focus events of the window chosen by SetCooperativeLevel matter; windowId 0 means no
  // window is followed.
  if (event->type != SDL_WINDOWEVENT || core->windowId.load() == 0 || event->window.windowID != core->windowId.load())
    return 0;
  if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) core->focused = false;
  if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) core->focused = true;
  return 0;
}

// Creating a device opens SDL output, or registers for manual rendering. SetCooperativeLevel must
// come before CreateSoundBuffer. Buffers share the device's MixerCore, which may outlive the
// device.
class SoundDevice final : public IDirectSound {
 public:
  explicit SoundDevice(bool manual) : core_(std::make_shared<MixerCore>()), manual_(manual) {}

  ~SoundDevice() override {
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      // Cleared first, so a surviving primary buffer's SetFormat returns DSERR_UNINITIALIZED
      // instead of calling into a destroyed device.
      core_->reformat = nullptr;
    }
    if (watching_) SDL_DelEventWatch(FocusWatch, core_.get());
    CloseOutput();
    // Balances the SDL_InitSubSystem that succeeded in StartOutput.
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (manual_) {
      std::lock_guard<std::mutex> lock(Manual().mutex);
      auto& cores = Manual().cores;
      cores.erase(std::remove(cores.begin(), cores.end(), core_.get()), cores.end());
    }
  }

  HRESULT Open() {
    // The lambda captures this; the destructor clears it before the device is freed.
    core_->reformat = [this](int rate, int channels) { return Reformat(rate, channels); };
    // Manual devices open no SDL output; their mix runs only when DSoundRenderManual is called.
    if (manual_) {
      std::lock_guard<std::mutex> lock(Manual().mutex);
      Manual().cores.push_back(core_.get());
      return DS_OK;
    }
    if (StartOutput()) return DS_OK;
    const char* requested = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    if (requested && *requested) return DSERR_NODRIVER;  // a driver chosen by the user is not replaced
    // No sound card: SDL's dummy driver consumes the mix in real time, so
    // buffers play, end and stream exactly as with a card, unheard.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    return StartOutput() ? DS_OK : DSERR_NODRIVER;
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IDirectSound && riid != kIidUnknown) return E_NOINTERFACE;
    *object = static_cast<IDirectSound*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // Primary buffers take neither a size nor a format. Secondary buffers need a valid PCM format
  // and a size in range, and start filled with silence.
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override {
    if (!desc || !buffer || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      // Zero until SetCooperativeLevel has been called.
      if (core_->level == 0) return DSERR_PRIOLEVELNEEDED;
    }
    SoundBuffer* made = nullptr;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      if (desc->dwFlags & DSBCAPS_CTRL3D) return DSERR_CONTROLUNAVAIL;  // no listener object
      // An empty vector gives the primary buffer a size of 0, so byte-level calls have nothing to
      // address.
      auto data = std::make_shared<std::vector<uint8_t>>();
      made = new (std::nothrow) SoundBuffer(core_, true, desc->dwFlags, WAVEFORMATEX{}, data);
    } else {
      if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      const WAVEFORMATEX& format = *desc->lpwfxFormat;
      if (!ValidPcmFormat(format)) return DSERR_BADFORMAT;
      if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
      std::shared_ptr<std::vector<uint8_t>> data;
      try {
        // Silence: the mid level for unsigned 8-bit data, zero for 16-bit.
        data = std::make_shared<std::vector<uint8_t>>(desc->dwBufferBytes, format.wBitsPerSample == 8 ? 0x80 : 0x00);
      } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
      }
      // Extra format bytes are not kept, so cbSize is cleared. The byte rate is recomputed, so
      // mono 16-bit at 22050 Hz stores 44100.
      WAVEFORMATEX stored = format;
      stored.cbSize = 0;
      stored.nAvgBytesPerSec = stored.nBlockAlign * stored.nSamplesPerSec;
      made = new (std::nothrow) SoundBuffer(core_, false, desc->dwFlags, stored, std::move(data));
    }
    if (!made) return DSERR_OUTOFMEMORY;
    *buffer = made;
    return DS_OK;
  }

  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override {
    if (!original || !duplicate) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    auto* source = static_cast<SoundBuffer*>(original);
    // Primary buffers and buffers of other devices cannot be duplicated.
    if (source->IsPrimary() || !source->IsSameDevice(core_)) return DSERR_INVALIDCALL;
    SoundBuffer* copy = source->MakeDuplicate();
    if (!copy) return DSERR_OUTOFMEMORY;
    *duplicate = copy;
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    // Levels up to DSSCL_PRIORITY are stored; DSSCL_WRITEPRIMARY is refused.
    if (level == DSSCL_WRITEPRIMARY) return DSERR_UNSUPPORTED;  // the primary buffer is ours to write
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      core_->level = level;
    }
    FollowFocus(window);
    return DS_OK;
  }

 private:
  // The application's buffers are heard only while its window has the focus.
  void FollowFocus(HWND window) {
    // With a null window, or one without an SDL window, muting is turned off.
    SDL_Window* sdlWindow = window ? GetSdlWindow(window) : nullptr;
    if (!sdlWindow) {
      core_->windowId = 0;
      core_->focused = true;
      return;
    }
    core_->windowId = SDL_GetWindowID(sdlWindow);
    // The current focus is read once here, because the watch sees only later changes.
    core_->focused = (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
    // Installed once; later calls only change which window id the watch compares.
    if (!watching_) {
      SDL_AddEventWatch(FocusWatch, core_.get());
      watching_ = true;
    }
  }

  bool StartOutput() {
    // Each successful init is either kept, with audioStarted_ set, or undone before returning
    // false.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (OpenOutput(core_->rate, core_->channels)) {
      audioStarted_ = true;
      return true;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }

  bool OpenOutput(int rate, int channels) {
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(channels);
    // A period of about 25 ms or less: the game's stream refill relies on the
    // play cursor moving between its polls 100 ms apart.
    Uint16 samples = 256;
    while (samples * 2 <= rate / 40) samples = Uint16(samples * 2);
    want.samples = samples;
    want.callback = AudioCallback;
    want.userdata = core_.get();
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // On failure the core keeps its previous rate and channels.
    if (id == 0) return false;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      core_->rate = rate;
      core_->channels = channels;
      // SDL's granted period is used when it reports one, since that is what each callback mixes.
      core_->periodFrames = have.samples ? have.samples : samples;
    }
    output_ = id;
    // Unpausing starts the callbacks.
    SDL_PauseAudioDevice(id, 0);
    return true;
  }

  void CloseOutput() {
    if (output_ != 0) {
      SDL_CloseAudioDevice(output_);
      output_ = 0;
    }
  }

  HRESULT Reformat(int rate, int channels) {
    // A manual device only records the format; its caller reads the channel count from
    // DSoundRenderManual.
    if (manual_) {
      std::lock_guard<std::mutex> lock(core_->mutex);
      core_->rate = rate;
      core_->channels = channels;
      return DS_OK;
    }
    const int oldRate = core_->rate, oldChannels = core_->channels;
    // An unchanged format with the output open is a no-op.
    if (rate == oldRate && channels == oldChannels && output_ != 0) return DS_OK;
    CloseOutput();
    if (OpenOutput(rate, channels)) return DS_OK;
    // On failure the old format is reopened, and the caller still gets DSERR_BADFORMAT.
    OpenOutput(oldRate, oldChannels);
    return DSERR_BADFORMAT;
  }

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<MixerCore> core_;
  const bool manual_;
  bool audioStarted_ = false;
  bool watching_ = false;
  SDL_AudioDeviceID output_ = 0;
};

}  // namespace

HRESULT WINAPI DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* directSound, LPUNKNOWN outer) {
  if (!directSound) return DSERR_INVALIDPARAM;
  *directSound = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  const GUID defaultDevice{};
  // Any device GUID other than the default is refused.
  if (device && *device != defaultDevice) return DSERR_NODRIVER;  // only the default device exists
  bool manual;
  {
    std::lock_guard<std::mutex> lock(Manual().mutex);
    manual = Manual().enabled;
  }
  auto* made = new (std::nothrow) SoundDevice(manual);
  if (!made) return DSERR_OUTOFMEMORY;
  HRESULT hr = made->Open();
  if (FAILED(hr)) {
    // Dropping the only reference runs the destructor, which undoes whatever Open managed to do.
    made->Release();
    return hr;
  }
  *directSound = made;
  return DS_OK;
}

// Takes effect for devices created after the call.
void DSoundUseManualOutput(bool manual) {
  std::lock_guard<std::mutex> lock(Manual().mutex);
  Manual().enabled = manual;
}

// Mixes the most recently created manual device into out, which must hold frames times its channel
// count samples. Returns that count, or 0 when there is no device or no output.
int DSoundRenderManual(int16_t* out, size_t frames) {
  MixerCore* core = nullptr;
  {
    std::lock_guard<std::mutex> lock(Manual().mutex);
    if (!Manual().cores.empty()) core = Manual().cores.back();
  }
  if (!core || !out) return 0;
  core->Mix(out, frames);
  return core->channels;
}

float DSoundVolumeToGain(LONG millibels) {
  if (millibels <= DSBVOLUME_MIN) return 0.0f;
  // 10 to the power of millibels over 2000: -2000 gives 0.1, 0 gives 1, and DSBVOLUME_MIN or below
  // gives exact silence.
  return std::pow(10.0f, float(millibels) / 2000.0f);
}

void DSoundPanGains(LONG pan, float* left, float* right) {
  *left = pan > 0 ? DSoundVolumeToGain(-pan) : 1.0f;
  *right = pan < 0 ? DSoundVolumeToGain(pan) : 1.0f;
}

// With minimum 1 and the source 4 units away, gain is 0.25; beyond the maximum distance the gain
// stays at minimum over maximum. Receding at 34.3 units per second gives pitch 343 / 377.3, about
// 0.909, clamped to between 0.5 and 2.
DSound3DEffect DSound3DEffectOf(const DS3DBUFFER& p) {
  DSound3DEffect effect{1.0f, 1.0f, 1.0f, 1.0f};
  const double x = p.vPosition.x, y = p.vPosition.y, z = p.vPosition.z;
  const double distance = std::sqrt(x * x + y * y + z * z);
  // Coordinates so large that the squared distance overflows give silence.
  if (!std::isfinite(distance)) {
    effect.gain = 0.0f;
    return effect;
  }
  // Out-of-range distances fall back to the defaults, so the division below has a positive
  // divisor.
  const double minimum = ValidDistance(p.flMinDistance) ? p.flMinDistance : DS3D_DEFAULTMINDISTANCE;
  const double maximum = ValidDistance(p.flMaxDistance) ? p.flMaxDistance : DS3D_DEFAULTMAXDISTANCE;
  const double clamped = std::min(distance, maximum);
  effect.gain = clamped <= minimum ? 1.0f : float(minimum / clamped);
  // Only the horizontal direction places the sound: 90 degrees to the right
  // is the right speaker alone, straight ahead or behind is centred.
  const double horizontal = std::sqrt(x * x + z * z);
  const double side = horizontal > 0.0 ? x / horizontal : 0.0;
  // A sound straight to the right (side 1) gives left 0 and right 1; straight ahead gives 1 on
  // both sides.
  effect.left = float(std::min(1.0, 1.0 - side));
  effect.right = float(std::min(1.0, 1.0 + side));
  if (distance > 0.0 && Finite(p.vVelocity)) {
    const double away = (p.vVelocity.x * x + p.vVelocity.y * y + p.vVelocity.z * z) / distance;
    const double pitch = kSpeedOfSound / (kSpeedOfSound + away);
    effect.pitch = float(std::isfinite(pitch) && pitch > 0.0 ? std::min(2.0, std::max(0.5, pitch)) : 1.0);
  }
  return effect;
}
