#pragma once
// The sound pack: an index file mapping sample names to numbered sounds,
// and a data file holding each sound as a block of mono PCM.
#include <cstddef>
#include <cstdint>

#include <windows.h>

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

// Sound number `number` of the data file (of `dataSize` bytes) as a new
// static sample; null when the table, the block header or its size is
// invalid or the mixer refuses it. `bytes` receives the PCM size the table
// gives (0 when the table entry cannot be read).
StaticSample* LoadSoundPackSound(SoundMixer& mixer, File& data, DWORD dataSize, int64_t number, int* bytes);
