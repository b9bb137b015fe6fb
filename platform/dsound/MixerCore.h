#pragma once
// The state a DirectSound device shares with its buffers and the audio
// thread. Internal to the layer's DirectSound.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "dsound.h"

namespace dsound {

class SoundBuffer;

constexpr int kDefaultRate = 22050;
constexpr int kDefaultChannels = 2;

// State shared by a device and its buffers; one mutex covers every play
// state change and the mix, so the audio thread sees consistent buffers.
struct MixerCore {
  std::mutex mutex;
  std::vector<SoundBuffer*> buffers;
  int rate = kDefaultRate;
  int channels = kDefaultChannels;
  LONG masterVolume = 0;
  DWORD level = 0;
  uint32_t periodFrames = 512;
  std::atomic<bool> focused{true};
  std::atomic<uint32_t> windowId{0};
  std::vector<float> accumulator;
  // Reopens the output in a new primary format; empty once the device is gone.
  std::function<HRESULT(int rate, int channels)> reformat;

  void Mix(int16_t* out, size_t frames);
};

}  // namespace dsound
