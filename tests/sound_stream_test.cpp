// Music sources (raw PCM, WAVE, Ogg Vorbis) on their own and streamed
// through the mixer with random poll intervals.
#include "sound/StreamSource.h"

#include <dirent.h>
#include <dsound_mix.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sound/SoundMixer.h"
#include "sound/SoundStream.h"
#include "tests/support/EncodedOgg.h"
#include "tests/support/FakeSoundClock.h"
#include "tests/support/ManualSoundOutput.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian 16-bit value, low byte first, the order WAVE header fields use.
void Put16(Bytes& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies exactly four characters, leaving out the string's terminator.
void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A WAVE file: header fields as given, then `data` bytes of a byte counter.
Bytes Wave(int channels, int rate, int bits, uint32_t dataBytes, int tag = 1, int formatSize = 16,
           bool listFirst = false) {
  // With a 16-byte format chunk and no LIST, the header is 44 bytes (12 RIFF, 24 fmt, 8 data
  // header), the offset the tests read data from. For stereo 16-bit at 22050 Hz, the byte rate is
  // 88200 and the block align is 4. The RIFF size stays 36 + dataBytes even when extra format
  // bytes or LIST make the header longer.
  Bytes b;
  PutTag(b, "RIFF");
  Put32(b, 36 + dataBytes);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, uint32_t(formatSize));
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, uint32_t(rate));
  Put32(b, uint32_t(rate) * uint32_t(channels) * uint32_t(bits) / 8);
  Put16(b, int(uint32_t(channels) * uint32_t(bits) / 8));
  Put16(b, bits);
  // Pads the format chunk past 16 bytes with zeros, so a formatSize of 18 adds 2.
  for (int i = 16; i < formatSize; ++i) b.push_back(0);
  // A 4-byte LIST chunk holding only "INFO", placed between the format chunk and the data chunk.
  if (listFirst) {
    PutTag(b, "LIST");
    Put32(b, 4);
    PutTag(b, "INFO");
  }
  PutTag(b, "data");
  Put32(b, dataBytes);
  // Byte i is i*7+1 modulo 256 (1, 8, 15, …), so neighbouring bytes differ and a shifted or
  // repeated read shows up.
  for (uint32_t i = 0; i < dataBytes; ++i) b.push_back(uint8_t(i * 7 + 1));
  return b;
}

// The entries of /proc/self/fd include "." and ".." and the directory's own descriptor. Those
// extras are the same on each call, so only the difference between two counts means anything.
int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

// Everything a source delivers until its end.
Bytes ReadAll(StreamSource& source, int chunk = 4096) {
  Bytes all;
  Bytes block(static_cast<size_t>(chunk));
  for (;;) {
    int got = source.Read(block.data(), chunk);
    if (got <= 0) break;
    all.insert(all.end(), block.begin(), block.begin() + got);
  }
  return all;
}

// A source with its reads and rewinds counted.
class CountingSource : public StreamSource {
 public:
  explicit CountingSource(StreamSource& inner) : Inner(inner) {}
  void GetFormat(int& channels, int& bits, int& rate) override { Inner.GetFormat(channels, bits, rate); }
  int Read(void* destination, int bytes) override {
    ++Reads;
    return Inner.Read(destination, bytes);
  }
  bool Rewind() override {
    ++Rewinds;
    return Inner.Rewind();
  }
  StreamSource& Inner;
  int Reads = 0;
  int Rewinds = 0;
};

class Sources : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    // The fake clock starts at 0 so that only Stream advances time. The mixer is initialised with
    // 16 while a ManualSoundOutput is in scope.
    fake_sound_clock::Use(0);
    ManualSoundOutput manual;
    ASSERT_TRUE(mixer.Init(nullptr, 16));
  }
  void TearDown() override {
    mixer.Release();
    fake_sound_clock::Restore();
  }

  std::string Write(const std::string& name, const Bytes& data) {
    // Replaces any earlier file of that name and returns its path. fwrite is skipped for empty
    // data.
    std::string path = folder / name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return path;
  }

  // Plays the stream with random polls and returns `seconds` of the left
  // output channel's 16-bit samples as bytes of the stream's own format.
  std::vector<int16_t> Stream(SoundStream* stream, int seconds) {
    // Each round renders a block first, then advances the fake clock by the block's length and
    // calls Update, so what Update queues is heard in the next block. Intervals run from 16 to 400
    // ms from a fixed seed, so runs repeat. The loop stops at the first block that reaches
    // seconds*22050*2 values, so the result can be longer.
    EXPECT_TRUE(mixer.Play(stream, 1.0f, 0.0f));
    std::mt19937 random(11);
    std::vector<int16_t> out;
    while (out.size() < size_t(seconds) * 22050 * 2) {
      int ms = 16 + int(random() % 385);
      // The frame count is rounded down at 22050 Hz: 16 ms gives 16*2205/100 = 352 frames, stored
      // as 704 values, two per frame.
      std::vector<int16_t> block(size_t(ms) * 2205 / 100 * 2);
      DSoundRenderManual(block.data(), block.size() / 2);
      out.insert(out.end(), block.begin(), block.end());
      fake_sound_clock::milliseconds += DWORD(ms);
      mixer.Update();
    }
    return out;
  }

  TempFolder folder;
  SoundMixer mixer;
};

TEST_F(Sources, WaveHeaders) {
  struct Case {
    const char* what;
    Bytes file;
    bool opens;
    int channels = 0, bits = 0, rate = 0;
    size_t dataBytes = 0;
  };
  // An "id3 " chunk of 10 bytes after the data must not be read as samples.
  Bytes trailing = Wave(2, 22050, 16, 1000);
  PutTag(trailing, "id3 ");
  Put32(trailing, 10);
  trailing.resize(trailing.size() + 10, 0xEE);
  Bytes notRiff = Wave(2, 22050, 16, 100);
  notRiff[0] = 'X';
  // With no data the header is exactly 44 bytes, and dropping one byte leaves 43.
  Bytes shortHeader = Wave(2, 22050, 16, 0);
  shortHeader.pop_back();
  // 1003 data bytes at 4 bytes per stereo 16-bit frame hold 250 whole frames, 1000 bytes. Every
  // case that opens has the 44-byte header, so its data starts at byte 44.
  std::vector<Case> cases = {
      {"canonical", Wave(2, 22050, 16, 1000), true, 2, 16, 22050, 1000},
      {"8-bit mono", Wave(1, 11025, 8, 333), true, 1, 8, 11025, 333},
      {"trailing chunk is not played", trailing, true, 2, 16, 22050, 1000},
      {"partial last frame is dropped", Wave(2, 22050, 16, 1003), true, 2, 16, 22050, 1000},
      {"18-byte format chunk", Wave(2, 22050, 16, 100, 1, 18), false},
      {"LIST before data", Wave(2, 22050, 16, 100, 1, 16, true), false},
      {"float samples", Wave(2, 22050, 32, 100, 3), false},
      {"extensible format", Wave(2, 22050, 16, 100, 0xFFFE), false},
      {"not RIFF", notRiff, false},
      {"43 bytes", shortHeader, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WavFileSource source;
    ASSERT_EQ(source.Open(Write("w.wav", c.file).c_str()), c.opens);
    if (!c.opens) continue;
    int channels, bits, rate;
    source.GetFormat(channels, bits, rate);
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(rate, c.rate);
    // 300-byte chunks make reads stop part-way through the data. After Rewind, the first 4 bytes
    // must again be the first data bytes.
    Bytes data = ReadAll(source, 300);
    EXPECT_EQ(data, Bytes(c.file.begin() + 44, c.file.begin() + 44 + long(c.dataBytes)));
    EXPECT_TRUE(source.Rewind());
    uint8_t first[4];
    ASSERT_EQ(source.Read(first, 4), 4);
    EXPECT_EQ(0, std::memcmp(first, c.file.data() + 44, 4));
  }
}

// A frame of 65535 channels of 65535 bits is 512 MB: nothing of a small
// file is a whole frame.
TEST_F(Sources, WaveFramesWiderThanTheFileReadNothing) {
  WavFileSource source;
  ASSERT_TRUE(source.Open(Write("wide.wav", Wave(65535, 22050, 65535, 64)).c_str()));
  uint8_t buffer[64];
  EXPECT_EQ(0, source.Read(buffer, sizeof buffer));
}

TEST_F(Sources, WaveFormatsWithoutARingFailToPlay) {
  // Zero channels, 24-bit samples and rate 0 all open as streams. The failure comes only at Play,
  // and channel 0 stays free.
  for (Bytes file : {Wave(0, 22050, 16, 100), Wave(2, 22050, 24, 96), Wave(2, 0, 16, 100)}) {
    SoundStream* stream = OpenWavMusic(Write("bad.wav", file).c_str(), 1, 16);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(mixer.Play(stream, 1.0f, 0.0f));
    EXPECT_EQ(mixer.LastError(), MixerError::ChannelBufferFailed);
    EXPECT_EQ(mixer.FindFreeChannel(), 0);  // the channel stays free
    mixer.DeleteObject(stream);
  }
  // A rate whose ring size overflows 32 bits.
  Bytes huge = Wave(2, 22050, 16, 100);
  // Bytes 24..27 hold the sample rate (after 12 RIFF bytes, the 8-byte chunk header, 2 tag bytes
  // and 2 channel bytes). Here they become 0x7FFFFFFF.
  huge[24] = huge[25] = huge[26] = 0xFF;
  huge[27] = 0x7F;
  SoundStream* stream = OpenWavMusic(Write("huge.wav", huge).c_str(), 1, 16);
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(mixer.Play(stream, 1.0f, 0.0f));
  mixer.DeleteObject(stream);
}

TEST_F(Sources, RawPcm) {
  PcmFileSource empty(2, 16, 22050);
  ASSERT_TRUE(empty.Open(Write("empty.pcm", {}).c_str()));
  uint8_t buffer[16];
  EXPECT_EQ(empty.Read(buffer, 16), 0);
  PcmFileSource odd(2, 16, 22050);
  // 1003 bytes at 4 bytes per frame read back as 250 frames, 1000 bytes.
  ASSERT_TRUE(odd.Open(Write("odd.pcm", Bytes(1003, 5)).c_str()));
  EXPECT_EQ(ReadAll(odd).size(), 1000u);
  PcmFileSource missing(2, 16, 22050);
  EXPECT_FALSE(missing.Open((folder / "none.pcm").c_str()));
  std::memset(buffer, 0xAA, sizeof buffer);
  // Silence zeroes exactly the count given; the 0xAA left at index 10 shows nothing past it is
  // written.
  odd.Silence(buffer, 10);
  EXPECT_EQ(Bytes(buffer, buffer + 10), Bytes(10, 0));
  EXPECT_EQ(buffer[10], 0xAA);
  // An empty music file loops without hanging and plays silence.
  SoundStream* stream = OpenPcmMusic((folder / "empty.pcm").c_str(), 2, 16, 22050, 1, 16);
  ASSERT_NE(stream, nullptr);
  for (int16_t s : Stream(stream, 1)) ASSERT_EQ(s, 0);
  mixer.DeleteObject(stream);
}

TEST_F(Sources, OggVorbis) {
  // 11025 stereo frames decode to 11025 * 2 channels * 2 bytes.
  const std::string path = Write("music.ogg", EncodeOgg(2, 44100, 11025));
  OggVorbisSource source;
  ASSERT_TRUE(source.Open(path.c_str()));
  int channels, bits, rate;
  source.GetFormat(channels, bits, rate);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(rate, 44100);
  Bytes all = ReadAll(source);
  EXPECT_EQ(all.size(), 11025u * 4);
  ASSERT_TRUE(source.Rewind());
  Bytes again = ReadAll(source);
  EXPECT_EQ(again, all);

  // Failed opens of garbage and of a missing file must close whatever they opened, so the
  // descriptor count must come back unchanged.
  const int before = OpenDescriptors();
  Bytes garbage(5000, 0x42);
  EXPECT_EQ(OpenOggMusic(Write("bad.ogg", garbage).c_str(), 1), nullptr);
  EXPECT_EQ(OpenOggMusic((folder / "none.ogg").c_str(), 1), nullptr);
  EXPECT_EQ(OpenDescriptors(), before);

  SoundStream* stream = OpenOggMusic(path.c_str(), 1);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(mixer.Play(stream, 1.0f, 0.0f));
  // 44100 frames * 2 channels * 2 bytes = 176400.
  EXPECT_EQ(stream->RingSize(), 176400);  // one second
  mixer.DeleteObject(stream);
}

// The pages of an Ogg file, as the sync layer finds them.
std::vector<Bytes> OggPages(const Bytes& file) {
  // The whole file goes to the sync layer in one buffer, and each page's header and body are
  // copied back out. Pages can then be dropped, repeated or reordered and joined again.
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, long(file.size()));
  std::memcpy(buffer, file.data(), file.size());
  ogg_sync_wrote(&sync, long(file.size()));
  std::vector<Bytes> pages;
  ogg_page page;
  while (ogg_sync_pageout(&sync, &page) == 1) {
    Bytes bytes(page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    pages.push_back(bytes);
  }
  ogg_sync_clear(&sync);
  return pages;
}

// libogg corrupts its buffers when a page's number does not follow the one
// before it in its stream: such files are refused when opened.
TEST_F(Sources, OggFilesWithPagesOutOfSequenceAreRefused) {
  // 120000 frames make at least five pages, so pages 3 and 4 exist for the edits below.
  std::vector<Bytes> pages = OggPages(EncodeOgg(2, 22050, 120000));
  ASSERT_GE(pages.size(), 5u);
  auto join = [](const std::vector<Bytes>& list) {
    Bytes file;
    for (const Bytes& page : list) file.insert(file.end(), page.begin(), page.end());
    return file;
  };
  // lost drops page 3, repeated doubles it, swapped exchanges pages 3 and 4, and twice appends the
  // whole page list again after the original.
  std::vector<Bytes> lost = pages, repeated = pages, swapped = pages, twice = pages;
  lost.erase(lost.begin() + 3);
  twice.insert(twice.end(), pages.begin(), pages.end());
  repeated.insert(repeated.begin() + 3, pages[3]);
  std::swap(swapped[3], swapped[4]);
  struct Case {
    const char* what;
    Bytes file;
    bool opens;
  } cases[] = {
      {"as encoded", join(pages), true},
      {"a page lost", join(lost), false},
      {"a page repeated", join(repeated), false},
      {"two pages swapped", join(swapped), false},
      {"the whole stream twice", join(twice), false},
  };
  for (const Case& c : cases) {
    OggVorbisSource source;
    EXPECT_EQ(source.Open(Write("paged.ogg", c.file).c_str()), c.opens) << c.what;
  }
}

// Every kind streams its data looping, with no gap and no repeat, whatever
// the poll intervals. The formats equal the output's, so samples are exact.
TEST_F(Sources, StreamsLoopSeamlessly) {
  // The 40000 data bytes from byte 44 onward serve as the raw PCM. 20000 Ogg frames decode to
  // 80000 bytes. Five seconds are 220500 values, so the 20000-value PCM loops 11 times and more.
  Bytes wave = Wave(2, 22050, 16, 40000);
  Bytes pcm(wave.begin() + 44, wave.end());
  Bytes ogg = EncodeOgg(2, 22050, 20000);
  const std::string oggPath = Write("loop.ogg", ogg);
  OggVorbisSource reference;
  ASSERT_TRUE(reference.Open(oggPath.c_str()));
  Bytes decoded = ReadAll(reference);
  ASSERT_EQ(decoded.size(), 80000u);
  struct Case {
    const char* what;
    SoundStream* stream;
    const Bytes* expected;
  } cases[] = {
      {"wave", OpenWavMusic(Write("loop.wav", wave).c_str(), 1, 1), &pcm},
      {"pcm", OpenPcmMusic(Write("loop.pcm", pcm).c_str(), 2, 16, 22050, 1, 1), &pcm},
      {"ogg", OpenOggMusic(oggPath.c_str(), 1), &decoded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.stream, nullptr);
    std::vector<int16_t> out = Stream(c.stream, 5);
    const Bytes& e = *c.expected;
    const size_t samples = e.size() / 2;
    for (size_t i = 0; i < out.size(); ++i) {
      // Output value i must equal the expected value at i modulo its length, built little-endian
      // from two bytes. A gap or repeat at any loop seam shifts everything after it.
      const size_t k = i % samples;
      ASSERT_EQ(out[i], int16_t(e[2 * k] | e[2 * k + 1] << 8)) << "sample " << i;
    }
    mixer.DeleteObject(c.stream);
  }
}

// A looping refill over a file of a few bytes repeats what one pass gave,
// so that its work does not grow as the file shrinks (once, a refill read
// and rewound the file for every few bytes); the next refill goes on where
// the copies stopped.
TEST_F(Sources, RefillsOfTinyLoopsCostBoundedWork) {
  // The wave below holds 8 data bytes, two frames, and the Ogg file three frames, so all three
  // sources are only a few frames long.
  Bytes pcm = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // three stereo frames
  PcmFileSource raw(2, 16, 22050);
  ASSERT_TRUE(raw.Open(Write("tiny.pcm", pcm).c_str()));
  WavFileSource wave;
  ASSERT_TRUE(wave.Open(Write("tiny.wav", Wave(2, 22050, 16, 8)).c_str()));
  OggVorbisSource ogg;
  ASSERT_TRUE(ogg.Open(Write("tiny.ogg", EncodeOgg(2, 22050, 3)).c_str()));
  struct Case {
    const char* what;
    StreamSource& source;
  } cases[] = {{"pcm", raw}, {"wave", wave}, {"ogg", ogg}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One full pass is read first, then rewound, so the stream starts at the source's beginning.
    Bytes pass = ReadAll(c.source);
    ASSERT_FALSE(pass.empty());
    ASSERT_TRUE(c.source.Rewind());
    CountingSource counted(c.source);
    SoundStream stream(&counted, false, 1, 1);
    Bytes out;
    // Counts are reset before each refill, so the bounds apply to one refill alone. 44100 bytes
    // over the 12-byte file is 3675 passes, far more than 3 rewinds allow, so a refill must copy
    // its earlier pass.
    for (int bytes : {44100, 40, 4, 44100}) {
      counted.Reads = counted.Rewinds = 0;
      // Filled with 0xEE so a byte the refill leaves unwritten shows up in the comparison.
      Bytes region(size_t(bytes), 0xEE);
      EXPECT_TRUE(stream.FillFromSource(&counted, region.data(), bytes));
      EXPECT_LE(counted.Rewinds, 3) << bytes;
      EXPECT_LE(counted.Reads, 12) << bytes;
      out.insert(out.end(), region.begin(), region.end());
    }
    // The four refills joined, 88244 bytes, must equal the pass repeated, so each refill continues
    // at the byte where the previous one stopped.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], pass[i % pass.size()]) << "byte " << i;
  }
}

}  // namespace
