// The sound library: conversions, channels, and the streaming refill over
// the DirectSound layer rendered into memory with a fake clock.
#include "sound/SoundMixer.h"

#include <dsound_mix.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "sound/SoundStream.h"
#include "sound/StreamSource.h"
#include "tests/support/FakeSoundClock.h"
#include "tests/support/ManualSoundOutput.h"

namespace {

// Frame k of a looping counter: left k mod length, right its negative.
class CountingSource : public StreamSource {
 public:
  CountingSource(int frames, int channels = 2, int rate = 22050, bool* deleted = nullptr)
      : Frames(frames), Channels(channels), Rate(rate), Deleted(deleted) {}
  ~CountingSource() override {
    if (Deleted) *Deleted = true;
  }
  bool Open(const char*) override { return true; }
  void GetFormat(int& channels, int& bits, int& rate) override {
    channels = Channels;
    bits = 16;
    rate = Rate;
  }
  // Delivers less than asked, like a decoder handing out one packet.
  int Read(void* destination, int bytes) override {
    auto* out = static_cast<int16_t*>(destination);
    int frames = std::min({bytes / (2 * Channels), Frames - Position, 1000});
    for (int i = 0; i < frames; ++i, ++Position) {
      out[i * Channels] = int16_t(Position + 1);
      if (Channels == 2) out[i * Channels + 1] = int16_t(-Position - 1);
    }
    return frames * 2 * Channels;
  }
  bool Rewind() override {
    Position = 0;
    return true;
  }

  int Frames;
  int Position = 0;
  int Channels;
  int Rate;
  bool* Deleted;
};

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_sound_clock::Use(1000);
    ManualSoundOutput manual;
    ASSERT_TRUE(mixer.Init(nullptr, 16));
  }
  void TearDown() override {
    mixer.Release();
    fake_sound_clock::Restore();
  }

  // Renders `ms` milliseconds of output (mixes in 10 ms slices, as an audio
  // callback would) and advances the clock.
  void Advance(int ms, std::vector<int16_t>* out = nullptr) {
    for (int done = 0; done < ms; done += 10) {
      int slice = std::min(10, ms - done);
      std::vector<int16_t> block(size_t(slice) * 2205 / 100 * 2);
      DSoundRenderManual(block.data(), block.size() / 2);
      if (out) out->insert(out->end(), block.begin(), block.end());
    }
    fake_sound_clock::milliseconds += DWORD(ms);
  }

  StaticSample* Sample(int frames, int16_t value) {
    std::vector<int16_t> data(size_t(frames), value);
    return mixer.CreateSampleFromMemory(data.data(), frames * 2, 1, 16, 22050, 0);
  }

  SoundMixer mixer;
};

TEST(SoundConversions, VolumeAndPan) {
  struct {
    float volume;
    int millibels;
  } volumes[] = {{0.0f, -10000}, {-1.0f, -10000}, {1.0f / 1024, -10000}, {0.0009766f, -9999}, {1.0f, 0},
                 {0.5f, -1000},  {0.25f, -2000},  {2.0f, 1000},          {NAN, -10000}};
  for (auto& c : volumes) EXPECT_EQ(VolumeToMillibels(c.volume), c.millibels) << c.volume;
  EXPECT_EQ(VolumeToMillibels(INFINITY), INT_MAX);  // defined, not a float-to-int overflow
  struct {
    float pan;
    int millibels;
  } pans[] = {{0.0f, 0}, {1.5f, 10000}, {-0.25f, -2500}, {-2.0f, -10000}, {0.5f, 5000}, {NAN, 0}};
  for (auto& c : pans) EXPECT_EQ(PanToMillibels(c.pan), c.millibels) << c.pan;
}

TEST(SoundMixerState, EverythingFailsBeforeInit) {
  SoundMixer mixer;
  EXPECT_EQ(mixer.FindFreeChannel(), -1);
  EXPECT_EQ(mixer.LastError(), MixerError::NotInitialized);
  EXPECT_EQ(mixer.CreateBuffer(100, 1, 16, 22050), nullptr);
  bool deleted = false;
  EXPECT_EQ(CreateStream("x", new CountingSource(10, 2, 22050, &deleted), 1, 1), nullptr);
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(mixer.Play(nullptr, 1.0f, 0.0f));
  mixer.Update();
  mixer.StopAll();
  EXPECT_EQ(mixer.LastError(), MixerError::NotInitialized);
}

TEST_F(Mixer, ChannelsFillUpAndRefuseLowVolume) {
  std::vector<StaticSample*> samples;
  for (int i = 0; i < 17; ++i) samples.push_back(Sample(100, 1000));
  EXPECT_FALSE(mixer.Play(samples[0], 0.0f, 0.0f));
  EXPECT_EQ(mixer.LastError(), MixerError::VolumeTooLow);
  EXPECT_FALSE(mixer.Play(nullptr, 1.0f, 0.0f));
  EXPECT_EQ(mixer.LastError(), MixerError::NoSoundObject);
  EXPECT_EQ(mixer.FindFreeChannel(), 0);  // failed plays leave their channel free
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(mixer.Play(samples[size_t(i)], 1.0f, 0.0f));
  EXPECT_FALSE(mixer.Play(samples[16], 1.0f, 0.0f));
  EXPECT_EQ(mixer.LastError(), MixerError::NoFreeChannel);
  // A finished one-shot frees its channel at the first update 300 ms after it started.
  Advance(50);
  mixer.Update();
  EXPECT_EQ(mixer.FindFreeChannel(), -1);
  Advance(300);
  mixer.Update();
  EXPECT_EQ(mixer.FindFreeChannel(), 0);
  // Deleting an object that plays stops its channel.
  ASSERT_TRUE(mixer.Play(samples[16], 1.0f, 0.0f));
  EXPECT_TRUE(mixer.IsPlaying(samples[16]));
  mixer.DeleteObject(samples[16]);
  EXPECT_EQ(mixer.Channel(0)->Object, nullptr);
  for (int i = 0; i < 16; ++i) mixer.DeleteObject(samples[size_t(i)]);
}

TEST_F(Mixer, ChannelVolumeReachesTheBuffer) {
  StaticSample* sample = Sample(4000, 10000);
  sample->Flags = SoundFlags::Loop;
  ASSERT_TRUE(mixer.Play(sample, 0.5f, 0.0f));
  std::vector<int16_t> out;
  Advance(10, &out);
  EXPECT_NEAR(out[0], 3162, 2);  // -1000 mB: 10^(-0.5)
  mixer.DeleteObject(sample);
}

// The key property of the refill: whatever the poll intervals, the output
// is the source's sequence with no gap and no repeat.
TEST_F(Mixer, StreamPlaysContinuouslyWithRandomPolls) {
  for (int loop = 0; loop <= 1; ++loop) {
    SCOPED_TRACE(loop ? "looping" : "one pass");
    const int frames = 30011;
    SoundStream* stream = CreateStream("counter", new CountingSource(frames), loop, 1);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(mixer.Play(stream, 1.0f, 0.0f));
    EXPECT_EQ(stream->RingSize(), 88200);
    EXPECT_EQ(stream->WriteCursor(), 44100);  // the first fill is half the ring
    std::mt19937 random(7 + loop);
    std::vector<int16_t> out;
    while (out.size() < 2 * 22050 * 8) {
      Advance(16 + int(random() % 385), &out);
      mixer.Update();
    }
    for (size_t k = 0; k < out.size() / 2; ++k) {
      int expected = (loop || k < size_t(frames)) ? int(k % frames) + 1 : 0;
      ASSERT_EQ(out[2 * k], expected) << "frame " << k;
      ASSERT_EQ(out[2 * k + 1], -expected) << "frame " << k;
    }
    EXPECT_NE(mixer.Channel(0)->Object, nullptr);  // a stream's channel stays busy
    mixer.DeleteObject(stream);
  }
}

TEST_F(Mixer, RefillRuleCases) {
  // Two updates 50 ms apart: the second does nothing.
  SoundStream* stream = CreateStream("a", new CountingSource(100000, 2, 44100), 1, 1);
  ASSERT_TRUE(mixer.Play(stream, 1.0f, 0.0f));
  EXPECT_EQ(stream->RingSize(), 176400);
  Advance(100);
  mixer.Update();
  const int written = stream->WriteCursor();
  EXPECT_NE(written, 88200);
  Advance(50);
  mixer.Update();
  EXPECT_EQ(stream->WriteCursor(), written);
  mixer.DeleteObject(stream);

  // Play cursor 1000 bytes behind the write cursor: half the ring is written.
  stream = CreateStream("b", new CountingSource(100000, 2, 44100), 1, 1);
  fake_sound_clock::milliseconds += 1000;
  ASSERT_TRUE(mixer.Play(stream, 1.0f, 0.0f));
  std::vector<int16_t> block(2 * 10900);  // 21800 frames of the 44.1 kHz ring
  DSoundRenderManual(block.data(), 10900);
  fake_sound_clock::milliseconds += 200;
  mixer.Update();
  EXPECT_EQ(stream->WriteCursor(), 0);
  mixer.DeleteObject(stream);

  // An empty looping source ends its fill with silence instead of rewinding forever.
  stream = CreateStream("c", new CountingSource(0), 1, 1);
  ASSERT_TRUE(mixer.Play(stream, 1.0f, 0.0f));
  std::vector<int16_t> out;
  Advance(200, &out);
  mixer.Update();
  for (int16_t s : out) ASSERT_EQ(s, 0);
  mixer.DeleteObject(stream);

  // An odd rate keeps the ring in whole frames.
  stream = CreateStream("d", new CountingSource(50000, 2, 11025), 1, 1);
  ASSERT_TRUE(mixer.Play(stream, 1.0f, 0.0f));
  EXPECT_EQ(stream->RingSize(), 44100);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(stream->WriteCursor() % 4, 0);
    Advance(130);
    mixer.Update();
  }
  mixer.DeleteObject(stream);
}

}  // namespace
