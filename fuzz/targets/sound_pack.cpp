// The sound pack through the sound module: index and data file found
// through the settings, every sample of the game loaded by its name,
// played, placed in 3D and mixed.
// Input: the index file's length (4 bytes, little-endian), the index file,
// then the data file.
#include <dsound_mix.h>

#include <string>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzTarget.h"
#include "sound/GameSound.h"
#include "sound/SoundMixer.h"
#include "support/Settings.h"

namespace {

DWORD FixedClock() { return 5000; }

const std::vector<std::string>& SampleNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"shot1", "shot2", "shot3", "ping", "dblclick", "airplane"};
    for (int i = 0; i <= 30; ++i) n.push_back("oops" + std::to_string(i));
    for (int i = 1; i <= 4; ++i)
      for (const char* stem : {"loose", "vag", "restore"}) n.push_back(stem + std::to_string(i));
    return n;
  }();
  return names;
}

}  // namespace

PELMORA_FUZZ_TARGET(sound_pack) {
  if (size < 4) return;
  size_t indexBytes = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
  if (indexBytes > size - 4) indexBytes = size - 4;
  WriteFuzzFile("pack.hdr", data + 4, indexBytes);
  WriteFuzzFile("pack.rus", data + 4 + indexBytes, size - 4 - indexBytes);
  WriteFuzzFile("sound.ini", "[Sound]\r\npath=pack.\r\nchannel=8\r\n");
  FUZZ_CHECK(SetSettingsFile("sound.ini"));
  SetSoundClock(FixedClock);
  DSoundUseManualOutput(true);
  InitSound();
  DSoundUseManualOutput(false);
  int played = 0;
  for (const std::string& name : SampleNames()) {
    PreloadSample(name.c_str());
    if (played < 12 && SUCCEEDED(PlaySample(name.c_str(), 0, played % 3 == 0 ? DSBPLAY_LOOPING : 0))) ++played;
    SetSample3DPosition(D3DVECTOR{3.0f, 1.0f, float(played)}, name.c_str());
    SetSample3DDistances(1.0f, 50.0f, 0, name.c_str());
  }
  std::vector<int16_t> mix(2 * 1024);
  DSoundRenderManual(mix.data(), 1024);
  for (const std::string& name : SampleNames()) {
    if (IsSamplePlaying(name.c_str())) StopSample(name.c_str());
    RewindSample(name.c_str());
  }
  DSoundRenderManual(mix.data(), 256);
  ShutdownSound();
  SetSoundClock(nullptr);
}
