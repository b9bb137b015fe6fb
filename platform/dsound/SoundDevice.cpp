// The DirectSound device: its SDL audio output (or the manual output tests
// render from), buffer creation and the cooperative level.
#include <SDL.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "dsound_mix.h"
#include "platform/dsound/MixerCore.h"
#include "platform/dsound/SoundBuffer.h"
#include "win_sdl.h"

namespace dsound {

namespace {

using win32::AnswerQuery;

// The manual-output registry outlives every static object: a device may
// still be released by another object's destructor at exit.
struct ManualOutputs {
  // Guards both fields below; DirectSoundCreate, device destruction and the two exported manual
  // functions take it.
  std::mutex mutex;
  // Read once, when a device is created, so changing it later leaves existing devices as they are.
  bool enabled = false;
  // Cores of live manual devices in creation order; each destructor removes its own, so no entry
  // outlives its device.
  std::vector<MixerCore*> cores;
};
ManualOutputs& Manual() {
  // Allocated on first use and never deleted, so it is never destroyed during exit.
  static ManualOutputs* outputs = new ManualOutputs;
  return *outputs;
}

// Runs on SDL's audio thread with a length in bytes of 16-bit samples, e.g. 4096 bytes in stereo
// is 4096 / (2 * 2) = 1024 frames; Mix takes the core's mutex itself.
void AudioCallback(void* userdata, Uint8* stream, int length) {
  auto* core = static_cast<MixerCore*>(userdata);
  const size_t frames = size_t(length) / (sizeof(int16_t) * size_t(core->channels));
  core->Mix(reinterpret_cast<int16_t*>(stream), frames);
}

// Sees every SDL event on the thread that pumps them. A windowId of 0 means no window is followed,
// so nothing changes; only focus events of the followed window touch focused, and 0 is returned in
// every case.
int FocusWatch(void* userdata, SDL_Event* event) {
  auto* core = static_cast<MixerCore*>(userdata);
  if (event->type != SDL_WINDOWEVENT || core->windowId.load() == 0 || event->window.windowID != core->windowId.load())
    return 0;
  if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) core->focused = false;
  if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) core->focused = true;
  return 0;
}

class SoundDevice final : public win32::RefCounted<IDirectSound> {
 public:
  // The core is shared with every buffer the device makes, so it can outlive the device.
  explicit SoundDevice(bool manual) : core_(std::make_shared<MixerCore>()), manual_(manual) {}

  ~SoundDevice() override {
    {
      // The hook captures this; clearing it under the mutex first keeps a buffer that outlives the
      // device from calling into it.
      std::lock_guard<std::mutex> lock(core_->mutex);
      core_->reformat = nullptr;
    }
    // The watch is removed and the output closed before the audio subsystem is quit, so neither
    // callback runs during teardown.
    if (watching_) SDL_DelEventWatch(FocusWatch, core_.get());
    CloseOutput();
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (manual_) {
      std::lock_guard<std::mutex> lock(Manual().mutex);
      auto& cores = Manual().cores;
      cores.erase(std::remove(cores.begin(), cores.end(), core_.get()), cores.end());
    }
  }

  // Called once, straight after construction. A manual device opens no SDL audio and is only
  // registered for DSoundRenderManual.
  HRESULT Open() {
    core_->reformat = [this](int rate, int channels) { return Reformat(rate, channels); };
    if (manual_) {
      std::lock_guard<std::mutex> lock(Manual().mutex);
      Manual().cores.push_back(core_.get());
      return DS_OK;
    }
    // When a driver was requested, only that driver is tried, with its own messages left visible.
    const char* requested = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    if (requested && *requested) {  // the user's choice is not replaced
      if (StartOutput()) return DS_OK;
      SayNoSound();
      return DSERR_NODRIVER;
    }
    // The sound libraries SDL tries write lines of their own when there is
    // no card; the player gets one line instead.
    if (StartOutputQuietly()) return DS_OK;
    SayNoSound();
    // No sound card: SDL's dummy driver consumes the mix in real time, so
    // buffers play, end and stream exactly as with a card, unheard.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    return StartOutput() ? DS_OK : DSERR_NODRIVER;
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return AnswerQuery<IDirectSound>(this, riid, object, {&IID_IDirectSound});
  }

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override {
    // Arguments are checked before *buffer is cleared, so a null buffer pointer is never written.
    if (!desc || !buffer || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      if (core_->level == 0) return DSERR_PRIOLEVELNEEDED;
    }
    SoundBuffer* made = nullptr;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      // A primary buffer has no size or format of its own and holds an empty data vector.
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      if (desc->dwFlags & DSBCAPS_CTRL3D) return DSERR_CONTROLUNAVAIL;  // no listener object
      auto data = std::make_shared<std::vector<uint8_t>>();
      made = new (std::nothrow) SoundBuffer(core_, true, desc->dwFlags, WAVEFORMATEX{}, data);
    } else {
      if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      const WAVEFORMATEX& format = *desc->lpwfxFormat;
      if (!ValidPcmFormat(format)) return DSERR_BADFORMAT;
      if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
      std::shared_ptr<std::vector<uint8_t>> data;
      // Up to 0x0FFFFFFF bytes can be requested, so the allocation may throw; that is turned into
      // DSERR_OUTOFMEMORY.
      try {
        // Silence: the mid level for unsigned 8-bit data, zero for 16-bit.
        data = std::make_shared<std::vector<uint8_t>>(desc->dwBufferBytes, format.wBitsPerSample == 8 ? 0x80 : 0x00);
      } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
      }
      WAVEFORMATEX stored = format;
      // The caller's extra bytes and average rate are not kept: the rate is recomputed from the
      // block, e.g. 4 * 22050 = 88200 bytes per second.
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
    // The original is taken as one of this layer's buffers; one made by another device is refused,
    // since it mixes into another core.
    auto* source = static_cast<SoundBuffer*>(original);
    if (source->IsPrimary() || !source->IsSameDevice(core_)) return DSERR_INVALIDCALL;
    SoundBuffer* copy = source->MakeDuplicate();
    if (!copy) return DSERR_OUTOFMEMORY;
    *duplicate = copy;
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    if (level == DSSCL_WRITEPRIMARY) return DSERR_UNSUPPORTED;  // the primary buffer is ours to write
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      core_->level = level;
    }
    // Done after the mutex is released; focus state is kept in the core's own fields.
    FollowFocus(window);
    return DS_OK;
  }

 private:
  // The application's buffers are heard only while its window has the focus.
  void FollowFocus(HWND window) {
    // With no window, or none known to SDL, focus is not followed and the mix is always audible.
    SDL_Window* sdlWindow = window ? GetSdlWindow(window) : nullptr;
    if (!sdlWindow) {
      core_->windowId = 0;
      core_->focused = true;
      return;
    }
    core_->windowId = SDL_GetWindowID(sdlWindow);
    // Read from the window's flags at once, because the watch reports only later changes.
    core_->focused = (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
    // The watch is added once per device; later calls only change which window it follows.
    if (!watching_) {
      SDL_AddEventWatch(FocusWatch, core_.get());
      watching_ = true;
    }
  }

  static void SayNoSound() {
    std::fprintf(stderr, "%s: no sound device could be opened (%s); playing without sound\n",
                 program_invocation_short_name, SDL_GetError());
  }

  bool StartOutputQuietly() {
    // Flushed first, so output buffered before the redirection still reaches the real stderr.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If either descriptor could not be made, output starts with stderr unchanged.
    if (saved >= 0 && quiet >= 0) dup2(quiet, STDERR_FILENO);
    const bool started = StartOutput();
    if (saved >= 0 && quiet >= 0) dup2(saved, STDERR_FILENO);
    if (quiet >= 0) close(quiet);
    if (saved >= 0) close(saved);
    return started;
  }

  bool StartOutput() {
    // The subsystem is initialised once per successful start and quit again by the destructor
    // through audioStarted_.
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
    if (id == 0) return false;
    {
      // The core's format changes only once a device has opened, so a failed open leaves it as it
      // was.
      std::lock_guard<std::mutex> lock(core_->mutex);
      core_->rate = rate;
      core_->channels = channels;
      // The period SDL actually granted, or the requested one when it reports 0.
      core_->periodFrames = have.samples ? have.samples : samples;
    }
    output_ = id;
    // Callbacks begin only once the device is unpaused.
    SDL_PauseAudioDevice(id, 0);
    return true;
  }

  void CloseOutput() {
    if (output_ != 0) {
      SDL_CloseAudioDevice(output_);
      output_ = 0;
    }
  }

  // Reached through the core's reformat hook. A manual device only records the format; otherwise
  // the output is reopened, and on failure the previous format is reopened, with that result
  // ignored, before DSERR_BADFORMAT is returned.
  HRESULT Reformat(int rate, int channels) {
    if (manual_) {
      std::lock_guard<std::mutex> lock(core_->mutex);
      core_->rate = rate;
      core_->channels = channels;
      return DS_OK;
    }
    const int oldRate = core_->rate, oldChannels = core_->channels;
    // The output_ test makes a request for the same format retry the open after an earlier failed
    // restore.
    if (rate == oldRate && channels == oldChannels && output_ != 0) return DS_OK;
    CloseOutput();
    if (OpenOutput(rate, channels)) return DS_OK;
    OpenOutput(oldRate, oldChannels);
    return DSERR_BADFORMAT;
  }

  std::shared_ptr<MixerCore> core_;
  const bool manual_;
  // Whether a successful StartOutput is owed an SDL_QuitSubSystem.
  bool audioStarted_ = false;
  bool watching_ = false;
  // 0 while no SDL output device is open.
  SDL_AudioDeviceID output_ = 0;
};

}  // namespace

}  // namespace dsound

using dsound::Manual;
using dsound::MixerCore;
using dsound::SoundDevice;

HRESULT WINAPI DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* directSound, LPUNKNOWN outer) {
  if (!directSound) return DSERR_INVALIDPARAM;
  *directSound = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  const GUID defaultDevice{};
  // Any other device GUID is refused, before a device is built.
  if (device && *device != defaultDevice) return DSERR_NODRIVER;  // only the default device exists
  bool manual;
  {
    std::lock_guard<std::mutex> lock(Manual().mutex);
    manual = Manual().enabled;
  }
  auto* made = new (std::nothrow) SoundDevice(manual);
  if (!made) return DSERR_OUTOFMEMORY;
  // On failure the new device is released again and nothing is handed out.
  HRESULT hr = made->Open();
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *directSound = made;
  return DS_OK;
}

// Affects only devices created afterwards.
void DSoundUseManualOutput(bool manual) {
  std::lock_guard<std::mutex> lock(Manual().mutex);
  Manual().enabled = manual;
}

int DSoundRenderManual(int16_t* out, size_t frames) {
  MixerCore* core = nullptr;
  {
    std::lock_guard<std::mutex> lock(Manual().mutex);
    // The most recently created manual device that is still alive is the one rendered.
    if (!Manual().cores.empty()) core = Manual().cores.back();
  }
  if (!core || !out) return 0;
  core->Mix(out, frames);
  return core->channels;
}
