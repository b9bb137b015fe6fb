#include "fuzz/MusicStream.h"

#include <dsound_mix.h>

#include <vector>

#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzTarget.h"
#include "sound/SoundMixer.h"
#include "sound/SoundStream.h"
#include "sound/StreamSource.h"

namespace {

DWORD g_now = 0;
DWORD FakeClock() { return g_now; }

// The source the game would open, with its rewinds counted.
class CountedSource final : public StreamSource {
 public:
  explicit CountedSource(StreamSource* inner) : Inner(inner) {}
  ~CountedSource() override { delete Inner; }
  bool Open(const char* name) override { return Inner->Open(name); }
  void GetFormat(int& channels, int& bits, int& rate) override { Inner->GetFormat(channels, bits, rate); }
  int Read(void* destination, int bytes) override { return Inner->Read(destination, bytes); }
  void Silence(void* destination, int bytes) override { Inner->Silence(destination, bytes); }
  bool Rewind() override {
    ++Rewinds;
    return Inner->Rewind();
  }

  StreamSource* Inner;
  int Rewinds = 0;
};

// A refill fills at most two regions of the ring; a whole pass over even
// the tiniest file takes a bounded number of rewinds for each.
constexpr int kMaxRewindsPerRefill = 6;

}  // namespace

void FuzzMusicStream(const char* fileName, StreamSource* source, const uint8_t* data, size_t size) {
  WriteFuzzFile(fileName, data, size);
  SoundMixer* previous = SoundMixer::Instance;
  g_now = 0;
  SetSoundClock(FakeClock);
  {
    SoundMixer mixer;
    DSoundUseManualOutput(true);
    FUZZ_CHECK(mixer.Init(nullptr, 2));
    DSoundUseManualOutput(false);
    auto* counted = new CountedSource(source);
    // Music is one looping stream with a one-second ring.
    if (SoundStream* stream = CreateStream(fileName, counted, 1, 1)) {
      if (mixer.Play(stream, 1.0f, 0.0f)) {
        FUZZ_CHECK(counted->Rewinds <= kMaxRewindsPerRefill);
        // Short mixes between the polls: every poll still finds room to refill.
        std::vector<int16_t> mix(2 * 441);
        for (int step = 0; step < 6; ++step) {
          counted->Rewinds = 0;
          DSoundRenderManual(mix.data(), 441);
          g_now += 100;
          mixer.Update();
          FUZZ_CHECK(counted->Rewinds <= kMaxRewindsPerRefill);
        }
      }
      mixer.DeleteObject(stream);
    }
  }
  SoundMixer::Instance = previous;
  SetSoundClock(nullptr);
}
