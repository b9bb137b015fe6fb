/*
 * Packs a list of named mono PCM sounds into two little-endian byte images, an index and a data
 * file, and writes them under a shared prefix. WriteSoundPack first checks that every name fits
 * the fixed name field. Only then does it build both images. Entry k of the index refers to block
 * k of the data file, whose offset table is patched in as blocks are appended. Both files are
 * attempted even if the first write fails.
 */
#include "SoundPack.h"

#include <cstdio>
#include <cstring>

#include "Tga.h"

namespace makedata {

namespace {

// Width of each name slot in the index; a name may use at most 63 bytes so that a terminating zero
// always remains.
constexpr size_t kNameField = 64;

// Appends the value as four bytes, least significant first; negative values go out as their two's
// complement bit pattern.
void PutInt32(std::vector<uint8_t>& out, int32_t value) {
  const uint32_t v = uint32_t(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

// Overwrites four existing bytes at `at` in the same byte order; the caller must already have
// sized `out` so that at + 3 is valid.
void SetInt32(std::vector<uint8_t>& out, size_t at, int32_t value) {
  const uint32_t v = uint32_t(value);
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

// Each entry is 64 name bytes plus two int32s, 72 bytes in all, after a 4-byte count; two sounds
// give 4 + 144 = 148 bytes.
std::vector<uint8_t> BuildPackIndex(const std::vector<PackSound>& sounds) {
  std::vector<uint8_t> out;
  PutInt32(out, int32_t(sounds.size()));
  for (size_t k = 0; k < sounds.size(); ++k) {
    char name[kNameField] = {};
    std::strncpy(name, sounds[k].name.c_str(), kNameField - 1);  // always zero-terminated
    out.insert(out.end(), name, name + kNameField);
    PutInt32(out, 1);             // one variant
    PutInt32(out, int32_t(k));    // its sound number in the data file
  }
  return out;
}

std::vector<uint8_t> BuildPackData(const std::vector<PackSound>& sounds) {
  const size_t count = sounds.size();
  std::vector<uint8_t> out;
  PutInt32(out, int32_t(count));
  // Offsets of every block plus one more entry: the end of the last block.
  const size_t table = out.size();
  // The table is reserved as zeros so blocks can be appended behind it and their starts patched in
  // later; with two sounds it spans bytes 4 to 15 and the first block starts at 16.
  out.resize(table + 4 * (count + 1), 0);
  for (size_t k = 0; k < count; ++k) {
    // The offset is taken before the block header is written, so it points at the rate field.
    SetInt32(out, table + 4 * k, int32_t(out.size()));
    PutInt32(out, sounds[k].rate);
    PutInt32(out, 16);  // bits per sample
    PutInt32(out, 1);   // channels
    for (int16_t sample : sounds[k].samples) {
      // Low byte first; the cast through uint16_t keeps the bit pattern of negative samples.
      out.push_back(uint8_t(uint16_t(sample) & 0xFF));
      out.push_back(uint8_t(uint16_t(sample) >> 8));
    }
  }
  // The last entry is the file size, so block k spans entry k to entry k+1: 12 header bytes plus 2
  // per sample.
  SetInt32(out, table + 4 * count, int32_t(out.size()));
  return out;
}

bool WriteSoundPack(const std::string& prefix, const std::vector<PackSound>& sounds) {
  for (const PackSound& sound : sounds)
    if (sound.name.empty() || sound.name.size() >= kNameField) {
      std::fprintf(stderr, "makedata: sound name \"%s\" does not fit the pack index\n", sound.name.c_str());
      return false;
    }
  const std::vector<uint8_t> index = BuildPackIndex(sounds);
  const std::vector<uint8_t> data = BuildPackData(sounds);
  // The index result is kept rather than returned, so the data file is still written when the
  // index write fails.
  const bool indexOk = WriteFileBytes(prefix + "hdr", index.data(), index.size());
  return WriteFileBytes(prefix + "rus", data.data(), data.size()) && indexOk;
}

}  // namespace makedata
