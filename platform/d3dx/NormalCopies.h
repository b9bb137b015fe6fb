#pragma once
// The vertices of a mesh whose normals are given per face corner: the
// file's vertices, then a copy of a file vertex for each further normal
// its corners give it. Internal to D3DX.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "d3dx8math.h"
#include "platform/xfile/LoadBudget.h"

namespace d3dx {

class NormalCopies {
 public:
  static constexpr DWORD kNone = ~0u;

  // positions holds the file's vertices; it and normals grow with the
  // copies. The copies and their lookup are counted in hold.
  NormalCopies(std::vector<D3DXVECTOR3>& positions, std::vector<D3DXVECTOR3>& normals, xfile::BudgetHold& hold);

  // The vertex of the file vertex with this normal: the file vertex itself
  // when it has no normal yet or this one, else its first copy with an
  // equal normal, else a new copy. kNone when the budget refuses the copy.
  DWORD WithNormal(DWORD fileVertex, const D3DXVECTOR3& normal);

  DWORD FileVertexOf(size_t vertex) const { return vertex < fileVertices_ ? DWORD(vertex) : copyOf_[vertex - fileVertices_]; }
  // The copy made after this vertex of the same file vertex; kNone after
  // the last.
  DWORD NextCopy(DWORD vertex) const { return nextCopy_[vertex]; }
  // The vertices standing for a file vertex: itself and its copies.
  DWORD VerticesOf(DWORD fileVertex) const { return 1 + copies_[fileVertex]; }

  // Normals compared so far: the lookup's work, for tests.
  uint64_t Steps() const { return steps_; }

 private:
  // A normal by the bits of its components, +0 and -0 alike: equal keys
  // are equal normals. A NaN equals nothing and is never looked up.
  struct Key {
    DWORD FileVertex;
    uint32_t Bits[3];
    bool operator==(const Key& k) const {
      return FileVertex == k.FileVertex && Bits[0] == k.Bits[0] && Bits[1] == k.Bits[1] && Bits[2] == k.Bits[2];
    }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  static bool MakeKey(DWORD fileVertex, const D3DXVECTOR3& normal, Key& key);

  std::vector<D3DXVECTOR3>& positions_;
  std::vector<D3DXVECTOR3>& normals_;
  xfile::BudgetHold& hold_;
  size_t fileVertices_;
  std::vector<bool> normalSet_;
  std::vector<DWORD> nextCopy_;  // by vertex
  std::vector<DWORD> copyOf_;    // by copy: its file vertex
  std::vector<DWORD> copies_;    // by file vertex
  std::vector<DWORD> lastCopy_;  // by file vertex: the end of its chain
  std::unordered_map<Key, DWORD, KeyHash> copyWith_;
  uint64_t steps_ = 0;
};

}  // namespace d3dx
