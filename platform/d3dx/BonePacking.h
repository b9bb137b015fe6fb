#pragma once
// The faces of a skinned mesh packed into bone combinations of at most
// four bones, first fit: faces come in attribute order, and each goes into
// the first combination of its attribute that stays within four bones with
// it, or into a new one; a face without bones goes only with faces without
// bones. The combinations that can take a face are found through an index
// of their bone sets, so a mesh of many combinations does not try each one
// for every face. Internal to D3DX.
#include <array>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "d3dx8math.h"
#include "platform/xfile/LoadBudget.h"

namespace d3dx {

struct BoneCombination {
  DWORD Attribute = 0;
  std::vector<DWORD> Bones;  // in slot order
  std::vector<DWORD> Faces;  // in the order they came
};

class BonePacking {
 public:
  static constexpr DWORD kMaxBones = 4;

  // New combinations and their index are counted in hold.
  explicit BonePacking(xfile::BudgetHold& hold) : hold_(hold) {}

  // Packs one face; bones: its bones, heaviest first, at most four and
  // each once. False when the budget refuses a new combination.
  bool Add(DWORD face, DWORD attribute, const std::vector<DWORD>& bones);

  std::vector<BoneCombination>& Combinations() { return combinations_; }

  // Index entries looked at and changed: the packing's work, for tests.
  uint64_t Steps() const { return steps_; }

 private:
  // Some bones (sorted) of a combination of `Size` bones.
  struct Key {
    uint8_t Size = 0;
    uint8_t Count = 0;
    std::array<DWORD, kMaxBones> Bones{};
    bool operator<(const Key& k) const {
      return std::tie(Size, Count, Bones) < std::tie(k.Size, k.Count, k.Bones);
    }
  };
  static Key KeyOf(uint8_t size, const std::vector<DWORD>& sorted, unsigned mask);
  // Enters or removes every bone subset of a combination.
  void Index(uint32_t combination, bool enter);
  // The first combination of the attribute holding these bones among
  // combinations of that size; -1 for none.
  long FirstWith(const Key& key);
  void StartAttribute(DWORD attribute);

  xfile::BudgetHold& hold_;
  std::vector<BoneCombination> combinations_;
  DWORD attribute_ = 0;
  size_t firstOfAttribute_ = 0;
  long withoutBones_ = -1;  // the attribute's combination of faces without bones
  // The attribute's combinations by their size (any bones fit), and by
  // each subset of their bones.
  std::set<uint32_t> bySize_[kMaxBones + 1];
  std::set<std::pair<Key, uint32_t>> bySubset_;
  uint64_t steps_ = 0;
};

}  // namespace d3dx
