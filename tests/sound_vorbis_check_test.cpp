// What an Ogg Vorbis file asks of the decoder, measured from its pages and
// headers before vorbisfile sees them: the real encoder's files and the
// game's own music pass far inside the budget, the measure is never below
// what libvorbis really takes, and each hostile shape of setup is refused
// for what it exceeds; the music source refuses such a file with one line
// naming it, where the decoder used to overflow its stack or take
// gigabytes.
#include "sound/VorbisStreamCheck.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sound/StreamSource.h"
#include "support/File.h"
#include "tests/support/EncodedOgg.h"
#include "tests/support/GeneratedData.h"
#include "tests/support/HostileSoundFiles.h"
#include "tests/support/TempFolder.h"

extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

using hostile::Bytes;
using hostile::VorbisShape;

class VorbisCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder / name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }

  VorbisCost Measure(const std::string& path) {
    File file;
    EXPECT_TRUE(file.Open(path.c_str(), 0)) << path;
    return MeasureVorbisCost(file);
  }

  TempFolder folder;
};

TEST_F(VorbisCheck, EncodedStreamsPassFarInsideTheBudget) {
  struct Setting {
    int channels, rate;
    float quality;
  } settings[] = {{1, 8000, -0.1f}, {1, 22050, 0.0f}, {2, 22050, 0.4f},  {2, 44100, 0.4f},  {2, 44100, 1.0f},
                  {2, 48000, 0.7f}, {4, 48000, 0.5f}, {8, 48000, 0.5f},  {2, 96000, 1.0f}};
  uint64_t largestBook = 0;
  for (const Setting& s : settings) {
    const std::string what = std::to_string(s.channels) + " channels, " + std::to_string(s.rate) + " Hz, quality " +
                             std::to_string(s.quality);
    const Bytes ogg = EncodeOgg(s.channels, s.rate, s.rate / 4, s.quality);
    ASSERT_FALSE(ogg.empty()) << what;
    const VorbisCost cost = Measure(Write("encoded.ogg", ogg));
    EXPECT_EQ(VorbisCostExceeded(cost, ogg.size()), "") << what;
    EXPECT_EQ(cost.Streams, 1u) << what;
    EXPECT_LT(cost.HeapBytes, uint64_t(4) << 20) << what;
    largestBook = std::max(largestBook, cost.LargestBook);
  }
  // The words of a book sorted on the stack: the encoder's largest books
  // are a small part of what the check allows.
  EXPECT_GT(largestBook, 0u);
  EXPECT_LE(largestBook * 16, kMaxVorbisBookEntries);

  const std::string data = GeneratedDataFolder();
  ASSERT_FALSE(data.empty());
  File music;
  ASSERT_TRUE(music.Open((data + "/music.ogg").c_str(), 0));
  const VorbisCost game = MeasureVorbisCost(music);
  EXPECT_EQ(VorbisCostExceeded(game, music.GetSize()), "");
  EXPECT_LT(game.HeapBytes, uint64_t(4) << 20);
}

// The measure counts at least what libvorbis allocates for the stream and
// its decoder, for setups of every kind at sizes the check lets through.
TEST_F(VorbisCheck, MeasureIsNeverBelowWhatTheDecoderTakes) {
  if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "needs the sanitizer allocator's count";
  using hostile::VorbisCodebook;
  using hostile::VorbisSetup;
  struct Case {
    const char* what;
    hostile::VorbisIdentification id;
    VorbisSetup setup;
  };
  auto books = [](std::vector<VorbisCodebook> list) {
    VorbisSetup setup;
    setup.Books = std::move(list);
    return setup;
  };
  VorbisSetup partitions = books({VorbisCodebook{3, 4096, true}});
  partitions.Residues = 16, partitions.Classifications = 16;
  std::vector<Case> cases = {
      {"one book of 60000 entries", {}, books({VorbisCodebook{1, 60000, true}})},
      {"a sparse book", {}, books({VorbisCodebook{1, 40000, false, true}})},
      {"lattice books of 100 dimensions", {}, books(std::vector<VorbisCodebook>(8, VorbisCodebook{100, 2000, true, false, 1, 4}))},
      {"listed values", {}, books({VorbisCodebook{}, VorbisCodebook{4, 30000, true, false, 2, 3}})},
      {"16 residues of 16^3 partitions", {}, partitions},
      {"8 channels of 8192 samples", {8, 48000, 13, 13}, VorbisSetup{}},
      {"ten chained streams", {}, VorbisSetup{}},
  };
  for (const Case& c : cases) {
    const Bytes ogg = c.what[0] == 't' ? hostile::ChainedVorbisFile(0, 10) : hostile::VorbisFile(c.id, c.setup, 0);
    const std::string path = Write("measured.ogg", ogg);
    const VorbisCost cost = Measure(path);
    ASSERT_EQ(VorbisCostExceeded(cost, ogg.size()), "") << c.what;
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const size_t before = __sanitizer_get_current_allocated_bytes();
    OggVorbis_File decoder;
    ASSERT_EQ(ov_open(file, &decoder, nullptr, 0), 0) << c.what;
    char pcm[4096];
    int stream = 0;
    EXPECT_GE(ov_read(&decoder, pcm, sizeof pcm, 0, 2, 1, &stream), 0) << c.what;  // the decoder is built
    const size_t taken = __sanitizer_get_current_allocated_bytes() - before;
    ov_clear(&decoder);
    EXPECT_LE(taken, cost.HeapBytes) << c.what;
    EXPECT_GE(taken * 8, cost.HeapBytes) << c.what << ": the measure is far above what it stands for";
  }
}

// Each shape at 1 MB, the shapes that a few bytes declare also at 16 KB.
TEST_F(VorbisCheck, HostileSetupsAreRefusedForWhatTheyExceed) {
  const size_t small = 16 << 10, large = 1 << 20;
  struct Case {
    const char* what;
    Bytes ogg;
    const char* reason;
  } cases[] = {
      {"one book of 3M entries", hostile::HostileVorbisFile(VorbisShape::HugeCodebook, small),
       "a codebook of 3000000 entries"},
      {"256 books of 64K entries", hostile::HostileVorbisFile(VorbisShape::ManyLargeCodebooks, small),
       "ask the decoder for"},
      {"lattice books of 4095 dimensions", hostile::HostileVorbisFile(VorbisShape::WideLatticeBooks, small),
       "ask the decoder for"},
      {"64 residues of 16^4 partitions", hostile::HostileVorbisFile(VorbisShape::PartitionMaps, small),
       "ask the decoder for"},
      {"value lists filling 1 MB", hostile::HostileVorbisFile(VorbisShape::ListedValues, large), "ask the decoder for"},
      {"1 MB of chained streams", hostile::ChainedVorbisFile(large), "logical streams"},
      {"1 MB of streams side by side", hostile::ManyStreamsVorbisFile(large), "logical streams"},
  };
  for (const Case& c : cases) {
    const std::string exceeded = VorbisCostExceeded(Measure(Write("hostile.ogg", c.ogg)), c.ogg.size());
    EXPECT_NE(exceeded.find(c.reason), std::string::npos) << c.what << ": " << exceeded;
  }
}

// The music source refuses the file before the decoder sees it, with one
// line that names it; the decoder used to sort the book on its stack and
// crash the game.
TEST_F(VorbisCheck, MusicSourceRefusesAHugeCodebookWithOneLine) {
  const std::string path = Write("huge-codebook.ogg", hostile::HostileVorbisFile(VorbisShape::HugeCodebook, 139 << 10));
  testing::internal::CaptureStderr();
  OggVorbisSource source;
  const bool opened = source.Open(path.c_str());
  const std::string said = testing::internal::GetCapturedStderr();
  char pcm[4096];
  if (opened) source.Read(pcm, sizeof pcm);  // as the game plays it: where the decoder is built
  EXPECT_FALSE(opened);
  EXPECT_EQ(source.LastError(), OV_EBADHEADER);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(path + ": a codebook of 3000000 entries"), std::string::npos) << said;
}

}  // namespace
