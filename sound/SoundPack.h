#pragma once
// The sound pack: an index file mapping sample names to numbered sounds,
// and a data file holding each sound as a block of mono PCM.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class File;
class StaticSample;
class SoundMixer;

struct SoundPackRecord {
  int Count;      // variants of the name
  int64_t First;  // data-file sound number of variant 0; variant j is First + j
};

// The first record of the index image with this name. False when there is
// none; a malformed record (running past the image, a negative count, a
// name without its terminator) ends the index.
bool FindSoundPackRecord(const uint8_t* index, size_t size, const char* name, SoundPackRecord* record);

// One block of the data file: its range and the format its header gives.
struct SoundPackBlock {
  int64_t Start;  // the header's offset
  int64_t End;
  int32_t Rate;
  int32_t Bits;
  int Bytes() const { return int(End - Start - 12); }  // the samples after the header
};

// The table's entries for sounds first to first + count - 1: the start of
// each and the end of the last (count + 1 entries), in one read; fewer
// where the file ends first, none for a negative first.
std::vector<int32_t> ReadSoundPackTable(File& data, DWORD dataSize, int64_t first, int64_t count);

// Whether a block from `start` to `end` can lie in a data file of
// `dataSize` bytes, header and samples.
bool SoundPackBlockFits(int64_t start, int64_t end, DWORD dataSize);

// The block from `start` to `end` with the format its header gives: false
// when it does not fit or its header is invalid. On success the file
// stands at the block's samples.
bool ReadSoundPackBlockAt(File& data, DWORD dataSize, int64_t start, int64_t end, SoundPackBlock* block);

// Sound number `number` of the data file (of `dataSize` bytes): false when
// the table, the block header or its size is invalid. `bytes` receives the
// PCM size the table gives (0 when the table entry cannot be read).
bool ReadSoundPackBlock(File& data, DWORD dataSize, int64_t number, SoundPackBlock* block, int* bytes);

// Sound number `number` as a new static sample; null when its block is
// invalid or the mixer refuses it.
StaticSample* LoadSoundPackSound(SoundMixer& mixer, File& data, DWORD dataSize, int64_t number, int* bytes);
