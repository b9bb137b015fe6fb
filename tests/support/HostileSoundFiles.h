#pragma once
// Small sound files that cost work or memory far beyond their size: Ogg
// Vorbis streams whose setup declares huge codebooks, value lists,
// partition maps or channel counts, streams in great numbers or one
// packet as long as the file; sound packs whose variants point at one
// range or at overlapping ranges; WAVE and raw PCM files. Each is built
// here bit by bit, parameterised by its size.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hostile {

using Bytes = std::vector<uint8_t>;

// ---- Vorbis headers -------------------------------------------------------

// Bits packed as Vorbis packs them: least significant first.
class VorbisBits {
 public:
  VorbisBits& Put(uint64_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (used_ == 0) out_.push_back(0);
      if ((value >> i) & 1) out_.back() |= uint8_t(1u << used_);
      used_ = (used_ + 1) & 7;
    }
    return *this;
  }
  VorbisBits& Text(const char* text) {
    for (; *text; ++text) Put(uint8_t(*text), 8);
    return *this;
  }
  // The packet type and "vorbis", which begin each header.
  VorbisBits& Header(int type) { return Put(uint32_t(type), 8).Text("vorbis"); }
  const Bytes& Packet() const { return out_; }
  size_t Bits() const { return out_.size() * 8 - (used_ ? 8 - used_ : 0); }

 private:
  Bytes out_;
  int used_ = 0;
};

inline int ILog(uint64_t v) {
  int bits = 0;
  for (; v; v >>= 1) ++bits;
  return bits;
}

// The largest r with r^dimensions <= entries: the values of a lattice book.
inline uint64_t LatticeValues(uint64_t entries, int dimensions) {
  auto fits = [&](uint64_t r) {
    uint64_t power = 1;
    for (int d = 0; d < dimensions; ++d)
      if ((power *= r) > entries) return false;
    return true;
  };
  uint64_t r = 1;
  if (dimensions == 1) return entries;
  while (fits(r + 1)) ++r;
  return r;
}

struct VorbisCodebook {
  int Dimensions = 1;
  uint32_t Entries = 2;
  // Lengths as runs: a few bits declare any number of entries.
  bool Ordered = false;
  // Unordered only: every entry flagged unused but the first two.
  bool Sparse = false;
  int LookupType = 0;  // 0 none, 1 lattice, 2 one value per entry and dimension
  int ValueBits = 1;
};

// The word lengths of a complete code of n words: a words of length l and
// b of length l + 1.
inline void CompleteLengths(uint32_t n, int* l, uint32_t* a, uint32_t* b) {
  *l = n <= 1 ? 1 : ILog(n) - 1;
  if (n <= 1) {
    *a = n, *b = 0;
    return;
  }
  const uint64_t top = uint64_t(1) << (*l + 1);
  *a = uint32_t(top - n);
  *b = uint32_t(2 * uint64_t(n) - top);
}

inline void PutCodebook(VorbisBits& bits, const VorbisCodebook& book) {
  bits.Put(0x564342, 24).Put(uint32_t(book.Dimensions), 16).Put(book.Entries, 24);
  int l;
  uint32_t a, b;
  if (book.Ordered) {
    CompleteLengths(book.Entries, &l, &a, &b);
    bits.Put(1, 1).Put(uint32_t(l - 1), 5);
    bits.Put(a, ILog(book.Entries));
    if (a < book.Entries) bits.Put(b, ILog(book.Entries - a));
  } else if (book.Sparse) {
    bits.Put(0, 1).Put(1, 1);
    for (uint32_t i = 0; i < book.Entries; ++i) {
      bits.Put(i < 2 ? 1 : 0, 1);
      if (i < 2) bits.Put(0, 5);  // two words of length 1
    }
  } else {
    CompleteLengths(book.Entries, &l, &a, &b);
    bits.Put(0, 1).Put(0, 1);
    for (uint32_t i = 0; i < book.Entries; ++i) bits.Put(uint32_t(i < a ? l : l + 1) - 1, 5);
  }
  bits.Put(uint32_t(book.LookupType), 4);
  if (book.LookupType == 0) return;
  bits.Put(0x60E00000, 32).Put(0x62000000, 32);  // minimum -1.0 or so, delta 1.0 or so
  bits.Put(uint32_t(book.ValueBits - 1), 4).Put(0, 1);
  const uint64_t values = book.LookupType == 1 ? LatticeValues(book.Entries, book.Dimensions)
                                                : uint64_t(book.Entries) * uint64_t(book.Dimensions);
  for (uint64_t i = 0; i < values; ++i) bits.Put(i & 1, book.ValueBits);
}

// What a setup header declares besides its codebooks.
struct VorbisSetup {
  std::vector<VorbisCodebook> Books = {VorbisCodebook{}};
  // Each residue partitions with book PartitionBook into Classifications
  // classes, with no cascade books.
  int Residues = 1;
  int PartitionBook = 0;
  int Classifications = 1;
  int Floors = 1;  // floor 1 with no partitions
  int Mappings = 1;
  int Modes = 1;
};

struct VorbisIdentification {
  int Channels = 2;
  uint32_t Rate = 44100;
  int ShortBlock = 8;  // exponents of two
  int LongBlock = 11;
};

inline Bytes IdentificationPacket(const VorbisIdentification& id) {
  VorbisBits bits;
  bits.Header(1).Put(0, 32).Put(uint32_t(id.Channels), 8).Put(id.Rate, 32);
  bits.Put(0, 32).Put(128000, 32).Put(0, 32);
  bits.Put(uint32_t(id.ShortBlock), 4).Put(uint32_t(id.LongBlock), 4).Put(1, 1);
  return bits.Packet();
}

inline Bytes CommentPacket() {
  VorbisBits bits;
  bits.Header(3).Put(4, 32).Text("test").Put(0, 32).Put(1, 1);
  return bits.Packet();
}

inline Bytes SetupPacket(const VorbisSetup& setup) {
  VorbisBits bits;
  bits.Header(5).Put(uint32_t(setup.Books.size() - 1), 8);
  for (const VorbisCodebook& book : setup.Books) PutCodebook(bits, book);
  bits.Put(0, 6).Put(0, 16);  // one time-domain entry, of type 0
  bits.Put(uint32_t(setup.Floors - 1), 6);
  for (int i = 0; i < setup.Floors; ++i)  // floor 1: no partitions, multiplier 1, 8-bit range
    bits.Put(1, 16).Put(0, 5).Put(0, 2).Put(8, 4);
  bits.Put(uint32_t(setup.Residues - 1), 6);
  for (int i = 0; i < setup.Residues; ++i) {
    bits.Put(1, 16).Put(0, 24).Put(0, 24).Put(0, 24);
    bits.Put(uint32_t(setup.Classifications - 1), 6).Put(uint32_t(setup.PartitionBook), 8);
    for (int c = 0; c < setup.Classifications; ++c) bits.Put(0, 3).Put(0, 1);
  }
  bits.Put(uint32_t(setup.Mappings - 1), 6);
  for (int i = 0; i < setup.Mappings; ++i)  // one submap, no coupling
    bits.Put(0, 16).Put(0, 1).Put(0, 1).Put(0, 2).Put(0, 8).Put(0, 8).Put(0, 8);
  bits.Put(uint32_t(setup.Modes - 1), 6);
  for (int i = 0; i < setup.Modes; ++i) bits.Put(0, 1).Put(0, 16).Put(0, 16).Put(0, 8);
  bits.Put(1, 1);
  return bits.Packet();
}

// An audio packet in which every channel is silent: audio, mode 0 (a short
// block), every floor unused.
inline Bytes SilentPacket() { return Bytes{0}; }

// ---- Ogg pages ------------------------------------------------------------

// Packs packets into the pages of one logical stream: the headers on
// pages of their own, the rest as libogg fills pages. Granule positions
// count the short blocks of silent packets.
class OggWriter {
 public:
  OggWriter() = default;
  OggWriter(const OggWriter&) = delete;
  OggWriter& operator=(const OggWriter&) = delete;

  // Starts a logical stream; the packets that follow belong to it.
  void Begin(uint32_t serial, int shortBlock = 8) {
    End();
    ogg_stream_init(&stream_, int(serial));
    open_ = true;
    packet_ = 0;
    granule_ = 0;
    half_ = int64_t(1) << (shortBlock - 1);
  }
  void Header(const Bytes& packet, bool flush = true) {
    Add(packet, 0, false);
    if (flush) Flush();
  }
  void Audio(const Bytes& packet, bool last = false) {
    if (packet_ > 3) granule_ += half_;
    Add(packet, granule_, last);
  }
  void Flush() {
    ogg_page page;
    while (ogg_stream_flush(&stream_, &page)) Write(page);
  }
  // Ends the current stream, flushing what it holds.
  void End() {
    if (!open_) return;
    Flush();
    ogg_stream_clear(&stream_);
    open_ = false;
  }
  size_t Size() const { return out_.size(); }
  Bytes Take() {
    End();
    return std::move(out_);
  }
  ~OggWriter() { End(); }

 private:
  void Add(const Bytes& data, int64_t granule, bool last) {
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(data.data());
    packet.bytes = long(data.size());
    packet.b_o_s = packet_ == 0;
    packet.e_o_s = last;
    packet.granulepos = granule;
    packet.packetno = packet_++;
    ogg_stream_packetin(&stream_, &packet);
    ogg_page page;
    while (ogg_stream_pageout(&stream_, &page)) Write(page);
  }
  void Write(const ogg_page& page) {
    out_.insert(out_.end(), page.header, page.header + page.header_len);
    out_.insert(out_.end(), page.body, page.body + page.body_len);
  }

  ogg_stream_state stream_{};
  bool open_ = false;
  int64_t packet_ = 0;
  int64_t granule_ = 0;
  int64_t half_ = 128;
  Bytes out_;
};

// One logical stream: the three headers, then silent packets until the
// file reaches `bytes` (at least `packets` of them).
inline Bytes VorbisFile(const VorbisIdentification& id, const VorbisSetup& setup, size_t bytes, int packets = 8) {
  OggWriter ogg;
  ogg.Begin(0x5EED, id.ShortBlock);
  ogg.Header(IdentificationPacket(id));
  ogg.Header(CommentPacket(), false);
  ogg.Header(SetupPacket(setup));
  for (int i = 0; i < packets || ogg.Size() < bytes; ++i) ogg.Audio(SilentPacket());
  ogg.Audio(SilentPacket(), true);
  return ogg.Take();
}

// The shapes of Vorbis setup that make the decoder take memory, stack or
// time out of proportion to the bytes that declare them.
enum class VorbisShape {
  HugeCodebook,        // one book of 3 million entries, its lengths in two runs
  ManyLargeCodebooks,  // 256 books of 65536 entries each, their lengths in runs
  WideLatticeBooks,    // 255 lattice books of 4095 entries of 4095 dimensions
  ListedValues,        // books whose values, one bit each, fill the file
  PartitionMaps,       // 64 residues each spelling 16^4 partition words
  WideChannels,        // 255 channels of 8192-sample blocks
};

inline VorbisSetup SetupOf(VorbisShape shape, size_t bytes) {
  VorbisSetup setup;
  switch (shape) {
    case VorbisShape::HugeCodebook:
      setup.Books = {VorbisCodebook{1, 3000000, true}};
      break;
    case VorbisShape::ManyLargeCodebooks:
      setup.Books.assign(256, VorbisCodebook{1, 1u << 16, true});
      break;
    case VorbisShape::WideLatticeBooks:
      setup.Books.assign(256, VorbisCodebook{4095, 4095, true, false, 1, 1});
      setup.Books[0] = VorbisCodebook{};
      break;
    case VorbisShape::ListedValues: {
      // As many one-bit values as the file holds bits, in books of 65536
      // entries of 4 dimensions.
      uint64_t values = uint64_t(bytes) * 8;
      setup.Books.clear();
      setup.Books.push_back(VorbisCodebook{});
      while (values >= 64 && setup.Books.size() < 256) {
        const uint32_t entries = uint32_t(values / 4 < (1u << 16) ? values / 4 : (1u << 16));
        setup.Books.push_back(VorbisCodebook{4, entries, true, false, 2, 1});
        values -= uint64_t(entries) * 4;
      }
      break;
    }
    case VorbisShape::PartitionMaps:
      setup.Books = {VorbisCodebook{4, 1u << 16, true}};
      setup.Residues = 64;
      setup.Classifications = 16;
      break;
    case VorbisShape::WideChannels:
      break;
  }
  return setup;
}

inline Bytes HostileVorbisFile(VorbisShape shape, size_t bytes) {
  VorbisIdentification id;
  if (shape == VorbisShape::WideChannels) id = VorbisIdentification{255, 44100, 13, 13};
  return VorbisFile(id, SetupOf(shape, bytes), bytes);
}

// `links` streams one after the other (a chained file), each a complete
// small stream of its own serial number, until the file reaches `bytes`
// when links is 0.
inline Bytes ChainedVorbisFile(size_t bytes, int links = 0) {
  OggWriter ogg;
  const VorbisIdentification id;
  const Bytes identification = IdentificationPacket(id), comment = CommentPacket(),
              setup = SetupPacket(VorbisSetup{});
  for (int link = 0; links ? link < links : ogg.Size() < bytes; ++link) {
    ogg.Begin(uint32_t(link + 1), id.ShortBlock);
    ogg.Header(identification);
    ogg.Header(comment, false);
    ogg.Header(setup);
    ogg.Audio(SilentPacket());
    ogg.Audio(SilentPacket(), true);
  }
  return ogg.Take();
}

// Streams side by side: one complete stream whose beginning page comes
// first, then as many other streams' beginning pages (each holding an
// identification header) as fill `bytes`, then the rest of the first.
inline Bytes ManyStreamsVorbisFile(size_t bytes) {
  const VorbisIdentification id;
  const Bytes identification = IdentificationPacket(id);
  OggWriter first;
  first.Begin(1, id.ShortBlock);
  first.Header(identification);
  const Bytes firstPage = first.Take();
  OggWriter others;
  for (uint32_t serial = 100; firstPage.size() + others.Size() < bytes; ++serial) {
    others.Begin(serial, id.ShortBlock);
    others.Header(identification);
  }
  Bytes out = firstPage;
  const Bytes middle = others.Take();
  out.insert(out.end(), middle.begin(), middle.end());
  // The first stream goes on: its pages from the second on.
  OggWriter rest;
  rest.Begin(1, id.ShortBlock);
  rest.Header(identification);
  const size_t skip = rest.Size();
  rest.Header(CommentPacket(), false);
  rest.Header(SetupPacket(VorbisSetup{}));
  for (int i = 0; i < 8; ++i) rest.Audio(SilentPacket());
  rest.Audio(SilentPacket(), true);
  const Bytes tail = rest.Take();
  out.insert(out.end(), tail.begin() + long(skip), tail.end());
  return out;
}

// One stream whose comment header is a single packet as long as the file:
// a vendor string of nearly all its bytes.
inline Bytes HugePacketVorbisFile(size_t bytes) {
  const uint32_t vendor = uint32_t(bytes > 64 ? bytes - 64 : 0);
  VorbisBits comment;
  comment.Header(3).Put(vendor, 32);
  for (uint32_t i = 0; i < vendor; ++i) comment.Put('x', 8);
  comment.Put(0, 32).Put(1, 1);
  OggWriter ogg;
  ogg.Begin(7);
  ogg.Header(IdentificationPacket(VorbisIdentification{}));
  ogg.Header(comment.Packet(), false);
  ogg.Header(SetupPacket(VorbisSetup{}));
  ogg.Audio(SilentPacket(), true);
  return ogg.Take();
}

// ---- Sound packs ----------------------------------------------------------

struct SoundPackFiles {
  Bytes Index;
  Bytes Data;
  size_t Size() const { return Index.size() + Data.size(); }
};

inline void PutLe32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A pack of about `bytes` whose record `name` has as many variants as a
// quarter of the pack can list, over sounds 0, 1, 2...: every even sound
// spans from its start to the end of the data file, every odd one is
// empty (its end lies before its start). With `distinct`, the starts step
// by one block header (12 bytes), each landing on a valid header, so that
// every range overlaps the next; else every range is the same one.
inline SoundPackFiles OverlappingSoundPack(size_t bytes, bool distinct, const std::string& name = "dblclick") {
  SoundPackFiles pack;
  const uint32_t variants = uint32_t(bytes / 16);
  PutLe32(pack.Index, 1);
  Bytes field(64, 0);
  std::memcpy(field.data(), name.data(), name.size() < 63 ? name.size() : 63);
  pack.Index.insert(pack.Index.end(), field.begin(), field.end());
  PutLe32(pack.Index, variants);
  for (uint32_t j = 0; j < variants; ++j) PutLe32(pack.Index, j);

  const uint32_t tableEnd = 4 + 4 * (variants + 1);
  const uint32_t blocks = uint32_t((bytes / 2) / 12);
  const uint32_t end = tableEnd + 12 * blocks;
  PutLe32(pack.Data, 0);
  for (uint32_t k = 0; k <= variants; ++k) {
    const uint32_t step = distinct ? (k / 2) % (blocks > 1 ? blocks - 1 : 1) : 0;
    PutLe32(pack.Data, k % 2 == 0 ? tableEnd + 12 * step : end);
  }
  for (uint32_t i = 0; i < blocks; ++i) {  // headers of 22050 Hz, 16 bits, each also a sample
    PutLe32(pack.Data, 22050);
    PutLe32(pack.Data, 16);
    PutLe32(pack.Data, 0);
  }
  return pack;
}

// ---- WAVE and raw PCM -----------------------------------------------------

// A canonical WAVE file declaring `declared` data bytes and holding
// `held` bytes of a counter.
inline Bytes WaveFile(int channels, uint32_t rate, int bits, uint32_t declared, size_t held) {
  Bytes b;
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  auto put16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  tag("RIFF");
  PutLe32(b, 36 + declared);
  tag("WAVE");
  tag("fmt ");
  PutLe32(b, 16);
  put16(1);
  put16(uint32_t(channels));
  PutLe32(b, rate);
  PutLe32(b, rate * uint32_t(channels * bits / 8));
  put16(uint32_t(channels * bits / 8));
  put16(uint32_t(bits));
  tag("data");
  PutLe32(b, declared);
  for (size_t i = 0; i < held; ++i) b.push_back(uint8_t(i * 7 + 1));
  return b;
}

// `bytes` of raw 16-bit PCM: a loud square wave.
inline Bytes RawPcmFile(size_t bytes) {
  Bytes b(bytes);
  for (size_t i = 0; i < bytes; ++i) b[i] = uint8_t((i / 2) % 100 < 50 ? (i % 2 ? 0x40 : 0) : (i % 2 ? 0xC0 : 0));
  return b;
}

}  // namespace hostile
