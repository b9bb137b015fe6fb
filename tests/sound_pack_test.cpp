// The sound pack: finding names in the index and loading blocks of the data
// file, with valid and malformed packs built byte by byte.
#include "sound/SoundPack.h"

#include <dsound_mix.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sound/SoundMixer.h"
#include "support/File.h"
#include "tests/support/ManualSoundOutput.h"
#include "tests/support/PcmSoundBuffer.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v as four little-endian bytes, lowest first. Negative values go through uint32_t, so -1
// becomes FF FF FF FF, which is how the malformed cases write negative counts.
void PutInt(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// `count` replaces the number of variants written when given.
void PutRecord(Bytes& b, const std::string& name, std::vector<int32_t> numbers, int64_t count = INT64_MIN) {
  // A record is a 64-byte zero-padded name field, then a 32-bit variant count, then that many
  // 32-bit numbers. A name of 64 or more characters fills the whole field and leaves no zero byte
  // in it.
  Bytes field(64, 0);
  std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 64));
  b.insert(b.end(), field.begin(), field.end());
  // INT64_MIN means no override. Any int32 count, negative ones included, can be written this way
  // while the numbers after it stay as given.
  PutInt(b, count != INT64_MIN ? int32_t(count) : int32_t(numbers.size()));
  for (int32_t n : numbers) PutInt(b, n);
}

// Looks a name up in an exact-size copy, so that any read past the image
// is caught by the address sanitizer.
bool Find(const Bytes& image, const char* name, SoundPackRecord* record) {
  // The heap copy has exactly image.size() bytes, so reading even one byte past the image goes out
  // of bounds. memcpy is skipped for an empty image because data() of an empty vector may be null.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[image.size()]);
  if (!image.empty()) std::memcpy(exact.get(), image.data(), image.size());
  return FindSoundPackRecord(exact.get(), image.size(), name, record);
}

// The index is a 32-bit record count followed by the records. Lookups are exact and
// case-sensitive, so "Shot1" and the prefix "oops" both miss.
TEST(SoundPackIndex, FindsNamesAndRejectsMalformedRecords) {
  Bytes valid;
  PutInt(valid, 3);
  PutRecord(valid, "shot1", {0});
  PutRecord(valid, "oops1", {7, 1, 5});
  PutRecord(valid, "shot1", {9});
  SoundPackRecord r{};
  ASSERT_TRUE(Find(valid, "shot1", &r));  // the first of two records wins
  EXPECT_EQ(r.Count, 1);
  EXPECT_EQ(r.First, 0);
  ASSERT_TRUE(Find(valid, "oops1", &r));  // variants are 7, 8, 9 whatever the other numbers say
  EXPECT_EQ(r.Count, 3);
  EXPECT_EQ(r.First, 7);
  EXPECT_FALSE(Find(valid, "Shot1", &r));
  EXPECT_FALSE(Find(valid, "oops", &r));

  struct Case {
    const char* what;
    Bytes image;
    const char* name;
    bool found;
  };
  // Each case pairs an image with the name looked up and whether that lookup must succeed; what
  // labels the failure message.
  std::vector<Case> cases;
  const std::string longName(60, 'y');
  {
    Bytes b;
    PutInt(b, 0);
    PutRecord(b, "shot1", {0});
    cases.push_back({"count 0", b, "shot1", false});
  }
  {
    Bytes b;
    // A count of 5 over only two records. A name met before the records run out is still found,
    // and a missing one must fail rather than go on past the image.
    PutInt(b, 5);
    PutRecord(b, "a", {0});
    PutRecord(b, "b", {1});
    cases.push_back({"count past the end, early name", b, "b", true});
    cases.push_back({"count past the end, missing name", b, "zzz", false});
  }
  {
    Bytes b;
    PutInt(b, 2);
    // Record "a" holds zero variants, so the next record begins right after its count. The image
    // then ends with only four bytes where that record's 64-byte name field should be.
    PutRecord(b, "a", {}, 0);
    PutInt(b, -1);  // variant count of the next record, read as part of it
    cases.push_back({"truncated record", b, "zzz", false});
  }
  // Each count is written for a record that holds no numbers. For 0x40000000, four bytes per
  // number make 2^32 bytes, which wraps to 0 in 32-bit arithmetic. In every case the intact
  // "after" record must not be reached.
  for (int32_t n : {-1, -17, -18, 0x40000000, 0x7FFFFFFF}) {
    Bytes b;
    PutInt(b, 2);
    PutRecord(b, "bad", {}, n);
    PutRecord(b, "after", {3});
    cases.push_back({"bad variant count", b, "after", false});
  }
  {
    Bytes b;
    PutInt(b, 2);
    // 64 'x' characters fill the name field with no terminating zero, and the search must give up
    // there rather than reach "after".
    PutRecord(b, std::string(64, 'x'), {1});
    PutRecord(b, "after", {3});
    cases.push_back({"name without terminator", b, "after", false});
  }
  // Two bytes are shorter than the 4-byte record count, and the empty image has no count at all.
  cases.push_back({"two-byte file", Bytes{1, 0}, "a", false});
  cases.push_back({"empty file", Bytes{}, "a", false});
  {
    Bytes b;
    PutInt(b, 1);
    // The image ends 60 bytes into a 64-byte name field, and the name looked up is those same 60
    // bytes. A comparison that matched them would then need bytes past the end.
    Bytes name(60, 'y');
    b.insert(b.end(), name.begin(), name.end());
    cases.push_back({"image ends inside a name", b, longName.c_str(), false});
  }
  for (const Case& c : cases) {
    SoundPackRecord found{};
    EXPECT_EQ(Find(c.image, c.name, &found), c.found) << c.what;
  }
}

class SoundPackData : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder must exist and the mixer is initialised with 4 while a ManualSoundOutput is in
    // scope. A failed assertion here stops the test before its body runs.
    ASSERT_FALSE(folder.Path().empty());
    ManualSoundOutput manual;
    ASSERT_TRUE(mixer.Init(nullptr, 4));
  }
  void TearDown() override { mixer.Release(); }

  // Writes the data file and opens it.
  void Write(const Bytes& data) {
    // Every call rewrites fx.rus, so a File already open on it is closed first, as the rejecting
    // test does before each case.
    path = folder / "fx.rus";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    ASSERT_TRUE(file.Open(path.c_str(), 0));
    size = file.GetSize();
  }

  // Fills format from the sample's first buffer and returns that same buffer's bytes.
  Bytes Contents(StaticSample* sample, WAVEFORMATEX* format) {
    IDirectSoundBuffer* buffer = sample->GetBuffers()[0];
    buffer->GetFormat(format, sizeof(*format), nullptr);
    return BufferBytes(buffer);
  }

  TempFolder folder;
  std::string path;
  SoundMixer mixer;
  File file;
  DWORD size = 0;
};

TEST_F(SoundPackData, LoadsValidBlocks) {
  // Sounds 0 (16-bit, 12 bytes) and 1 (8-bit, 5 bytes); the table has one entry more.
  Bytes d;
  // The table's 32-bit offsets start at byte 4: sound n's block runs from the entry at 4+4n to the
  // one at 8+4n. That makes sound 0 bytes 16..40 and sound 1 bytes 40..57. Each block begins with
  // rate, bit count and a zero, 12 bytes in all, so sound 0's samples are bytes 28..40.
  PutInt(d, 0);
  PutInt(d, 16);
  PutInt(d, 40);
  PutInt(d, 57);
  PutInt(d, 22050);
  PutInt(d, 16);
  PutInt(d, 0);
  for (int i = 0; i < 12; ++i) d.push_back(uint8_t(i + 1));
  PutInt(d, 11025);
  PutInt(d, 8);
  PutInt(d, 0);
  for (int i = 0; i < 5; ++i) d.push_back(uint8_t(0x80 + i));
  Write(d);
  int bytes = 0;
  StaticSample* s = LoadSoundPackSound(mixer, file, size, 0, &bytes);
  ASSERT_NE(s, nullptr);
  // 12 is the block's 24 bytes less its 12-byte header.
  EXPECT_EQ(bytes, 12);
  WAVEFORMATEX f{};
  EXPECT_EQ(Contents(s, &f), Bytes(d.begin() + 28, d.begin() + 40));
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  EXPECT_EQ(f.wBitsPerSample, 16);
  EXPECT_EQ(f.nChannels, 1);
  mixer.DeleteObject(s);
  s = LoadSoundPackSound(mixer, file, size, 1, &bytes);
  ASSERT_NE(s, nullptr);
  // Sound 1's header fills bytes 40..52, leaving its last 5 bytes, 52..57, as samples.
  EXPECT_EQ(Contents(s, &f), Bytes(d.begin() + 52, d.end()));
  EXPECT_EQ(f.nSamplesPerSec, 11025u);
  EXPECT_EQ(f.wBitsPerSample, 8);
  mixer.DeleteObject(s);
}

TEST_F(SoundPackData, RejectsBadTablesAndBlocks) {
  struct Case {
    const char* what;
    int32_t start, end, rate, bits;
    int64_t number;
  } cases[] = {
      {"zero-byte block", 12, 24, 22050, 16, 0},
      {"end before start", 30, 12, 22050, 16, 0},
      {"block past the end of the file", 12, 5000, 22050, 16, 0},
      {"start past the end of the file", 5000, 5100, 22050, 16, 0},
      {"negative start", -100, 40, 22050, 16, 0},
      {"12-bit samples", 12, 40, 22050, 12, 0},
      {"rate 0", 12, 40, 0, 16, 0},
      {"rate too high", 12, 40, 1000000, 16, 0},
      {"table entry past the end", 12, 40, 22050, 16, 20},
      {"negative sound number", 12, 40, 22050, 16, -1},
      {"sound number overflowing the table offset", 12, 40, 22050, 16, 0x40000000},
  };
  for (const Case& c : cases) {
    // Each case builds a one-sound table (start at byte 4, end at byte 8) and a block header at
    // 12..24, then zero-pads to 40 bytes. So "zero-byte block" is a header only, and sound number
    // 20 reads entries at bytes 84 and 88.
    Bytes d;
    PutInt(d, 0);
    PutInt(d, c.start);
    PutInt(d, c.end);
    PutInt(d, c.rate);
    PutInt(d, c.bits);
    PutInt(d, 0);
    d.resize(40, 0);
    // The previous case's file is closed before Write rewrites and reopens it.
    file.Close();
    Write(d);
    int bytes = 0;
    StaticSample* s = LoadSoundPackSound(mixer, file, size, c.number, &bytes);
    EXPECT_EQ(s, nullptr) << c.what;
    mixer.DeleteObject(s);
  }
}

}  // namespace
