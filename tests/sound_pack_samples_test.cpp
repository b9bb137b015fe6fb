// The samples of a sound pack, each block read once: variants of one block
// share a sample within a name and a buffer's data across names (each name
// still playing on a buffer of its own, with fresh settings), within a
// budget that the pack's size sets; a pack whose variants overlap past it
// is refused with one line, and the game goes on as without a pack.
#include "sound/SoundPackSamples.h"

#include <dsound_mix.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sound/GameSound.h"
#include "sound/SoundMixer.h"
#include "support/File.h"
#include "support/Settings.h"
#include "tests/support/FakeSoundClock.h"
#include "tests/support/HostileSoundFiles.h"
#include "tests/support/ManualSoundOutput.h"
#include "tests/support/PcmSoundBuffer.h"
#include "tests/support/TempFolder.h"

namespace {

using hostile::Bytes;
using hostile::PutLe32;

// Sounds 0 (A: 16 bits, 12 bytes), 1 (B: 8 bits, 5 bytes), 2 (empty: its
// end before its start) and 3 (A again).
Bytes TwoBlocks() {
  Bytes d;
  PutLe32(d, 0);
  for (uint32_t entry : {24u, 48u, 65u, 24u, 48u}) PutLe32(d, entry);
  PutLe32(d, 22050), PutLe32(d, 16), PutLe32(d, 0);
  for (int i = 0; i < 12; ++i) d.push_back(uint8_t(i + 1));
  PutLe32(d, 11025), PutLe32(d, 8), PutLe32(d, 0);
  for (int i = 0; i < 5; ++i) d.push_back(uint8_t(0x80 + i));
  return d;
}

Bytes Contents(StaticSample* sample) { return BufferBytes(sample->GetBuffers()[0]); }

class PackSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    ManualSoundOutput manual;
    ASSERT_TRUE(mixer.Init(nullptr, 4));
    const Bytes data = TwoBlocks();
    FILE* f = std::fopen((folder / "fx.rus").c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    ASSERT_TRUE(file.Open((folder / "fx.rus").c_str(), 0));
    size = file.GetSize();
  }
  void TearDown() override {
    samples.Reset(0);
    mixer.Release();
  }

  StaticSample* Load(int64_t j) {
    StaticSample* sample = nullptr;
    int bytes = 0;
    EXPECT_TRUE(samples.Load(mixer, file, size, j, &sample, &bytes));
    return sample;
  }

  TempFolder folder;
  SoundMixer mixer;
  File file;
  DWORD size = 0;
  SoundPackSamples samples;
};

TEST_F(PackSamples, EachBlockIsReadOnceAndSharedByItsVariants) {
  const uint64_t cost = SoundPackSamples::SampleCost;
  samples.Reset(1 << 20);
  samples.BeginName(file, size, 0, 4);
  StaticSample* a = Load(0);
  StaticSample* b = Load(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Load(2), nullptr);
  EXPECT_EQ(Load(3), a);  // a name's variants of one block: one sample
  EXPECT_EQ(Contents(a), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(Contents(b), Bytes({0x80, 0x81, 0x82, 0x83, 0x84}));
  EXPECT_EQ(samples.Held(), 4 * cost + 12 + 5);

  // The first name plays its sample somewhere, louder and quieter; another
  // name's sample of the same block starts as a new buffer would.
  IDirectSoundBuffer* first = a->GetBuffers()[0];
  first->SetVolume(-1200);
  first->SetPan(3000);
  IDirectSound3DBuffer* placed = nullptr;
  ASSERT_EQ(first->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&placed)), S_OK);
  placed->SetMode(DS3DMODE_HEADRELATIVE, DS3D_IMMEDIATE);
  placed->SetPosition(3, 0, 0, DS3D_IMMEDIATE);
  placed->Release();
  first->Play(0, 0, DSBPLAY_LOOPING);

  samples.BeginName(file, size, 3, 1);
  StaticSample* again = Load(0);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, a);
  EXPECT_EQ(Contents(again), Contents(a));
  EXPECT_EQ(samples.Held(), 5 * cost + 12 + 5);  // its records, not its data again
  IDirectSoundBuffer* own = again->GetBuffers()[0];
  LONG volume = 1, pan = 1;
  DWORD status = 1;
  own->GetVolume(&volume), own->GetPan(&pan), own->GetStatus(&status);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(pan, 0);
  EXPECT_EQ(status, 0u);
  IDirectSound3DBuffer* fresh = nullptr;
  ASSERT_EQ(own->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&fresh)), S_OK);
  DS3DBUFFER parameters{};
  parameters.dwSize = sizeof parameters;
  fresh->GetAllParameters(&parameters);
  fresh->Release();
  EXPECT_EQ(parameters.dwMode, DWORD(DS3DMODE_NORMAL));
  EXPECT_EQ(parameters.vPosition.x, 0.0f);

  std::vector<SoundObject*> variants = {a, b, nullptr, a};
  DeleteSoundPackVariants(mixer, variants);  // each once: a second delete is the sanitizer's finding
  EXPECT_TRUE(variants.empty());
  std::vector<SoundObject*> other = {again};
  DeleteSoundPackVariants(mixer, other);
}

TEST_F(PackSamples, NothingIsHeldPastTheBudget) {
  const uint64_t cost = SoundPackSamples::SampleCost;
  struct Case {
    uint64_t budget;
    bool b;  // whether block B still fits after block A
  } cases[] = {{4 * cost + 17, true}, {4 * cost + 16, false}, {2 * cost + 12, false}};
  for (const Case& c : cases) {
    samples.Reset(c.budget);
    samples.BeginName(file, size, 0, 2);
    StaticSample* first = Load(0);
    ASSERT_NE(first, nullptr) << c.budget;
    StaticSample* b = nullptr;
    int bytes = 0;
    EXPECT_EQ(samples.Load(mixer, file, size, 1, &b, &bytes), c.b) << c.budget;
    EXPECT_EQ(b != nullptr, c.b) << c.budget;
    EXPECT_LE(samples.Held(), c.budget);
    samples.BeginName(file, size, 3, 1);
    StaticSample* a = nullptr;
    EXPECT_EQ(samples.Load(mixer, file, size, 0, &a, &bytes), c.budget >= 3 * cost + 12 + (c.b ? 2 * cost + 5 : 0))
        << c.budget;
    std::vector<SoundObject*> all;
    for (StaticSample* s : {first, b, a}) all.push_back(s);
    DeleteSoundPackVariants(mixer, all);
  }
}

// The sound module on the hostile packs of the test kit, as the game's
// first menu click loads and plays "dblclick".
class OverlappingPacks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    fake_sound_clock::Use(1000);
  }
  void TearDown() override {
    ShutdownSound();
    fake_sound_clock::Restore();
  }
  // Writes the pack as <name>.hdr and .rus and starts sound on it;
  // returns what the module said on the error output.
  std::string Start(const std::string& name, const hostile::SoundPackFiles& pack) {
    Write(name + ".hdr", pack.Index);
    Write(name + ".rus", pack.Data);
    const std::string ini = "[Sound]\r\npath=" + folder / (name + ".") + "\r\nmusic=\r\n";
    Write("tavrel.ini", Bytes(ini.begin(), ini.end()));
    EXPECT_TRUE(SetSettingsFile((folder / "tavrel.ini").c_str()));
    ManualSoundOutput manual;
    testing::internal::CaptureStderr();
    InitSound();
    PreloadSample("dblclick");
    return testing::internal::GetCapturedStderr();
  }
  void Write(const std::string& name, const Bytes& bytes) {
    FILE* f = std::fopen((folder / name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  TempFolder folder;
};

TEST_F(OverlappingPacks, VariantsOfOneRangePlayFromOneBlock) {
  const std::string said = Start("same", hostile::OverlappingSoundPack(64 << 10, false));
  EXPECT_EQ(said.find("refused"), std::string::npos) << said;
  ASSERT_EQ(PlaySample("dblclick", 0, 0), S_OK);
  std::vector<int16_t> out(2 * 64);
  DSoundRenderManual(out.data(), 64);
  EXPECT_NE(out[0], 0);  // the block's bytes, heard
}

TEST_F(OverlappingPacks, OverlappingRangesPastTheBudgetRefuseThePack) {
  const std::string said = Start("overlapping", hostile::OverlappingSoundPack(64 << 10, true));
  EXPECT_NE(said.find(folder / "overlapping.hdr: the variants of \"dblclick\" cover blocks of"), std::string::npos)
      << said;
  EXPECT_NE(said.find("sound pack refused"), std::string::npos) << said;
  EXPECT_EQ(PlaySample("dblclick", 0, 0), CO_E_NOTINITIALIZED);
  EXPECT_TRUE(IsSoundPackMissing());
  PreloadSample("shot1");  // as with a missing pack: nothing more loads
  EXPECT_EQ(PlaySample("shot1", 0, 0), CO_E_NOTINITIALIZED);
}

}  // namespace
