#pragma once
// The outline of a set of faces: each face offers its three edges, an edge
// offered again (either way round) cancels the one listed, and what stays
// is the outline. The list keeps the order the shadow volume's triangles
// follow (a cancelled edge's slot takes the last edge), and an index finds
// a listed edge without a walk of the list.
#include <d3d8.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class EdgeOutline {
 public:
  struct Edge {
    DWORD First;
    DWORD Second;
  };
  // What each edge the outline may list costs while it is built.
  static constexpr uint64_t kBytesPerEdge = sizeof(Edge) + 64;

  void Reserve(size_t edges);
  void Add(DWORD first, DWORD second);
  const std::vector<Edge>& Edges() const { return edges_; }

  // Edges looked up so far: the outline's work, for tests.
  uint64_t Steps() const { return steps_; }

 private:
  static uint64_t KeyOf(DWORD a, DWORD b) { return a < b ? uint64_t(a) << 32 | b : uint64_t(b) << 32 | a; }

  std::vector<Edge> edges_;
  std::unordered_map<uint64_t, size_t> slotOf_;  // by the edge either way round
  uint64_t steps_ = 0;
};
