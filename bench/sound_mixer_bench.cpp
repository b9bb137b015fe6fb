// Cost of one audio period of the software mixer: the game's worst case is
// a few dozen mono 3D effects and the music playing at once.
#include <benchmark/benchmark.h>
#include <dsound.h>
#include <dsound_mix.h>

#include <vector>

namespace {

// Makes a looping-capable 16-bit PCM buffer with 3D control; bytes per second is rate × channels ×
// 2, so mono 22050 Hz fills 44100 bytes in one second and stereo 44100 Hz fills 176400, making
// each buffer below one second long.
IDirectSoundBuffer* MakeBuffer(IDirectSound* ds, int channels, int rate, DWORD bytes) {
  WAVEFORMATEX f{WAVE_FORMAT_PCM, WORD(channels), DWORD(rate), DWORD(rate * channels * 2), WORD(channels * 2), 16, 0};
  DSBUFFERDESC d{};
  d.dwSize = sizeof(d);
  d.dwFlags = DSBCAPS_CTRL3D;
  d.dwBufferBytes = bytes;
  d.lpwfxFormat = &f;
  IDirectSoundBuffer* b = nullptr;
  ds->CreateSoundBuffer(&d, &b, nullptr);
  return b;
}

void BM_MixPeriod(benchmark::State& state) {
  // Manual output is on only while the device is created; the timed loop then pulls each period
  // itself through DSoundRenderManual.
  DSoundUseManualOutput(true);
  IDirectSound* ds = nullptr;
  DirectSoundCreate(nullptr, &ds, nullptr);
  DSoundUseManualOutput(false);
  ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
  std::vector<IDirectSoundBuffer*> buffers;
  for (int i = 0; i < state.range(0); ++i) {
    IDirectSoundBuffer* b = MakeBuffer(ds, 1, 22050, 44100);
    IDirectSound3DBuffer* b3 = nullptr;
    b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3));
    // Each effect sits at its own x, 30 units ahead and moving, so the mixer has a distinct 3D
    // position and velocity for every voice.
    b3->SetPosition(float(i), 0.0f, 30.0f, DS3D_IMMEDIATE);
    b3->SetVelocity(1.0f, 0.0f, 4.0f, DS3D_IMMEDIATE);
    b3->Release();
    b->Play(0, 0, DSBPLAY_LOOPING);
    buffers.push_back(b);
  }
  IDirectSoundBuffer* music = MakeBuffer(ds, 2, 44100, 176400);
  music->Play(0, 0, DSBPLAY_LOOPING);
  // One period: 512 stereo frames, two int16 samples each.
  std::vector<int16_t> out(2 * 512);
  for (auto _ : state) {
    DSoundRenderManual(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
  }
  for (auto* b : buffers) b->Release();
  music->Release();
  ds->Release();
}
// The argument is the number of mono 3D effects mixed beside the music.
BENCHMARK(BM_MixPeriod)->Arg(8)->Arg(48);

}  // namespace
