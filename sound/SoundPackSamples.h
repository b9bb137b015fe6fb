#pragma once
// The samples made from one sound pack, each block of its data file read
// once. The first time a block is asked for, it is read into a sample the
// pack keeps and never plays; every variant of the block is a sample over
// a duplicate of that buffer, which shares its data and starts, like a
// new buffer, stopped, at full volume and with no 3D setting. A name
// whose variants repeat a block gets one sample for all of them (only a
// name's first variant is ever played). The blocks and samples held stay
// within a budget that the pack's size sets, whatever its index says.
#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

class File;
class SoundMixer;
class SoundObject;
class StaticSample;

class SoundPackSamples {
 public:
  SoundPackSamples() = default;
  SoundPackSamples(const SoundPackSamples&) = delete;
  SoundPackSamples& operator=(const SoundPackSamples&) = delete;
  ~SoundPackSamples() { Reset(0); }

  // Deletes the blocks kept (the variants made of them are the caller's)
  // and allows `budgetBytes` for what the pack's samples hold from now on.
  void Reset(uint64_t budgetBytes);
  // The variants of another name follow, sounds first to first + count - 1
  // of the data file (of `dataSize` bytes): their table entries are read
  // at once.
  void BeginName(File& data, DWORD dataSize, int64_t first, int64_t count);
  // The sample of the current name's variant j: null when its table entry,
  // its block or its format is invalid or the mixer refuses it; `bytes`
  // receives the PCM size the table gives. False, and no sample, when
  // holding it would pass the budget.
  bool Load(SoundMixer& mixer, File& data, DWORD dataSize, int64_t j, StaticSample** sample, int* bytes);

  uint64_t Held() const { return held_; }
  uint64_t Budget() const { return budget_; }

  // What a sample costs besides its data: its object and its buffer's.
  static constexpr uint64_t SampleCost = 1024;

 private:
  typedef std::pair<int64_t, int64_t> Block;  // start and end in the data file
  std::map<Block, StaticSample*> kept_;       // each block read, never played
  std::set<Block> damaged_;                   // blocks whose header or sample failed
  std::map<Block, StaticSample*> ofName_;     // the current name's sample of each block
  std::vector<int32_t> table_;                // the current name's table entries
  uint64_t budget_ = 0;
  uint64_t held_ = 0;
};

// Deletes each distinct sample of one name's variants once and empties the list.
void DeleteSoundPackVariants(SoundMixer& mixer, std::vector<SoundObject*>& variants);
