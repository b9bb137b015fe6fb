#pragma once
// The sound library over DirectSound: the mixer with its playback channels,
// the sound objects they play, and whole sounds in one buffer (StaticSample).
#include <dsound.h>

#include <cstdint>

class File;
class MixerChannel;
class SoundMixer;

// Codes of SoundMixer::LastError.
enum class MixerError : int32_t {
  CreateFailed = 1,
  CooperativeLevelFailed = 2,
  PrimaryBufferFailed = 3,
  ChannelBufferFailed = 4,
  PlayFailed = 5,
  NoSoundObject = 6,
  NotInitialized = 7,
  VolumeTooLow = 8,
  BufferCreateFailed = 9,
  LockFailed = 10,
  NoFreeChannel = 11,
};

struct SoundFlags {
  enum : uint32_t {
    Loop = 1,
    Streamed = 2,
  };
};

// A linear volume (1.0 = full) in millibels: -10000 at or below 1/1024,
// else 1000 x log2(volume) truncated (so -1000 per halving).
int VolumeToMillibels(float volume);
// A pan from -1.0 (left) to 1.0 (right) in millibels, clamped to +-10000.
int PanToMillibels(float pan);

// The millisecond clock of the update gates and the 3D motion; wraps at
// 2^32, so only unsigned differences are taken. Tests replace it.
typedef DWORD (*SoundClockFunction)();
DWORD SoundClock();
void SetSoundClock(SoundClockFunction clock);  // null restores the real clock

class SoundObject {
 public:
  virtual ~SoundObject();
  // Makes the buffer a channel plays this object on.
  virtual bool CreateChannelBuffer(IDirectSoundBuffer** buffer) = 0;
  // Services the channel's buffer (refills a stream).
  virtual int Update(IDirectSoundBuffer* buffer) = 0;
  virtual IDirectSoundBuffer** GetBuffers() { return nullptr; }

  MixerChannel* Channel = nullptr;  // the channel playing this object, or null
  uint32_t Flags = 0;               // SoundFlags
};

// A whole sound in one buffer that it owns; a channel plays a duplicate.
class StaticSample : public SoundObject {
 public:
  StaticSample(IDirectSoundBuffer* buffer, uint32_t flags);
  ~StaticSample() override;
  bool CreateChannelBuffer(IDirectSoundBuffer** buffer) override;
  int Update(IDirectSoundBuffer* buffer) override { return 1; }
  IDirectSoundBuffer** GetBuffers() override { return &Buffer; }

 private:
  IDirectSoundBuffer* Buffer;
};

// One playback slot of the mixer.
class MixerChannel {
 public:
  MixerChannel() = default;
  MixerChannel(const MixerChannel&) = delete;
  MixerChannel& operator=(const MixerChannel&) = delete;
  ~MixerChannel();

  bool Play(SoundObject* object, float volume, float pan);
  // As Play, with the caller's play flags passed to the buffer unchanged.
  bool Play(SoundObject* object, float volume, float pan, DWORD playFlags);
  void Stop();
  void SetVolume(float volume);
  void SetPan(float pan);
  void SetMinVolume(float volume);

  SoundObject* Object = nullptr;
  int Volume = -10000;
  int Pan = 0;
  int MinVolume = -10000;
  IDirectSoundBuffer* Buffer = nullptr;
  DWORD StartTime = 0;

 private:
  bool Start(SoundObject* object, float volume, float pan, bool useFlagsOfObject, DWORD playFlags);
};

class SoundMixer {
 public:
  SoundMixer();
  ~SoundMixer();
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  static SoundMixer* Instance;

  bool Init(HWND window, int channelCount);
  void Release();
  // True when the device is open; otherwise records NotInitialized.
  bool RequireDevice();
  IDirectSoundBuffer* CreateBuffer(int bytes, int channels, int bits, int rate);
  StaticSample* CreateSampleFromFile(File& file, int bytes, int channels, int bits, int rate, int flags);
  StaticSample* CreateSampleFromMemory(const void* data, int bytes, int channels, int bits, int rate, int flags);
  int FindFreeChannel();
  bool Play(SoundObject* object, float volume, float pan);
  void StopAll();
  void StopChannel(int index);
  void Update();
  void DeleteObject(SoundObject* object);
  void SetMasterVolume(float volume);
  void SetMinVolume(float volume);
  bool IsPlaying(SoundObject* object);

  IDirectSound* Device() const { return DirectSound; }
  MixerError LastError() const { return Error; }
  HRESULT LastResult() const { return Result; }
  int ChannelCount() const { return Count; }
  MixerChannel* Channel(int index) { return index >= 0 && index < Count ? &Channels[index] : nullptr; }

 private:
  friend class MixerChannel;
  friend class StaticSample;
  void Fail(MixerError error) { Error = error; }
  template <typename Fill>
  StaticSample* CreateFilledSample(int bytes, int channels, int bits, int rate, int flags, Fill fill);

  DWORD LastUpdate = 0;
  IDirectSound* DirectSound = nullptr;
  IDirectSoundBuffer* Primary = nullptr;
  MixerError Error = MixerError(0);
  HRESULT Result = S_OK;
  int Count = 0;
  MixerChannel* Channels = nullptr;
  int MasterVolume = 0;
  int MinimumVolume = -10000;
};
