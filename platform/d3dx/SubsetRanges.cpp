/*
 * Keeps a mesh's attribute ranges sorted by attribute, so that the ranges of one attribute are
 * found by binary search; the table order within an attribute is kept.
 */
#include "SubsetRanges.h"

#include <algorithm>

namespace d3dx {

void SubsetRanges::Build(const std::vector<D3DXATTRIBUTERANGE>& table) {
  ranges_.clear();
  for (const D3DXATTRIBUTERANGE& r : table)
    if (r.FaceCount) ranges_.push_back(r);
  Sort();
}

void SubsetRanges::Build(const std::vector<DWORD>& attributes, DWORD vertexCount) {
  ranges_.clear();
  const DWORD faces = DWORD(attributes.size());
  for (DWORD f = 0; f < faces;) {
    const DWORD start = f;
    while (f < faces && attributes[f] == attributes[start]) ++f;
    // Example: attributes [2, 2, 5, 2] give the runs (2, faces 0-1), (5, face 2) and (2, face 3).
    // Sorting gives (2, 0-1), (2, 3), (5, 2), and Of(2) returns the first two.
    ranges_.push_back({attributes[start], start, f - start, 0, vertexCount});
  }
  Sort();
}

void SubsetRanges::Sort() {
  // Stable, so ranges with equal attributes stay in build order, which Of returns; equal_range
  // depends on this order.
  std::stable_sort(ranges_.begin(), ranges_.end(),
                   [](const D3DXATTRIBUTERANGE& a, const D3DXATTRIBUTERANGE& b) { return a.AttribId < b.AttribId; });
}

std::pair<const D3DXATTRIBUTERANGE*, const D3DXATTRIBUTERANGE*> SubsetRanges::Of(DWORD attribute) {
  auto [first, last] = std::equal_range(
      ranges_.begin(), ranges_.end(), D3DXATTRIBUTERANGE{attribute, 0, 0, 0, 0},
      [](const D3DXATTRIBUTERANGE& a, const D3DXATTRIBUTERANGE& b) { return a.AttribId < b.AttribId; });
  // Counts one probe plus each range returned.
  steps_ += 1 + uint64_t(last - first);
  return {ranges_.data() + (first - ranges_.begin()), ranges_.data() + (last - ranges_.begin())};
}

}  // namespace d3dx
