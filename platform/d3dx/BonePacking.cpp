/*
 * Add places each face in the lowest-numbered combination of the current attribute that can take
 * its bones; if none can, it charges the budget hold and appends a new combination. Lookups use
 * two indexes that cover only the current attribute. bySize_ lists combinations by bone count, and
 * bySubset_ holds one entry for each non-empty subset of each combination's sorted bones.
 * StartAttribute empties both whenever the attribute changes, so faces of one attribute must
 * arrive together, or the later ones start new combinations.
 */
#include "BonePacking.h"

#include <algorithm>
#include <tuple>

namespace d3dx {

namespace {

// A combination, and its share of the index: fifteen subsets of four bones.
constexpr uint64_t kCombinationBytes = sizeof(BoneCombination) + 64 + 16 * 80;

unsigned BitCount(unsigned mask) { return unsigned(__builtin_popcount(mask)); }

}  // namespace

// Keeps the bones of sorted whose bit is set in mask, in sorted order; e.g. {3,7,9} with mask
// 0b101 gives Count 2 and Bones {3,9,0,0}.
BonePacking::Key BonePacking::KeyOf(uint8_t size, const std::vector<DWORD>& sorted, unsigned mask) {
  Key key;
  key.Size = size;
  for (size_t i = 0; i < sorted.size(); ++i)
    if (mask & (1u << i)) key.Bones[key.Count++] = sorted[i];
  return key;
}

// A combination of n bones has 2^n - 1 keys, 15 at four; sorting makes every key independent of
// slot order.
void BonePacking::Index(uint32_t combination, bool enter) {
  std::vector<DWORD> sorted = combinations_[combination].Bones;
  std::sort(sorted.begin(), sorted.end());
  const uint8_t size = uint8_t(sorted.size());
  if (enter) bySize_[size].insert(combination);
  else bySize_[size].erase(combination);
  for (unsigned mask = 1; mask < (1u << size); ++mask) {
    ++steps_;
    const std::pair<Key, uint32_t> entry{KeyOf(size, sorted, mask), combination};
    if (enter) bySubset_.insert(entry);
    else bySubset_.erase(entry);
  }
}

long BonePacking::FirstWith(const Key& key) {
  ++steps_;
  // Pairs order by key and then by index, so this lands on the lowest index stored under key, if
  // there is one.
  auto found = bySubset_.lower_bound({key, 0});
  return found != bySubset_.end() && !(key < found->first) ? long(found->second) : -1;
}

void BonePacking::StartAttribute(DWORD attribute) {
  attribute_ = attribute;
  firstOfAttribute_ = combinations_.size();
  withoutBones_ = -1;
  for (auto& sized : bySize_) sized.clear();
  bySubset_.clear();
}

bool BonePacking::Add(DWORD face, DWORD attribute, const std::vector<DWORD>& bones) {
  if (combinations_.size() == firstOfAttribute_ || attribute != attribute_) StartAttribute(attribute);
  long home = -1;
  if (bones.empty()) {
    home = withoutBones_;
  } else {
    // A combination of m bones takes k more when they share at least
    // k + m - 4 of them: any one of that many shared is a subset of both.
    std::vector<DWORD> sorted = bones;
    std::sort(sorted.begin(), sorted.end());
    const unsigned k = unsigned(sorted.size());
    for (unsigned m = 1; m <= kMaxBones; ++m) {
      // E.g. a face of 3 bones and a combination of 3 must share 2, while 1 bone against 3 needs
      // none shared.
      const int shared = int(k + m) - int(kMaxBones);
      long first = -1;
      if (shared <= 0) {
        ++steps_;
        if (!bySize_[m].empty()) first = long(*bySize_[m].begin());
      } else if (unsigned(shared) <= std::min(k, m)) {
        for (unsigned mask = 1; mask < (1u << k); ++mask) {
          if (BitCount(mask) != unsigned(shared)) continue;
          const long found = FirstWith(KeyOf(uint8_t(m), sorted, mask));
          if (found >= 0 && (first < 0 || found < first)) first = found;
        }
      }
      // Taking the lowest index over all sizes makes this the first fit.
      if (first >= 0 && (home < 0 || first < home)) home = first;
    }
  }
  if (home >= 0) {
    BoneCombination& c = combinations_[size_t(home)];
    std::vector<DWORD> merged = c.Bones;
    for (DWORD b : bones)
      if (std::find(merged.begin(), merged.end(), b) == merged.end()) merged.push_back(b);
    if (merged.size() != c.Bones.size()) {
      // Keys are rebuilt from Bones, so removal must come before Bones changes.
      Index(uint32_t(home), false);
      c.Bones = std::move(merged);
      Index(uint32_t(home), true);
    }
    c.Faces.push_back(face);
    return true;
  }
  // The budget is checked before the push, so a refusal leaves every structure unchanged.
  if (!hold_.Take(kCombinationBytes)) return false;
  combinations_.push_back(BoneCombination());
  BoneCombination& made = combinations_.back();
  made.Attribute = attribute;
  made.Bones = bones;
  made.Faces.push_back(face);
  const uint32_t index = uint32_t(combinations_.size() - 1);
  // Faces without bones are found through withoutBones_ and are never entered in the indexes.
  if (bones.empty()) withoutBones_ = long(index);
  else Index(index, true);
  return true;
}

}  // namespace d3dx
