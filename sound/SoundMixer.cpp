#include "sound/SoundMixer.h"

#include <mmsystem.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "sound/StreamSource.h"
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

// ---- SoundObject and its kinds.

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

SoundStream::SoundStream(StreamSource* source, bool ownsSource, int loop, int seconds)
    : Source(source), Seconds(seconds), OwnsSource(ownsSource) {
  Flags = (loop ? uint32_t(SoundFlags::Loop) : 0u) | SoundFlags::Streamed;
}

SoundStream::~SoundStream() {
  if (OwnsSource) delete Source;
  Source = nullptr;
}

bool SoundStream::CreateChannelBuffer(IDirectSoundBuffer** buffer) {
  SoundMixer* mixer = SoundMixer::Instance;
  if (!mixer || !Source) return false;
  int channels = 0, bits = 0, rate = 0;
  Source->GetFormat(channels, bits, rate);
  // In 64 bits: a header's large rate or channel count must not overflow.
  const int64_t ring = int64_t(rate) * bits / 8 * channels * Seconds;
  if (ring <= 0 || ring > DSBSIZE_MAX) return false;
  IDirectSoundBuffer* made = mixer->CreateBuffer(int(ring), channels, bits, rate);
  if (!made) return false;
  RingBytes = int(ring);
  BlockAlign = bits * channels / 8 > 0 ? bits * channels / 8 : 1;
  Write = 0;
  *buffer = made;
  return Update(made) != 0;
}

int SoundStream::Update(IDirectSoundBuffer* buffer) {
  if (!buffer || RingBytes <= 0) return 1;
  DWORD play = 0, write = 0;
  buffer->GetCurrentPosition(&play, &write);
  int free = int(play) - Write;
  if (free <= 0) free += RingBytes;
  // At most half the ring, in whole sample frames so that an odd rate
  // cannot shift the ring's framing.
  int half = RingBytes >> 1;
  half -= half % BlockAlign;
  if (unsigned(free) > unsigned(half)) free = half;
  free -= free % BlockAlign;
  if (free <= 0) return 1;
  void* region1 = nullptr;
  void* region2 = nullptr;
  DWORD length1 = 0, length2 = 0;
  if (FAILED(buffer->Lock(DWORD(Write), DWORD(free), &region1, &length1, &region2, &length2, 0))) return 1;
  if (region1 && length1) FillFromSource(Source, static_cast<uint8_t*>(region1), int(length1));
  if (region2 && length2) FillFromSource(Source, static_cast<uint8_t*>(region2), int(length2));
  Write = (Write + free) % RingBytes;
  buffer->Unlock(region1, length1, region2, length2);
  return 1;
}

bool SoundStream::FillFromSource(StreamSource* source, uint8_t* destination, int bytes) {
  int done = 0;
  bool justRewound = false;
  int passStart = -1;  // where the source's data began again after a rewind
  while (done < bytes) {
    int got = source->Read(destination + done, bytes - done);
    if (got == 0 && (Flags & SoundFlags::Loop) && !justRewound) {
      // A whole pass over the source is in the region: the rest of the
      // region repeats it, so that a tiny looping file costs no more than
      // a long one.
      if (passStart >= 0) {
        RepeatPass(source, destination, passStart, done, bytes);
        return true;
      }
      // An empty source that loops would rewind forever: one rewind with
      // nothing read after it ends the fill.
      if (source->Rewind()) {
        justRewound = true;
        passStart = done;
        continue;
      }
    }
    if (got <= 0) {
      source->Silence(destination + done, bytes - done);
      return false;
    }
    justRewound = false;
    done += got < bytes - done ? got : bytes - done;
  }
  return true;
}

void SoundStream::RepeatPass(StreamSource* source, uint8_t* destination, int passStart, int passEnd, int bytes) {
  const int pass = passEnd - passStart;
  // Copies of what is there already, doubling: whole passes until the last.
  for (int done = passEnd; done < bytes;) {
    const int copy = std::min(done - passStart, bytes - done);
    std::memcpy(destination + done, destination + passStart, size_t(copy));
    done += copy;
  }
  // The source goes on where the region stops within the pass.
  const int into = (bytes - passStart) % pass;
  if (!source->Rewind() || into == 0) return;
  std::vector<uint8_t> skipped(static_cast<size_t>(into));
  for (int read = 0; read < into;) {
    const int got = source->Read(skipped.data() + read, into - read);
    if (got <= 0) break;
    read += got;
  }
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
  if (!mixer || !mixer->DirectSound) {
    if (mixer) mixer->Fail(MixerError::NotInitialized);
    return false;
  }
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

IDirectSoundBuffer* SoundMixer::CreateBuffer(int bytes, int channels, int bits, int rate) {
  if (!DirectSound) {
    Fail(MixerError::NotInitialized);
    return nullptr;
  }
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

StaticSample* SoundMixer::CreateSampleFromFile(File& file, int bytes, int channels, int bits, int rate, int flags) {
  if (!DirectSound) {
    Fail(MixerError::NotInitialized);
    return nullptr;
  }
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
  // A short file leaves silence, never stale memory.
  SilenceTail(region1, length1, file.Read(region1, length1), bits);
  if (region2 && length2) SilenceTail(region2, length2, file.Read(region2, length2), bits);
  buffer->Unlock(region1, length1, region2, length2);
  auto* sample = new (std::nothrow) StaticSample(buffer, uint32_t(flags));
  if (!sample) buffer->Release();
  return sample;
}

StaticSample* SoundMixer::CreateSampleFromMemory(const void* data, int bytes, int channels, int bits, int rate,
                                                 int flags) {
  if (!DirectSound) {
    Fail(MixerError::NotInitialized);
    return nullptr;
  }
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
  std::memcpy(region1, data, length1);
  if (region2 && length2) std::memcpy(region2, static_cast<const uint8_t*>(data) + length1, length2);
  buffer->Unlock(region1, length1, region2, length2);
  auto* sample = new (std::nothrow) StaticSample(buffer, uint32_t(flags));
  if (!sample) buffer->Release();
  return sample;
}

int SoundMixer::FindFreeChannel() {
  if (!DirectSound) {
    Fail(MixerError::NotInitialized);
    return -1;
  }
  for (int i = 0; i < Count; ++i)
    if (!Channels[i].Object) return i;
  Fail(MixerError::NoFreeChannel);
  return -1;
}

bool SoundMixer::Play(SoundObject* object, float volume, float pan) {
  if (!DirectSound) {
    Fail(MixerError::NotInitialized);
    return false;
  }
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

SoundStream* CreateStream(const char* name, StreamSource* source, int loop, int seconds) {
  if (!source) return nullptr;
  SoundMixer* mixer = SoundMixer::Instance;
  if (!mixer || !mixer->DirectSound) {
    if (mixer) mixer->Fail(MixerError::NotInitialized);
    delete source;
    return nullptr;
  }
  if (!source->Open(name)) {
    delete source;
    return nullptr;
  }
  auto* stream = new (std::nothrow) SoundStream(source, true, loop, seconds);
  if (!stream) delete source;
  return stream;
}
