/*
 * Checks the generated music in two steps: the float tune from ComposeMusic must run 30 to 60
 * seconds, join smoothly at its loop point, carry sound at both ends and stay below full scale.
 * The Ogg file in the generated data folder is then decoded with libvorbisfile and checked against
 * a freshly composed tune. It is also read through the game's OggVorbisSource, including a rewind,
 * and must match a fresh encode byte for byte.
 */
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/StreamSource.h"
#include "tests/support/FileContents.h"
#include "tests/support/GeneratedData.h"
#include "tools/makedata/Music.h"
#include "tools/makedata/Settings.h"

namespace {

namespace fs = std::filesystem;

// The step from the last sample back to the first is no bigger than the steps around it.
bool JoinsSmoothly(const std::vector<float>& s) {
  // local becomes the largest neighbouring step within the first and last 64 samples, so the wave
  // needs more than 64 samples; the test asserts over 128 first.
  float local = 0.0f;
  for (size_t i = 1; i < 64; ++i)
    local = std::max({local, std::fabs(s[i] - s[i - 1]), std::fabs(s[s.size() - i] - s[s.size() - i - 1])});
  return std::fabs(s.front() - s.back()) <= local * 1.5f;
}

TEST(Music, TheTuneIsASeamlessLoopOfHalfAMinuteOrMore) {
  const makedata::Wave tune = makedata::ComposeMusic();
  const double seconds = double(tune.size()) / makedata::kSampleRate;
  EXPECT_GE(seconds, 30.0);
  EXPECT_LE(seconds, 60.0);
  ASSERT_GT(tune.size(), 128u);
  EXPECT_TRUE(JoinsSmoothly(tune));
  // Music right up to the seam: no silent gap at either end.
  auto rms = [&](size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(tune[i]) * tune[i];
    return std::sqrt(sum / double(count));
  };
  const size_t quarterSecond = makedata::kSampleRate / 4;
  EXPECT_GT(rms(0, quarterSecond), 0.02);
  EXPECT_GT(rms(tune.size() - quarterSecond, quarterSecond), 0.02);
  // Compares by absolute value, so a large negative sample counts as the peak too.
  const float peak = std::fabs(*std::max_element(tune.begin(), tune.end(),
                                                 [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
  EXPECT_LT(peak, 1.0f);
}

TEST(Music, TheOggFileDecodesToTheWholeLoopAndIsTheSameEveryTime) {
  // The file the build's run of the writer made.
  const std::string data = GeneratedDataFolder();
  ASSERT_FALSE(data.empty());
  const fs::path path = fs::path(data) / makedata::kMusicFile;
  const makedata::Wave tune = makedata::ComposeMusic();

  OggVorbis_File file;
  ASSERT_EQ(ov_fopen(path.string().c_str(), &file), 0);
  const vorbis_info* info = ov_info(&file, -1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->channels, 1);
  EXPECT_EQ(info->rate, makedata::kSampleRate);
  // ov_pcm_total counts samples per channel, so with one channel it must equal the tune length
  // exactly, with nothing padded or trimmed.
  EXPECT_EQ(ov_pcm_total(&file, -1), ogg_int64_t(tune.size()));

  std::vector<float> decoded;
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    // Returns samples per channel, 0 at the end and negative on error; pcm[0] is the only channel.
    const long got = ov_read_float(&file, &pcm, 4096, &section);
    ASSERT_GE(got, 0);
    if (got == 0) break;
    decoded.insert(decoded.end(), pcm[0], pcm[0] + got);
  }
  ov_clear(&file);
  ASSERT_EQ(decoded.size(), tune.size());
  // Lossy, but the same music: the difference is small against the signal.
  double signal = 0, error = 0;
  for (size_t i = 0; i < tune.size(); ++i) {
    signal += double(tune[i]) * tune[i];
    error += double(tune[i] - decoded[i]) * (tune[i] - decoded[i]);
  }
  // Error energy under 5% of the signal energy, about 13 dB signal-to-error.
  EXPECT_LT(error, signal * 0.05);

  // The game's own music source reads it through to the end and starts it again.
  OggVorbisSource source;
  ASSERT_TRUE(source.Open(path.string().c_str()));
  int channels = 0, bits = 0, rate = 0;
  source.GetFormat(channels, bits, rate);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(rate, makedata::kSampleRate);
  std::vector<char> chunk(8192), start;
  size_t total = 0;
  for (int got; (got = source.Read(chunk.data(), int(chunk.size()))) > 0;) {
    // Keeps only the first chunk, so the read after Rewind can be compared with it.
    if (start.empty()) start.assign(chunk.begin(), chunk.begin() + got);
    total += size_t(got);
  }
  // The source yields 16-bit samples, so two bytes per sample.
  EXPECT_EQ(total, tune.size() * 2);
  ASSERT_TRUE(source.Rewind());
  std::vector<char> again(start.size());
  ASSERT_EQ(source.Read(again.data(), int(again.size())), int(again.size()));
  EXPECT_EQ(again, start);

  const std::vector<uint8_t> encoded = makedata::EncodeOggVorbis(tune, makedata::kSampleRate);
  // A second encode must produce exactly the bytes on disk.
  EXPECT_TRUE(encoded == ReadFileBytes(path)) << "encoded differently on a second run";
}

}  // namespace
