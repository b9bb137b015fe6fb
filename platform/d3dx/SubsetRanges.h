#pragma once
// The face ranges a mesh draws for each attribute, found by attribute: a
// mesh of many materials draws each of its subsets without walking every
// range of the others. Internal to D3DX.
#include <cstdint>
#include <utility>
#include <vector>

#include "d3dx8mesh.h"

namespace d3dx {

class SubsetRanges {
 public:
  void Clear() { ranges_.clear(); }
  bool Empty() const { return ranges_.empty(); }
  // From an attribute table (ranges without faces are never drawn).
  void Build(const std::vector<D3DXATTRIBUTERANGE>& table);
  // From each face's attribute: runs of equal attributes in face order,
  // each over every vertex.
  void Build(const std::vector<DWORD>& attributes, DWORD vertexCount);

  // The ranges of one attribute, in the order of the table or the faces.
  std::pair<const D3DXATTRIBUTERANGE*, const D3DXATTRIBUTERANGE*> Of(DWORD attribute);

  // Ranges looked at so far: the lookup's work, for tests.
  uint64_t Steps() const { return steps_; }

 private:
  void Sort();

  std::vector<D3DXATTRIBUTERANGE> ranges_;  // by attribute, then as built
  uint64_t steps_ = 0;
};

}  // namespace d3dx
