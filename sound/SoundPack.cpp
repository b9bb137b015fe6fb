#include "sound/SoundPack.h"

#include <algorithm>
#include <cstring>

#include "sound/SoundMixer.h"
#include "support/File.h"

namespace {

constexpr size_t kNameBytes = 64;
constexpr size_t kRecordHeader = kNameBytes + 4;
constexpr int64_t kBlockHeader = 12;

int32_t Int32At(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

bool ReadInts(File& file, int64_t offset, int32_t* values, int count, DWORD fileSize) {
  if (offset < 0 || offset + 4 * count > int64_t(fileSize) || offset > 0x7FFFFFFF) return false;
  if (file.Seek(LONG(offset), 0) != DWORD(offset)) return false;
  uint8_t bytes[16];
  if (file.Read(bytes, DWORD(4 * count)) != DWORD(4 * count)) return false;
  for (int i = 0; i < count; ++i) values[i] = Int32At(bytes + 4 * i);
  return true;
}

}  // namespace

bool FindSoundPackRecord(const uint8_t* index, size_t size, const char* name, SoundPackRecord* record) {
  if (!index || size < 4 || !name) return false;
  const int32_t count = Int32At(index);
  size_t position = 4;
  for (int32_t r = 0; r < count; ++r) {
    if (size - position < kRecordHeader) return false;
    const char* recordName = reinterpret_cast<const char*>(index + position);
    if (strnlen(recordName, kNameBytes) == kNameBytes) return false;
    const int32_t variants = Int32At(index + position + kNameBytes);
    if (variants < 0) return false;
    const uint64_t length = kRecordHeader + 4 * uint64_t(variants);
    if (length > size - position) return false;
    if (std::strcmp(recordName, name) == 0) {
      record->Count = variants;
      record->First = variants > 0 ? Int32At(index + position + kRecordHeader) : 0;
      return true;
    }
    position += size_t(length);
  }
  return false;
}

std::vector<int32_t> ReadSoundPackTable(File& data, DWORD dataSize, int64_t first, int64_t count) {
  std::vector<int32_t> entries;
  const int64_t offset = 4 + 4 * first;
  if (first < 0 || count < 0 || offset >= int64_t(dataSize) || offset > 0x7FFFFFFF) return entries;
  const int64_t wanted = std::min<int64_t>(count + 1, (int64_t(dataSize) - offset) / 4);
  std::vector<uint8_t> bytes(size_t(wanted) * 4);
  if (wanted == 0 || data.Seek(LONG(offset), 0) != DWORD(offset)) return entries;
  const DWORD got = data.Read(bytes.data(), DWORD(bytes.size()));
  entries.resize(got / 4);
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = Int32At(bytes.data() + 4 * i);
  return entries;
}

bool SoundPackBlockFits(int64_t start, int64_t end, DWORD dataSize) {
  const int64_t size = end - start - kBlockHeader;
  return start >= 0 && size >= DSBSIZE_MIN && size <= DSBSIZE_MAX && end <= int64_t(dataSize);
}

bool ReadSoundPackBlockAt(File& data, DWORD dataSize, int64_t start, int64_t end, SoundPackBlock* block) {
  // The whole block, header and samples, must lie in the file.
  int32_t header[3];
  if (!SoundPackBlockFits(start, end, dataSize) || !ReadInts(data, start, header, 3, dataSize)) return false;
  const int32_t rate = header[0], bits = header[1];
  if ((bits != 8 && bits != 16) || rate < DSBFREQUENCY_MIN || rate > DSBFREQUENCY_MAX) return false;
  *block = SoundPackBlock{start, end, rate, bits};
  return true;
}

bool ReadSoundPackBlock(File& data, DWORD dataSize, int64_t number, SoundPackBlock* block, int* bytes) {
  *bytes = 0;
  int32_t range[2];
  if (number < 0 || !ReadInts(data, 4 + 4 * number, range, 2, dataSize)) return false;
  *bytes = int(int64_t(range[1]) - range[0] - kBlockHeader);
  return ReadSoundPackBlockAt(data, dataSize, range[0], range[1], block);
}

StaticSample* LoadSoundPackSound(SoundMixer& mixer, File& data, DWORD dataSize, int64_t number, int* bytes) {
  SoundPackBlock block;
  if (!ReadSoundPackBlock(data, dataSize, number, &block, bytes)) return nullptr;
  return mixer.CreateSampleFromFile(data, block.Bytes(), 1, block.Bits, block.Rate, 0);
}
