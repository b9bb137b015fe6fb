#include "sound/SoundPackSamples.h"

#include <algorithm>
#include <new>

#include "sound/SoundMixer.h"
#include "sound/SoundPack.h"

namespace {

// A new sample over a duplicate of the kept sample's buffer: the same
// data, a play state and settings of its own.
StaticSample* ShareSample(SoundMixer& mixer, StaticSample* kept) {
  IDirectSoundBuffer* original = kept->GetBuffers()[0];
  IDirectSoundBuffer* duplicate = nullptr;
  if (!mixer.Device() || !original || FAILED(mixer.Device()->DuplicateSoundBuffer(original, &duplicate)) ||
      !duplicate)
    return nullptr;
  auto* sample = new (std::nothrow) StaticSample(duplicate, 0);
  if (!sample) duplicate->Release();
  return sample;
}

}  // namespace

void SoundPackSamples::Reset(uint64_t budgetBytes) {
  for (auto& block : kept_) delete block.second;
  kept_.clear();
  damaged_.clear();
  ofName_.clear();
  table_.clear();
  budget_ = budgetBytes;
  held_ = 0;
}

void SoundPackSamples::BeginName(File& data, DWORD dataSize, int64_t first, int64_t count) {
  ofName_.clear();
  table_ = ReadSoundPackTable(data, dataSize, first, count);
}

bool SoundPackSamples::Load(SoundMixer& mixer, File& data, DWORD dataSize, int64_t j, StaticSample** sample,
                            int* bytes) {
  *sample = nullptr;
  *bytes = 0;
  if (j < 0 || size_t(j) + 1 >= table_.size()) return true;  // the table ends first
  const Block key(table_[size_t(j)], table_[size_t(j) + 1]);
  *bytes = int(key.second - key.first - 12);
  // Known blocks cost no read: a name may list a million variants.
  if (!SoundPackBlockFits(key.first, key.second, dataSize) || damaged_.count(key)) return true;
  const auto own = ofName_.find(key);
  if (own != ofName_.end()) {
    *sample = own->second;
    return true;
  }
  auto kept = kept_.find(key);
  const uint64_t cost = SampleCost + (kept == kept_.end() ? SampleCost + uint64_t(*bytes) : 0);
  if (cost > budget_ - std::min(held_, budget_)) return false;
  if (kept == kept_.end()) {
    SoundPackBlock block;
    StaticSample* read = nullptr;
    if (ReadSoundPackBlockAt(data, dataSize, key.first, key.second, &block))
      read = mixer.CreateSampleFromFile(data, block.Bytes(), 1, block.Bits, block.Rate, 0);
    if (!read) {
      damaged_.insert(key);
      return true;
    }
    kept = kept_.emplace(key, read).first;
  }
  *sample = ShareSample(mixer, kept->second);
  held_ += cost;
  if (*sample) ofName_.emplace(key, *sample);
  return true;
}

void DeleteSoundPackVariants(SoundMixer& mixer, std::vector<SoundObject*>& variants) {
  std::sort(variants.begin(), variants.end());
  variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
  for (SoundObject* variant : variants) mixer.DeleteObject(variant);
  variants.clear();
}
