#include "sound/VorbisStreamCheck.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "support/File.h"

namespace {

// What the decoder allocates, in bytes, for the parts of a stream's setup
// (libvorbis 1.3: static_codebook, codebook, vorbis_info_* and their
// look-ups), rounded up; each small block counts at least a heap chunk.
constexpr uint64_t kChunk = 32;
constexpr uint64_t kStreamBase = 16 << 10;  // vorbis_info, its codec setup, vorbisfile's entry for the link
constexpr uint64_t kFloorBase = 4 << 10;
constexpr uint64_t kResidueBase = 4 << 10;
constexpr uint64_t kMappingBase = 1 << 10;
constexpr uint64_t kBookBase = 2 << 10;  // the book's records and its first-stage table

uint64_t Chunk(uint64_t bytes) { return std::max(kChunk, (bytes + 15) / 16 * 16); }

int ILog(uint64_t v) {
  int bits = 0;
  for (; v; v >>= 1) ++bits;
  return bits;
}

// Bits in Vorbis order, least significant first; reading past the end fails.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), bits_(uint64_t(size) * 8) {}
  bool Read(int count, uint32_t* value) {
    if (count < 0 || count > 32 || bits_ - at_ < uint64_t(count)) return false;
    uint32_t v = 0;
    for (int i = 0; i < count; ++i, ++at_)
      if (data_[at_ >> 3] >> (at_ & 7) & 1) v |= uint32_t(1) << i;
    *value = v;
    return true;
  }
  bool Skip(uint64_t count) {
    if (bits_ - at_ < count) return false;
    at_ += count;
    return true;
  }
  // Whole bytes still unread, as libvorbis measures what a declaration may take.
  uint64_t BytesLeft() const { return bits_ / 8 - (at_ + 7) / 8; }

 private:
  const uint8_t* data_;
  uint64_t bits_;
  uint64_t at_ = 0;
};

// Whether r^dimensions <= entries, without overflow.
bool PowerFits(uint64_t r, uint64_t dimensions, uint64_t entries) {
  uint64_t power = 1;
  for (uint64_t d = 0; d < dimensions; ++d)
    if ((power *= r) > entries) return false;
  return true;
}

// The largest r with r^dimensions <= entries (at least 1): the values of a
// lattice book.
uint64_t LatticeValues(uint64_t entries, uint64_t dimensions) {
  uint64_t r = uint64_t(std::pow(double(entries), 1.0 / double(dimensions)));
  if (r < 1) r = 1;
  while (r > 1 && !PowerFits(r, dimensions, entries)) --r;
  while (PowerFits(r + 1, dimensions, entries)) ++r;
  return r;
}

struct Book {
  uint64_t Entries = 0;
  uint64_t Dimensions = 0;
  uint32_t LookupType = 0;
};

// One stream's setup header, counted as libvorbis would build it.
class SetupCost {
 public:
  // A block's samples, the decoded partition classes and the block's pcm
  // for each channel; the transforms and windows of both block sizes.
  SetupCost(int channels, uint64_t longBlock)
      : Decoder(uint64_t(channels) * longBlock * (4 + 4 + 8) + longBlock * 24), longBlock_(longBlock) {}

  void Read(const std::vector<uint8_t>& packet) {
    BitReader bits(packet.data(), packet.size());
    if (!bits.Skip(7 * 8)) return;  // packet type and "vorbis"
    ReadBooks(bits) && ReadTimes(bits) && ReadFloors(bits) && ReadResidues(bits) && ReadMappings(bits);
  }

  uint64_t Static = 0;   // kept for the whole file
  uint64_t Decoder;      // while this stream plays
  uint64_t LargestBook = 0;

 private:
  bool ReadBooks(BitReader& bits) {
    uint32_t count;
    if (!bits.Read(8, &count)) return false;
    for (uint32_t i = 0; i <= count; ++i)
      if (!ReadBook(bits)) return false;
    return true;
  }

  bool ReadBook(BitReader& bits) {
    uint32_t sync, dimensions, entries, ordered;
    if (!bits.Read(24, &sync) || sync != 0x564342 || !bits.Read(16, &dimensions) || !bits.Read(24, &entries)) return false;
    if (ILog(dimensions) + ILog(entries) > 24 || !bits.Read(1, &ordered)) return false;
    Static += kBookBase + entries;  // the word lengths, one byte each
    uint64_t used = 0;
    if (!ordered) {
      uint32_t sparse, flag, length;
      if (!bits.Read(1, &sparse) || (uint64_t(entries) * (sparse ? 1 : 5) + 7) / 8 > bits.BytesLeft()) return false;
      for (uint32_t e = 0; e < entries; ++e) {
        if (sparse && !bits.Read(1, &flag)) return false;
        if (sparse && !flag) continue;
        if (!bits.Read(5, &length)) return false;
        ++used;
      }
    } else {
      uint32_t length, run;
      if (!bits.Read(5, &length)) return false;
      ++length;
      for (uint64_t e = 0; e < entries; ++length) {
        if (!bits.Read(ILog(entries - e), &run) || length > 32 || run > entries - e ||
            (run > 0 && ((run - 1) >> (length - 1)) > 1))
          return false;
        e += run;
      }
      used = entries;
    }
    uint32_t lookup;
    if (!bits.Read(4, &lookup) || lookup > 2) return false;
    if (lookup) {
      uint32_t minimum, delta, valueBits, sequence;
      if (!bits.Read(32, &minimum) || !bits.Read(32, &delta) || !bits.Read(4, &valueBits) || !bits.Read(1, &sequence))
        return false;
      ++valueBits;
      const uint64_t values =
          lookup == 1 ? (dimensions ? LatticeValues(entries, dimensions) : 0) : uint64_t(entries) * dimensions;
      if ((values * valueBits + 7) / 8 > bits.BytesLeft()) return false;
      Static += values * 8;  // a long each
      bits.Skip(values * valueBits);
    }
    // The decoder's book: each used word, its index, length and its
    // vector of floats; the words sorted through a list built first.
    Decoder += kBookBase + used * (4 + 4 + 4 + 4 + 1) + (lookup ? used * dimensions * 4 : 0);
    LargestBook = std::max(LargestBook, used);
    books_.push_back(Book{entries, dimensions, lookup});
    return true;
  }

  bool ReadTimes(BitReader& bits) {
    uint32_t count, type;
    if (!bits.Read(6, &count)) return false;
    for (uint32_t i = 0; i <= count; ++i)
      if (!bits.Read(16, &type) || type != 0) return false;
    return true;
  }

  bool BookExists(uint32_t book) const { return book < books_.size(); }

  bool ReadFloors(BitReader& bits) {
    uint32_t count, type;
    if (!bits.Read(6, &count)) return false;
    for (uint32_t i = 0; i <= count; ++i) {
      if (!bits.Read(16, &type) || type > 1) return false;
      Static += kFloorBase;
      Decoder += kFloorBase;
      if (type == 0 ? !ReadFloor0(bits) : !ReadFloor1(bits)) return false;
    }
    return true;
  }

  bool ReadFloor0(BitReader& bits) {
    uint32_t order, rate, barkMap, ampBits, ampDb, books, book;
    if (!bits.Read(8, &order) || !bits.Read(16, &rate) || !bits.Read(16, &barkMap) || !bits.Read(6, &ampBits) ||
        !bits.Read(8, &ampDb) || !bits.Read(4, &books))
      return false;
    uint64_t widest = 0;
    for (uint32_t b = 0; b <= books; ++b) {
      if (!bits.Read(8, &book) || !BookExists(book)) return false;
      widest = std::max(widest, books_[book].Dimensions);
    }
    // Its maps from spectrum to bark scale, and a block's coefficients.
    Decoder += 2 * (longBlock_ / 2 + 1) * 4 + (order + widest + 1) * 4;
    return true;
  }

  bool ReadFloor1(BitReader& bits) {
    uint32_t partitions, value;
    if (!bits.Read(5, &partitions)) return false;
    std::vector<uint32_t> classOf(partitions);
    int classes = 0;
    for (uint32_t& c : classOf) {
      if (!bits.Read(4, &c)) return false;
      classes = std::max(classes, int(c) + 1);
    }
    std::vector<uint32_t> dimensions(size_t(classes), 0);
    for (int c = 0; c < classes; ++c) {
      uint32_t subclasses;
      if (!bits.Read(3, &dimensions[size_t(c)]) || !bits.Read(2, &subclasses)) return false;
      ++dimensions[size_t(c)];
      if (subclasses && (!bits.Read(8, &value) || !BookExists(value))) return false;
      for (uint32_t k = 0; k < (1u << subclasses); ++k)
        if (!bits.Read(8, &value) || (value && !BookExists(value - 1))) return false;
    }
    uint32_t multiplier, rangeBits;
    if (!bits.Read(2, &multiplier) || !bits.Read(4, &rangeBits)) return false;
    for (uint32_t c : classOf)
      for (uint32_t d = 0; d < dimensions[c]; ++d)
        if (!bits.Read(int(rangeBits), &value)) return false;
    return true;
  }

  bool ReadResidues(BitReader& bits) {
    uint32_t count;
    if (!bits.Read(6, &count)) return false;
    for (uint32_t i = 0; i <= count; ++i) {
      uint32_t type, begin, end, grouping, partitions, groupBook;
      if (!bits.Read(16, &type) || type > 2 || !bits.Read(24, &begin) || !bits.Read(24, &end) ||
          !bits.Read(24, &grouping) || !bits.Read(6, &partitions) || !bits.Read(8, &groupBook))
        return false;
      ++partitions;
      uint64_t stages = 0;
      for (uint32_t p = 0; p < partitions; ++p) {
        uint32_t low, flag, high = 0;
        if (!bits.Read(3, &low) || !bits.Read(1, &flag) || (flag && !bits.Read(5, &high))) return false;
        stages += uint64_t(__builtin_popcount(low | high << 3));
      }
      for (uint64_t s = 0; s < stages; ++s) {
        uint32_t book;
        if (!bits.Read(8, &book) || !BookExists(book) || books_[book].LookupType == 0) return false;
      }
      if (!BookExists(groupBook) || books_[groupBook].Dimensions < 1) return false;
      // Every partition word the group book can spell, as a list of
      // classes of its own (at most its entries, or the header is refused).
      const Book& group = books_[groupBook];
      uint64_t words = 1;
      for (uint64_t d = 0; d < group.Dimensions; ++d)
        if ((words *= partitions) > group.Entries) return false;
      Static += kResidueBase;
      Decoder += kResidueBase + words * (8 + Chunk(group.Dimensions * 4)) + partitions * 8 * 8;
    }
    return true;
  }

  bool ReadMappings(BitReader& bits) {
    uint32_t count;
    if (!bits.Read(6, &count)) return false;
    Static += (count + 1) * kMappingBase;
    return true;
  }

  uint64_t longBlock_;
  std::vector<Book> books_;
};

// One logical stream as the pages bring it.
struct Stream {
  long NextPage = -1;  // unknown until its first page
  int Headers = 0;  // header packets seen, up to three
  bool Vorbis = true;
  int Channels = 0;
  uint64_t LongBlock = 0;
  std::vector<uint8_t> Packet;  // the header packet being assembled
};

// The identification header: false when it is not Vorbis or the decoder
// would refuse it.
bool ReadIdentification(const std::vector<uint8_t>& packet, Stream& stream) {
  if (packet.size() < 30 || packet[0] != 1 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0) return false;
  BitReader bits(packet.data() + 7, packet.size() - 7);
  uint32_t version, channels, rate, skip, blocks;
  if (!bits.Read(32, &version) || !bits.Read(8, &channels) || !bits.Read(32, &rate) || !bits.Read(32, &skip) ||
      !bits.Read(32, &skip) || !bits.Read(32, &skip) || !bits.Read(8, &blocks))
    return false;
  const int shortBlock = int(blocks & 15), longBlock = int(blocks >> 4);
  if (version != 0 || channels < 1 || rate < 1 || shortBlock < 6 || longBlock > 13 || shortBlock > longBlock)
    return false;
  stream.Channels = int(channels);
  stream.LongBlock = uint64_t(1) << longBlock;
  return true;
}

class CostCounter {
 public:
  void Page(const ogg_page& page) {
    const int serial = ogg_page_serialno(&page);
    const long number = ogg_page_pageno(&page);
    auto found = streams_.find(serial);
    if (found == streams_.end()) {
      found = streams_.emplace(serial, Stream{}).first;
      ++cost_.Streams;
      // Only a stream's first page may begin it.
      if (!ogg_page_bos(&page)) found->second.Vorbis = false;
    }
    Stream& stream = found->second;
    if (stream.NextPage >= 0 && number != stream.NextPage && cost_.Trouble.empty())
      cost_.Trouble = "page " + std::to_string(number) + " of stream " + std::to_string(uint32_t(serial)) +
                      " follows page " + std::to_string(stream.NextPage - 1);
    stream.NextPage = number + 1;
    if (stream.Vorbis && stream.Headers < 3) Assemble(page, stream);
  }

  VorbisCost Result() {
    cost_.HeapBytes = static_ + largestDecoder_;
    return cost_;
  }

 private:
  // Header packets from the page's segments: a segment shorter than 255
  // bytes ends a packet.
  void Assemble(const ogg_page& page, Stream& stream) {
    const int segments = page.header[26];
    const bool continued = ogg_page_continued(&page);
    if (!continued) stream.Packet.clear();
    bool skipping = continued && stream.Packet.empty() && stream.Headers == 0;
    const uint8_t* body = page.body;
    for (int s = 0; s < segments && stream.Vorbis && stream.Headers < 3; ++s) {
      const int length = page.header[27 + s];
      if (!skipping) stream.Packet.insert(stream.Packet.end(), body, body + length);
      body += length;
      if (length < 255) {
        if (!skipping) Packet(stream);
        skipping = false;
        stream.Packet.clear();
      }
    }
  }

  void Packet(Stream& stream) {
    if (stream.Headers == 0) {
      // vorbisfile reads the headers of one stream of those that begin
      // together; of the others it keeps the serial number.
      stream.Vorbis = ReadIdentification(stream.Packet, stream);
      static_ += kChunk;
    } else if (stream.Headers == 1) {
      // The comments: a pointer, a length and a copy of each.
      static_ += 4 * stream.Packet.size();
    } else {
      SetupCost setup(stream.Channels, stream.LongBlock);
      setup.Read(stream.Packet);
      static_ += kStreamBase + setup.Static;
      // While a stream's decoder is built its setup is still held.
      largestDecoder_ = std::max(largestDecoder_, setup.Decoder + setup.Static);
      cost_.LargestBook = std::max(cost_.LargestBook, setup.LargestBook);
      std::vector<uint8_t>().swap(stream.Packet);
    }
    ++stream.Headers;
  }

  std::map<int, Stream> streams_;
  VorbisCost cost_;
  uint64_t static_ = 0;
  uint64_t largestDecoder_ = 0;
};

// The decoder's budget besides what a file's size allows: any real stream
// (a few thousand codebook entries, two channels) takes a few hundred KB.
constexpr uint64_t kBaseBudget = 32u << 20;
constexpr uint64_t kBudgetPerFileByte = 16;

// Logical streams: vorbisfile looks each one up among all the others and
// bisects the file for the end of each chained one (about half a
// millisecond apiece). Real music holds one, or a link for each piece of
// at least some seconds: far fewer than 64 a megabyte.
constexpr uint64_t kBaseStreams = 16;
constexpr uint64_t kStreamsPerMegabyte = 64;

std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

}  // namespace

VorbisCost MeasureVorbisCost(File& file) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  CostCounter counter;
  for (bool end = false; !end;) {
    char* buffer = ogg_sync_buffer(&sync, 65536);
    const DWORD got = buffer ? file.Read(buffer, 65536) : 0;
    ogg_sync_wrote(&sync, long(got));
    end = got == 0;
    ogg_page page;
    for (int result; (result = ogg_sync_pageout(&sync, &page)) != 0;)
      if (result > 0) counter.Page(page);  // bytes that are no page are passed over
  }
  ogg_sync_clear(&sync);
  file.Seek(0, 0);
  return counter.Result();
}

std::string VorbisCostExceeded(const VorbisCost& cost, uint64_t fileBytes) {
  if (!cost.Trouble.empty()) return cost.Trouble;
  if (cost.LargestBook > kMaxVorbisBookEntries)
    return "a codebook of " + std::to_string(cost.LargestBook) + " entries, more than the " +
           std::to_string(kMaxVorbisBookEntries) + " a decoder can sort";
  const uint64_t streams = kBaseStreams + kStreamsPerMegabyte * fileBytes / (1 << 20);
  if (cost.Streams > streams)
    return std::to_string(cost.Streams) + " logical streams, more than the " + std::to_string(streams) +
           " a file of its size may hold";
  const uint64_t budget = kBaseBudget + kBudgetPerFileByte * fileBytes;
  if (cost.HeapBytes > budget)
    return "its headers ask the decoder for " + Megabytes(cost.HeapBytes) + ", more than the " + Megabytes(budget) +
           " a file of its size may take";
  return "";
}
