// The game sound module: settings, samples by name with their 3D
// parameters, and the music, rendered into memory.
#include "sound/GameSound.h"

#include <dsound_mix.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sound/SoundMixer.h"
#include "support/Settings.h"
#include "tests/support/CurrentFolder.h"
#include "tests/support/FakeSoundClock.h"
#include "tests/support/ManualSoundOutput.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v as four bytes, least significant first; a negative value goes through uint32_t, so -1
// becomes four 0xff bytes.
void PutInt(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// Built once on first call and shared by the pack writer and k3DNames: 6 fixed names, oops0 to
// oops30 (31), and three names for each of 1 to 4 (12), 49 in all.
const std::vector<std::string>& GameNames() {
  static std::vector<std::string> names = [] {
    std::vector<std::string> n = {"shot1", "shot2", "shot3", "ping", "dblclick", "airplane"};
    for (int i = 0; i <= 30; ++i) n.push_back("oops" + std::to_string(i));
    for (int i = 1; i <= 4; ++i) {
      n.push_back("loose" + std::to_string(i));
      n.push_back("vag" + std::to_string(i));
      n.push_back("restore" + std::to_string(i));
    }
    return n;
  }();
  return names;
}

// rfind(prefix, 0) == 0 is a prefix test, so this keeps every name except shot1 to shot3, ping and
// dblclick: 44 of the 49, the names the first test expects to hear attenuated.
const std::set<std::string> k3DNames = [] {
  std::set<std::string> s;
  for (const std::string& n : GameNames())
    if (n.rfind("shot", 0) != 0 && n != "ping" && n != "dblclick") s.insert(n);
  return s;
}();

class GameSoundTest : public ::testing::Test {
 protected:
  // theme.pcm holds 44100 samples all at 10000, so any music sample rendered is 10000 scaled by
  // the music volume alone, e.g. 3162 at -1000 mB.
  void SetUp() override {
    ASSERT_FALSE(temp.Path().empty());
    fake_sound_clock::Use(1000);
    WritePack();
    std::vector<int16_t> music;
    for (int i = 0; i < 2 * 22050; ++i) music.push_back(10000);
    Write("theme.pcm", Bytes(reinterpret_cast<uint8_t*>(music.data()), reinterpret_cast<uint8_t*>(music.data() + music.size())));
  }
  void TearDown() override {
    ShutdownSound();
    fake_sound_clock::Restore();
  }

  void Write(const std::string& name, const Bytes& data) {
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }

  // Every game name, one 1000-frame sound each; "oops5" has three variants
  // of which only the first is at 20000; "airplane" falls from 20000 by 10.
  void WritePack() {
    // The index is a name count, then per name a 64-byte zero-padded name, its variant count and
    // each variant's sound number; sound numbers run in write order, so oops5's three variants
    // take three consecutive numbers.
    std::vector<std::vector<int16_t>> sounds;
    Bytes index;
    PutInt(index, int32_t(GameNames().size()));
    for (const std::string& name : GameNames()) {
      Bytes field(64, 0);
      std::copy(name.begin(), name.end(), field.begin());
      index.insert(index.end(), field.begin(), field.end());
      int variants = name == "oops5" ? 3 : 1;
      PutInt(index, variants);
      for (int j = 0; j < variants; ++j) {
        PutInt(index, int32_t(sounds.size()));
        std::vector<int16_t> pcm(1000, j == 0 ? 20000 : 5000);
        if (name == "airplane")
          for (int i = 0; i < 1000; ++i) pcm[size_t(i)] = int16_t(20000 - 10 * i);
        sounds.push_back(pcm);
      }
    }
    Write("fx.hdr", index);
    Bytes data;
    PutInt(data, 0);
    // The data file starts with a zero, then one offset per sound plus a closing one; the first
    // sound begins right after that table. With 51 sounds that is 4 + 4 * 52 = 212, and each sound
    // adds 12 header bytes plus 2000 sample bytes.
    int32_t offset = int32_t(4 + 4 * (sounds.size() + 1));
    for (const auto& s : sounds) {
      PutInt(data, offset);
      offset += int32_t(12 + 2 * s.size());
    }
    // The closing offset marks where the last sound ends.
    PutInt(data, offset);
    for (const auto& s : sounds) {
      PutInt(data, 22050);
      PutInt(data, 16);
      PutInt(data, 0);
      for (int16_t v : s) {
        data.push_back(uint8_t(v));
        data.push_back(uint8_t(uint16_t(v) >> 8));
      }
    }
    Write("fx.rus", data);
  }

  // The settings file is rewritten on each call, so a test can restart sound with another section
  // after ShutdownSound; `manual` lives only across InitSound.
  void Start(const std::string& soundSection) {
    Write("tavrel.ini", Bytes(soundSection.begin(), soundSection.end()));
    ASSERT_TRUE(SetSettingsFile((folder + "/tavrel.ini").c_str()));
    ManualSoundOutput manual;
    InitSound();
  }
  // path is the prefix shared by fx.hdr and fx.rus, ending at the dot; lines end in CRLF.
  std::string PackSection(const std::string& more = "") {
    return "[Sound]\r\npath=" + folder + "/fx.\r\n" + more;
  }

  // Left channel of the next `frames` output frames.
  std::vector<int16_t> Render(size_t frames) {
    // Output frames interleave two channels; the even indices are the left one.
    std::vector<int16_t> out(frames * 2);
    DSoundRenderManual(out.data(), frames);
    std::vector<int16_t> left;
    for (size_t i = 0; i < frames; ++i) left.push_back(out[2 * i]);
    return left;
  }
  // Stopping and rewinding after one frame lets the next call start at frame 0 again, so values
  // from different calls compare.
  int First(const char* name) {
    EXPECT_EQ(PlaySample(name, 0, 0), S_OK) << name;
    int value = Render(1)[0];
    StopSample(name);
    RewindSample(name);
    return value;
  }

  TempFolder temp;
  const std::string& folder = temp.Path();
};

TEST_F(GameSoundTest, SamplesPlayByNameAndTheListedNamesAre3D) {
  Start(PackSection());
  EXPECT_FALSE(IsSoundPackMissing());
  EXPECT_EQ(PlaySample("shot1", 0, 0), CO_E_NOTINITIALIZED);  // never preloaded
  std::set<std::string> attenuated;
  for (const std::string& name : GameNames()) {
    PreloadSample(name.c_str());
    PreloadSample(name.c_str());
    // At 100 units with distances 1 and 20, a 3D sample plays at 1/20.
    SetSample3DPosition(D3DVECTOR{0, 0, 100}, name.c_str());
    SetSample3DDistances(1.0f, 20.0f, 0, name.c_str());
    // Non-3D names ignore the position and give the full 20000; any other value fails the else
    // branch.
    const int value = First(name.c_str());
    if (value == 1000)
      attenuated.insert(name);
    else
      EXPECT_EQ(value, 20000) << name;
  }
  EXPECT_EQ(attenuated, k3DNames);
  // Only the first variant plays.
  SetSample3DPosition(D3DVECTOR{0, 0, 0}, "oops5");
  // At the origin nothing is attenuated, and only variant 0 is 20000 (the others are 5000), so
  // 20000 shows which variant played.
  EXPECT_EQ(First("oops5"), 20000);
  // A refused (infinite) minimum distance keeps the previous one; nothing turns to noise.
  SetSample3DDistances(INFINITY, 20.0f, 0, "vag4");
  SetSample3DPosition(D3DVECTOR{0, 0, 40}, "vag4");
  // Minimum 1 and maximum 20 remain; at 40, beyond the maximum, the level is 20000 / 20 = 1000.
  EXPECT_EQ(First("vag4"), 1000);
  // A name the pack lacks stays silent.
  PreloadSample("nothing");
  PreloadSample("nothing");
  EXPECT_EQ(PlaySample("nothing", 0, 0), CO_E_NOTINITIALIZED);
  EXPECT_EQ(StopSample("nothing"), CO_E_NOTINITIALIZED);
  EXPECT_EQ(IsSamplePlaying("nothing"), 0);
  // After shutdown, play fails again and the 3D setters run against a module with no device.
  ShutdownSound();
  EXPECT_EQ(PlaySample("shot1", 0, 0), CO_E_NOTINITIALIZED);
  SetSample3DPosition(D3DVECTOR{1, 2, 3}, "oops1");
  SetSample3DDistances(1.0f, 20.0f, 0, "oops1");
}

TEST_F(GameSoundTest, PlayStopAndRewind) {
  Start(PackSection());
  PreloadSample("airplane");
  PreloadSample("shot1");
  ASSERT_EQ(PlaySample("airplane", 0, DSBPLAY_LOOPING), S_OK);
  // 100 frames move airplane to its frame 100, where the pack holds 20000 - 10 * 100 = 19000.
  Render(100);
  StopAllSounds();  // stops the mixer's channels only
  EXPECT_EQ(IsSamplePlaying("airplane"), 1);
  EXPECT_EQ(StopSample("airplane"), S_OK);
  EXPECT_EQ(IsSamplePlaying("airplane"), 0);
  PlaySample("airplane", 0, DSBPLAY_LOOPING);
  EXPECT_EQ(Render(1)[0], 20000 - 10 * 100);  // resumed where it stopped
  StopSample("airplane");
  RewindSample("airplane");
  PlaySample("airplane", 0, DSBPLAY_LOOPING);
  EXPECT_EQ(Render(1)[0], 20000);
  StopSample("airplane");
  // A one-shot that played to its end starts again from its beginning.
  PlaySample("shot1", 0, 0);
  // 1100 frames outlast the 1000-frame sound, so the one-shot ends on its own.
  Render(1100);
  EXPECT_EQ(IsSamplePlaying("shot1"), 0);
  EXPECT_EQ(First("shot1"), 20000);
  // A second InitSound changes nothing.
  IDirectSound* device = SoundMixer::Instance->Device();
  // Airplane was stopped above; the repeated InitSound leaves the device and that state as they
  // were.
  InitSound();
  EXPECT_EQ(SoundMixer::Instance->Device(), device);
  EXPECT_EQ(IsSamplePlaying("airplane"), 0);
}

TEST_F(GameSoundTest, SoundSettings) {
  struct Case {
    const char* what;
    std::string ini;
    int channels;
    bool packMissing;
    int music;  // first music sample after PlayMusic
  };
  const std::string dir = folder + "/";
  // Expected music values: 10000 at full volume, 3162 at -1000 mB (every case that sets no valid
  // music_volume), 1000 at 0.25 (-2000 mB), 0 where no music plays. Channel counts: 16 unless set,
  // 0 and non-numbers become 1, huge values 256.
  const Case cases[] = {
      {"no section", "[Game]\r\nsound=1\r\n", 16, true, 0},
      {"upper-case music name", PackSection("music=" + dir + "Theme.PCM\r\n"), 16, false, 3162},
      {"unknown extension", PackSection("music=" + dir + "theme.mp3\r\n"), 16, false, 0},
      {"no extension", PackSection("music=" + dir + "theme\r\n"), 16, false, 0},
      {"missing file", PackSection("music=" + dir + "none.pcm\r\n"), 16, false, 0},
      {"no channels: one, for the music", PackSection("channel=0\r\nmusic=" + dir + "theme.pcm\r\n"), 1, false, 3162},
      {"channels not a number", PackSection("channel=abc\r\n"), 1, false, 0},
      {"too many channels", PackSection("channel=99999999\r\n"), 256, false, 0},
      {"quarter volume", PackSection("music=" + dir + "theme.pcm\r\nmusic_volume=0.25\r\n"), 16, false, 1000},
      {"empty volume", PackSection("music=" + dir + "theme.pcm\r\nmusic_volume=\r\n"), 16, false, 0},
      {"volume not a number", PackSection("music=" + dir + "theme.pcm\r\nmusic_volume=abc\r\n"), 16, false, 0},
      {"infinite volume: full", PackSection("music=" + dir + "theme.pcm\r\nmusic_volume=1e999\r\n"), 16, false, 10000},
      {"nan volume", PackSection("music=" + dir + "theme.pcm\r\nmusic_volume=nan\r\n"), 16, false, 3162},
      {"pack path elsewhere", "[Sound]\r\npath=" + dir + "none.\r\nmusic=" + dir + "theme.pcm\r\n", 16, true, 3162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.ini);
    ASSERT_NE(SoundMixer::Instance->Device(), nullptr);
    EXPECT_EQ(SoundMixer::Instance->ChannelCount(), c.channels);
    EXPECT_EQ(IsSoundPackMissing(), c.packMissing);
    PlayMusic();
    // Frame 5 is checked rather than frame 0, with a tolerance of 1 for rounding.
    EXPECT_NEAR(Render(10)[5], c.music, 1);
    // Effects play whatever the music does, unless the pack is missing.
    PreloadSample("shot1");
    EXPECT_EQ(PlaySample("shot1", 0, 0), c.packMissing ? CO_E_NOTINITIALIZED : S_OK);
    ShutdownSound();
  }
}

// Channel counts and music volumes beyond their range are brought into it
// and named once on standard error: no music lost for want of a channel,
// none played louder than full.
TEST_F(GameSoundTest, SoundSettingsBeyondTheirRangeAreNamed) {
  struct Case {
    const char* setting;
    int channels;
    int music;
    const char* said;
  } cases[] = {
      {"channel=100000", 256, 3162, "[Sound] channel=100000 is not a number from 1 to 256; 256 is used"},
      {"channel=-3", 1, 3162, "[Sound] channel=-3 is not a number from 1 to 256; 1 is used"},
      {"music_volume=5", 16, 10000, "[Sound] music_volume=5 is not a number from 0 to 1; 1 is used"},
      {"music_volume=-3", 16, 0, "[Sound] music_volume=-3 is not a number from 0 to 1; 0 is used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    testing::internal::CaptureStderr();
    // Each out-of-range value yields exactly one stderr line, prefixed by the settings file path.
    Start(PackSection("music=" + folder + "/theme.pcm\r\n" + c.setting + "\r\n"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, folder + "/tavrel.ini: " + c.said + "\n");
    EXPECT_EQ(SoundMixer::Instance->ChannelCount(), c.channels);
    PlayMusic();
    EXPECT_NEAR(Render(10)[5], c.music, 1);
    ShutdownSound();
  }
}

// An index past any real one is named for what it is, and no sound plays.
TEST_F(GameSoundTest, IndexLargerThanAnyPackIsNamed) {
  // 65 << 20 is 68157440 bytes; truncate extends the file without writing data.
  ASSERT_EQ(0, truncate((folder + "/fx.hdr").c_str(), off_t(65) << 20));  // sparse: nothing written
  testing::internal::CaptureStderr();
  Start(PackSection());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(folder + "/fx.hdr: larger than a sound index can be"), std::string::npos) << said;
  EXPECT_NE(PlaySample("shot1", 0, 0), S_OK);
  ShutdownSound();
}

// A settings file that lost its "Sound" section (empty, or garbage) still
// finds the data set's sound pack where the generated data keeps it.
TEST_F(GameSoundTest, SettingsWithoutSoundSectionUseTheDataSetPack) {
  // The pack is copied under Sound/pelmora.*, the name looked for when no Sound section gives a
  // path; the test then runs inside the temp folder.
  std::filesystem::create_directory(folder + "/Sound");
  std::filesystem::copy_file(folder + "/fx.hdr", folder + "/Sound/pelmora.hdr");
  std::filesystem::copy_file(folder + "/fx.rus", folder + "/Sound/pelmora.rus");
  CurrentFolder inside(folder);
  // The explicit length 15 keeps the bytes after the embedded NUL.
  for (const std::string& ini : {std::string(), std::string("\x01\0\xff garbage\n[Ga", 15)}) {
    SCOPED_TRACE(ini.empty() ? "empty" : "garbage");
    Start(ini);
    EXPECT_FALSE(IsSoundPackMissing());
    PreloadSample("shot1");
    EXPECT_EQ(PlaySample("shot1", 0, 0), S_OK);
    ShutdownSound();
  }
}

// The music refills through UpdateSound: a counter streamed with random
// poll intervals comes out whole, wrapping around its 16-second ring.
TEST_F(GameSoundTest, MusicStreamsThroughUpdateSound) {
  // 30011 frames is not a whole fraction of the ring, so each wrap lands at a different ring
  // position; volume 1 passes samples unscaled.
  const int frames = 30011;
  std::vector<int16_t> counter;
  for (int i = 0; i < frames; ++i) {
    counter.push_back(int16_t(i));
    counter.push_back(int16_t(-i));
  }
  Write("count.pcm", Bytes(reinterpret_cast<uint8_t*>(counter.data()),
                           reinterpret_cast<uint8_t*>(counter.data() + counter.size())));
  Start(PackSection("music=" + folder + "/count.pcm\r\nmusic_volume=1\r\n"));
  PlayMusic();
  std::mt19937 random(3);
  std::vector<int16_t> out;
  while (out.size() < 22050 * 20) {
    // Polls fall between 16 and 400 ms; 22.05 frames per millisecond, so 100 ms renders 2205
    // frames.
    const int ms = 16 + int(random() % 385);
    std::vector<int16_t> block = Render(size_t(ms) * 2205 / 100);
    out.insert(out.end(), block.begin(), block.end());
    fake_sound_clock::milliseconds += DWORD(ms);
    UpdateSound();
  }
  // Left frame k must equal k mod 30011, so any gap, repeat or wrong wrap shows at the first bad
  // frame.
  for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], int16_t(k % frames)) << "frame " << k;
  // Stopped music stays silent; played again it goes on.
  StopAllSounds();
  EXPECT_EQ(Render(10)[5], 0);
  PlayMusic();
  EXPECT_NE(Render(10)[5], 0);
}

TEST(GameSoundWithoutAudio, EveryCallDoesNothing) {
  const char* previous = getenv("SDL_AUDIODRIVER");
  const std::string saved = previous ? previous : "";
  // An unknown driver name makes device creation fail; the old value is restored right after
  // InitSound so later tests get real output.
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  InitSound();
  if (previous)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  // With no device, every call that follows must return without playing anything.
  EXPECT_EQ(SoundMixer::Instance->Device(), nullptr);
  EXPECT_EQ(SoundMixer::Instance->LastError(), MixerError::CreateFailed);
  PreloadSample("shot1");
  EXPECT_EQ(PlaySample("shot1", 0, 0), CO_E_NOTINITIALIZED);
  EXPECT_EQ(IsSamplePlaying("shot1"), 0);
  SetSample3DPosition(D3DVECTOR{1, 0, 0}, "oops1");
  PlayMusic();
  UpdateSound();
  StopAllSounds();
  ShutdownSound();
}

}  // namespace
