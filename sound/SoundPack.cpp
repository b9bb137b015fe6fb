#include "sound/SoundPack.h"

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

StaticSample* LoadSoundPackSound(SoundMixer& mixer, File& data, DWORD dataSize, int64_t number, int* bytes) {
  *bytes = 0;
  int32_t range[2];
  if (number < 0 || !ReadInts(data, 4 + 4 * number, range, 2, dataSize)) return nullptr;
  const int64_t start = range[0], end = range[1];
  const int64_t size = end - start - kBlockHeader;
  *bytes = int(size);
  // The whole block, header and samples, must lie in the file.
  if (start < 0 || size < DSBSIZE_MIN || size > DSBSIZE_MAX || end > int64_t(dataSize)) return nullptr;
  int32_t header[3];
  if (!ReadInts(data, start, header, 3, dataSize)) return nullptr;
  const int32_t rate = header[0], bits = header[1];
  if ((bits != 8 && bits != 16) || rate < DSBFREQUENCY_MIN || rate > DSBFREQUENCY_MAX) return nullptr;
  return mixer.CreateSampleFromFile(data, int(size), 1, bits, rate, 0);
}
