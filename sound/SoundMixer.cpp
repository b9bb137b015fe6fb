#include "sound/SoundMixer.h"

#include <mmsystem.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "support/File.h"

namespace {

SoundClockFunction g_clock = nullptr;

constexpr DWORD kUpdateInterval = 100;   // ms between two update passes
constexpr DWORD kChannelMinimumAge = 300;  // ms before a channel's status is trusted

// Fills what a short read left of a region with the silence of its format.
void SilenceTail(void* region, DWORD length, DWORD filled, int bits) {
  if (filled < length) std::memset(static_cast<uint8_t*>(region) + filled, bits == 8 ? 0x80 : 0, length - filled);
}

}  // namespace

int VolumeToMillibels(float volume) {
  if (!(volume > 0.0009765625f)) return -10000;  // also NaN
  const double millibels = 1000.0 * std::log2(double(volume));
  if (millibels >= double(INT_MAX)) return INT_MAX;
  return int(millibels);
}

int PanToMillibels(float pan) {
  if (std::isnan(pan)) return 0;
  const double millibels = double(pan) * 10000.0;
  if (millibels > 10000.0) return 10000;
  if (millibels < -10000.0) return -10000;
  return int(millibels);
}

// The system clock of the update gates (GetTickCount) and of the 3D motion
// (timeGetTime) is one and the same monotonic millisecond count.
DWORD SoundClock() { return g_clock ? g_clock() : timeGetTime(); }
void SetSoundClock(SoundClockFunction clock) { g_clock = clock; }

// ---- SoundObject and the static sample.

SoundObject::~SoundObject() {
  // Stop every channel still holding this object, not only the last one it
  // was played on, so that no channel keeps a dangling object.
  if (SoundMixer* mixer = SoundMixer::Instance) {
    for (int i = 0; i < mixer->ChannelCount(); ++i) {
      MixerChannel* channel = mixer->Channel(i);
      if (channel->Object == this) channel->Stop();
    }
  }
  if (Channel) Channel->Stop();
}

StaticSample::StaticSample(IDirectSoundBuffer* buffer, uint32_t flags) : Buffer(buffer) { Flags = flags; }

StaticSample::~StaticSample() { SAFE_RELEASE(Buffer); }

bool StaticSample::CreateChannelBuffer(IDirectSoundBuffer** buffer) {
  SoundMixer* mixer = SoundMixer::Instance;
  if (!mixer || !mixer->DirectSound || !Buffer) return false;
  mixer->Result = mixer->DirectSound->DuplicateSoundBuffer(Buffer, buffer);
  return SUCCEEDED(mixer->Result);
}

// ---- MixerChannel.

MixerChannel::~MixerChannel() { Stop(); }

bool MixerChannel::Play(SoundObject* object, float volume, float pan) {
  return Start(object, volume, pan, true, 0);
}

bool MixerChannel::Play(SoundObject* object, float volume, float pan, DWORD playFlags) {
  return Start(object, volume, pan, false, playFlags);
}

bool MixerChannel::Start(SoundObject* object, float volume, float pan, bool useFlagsOfObject, DWORD playFlags) {
  SoundMixer* mixer = SoundMixer::Instance;
  if (!mixer || !mixer->RequireDevice()) return false;
  Stop();
  if (!object) {
    mixer->Fail(MixerError::NoSoundObject);
    return false;
  }
  if (mixer->MasterVolume <= mixer->MinimumVolume) {
    mixer->Fail(MixerError::VolumeTooLow);
    return false;
  }
  Volume = VolumeToMillibels(volume);
  if (Volume <= MinVolume) {
    mixer->Fail(MixerError::VolumeTooLow);
    return false;
  }
  Pan = PanToMillibels(pan);
  IDirectSoundBuffer* made = nullptr;
  if (!object->CreateChannelBuffer(&made) || !made) {
    mixer->Fail(MixerError::ChannelBufferFailed);
    return false;
  }
  Buffer = made;
  Buffer->SetVolume(Volume);
  Buffer->SetPan(Pan);
  DWORD flags = playFlags;
  if (useFlagsOfObject) flags = (object->Flags & (SoundFlags::Loop | SoundFlags::Streamed)) ? DSBPLAY_LOOPING : 0;
  mixer->Result = Buffer->Play(0, 0, flags);
  if (FAILED(mixer->Result)) {
    SAFE_RELEASE(Buffer);
    mixer->Fail(MixerError::PlayFailed);
    return false;
  }
  Object = object;
  object->Channel = this;
  StartTime = SoundClock();
  return true;
}

void MixerChannel::Stop() {
  SoundMixer* mixer = SoundMixer::Instance;
  if (!mixer || !mixer->DirectSound) return;
  if (Buffer) {
    Buffer->Stop();
    SAFE_RELEASE(Buffer);
  }
  if (Object) {
    if (Object->Channel == this) Object->Channel = nullptr;
    Object = nullptr;
  }
}

void MixerChannel::SetVolume(float volume) {
  SoundMixer* mixer = SoundMixer::Instance;
  if (!mixer || !mixer->DirectSound || !Buffer) return;
  const int millibels = VolumeToMillibels(volume);
  if (millibels == Volume) return;
  Volume = millibels;
  if (Volume < MinVolume)
    Stop();
  else
    Buffer->SetVolume(Volume);
}

void MixerChannel::SetPan(float pan) {
  SoundMixer* mixer = SoundMixer::Instance;
  if (!mixer || !mixer->DirectSound || !Buffer) return;
  const int millibels = PanToMillibels(pan);
  if (millibels == Pan) return;
  Buffer->SetPan(millibels);
  Pan = millibels;
}

void MixerChannel::SetMinVolume(float volume) {
  SoundMixer* mixer = SoundMixer::Instance;
  if (!mixer || !mixer->DirectSound) return;
  const int millibels = VolumeToMillibels(volume);
  if (millibels == MinVolume) return;
  MinVolume = millibels;
  if (Volume < MinVolume) Stop();
}

// ---- SoundMixer.

SoundMixer* SoundMixer::Instance = nullptr;

SoundMixer::SoundMixer() { Instance = this; }

SoundMixer::~SoundMixer() {
  Release();
  if (Instance == this) Instance = nullptr;
}

bool SoundMixer::Init(HWND window, int channelCount) {
  Release();
  Result = DirectSoundCreate(nullptr, &DirectSound, nullptr);
  if (FAILED(Result) || !DirectSound) {
    DirectSound = nullptr;
    Fail(MixerError::CreateFailed);
    return false;
  }
  Result = DirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY);
  if (FAILED(Result)) {
    SAFE_RELEASE(DirectSound);
    Fail(MixerError::CooperativeLevelFailed);
    return false;
  }
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  Result = DirectSound->CreateSoundBuffer(&desc, &Primary, nullptr);
  if (FAILED(Result) || !Primary) {
    Primary = nullptr;
    SAFE_RELEASE(DirectSound);
    Fail(MixerError::PrimaryBufferFailed);
    return false;
  }
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  if (FAILED(Primary->SetFormat(&format))) {
    format = WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    Primary->SetFormat(&format);
  }
  LastUpdate = SoundClock();
  Primary->Play(0, 0, DSBPLAY_LOOPING);
  if (channelCount < 0) channelCount = 0;
  Channels = new (std::nothrow) MixerChannel[size_t(channelCount)];
  Count = Channels ? channelCount : 0;
  return true;
}

void SoundMixer::Release() {
  delete[] Channels;  // each channel stops and releases its buffer
  Channels = nullptr;
  Count = 0;
  SAFE_RELEASE(Primary);
  SAFE_RELEASE(DirectSound);
}

bool SoundMixer::RequireDevice() {
  if (DirectSound) return true;
  Fail(MixerError::NotInitialized);
  return false;
}

IDirectSoundBuffer* SoundMixer::CreateBuffer(int bytes, int channels, int bits, int rate) {
  if (!RequireDevice()) return nullptr;
  // Values that do not fit the format's fields are refused like any bad format.
  if (bytes <= 0 || channels <= 0 || channels > 0xFFFF || bits <= 0 || bits > 0xFFFF || rate <= 0) {
    Fail(MixerError::BufferCreateFailed);
    return nullptr;
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = WORD(channels);
  format.wBitsPerSample = WORD(bits);
  format.nBlockAlign = WORD(bits * channels / 8);
  format.nSamplesPerSec = DWORD(rate);
  format.nAvgBytesPerSec = DWORD(format.nBlockAlign) * DWORD(rate);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_CTRL3D;
  desc.dwBufferBytes = DWORD(bytes);
  desc.lpwfxFormat = &format;
  desc.guid3DAlgorithm = DS3DALG_NO_VIRTUALIZATION;
  IDirectSoundBuffer* buffer = nullptr;
  Result = DirectSound->CreateSoundBuffer(&desc, &buffer, nullptr);
  if (FAILED(Result) || !buffer) {
    Fail(MixerError::BufferCreateFailed);
    return nullptr;
  }
  return buffer;
}

// Fill(region, length, offset) writes the sound's bytes from offset on.
template <typename Fill>
StaticSample* SoundMixer::CreateFilledSample(int bytes, int channels, int bits, int rate, int flags, Fill fill) {
  IDirectSoundBuffer* buffer = CreateBuffer(bytes, channels, bits, rate);
  if (!buffer) return nullptr;
  void* region1 = nullptr;
  void* region2 = nullptr;
  DWORD length1 = 0, length2 = 0;
  Result = buffer->Lock(0, DWORD(bytes), &region1, &length1, &region2, &length2, 0);
  if (FAILED(Result)) {
    buffer->Release();
    Fail(MixerError::LockFailed);
    return nullptr;
  }
  fill(region1, length1, DWORD(0));
  if (region2 && length2) fill(region2, length2, length1);
  buffer->Unlock(region1, length1, region2, length2);
  auto* sample = new (std::nothrow) StaticSample(buffer, uint32_t(flags));
  if (!sample) buffer->Release();
  return sample;
}

StaticSample* SoundMixer::CreateSampleFromFile(File& file, int bytes, int channels, int bits, int rate, int flags) {
  // A short file leaves silence, never stale memory.
  return CreateFilledSample(bytes, channels, bits, rate, flags, [&](void* region, DWORD length, DWORD) {
    SilenceTail(region, length, file.Read(region, length), bits);
  });
}

StaticSample* SoundMixer::CreateSampleFromMemory(const void* data, int bytes, int channels, int bits, int rate,
                                                 int flags) {
  return CreateFilledSample(bytes, channels, bits, rate, flags, [&](void* region, DWORD length, DWORD offset) {
    std::memcpy(region, static_cast<const uint8_t*>(data) + offset, length);
  });
}

int SoundMixer::FindFreeChannel() {
  if (!RequireDevice()) return -1;
  for (int i = 0; i < Count; ++i)
    if (!Channels[i].Object) return i;
  Fail(MixerError::NoFreeChannel);
  return -1;
}

bool SoundMixer::Play(SoundObject* object, float volume, float pan) {
  if (!RequireDevice()) return false;
  const int index = FindFreeChannel();
  if (index < 0) return false;
  return Channels[index].Play(object, volume, pan);
}

void SoundMixer::StopAll() {
  for (int i = 0; i < Count; ++i) Channels[i].Stop();
}

void SoundMixer::StopChannel(int index) {
  if (index >= 0 && index < Count) Channels[index].Stop();
}

void SoundMixer::Update() {
  if (!DirectSound) return;
  const DWORD now = SoundClock();
  if (now - LastUpdate < kUpdateInterval) return;
  LastUpdate = now;
  for (int i = 0; i < Count; ++i) {
    MixerChannel& channel = Channels[i];
    if (!channel.Object) continue;
    channel.Object->Update(channel.Buffer);
    if (now - channel.StartTime < kChannelMinimumAge) continue;
    DWORD status = 0;
    if (channel.Buffer) channel.Buffer->GetStatus(&status);
    if (!(status & DSBSTATUS_PLAYING)) channel.Stop();
  }
}

void SoundMixer::DeleteObject(SoundObject* object) { delete object; }

void SoundMixer::SetMasterVolume(float volume) {
  const int millibels = VolumeToMillibels(volume);
  if (millibels == MasterVolume) return;
  MasterVolume = millibels;
  if (MasterVolume < MinimumVolume)
    StopAll();
  else if (Primary)
    Primary->SetVolume(MasterVolume);
}

void SoundMixer::SetMinVolume(float volume) {
  const int millibels = VolumeToMillibels(volume);
  if (millibels == MinimumVolume) return;
  MinimumVolume = millibels;
  if (MasterVolume < MinimumVolume) StopAll();
}

bool SoundMixer::IsPlaying(SoundObject* object) {
  for (int i = 0; i < Count; ++i)
    if (Channels[i].Object == object) return true;
  return false;
}
