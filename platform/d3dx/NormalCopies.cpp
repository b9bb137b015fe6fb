/*
 * Gives each face corner a vertex that carries its normal. A file vertex keeps the first normal it
 * is given. Each different normal given to it later gets an appended copy of its position. The
 * copies are chained from the file vertex, and an equal normal is found again through a hash of
 * its bits.
 */
#include "NormalCopies.h"

#include <cstring>

namespace d3dx {

namespace {

// A copy's share of the vectors above and of the lookup's node and bucket.
constexpr uint64_t kCopyBytes = 2 * sizeof(D3DXVECTOR3) + 2 * sizeof(DWORD) + 64;

}  // namespace

NormalCopies::NormalCopies(std::vector<D3DXVECTOR3>& positions, std::vector<D3DXVECTOR3>& normals,
                           xfile::BudgetHold& hold)
    : positions_(positions),
      normals_(normals),
      hold_(hold),
      fileVertices_(positions.size()),
      normalSet_(positions.size(), false),
      nextCopy_(positions.size(), kNone),
      copies_(positions.size(), 0),
      lastCopy_(positions.size(), kNone) {
  // The normals are zeroed, one per file vertex; normalSet_ tells a real zero normal from an unset
  // one.
  normals_.assign(positions.size(), D3DXVECTOR3(0, 0, 0));
}

size_t NormalCopies::KeyHash::operator()(const Key& k) const {
  uint64_t h = k.FileVertex * 0x9E3779B97F4A7C15ull;
  for (uint32_t b : k.Bits) h = (h ^ b) * 0x100000001B3ull;
  return size_t(h ^ (h >> 29));
}

bool NormalCopies::MakeKey(DWORD fileVertex, const D3DXVECTOR3& normal, Key& key) {
  key.FileVertex = fileVertex;
  const float components[3] = {normal.x, normal.y, normal.z};
  for (int i = 0; i < 3; ++i) {
    // Only NaN differs from itself, so a normal with a NaN component gets no key, and each such
    // corner gets a new copy.
    if (components[i] != components[i]) return false;
    // Writing -0 as +0 makes both give the same bits.
    const float c = components[i] == 0.0f ? 0.0f : components[i];
    std::memcpy(&key.Bits[i], &c, 4);
  }
  return true;
}

DWORD NormalCopies::WithNormal(DWORD fileVertex, const D3DXVECTOR3& normal) {
  if (!normalSet_[fileVertex]) {
    normalSet_[fileVertex] = true;
    normals_[fileVertex] = normal;
    return fileVertex;
  }
  ++steps_;
  // An exact match with the file vertex's own normal is checked before the lookup; it needs no
  // key.
  if (normals_[fileVertex] == normal) return fileVertex;
  Key key;
  const bool comparable = MakeKey(fileVertex, normal, key);
  if (comparable) {
    ++steps_;
    auto found = copyWith_.find(key);
    if (found != copyWith_.end()) return found->second;
  }
  // The budget is taken before any vector grows, so a refusal leaves every member unchanged.
  if (!hold_.Take(kCopyBytes)) return kNone;
  const DWORD created = DWORD(positions_.size());
  positions_.push_back(positions_[fileVertex]);
  normals_.push_back(normal);
  nextCopy_.push_back(kNone);
  copyOf_.push_back(fileVertex);
  DWORD& last = lastCopy_[fileVertex];
  // The first copy links from the file vertex itself, and later ones link from the previous last
  // copy. Example: copies 10 and then 12 of vertex 5 give nextCopy_[5] = 10 and nextCopy_[10] =
  // 12.
  nextCopy_[last == kNone ? fileVertex : last] = created;
  last = created;
  ++copies_[fileVertex];
  if (comparable) copyWith_.emplace(key, created);
  return created;
}

}  // namespace d3dx
