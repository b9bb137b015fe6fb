/*
 * Checks the sound pack at three levels: the generated data set's pack, read back by ParsePack
 * from its index file (prefix plus "hdr") and data file (prefix plus "rus") once per suite and
 * shared through static pointers; the game's own index lookup, FindSoundPackRecord, run over the
 * same index bytes; and the writer itself, building a two-sound pack whose every offset is pinned.
 * Tests on the generated pack start by asserting written_, so an unknown data folder fails them
 * before any null pointer is used. The last test runs synthesis twice to show it repeats exactly
 * and gives each name distinct samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sound/SoundPack.h"
#include "tests/support/FileContents.h"
#include "tests/support/GeneratedData.h"
#include "tests/support/TempFolder.h"
#include "tools/makedata/Settings.h"
#include "tools/makedata/SoundPack.h"
#include "tools/makedata/Sounds.h"

namespace {

namespace fs = std::filesystem;

// Assembles a little-endian signed 32-bit value from four bytes; the caller must keep at + 3
// inside the vector, which ParsePack checks before each call.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at) {
  return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                 uint32_t(bytes[at + 3]) << 24);
}

// One decoded sound: the variant count from its index record, the three header values from the
// start of its data block, and the 16-bit samples that follow them.
struct ParsedSound {
  int32_t variants = 0;
  int32_t rate = 0, bits = 0, channels = 0;
  std::vector<int16_t> samples;
};

// Reads a pack back the way the game does: walk the index, then look the
// first variant's number up in the data file's offset table. Every offset is
// checked against the file sizes; a failure leaves `error` set.
std::map<std::string, ParsedSound> ParsePack(const std::vector<uint8_t>& index, const std::vector<uint8_t>& data,
                                             std::string& error) {
  std::map<std::string, ParsedSound> sounds;
  // Each failure uses the comma operator to set error and then returns whatever sounds were
  // decoded so far.
  if (index.size() < 4 || data.size() < 4) return error = "short file", sounds;
  const int32_t count = Int32At(index, 0);
  size_t at = 4;
  for (int32_t r = 0; r < count; ++r) {
    // A record is a 64-byte zero-terminated name plus a 4-byte variant count, 68 bytes before the
    // variant numbers.
    if (at + 68 > index.size()) return error = "index record past the end", sounds;
    const char* name = reinterpret_cast<const char*>(&index[at]);
    const size_t length = strnlen(name, 64);
    if (length == 64) return error = "name not terminated", sounds;
    ParsedSound sound;
    sound.variants = Int32At(index, at + 64);
    // At least one variant, with all its 4-byte numbers inside the index; this also covers the
    // read of the first number just below.
    if (sound.variants < 1 || at + 68 + 4 * size_t(sound.variants) > index.size())
      return error = "bad variant count", sounds;
    const int32_t number = Int32At(index, at + 68);
    // Offset entries follow the 4-byte count, so sound n's block runs from entry n to entry n + 1
    // and both entries must lie inside the data file; number 1 reads offsets at bytes 8 and 12.
    const size_t entry = 4 + 4 * size_t(number);
    if (number < 0 || entry + 8 > data.size()) return error = "sound number outside the table", sounds;
    const int32_t start = Int32At(data, entry), end = Int32At(data, entry + 4);
    // A block holds at least the 12-byte header of rate, bits and channels; an empty sound has end
    // equal to start plus 12.
    if (start < 0 || end < start + 12 || size_t(end) > data.size()) return error = "block outside the file", sounds;
    sound.rate = Int32At(data, size_t(start));
    sound.bits = Int32At(data, size_t(start) + 4);
    sound.channels = Int32At(data, size_t(start) + 8);
    // Samples are little-endian pairs; an odd trailing byte before end is dropped.
    for (size_t i = size_t(start) + 12; i + 1 < size_t(end); i += 2)
      sound.samples.push_back(int16_t(uint16_t(data[i] | (data[i + 1] << 8))));
    if (sounds.count(std::string(name, length))) return error = "duplicate name", sounds;
    sounds[std::string(name, length)] = std::move(sound);
    // Skips the name, the count and every variant number, not only the first, to reach the next
    // record.
    at += 68 + 4 * size_t(sound.variants);
  }
  // The count must account for the whole index; leftover bytes set the error even though the
  // decoded sounds are returned.
  if (at != index.size()) error = "trailing bytes in the index";
  return sounds;
}

// Six fixed names, oops0 to oops30 (31 names) and restore, vag and loose numbered 1 to 4 (12
// names): 49 in all, the total the first test asserts.
std::vector<std::string> GameSampleNames() {
  std::vector<std::string> names = {"airplane", "shot1", "shot2", "shot3", "ping", "dblclick"};
  for (int k = 0; k <= 30; ++k) names.push_back("oops" + std::to_string(k));
  for (int k = 1; k <= 4; ++k)
    for (const char* stem : {"restore", "vag", "loose"}) names.push_back(stem + std::to_string(k));
  return names;
}

class SoundPackTest : public testing::Test {
 protected:
  // The pack of the generated data set.
  static void SetUpTestSuite() {
    const std::string data = GeneratedDataFolder();
    if (data.empty()) return;
    // When the data folder is unknown, every pointer stays null and written_ stays false.
    folder_ = new fs::path(data);
    const std::string prefix = (*folder_ / makedata::kSoundPackPrefix).string();
    // The pack counts as written only when both halves exist; ParsePack runs regardless.
    written_ = fs::is_regular_file(prefix + "hdr") && fs::is_regular_file(prefix + "rus");
    std::string error;
    sounds_ = new std::map<std::string, ParsedSound>(
        ParsePack(ReadFileBytes(prefix + "hdr"), ReadFileBytes(prefix + "rus"), error));
    error_ = new std::string(error);
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete sounds_;
    delete error_;
    folder_ = nullptr;
    sounds_ = nullptr;
    error_ = nullptr;
  }
  // Duration in seconds from sample count and rate; 11025 samples at 22050 Hz give 0.5.
  static float Seconds(const ParsedSound& sound) { return float(sound.samples.size()) / float(sound.rate); }

  static fs::path* folder_;
  static bool written_;
  static std::map<std::string, ParsedSound>* sounds_;
  static std::string* error_;
};

fs::path* SoundPackTest::folder_ = nullptr;
bool SoundPackTest::written_ = false;
std::map<std::string, ParsedSound>* SoundPackTest::sounds_ = nullptr;
std::string* SoundPackTest::error_ = nullptr;

TEST_F(SoundPackTest, EveryNameTheGamePlaysIsInThePackAsMono16Bit22050) {
  ASSERT_TRUE(written_);
  ASSERT_EQ(*error_, "");
  const std::vector<std::string> names = GameSampleNames();
  ASSERT_EQ(names.size(), 49u);
  EXPECT_EQ(sounds_->size(), names.size());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(sounds_->count(name), 1u);
    const ParsedSound& sound = sounds_->at(name);
    EXPECT_EQ(sound.variants, 1);
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_EQ(sound.bits, 16);
    EXPECT_EQ(sound.channels, 1);
    const auto loudest = std::max_element(sound.samples.begin(), sound.samples.end(),
                                          [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
    ASSERT_NE(loudest, sound.samples.end());
    // The peak by absolute value must exceed 3000 and stay below full scale, so a sample at 32767
    // or -32768 counts as clipped.
    EXPECT_GT(std::abs(*loudest), 3000) << "nearly silent";
    EXPECT_LT(std::abs(*loudest), 32767) << "clipped";
  }
}

TEST_F(SoundPackTest, TheGamesOwnIndexReaderFindsEveryName) {
  ASSERT_TRUE(written_);
  const std::vector<uint8_t> index = ReadFileBytes((*folder_ / makedata::kSoundPackPrefix).string() + "hdr");
  std::vector<int64_t> numbers;
  for (const std::string& name : GameSampleNames()) {
    SoundPackRecord record{};
    ASSERT_TRUE(FindSoundPackRecord(index.data(), index.size(), name.c_str(), &record)) << name;
    EXPECT_EQ(record.Count, 1) << name;
    numbers.push_back(record.First);
  }
  // Each name has a sound of its own.
  std::sort(numbers.begin(), numbers.end());
  // After sorting, std::unique returns end only when no two names share a first sound number.
  EXPECT_EQ(std::unique(numbers.begin(), numbers.end()), numbers.end());
}

TEST_F(SoundPackTest, LengthsFitHowTheGameRepeatsThem) {
  ASSERT_TRUE(written_);
  struct Limit {
    std::string prefix;
    float shortest, longest;
  };
  // A shot replayed while its buffer still plays is not heard, so shots must
  // end before the next launch; a comeback pop lasts no longer than the comeback.
  const std::vector<Limit> limits = {
      {"shot1", 0.1f, 0.45f},  {"shot2", 0.1f, 0.6f},    {"shot3", 0.1f, 0.45f}, {"ping", 0.05f, 0.3f},
      {"dblclick", 0.02f, 0.2f}, {"restore", 0.1f, 0.75f}, {"oops", 0.3f, 1.2f},   {"vag", 1.0f, 3.0f},
      {"airplane", 1.0f, 2.0f}, {"loose", 0.3f, 1.0f}};
  for (const auto& [name, sound] : *sounds_) {
    bool matched = false;
    for (const Limit& limit : limits)
      if (name.rfind(limit.prefix, 0) == 0) {
        matched = true;
        EXPECT_GE(Seconds(sound), limit.shortest) << name;
        EXPECT_LE(Seconds(sound), limit.longest) << name;
      }
    EXPECT_TRUE(matched) << name;
  }
}

TEST_F(SoundPackTest, LoopsJoinWithoutASeamAndOneShotsEndInSilence) {
  ASSERT_TRUE(written_);
  for (const auto& [name, sound] : *sounds_) {
    SCOPED_TRACE(name);
    const std::vector<int16_t>& s = sound.samples;
    ASSERT_GT(s.size(), 100u);
    // Names starting "vag" and the name "airplane" are treated as loops; every other name as a
    // one-shot.
    const bool loop = name.rfind("vag", 0) == 0 || name == "airplane";
    if (loop) {
      // The step from the last sample back to the first is no bigger than the
      // steps around it (a cut between unrelated points jumps far more)...
      int local = 0;
      // local is the largest step between neighbouring samples within 31 steps of either end; the
      // wrap from last to first may be at most half again as big, so a local step of 200 allows a
      // seam of 300.
      for (size_t i = 1; i < 32; ++i)
        local = std::max({local, std::abs(s[i] - s[i - 1]), std::abs(s[s.size() - i] - s[s.size() - i - 1])});
      EXPECT_LE(std::abs(s.front() - s.back()), local * 3 / 2);
      // ...and the loop does not fade out to hide a seam: its ends are as loud as its middle.
      auto rms = [&](size_t from, size_t count) {
        double sum = 0;
        for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
        return std::sqrt(sum / double(count));
      };
      // At 22050 Hz, 441 samples span 20 ms; each end window needs more than 30% of the middle
      // window's RMS.
      const size_t window = 441;  // 20 ms
      const double middle = rms(s.size() / 2, window);
      EXPECT_GT(rms(0, window), 0.3 * middle);
      EXPECT_GT(rms(s.size() - window, window), 0.3 * middle);
    } else {
      // A one-shot's last sample must lie within 330 of zero.
      EXPECT_LE(std::abs(s.back()), 330) << "ends with a click";
    }
  }
}

TEST(SoundPackWriter, SmallPackHasTheExactLayout) {
  std::vector<makedata::PackSound> sounds(2);
  // Sound 0 fills 63 bytes so the zero at byte 63 of its record ends it; sound 1 has no samples
  // and a rate of 11025.
  sounds[0].name = std::string(63, 'a');  // the longest name that keeps its terminating zero
  sounds[0].samples = {1, -2, 3};
  sounds[1].name = "b";
  sounds[1].rate = 11025;
  const std::vector<uint8_t> index = makedata::BuildPackIndex(sounds);
  const std::vector<uint8_t> data = makedata::BuildPackData(sounds);

  // Two records of 68 bytes plus one variant number each, after the 4-byte count: 148 bytes.
  ASSERT_EQ(index.size(), 4u + 2 * 72);
  EXPECT_EQ(Int32At(index, 0), 2);
  EXPECT_EQ(index[4 + 63], 0);
  EXPECT_EQ(Int32At(index, 4 + 64), 1);       // one variant
  EXPECT_EQ(Int32At(index, 4 + 68), 0);       // sound 0
  EXPECT_EQ(Int32At(index, 4 + 72 + 68), 1);  // sound 1

  // Count, three offsets (one past the last block), then the blocks.
  ASSERT_EQ(data.size(), 4u + 12 + (12 + 6) + 12);
  // Blocks begin at byte 16, after the count and three offsets; block 0 is 12 header bytes plus
  // three samples (18), so block 1 starts at 34 and ends at 46, the file size.
  EXPECT_EQ(Int32At(data, 4), 16);
  EXPECT_EQ(Int32At(data, 8), 16 + 18);
  EXPECT_EQ(Int32At(data, 12), int32_t(data.size()));
  EXPECT_EQ(Int32At(data, 16 + 8), 1);  // mono
  // Sample 1 of block 0 sits at 16 + 12 + 2.
  EXPECT_EQ(int16_t(data[16 + 14] | data[16 + 15] << 8), -2);
  EXPECT_EQ(Int32At(data, 34), 11025);  // an empty sound is a bare 12-byte header

  std::string error;
  const auto parsed = ParsePack(index, data, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(parsed.at("b").samples.size(), 0u);
}

TEST(SoundPackWriter, RefusesNamesTheIndexCannotHold) {
  TempFolder folder;
  for (const std::string& name : {std::string(64, 'x'), std::string()}) {
    std::vector<makedata::PackSound> sounds(1);
    sounds[0].name = name;
    // A 64-character name leaves no room for the terminator, and an empty name is refused too;
    // neither may leave an index file behind.
    EXPECT_FALSE(makedata::WriteSoundPack(folder / "p.", sounds)) << name.size();
    EXPECT_FALSE(fs::exists(folder / "p.hdr"));
  }
}

TEST(GameSounds, SynthesisIsDeterministicAndEveryCryIsItsOwn) {
  const auto first = makedata::MakeGameSounds();
  const auto second = makedata::MakeGameSounds();
  ASSERT_EQ(first.size(), second.size());
  // Both runs give the same samples in the same order, then no two sounds of one run are equal.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].samples, second[i].samples) << first[i].name;
  for (size_t i = 0; i < first.size(); ++i)
    for (size_t j = i + 1; j < first.size(); ++j) EXPECT_NE(first[i].samples, first[j].samples) << first[i].name;
}

}  // namespace
