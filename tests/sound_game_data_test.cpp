// The game's own data set through the game sound module: every sample the
// game plays and the configured music come out audible.
#include "sound/GameSound.h"

#include <dsound_mix.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/SoundMixer.h"
#include "support/Settings.h"
#include "tests/support/FakeSoundClock.h"
#include "tests/support/GeneratedData.h"
#include "tests/support/ManualSoundOutput.h"

namespace {

std::vector<std::string> GameNames() {
  std::vector<std::string> names = {"shot1", "shot2", "shot3", "ping", "dblclick", "airplane"};
  for (int i = 0; i <= 30; ++i) names.push_back("oops" + std::to_string(i));
  for (int i = 1; i <= 4; ++i) {
    names.push_back("loose" + std::to_string(i));
    names.push_back("vag" + std::to_string(i));
    names.push_back("restore" + std::to_string(i));
  }
  return names;
}

// Largest absolute sample of both channels of the next `frames` frames.
int Peak(size_t frames) {
  std::vector<int16_t> out(frames * 2);
  EXPECT_EQ(DSoundRenderManual(out.data(), frames), 2);
  int peak = 0;
  for (int16_t s : out) peak = std::max(peak, std::abs(int(s)));
  return peak;
}

class GameData : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game reads its settings and data relative to the current folder.
    ASSERT_FALSE(folder_.Path().empty());
    ASSERT_TRUE(SetSettingsFile("tavrel.ini"));
    fake_sound_clock::Use(1000);
    ManualSoundOutput manual;
    InitSound();
  }
  void TearDown() override {
    ShutdownSound();
    fake_sound_clock::Restore();
  }

  GameFolder folder_;
};

TEST_F(GameData, EverySamplePlaysAudibly) {
  ASSERT_NE(SoundMixer::Instance->Device(), nullptr);
  ASSERT_FALSE(IsSoundPackMissing());
  for (const std::string& name : GameNames()) {
    SCOPED_TRACE(name);
    PreloadSample(name.c_str());
    // Close in front of the listener, as the game places a near sound.
    SetSample3DDistances(5.0f, 20.0f, 0, name.c_str());
    SetSample3DPosition(D3DVECTOR{0, 0, 2}, name.c_str());
    ASSERT_EQ(PlaySample(name.c_str(), 0, 0), S_OK);
    EXPECT_GT(Peak(22050 / 2), 3000);
    StopSample(name.c_str());
    RewindSample(name.c_str());
    EXPECT_EQ(Peak(100), 0);
  }
}

// The configured Ogg music streams through UpdateSound well past its
// one-second ring with no silent stretch, at the configured volume.
TEST_F(GameData, MusicStreamsAudibly) {
  PlayMusic();
  int loudest = 0;
  for (int step = 0; step < 60; ++step) {
    const int peak = Peak(22050 / 10);
    loudest = std::max(loudest, peak);
    EXPECT_GT(peak, 300) << "at " << step * 100 << " ms";
    fake_sound_clock::milliseconds += 100;
    UpdateSound();
  }
  // music_volume 0.5 is -1000 mB, an amplitude of about 0.32.
  EXPECT_GT(loudest, 2000);
  EXPECT_LT(loudest, 32767 * 0.35);
  StopAllSounds();
  EXPECT_EQ(Peak(100), 0);
}

}  // namespace
