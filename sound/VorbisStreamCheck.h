#pragma once
// What an Ogg Vorbis file would ask of the decoder, read from its pages and
// headers before vorbisfile sees them. vorbisfile keeps every stream's
// setup for the whole file and builds a decoder for the one it plays;
// both grow with what the setup header declares (codebook entries and
// dimensions, value lists, residue partitions, channels and block sizes),
// which a few bytes can set to millions. One codebook's words are sorted
// on the stack: a book of a few million entries overflows it.
#include <cstdint>
#include <string>

class File;

// Words of one codebook the decoder may sort on its stack, 12 bytes each:
// 768 KB at most, well inside the 8 MB stack of the game's thread, and a
// hundred times the largest book libvorbis's encoder writes (625 entries).
constexpr uint64_t kMaxVorbisBookEntries = 1 << 16;

struct VorbisCost {
  uint64_t HeapBytes = 0;      // every stream's setup plus the largest decoder
  uint64_t LargestBook = 0;    // entries with a word, of the largest codebook
  uint64_t Streams = 0;        // logical streams
  std::string Trouble;         // a page out of sequence, in words; empty when none
};

// Reads the whole file (the position is left at its start). Headers that
// do not parse are counted as far as they go: the decoder refuses them
// itself, having built no more than that.
VorbisCost MeasureVorbisCost(File& file);

// Why the decoder must not see a file of `fileBytes` that costs `cost`, in
// words ("a codebook of 3000000 entries, more than ..."); empty when the
// file is fit to decode.
std::string VorbisCostExceeded(const VorbisCost& cost, uint64_t fileBytes);
