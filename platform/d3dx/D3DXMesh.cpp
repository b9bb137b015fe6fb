// The mesh object, vertex formats, cloning, optimisation, adjacency,
// bounding volumes and ray intersection.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>

#include "D3DXMeshImpl.h"

namespace d3dx {

namespace {

// Either system-memory flag puts both the vertex and the index buffer in system memory; with
// neither flag set, both go in the managed pool.
D3DPOOL PoolFor(DWORD options) {
  return (options & (D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_SYSTEMMEM)) ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
}

}  // namespace

// Lays out the elements in FVF order. Each present element gets a byte offset, and the running
// offset becomes the stride. Elements the FVF lacks keep the layout's default offset. Example: XYZ
// | NORMAL | TEX1 gives the normal at 12 and texture set 0 at 24, with a stride of 32.
VertexLayout LayoutOf(DWORD fvf) {
  VertexLayout l;
  l.Fvf = fvf;
  UINT offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5:
      // The blend position codes step by 2 from XYZB1, so XYZB3 gives (XYZB3 - XYZB1) / 2 + 1 = 3
      // weights, and the next element starts at 12 + 4 * 3 = 24.
      l.BlendWeights = int(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1);
      offset = 12 + 4 * UINT(l.BlendWeights);
      break;
    // An unknown position code adds no position bytes, so the stride counts only the other
    // elements.
    default: break;
  }
  if (fvf & D3DFVF_NORMAL) { l.Normal = int(offset); offset += 12; }
  if (fvf & D3DFVF_PSIZE) { l.PointSize = int(offset); offset += 4; }
  if (fvf & D3DFVF_DIFFUSE) { l.Diffuse = int(offset); offset += 4; }
  if (fvf & D3DFVF_SPECULAR) { l.Specular = int(offset); offset += 4; }
  // At most 8 texture sets are laid out, whatever count the FVF claims.
  l.TexCount = int(std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8));
  for (int i = 0; i < l.TexCount; ++i) {
    static const int kDims[4] = {2, 3, 4, 1};
    // Each set has a 2-bit format code starting at bit 16. Codes 0, 1, 2 and 3 mean 2, 3, 4 and 1
    // floats.
    l.TexDims[i] = kDims[(fvf >> (16 + 2 * i)) & 3];
    l.TexOffset[i] = int(offset);
    offset += 4 * UINT(l.TexDims[i]);
  }
  l.Stride = offset;
  return l;
}

// A mesh needs untransformed positions: a mesh with no position code is refused, and so is one
// with XYZRHW.
bool IsSupportedFvf(DWORD fvf) {
  DWORD position = fvf & D3DFVF_POSITION_MASK;
  return position != 0 && position != D3DFVF_XYZRHW;
}

// Vertices are copied element by element into the target layout. The output starts zeroed, so an
// element only the target has stays zero. Any bytes past the last whole source vertex are dropped.
// A zero source stride yields nothing.
std::vector<uint8_t> ConvertVertices(const std::vector<uint8_t>& vertices, DWORD fromFvf, DWORD toFvf) {
  VertexLayout from = LayoutOf(fromFvf), to = LayoutOf(toFvf);
  size_t count = from.Stride ? vertices.size() / from.Stride : 0;
  std::vector<uint8_t> out(count * to.Stride, 0);
  auto copy = [&](size_t v, int fromOffset, int toOffset, size_t bytes) {
    if (fromOffset >= 0 && toOffset >= 0)
      std::memcpy(&out[v * to.Stride + size_t(toOffset)], &vertices[v * from.Stride + size_t(fromOffset)], bytes);
  };
  for (size_t v = 0; v < count; ++v) {
    copy(v, 0, 0, 12);
    // Only the weights both formats have are copied. A format without weights has BlendWeights 0,
    // so nothing is copied for it.
    copy(v, 12, 12, 4 * size_t(std::min(from.BlendWeights, to.BlendWeights)));
    copy(v, from.Normal, to.Normal, 12);
    copy(v, from.PointSize, to.PointSize, 4);
    copy(v, from.Diffuse, to.Diffuse, 4);
    copy(v, from.Specular, to.Specular, 4);
    // Only the texture sets both formats share are copied, and each with the smaller of its two
    // dimensions. A 3D source set copied into a 2D target keeps u and v.
    for (int t = 0; t < std::min(from.TexCount, to.TexCount); ++t)
      copy(v, from.TexOffset[t], to.TexOffset[t], 4 * size_t(std::min(from.TexDims[t], to.TexDims[t])));
  }
  return out;
}

// Makes one range for each run of consecutive faces with the same attribute, so an attribute that
// comes back later gets a second range. Each range spans from the lowest to the highest vertex its
// faces use. Indices must hold three entries per face, and Attributes one per face.
std::vector<D3DXATTRIBUTERANGE> BuildAttributeTable(const MeshImage& image) {
  std::vector<D3DXATTRIBUTERANGE> table;
  DWORD faces = image.FaceCount();
  for (DWORD f = 0; f < faces; ++f) {
    DWORD lo = std::min({image.Indices[3 * f], image.Indices[3 * f + 1], image.Indices[3 * f + 2]});
    DWORD hi = std::max({image.Indices[3 * f], image.Indices[3 * f + 1], image.Indices[3 * f + 2]});
    if (table.empty() || table.back().AttribId != image.Attributes[f]) {
      // A new range starts at face f with FaceCount 0. The increment below counts this first face.
      table.push_back({image.Attributes[f], f, 0, lo, hi - lo + 1});
    }
    D3DXATTRIBUTERANGE& r = table.back();
    // Widens the span to cover this face. Example: a range 4..6 (start 4, count 3) and a face with
    // indices 2, 3, 4: end = max(7, 5) = 7, start = min(4, 2) = 2, count = 5.
    DWORD end = std::max(r.VertexStart + r.VertexCount, hi + 1);
    r.VertexStart = std::min(r.VertexStart, lo);
    r.VertexCount = end - r.VertexStart;
    ++r.FaceCount;
  }
  return table;
}

namespace {

// A position by the bits of its coordinates, +0 and -0 alike: equal keys
// are equal positions.
struct PositionKey {
  uint32_t Bits[3];
  // Orders keys by bit pattern, not by numeric value. That is enough for sorting equal positions
  // next to each other.
  bool operator<(const PositionKey& k) const {
    return std::lexicographical_compare(Bits, Bits + 3, k.Bits, k.Bits + 3);
  }
  bool operator==(const PositionKey& k) const {
    return Bits[0] == k.Bits[0] && Bits[1] == k.Bits[1] && Bits[2] == k.Bits[2];
  }
};

PositionKey KeyOf(const D3DXVECTOR3& p) {
  PositionKey key;
  // -0 compares equal to 0, so it is replaced by +0 and both get one key. Any other value, NaN
  // included, keeps its own bits.
  const float c[3] = {p.x == 0.0f ? 0.0f : p.x, p.y == 0.0f ? 0.0f : p.y, p.z == 0.0f ? 0.0f : p.z};
  std::memcpy(key.Bits, c, sizeof key.Bits);
  return key;
}

// The lowest vertex of the group each vertex belongs to; groups merge.
class VertexGroups {
 public:
  // Each entry must lead to one that is its own parent. The representatives built in
  // ComputeAdjacency do: the first vertex of each run maps to itself.
  explicit VertexGroups(std::vector<DWORD> first) : parent_(std::move(first)) {}
  // The first loop climbs to the root. The second repoints each vertex on the path straight at the
  // root, so later finds are short.
  DWORD Find(DWORD v) {
    DWORD root = v;
    while (parent_[root] != root) root = parent_[root];
    while (parent_[v] != root) v = std::exchange(parent_[v], root);
    return root;
  }
  void Merge(DWORD a, DWORD b) {
    a = Find(a), b = Find(b);
    // The larger root is hung under the smaller one, so every group's root is its lowest vertex
    // index.
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<DWORD> parent_;
};

}  // namespace

// Returns three entries per face. Entry 3f + e is the face across edge e, which runs from corner e
// to corner e + 1, or 0xFFFFFFFF where there is none. Vertices are first merged by position so
// that split vertices still join their faces.
std::vector<DWORD> ComputeAdjacency(const MeshImage& image, float epsilon) {
  DWORD vertexCount = image.VertexCount();
  UINT stride = image.Stride();
  auto position = [&](DWORD v) {
    D3DXVECTOR3 p;
    std::memcpy(&p, &image.Vertices[size_t(v) * stride], 12);
    return p;
  };
  // Each vertex stands for the first vertex at its position: sorted by
  // position, then by index, the first of each run of equal positions.
  std::vector<DWORD> rep(vertexCount);
  {
    // Pairs sort by key and then by index, so the first of each run of equal keys is its
    // lowest-indexed vertex.
    std::vector<std::pair<PositionKey, DWORD>> sorted(vertexCount);
    for (DWORD v = 0; v < vertexCount; ++v) sorted[v] = {KeyOf(position(v)), v};
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i)
      rep[sorted[i].second] = i > 0 && sorted[i].first == sorted[i - 1].first ? rep[sorted[i - 1].second] : sorted[i].second;
  }
  if (epsilon > 0) {
    // Vertices within epsilon of each other join, and so do their groups.
    VertexGroups groups(rep);
    std::vector<DWORD> order(vertexCount);
    std::iota(order.begin(), order.end(), 0);
    // A sweep along x: only vertices whose x lies within epsilon ahead of vertex i are tested.
    std::sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return position(a).x < position(b).x; });
    for (size_t i = 0; i < order.size(); ++i) {
      D3DXVECTOR3 pi = position(order[i]);
      for (size_t j = i + 1; j < order.size() && position(order[j]).x - pi.x <= epsilon; ++j) {
        D3DXVECTOR3 d = position(order[j]) - pi;
        // The test is per axis, a box of half-width epsilon rather than a sphere. Merges chain, so
        // A near B and B near C join A and C even when they are far apart.
        if (std::fabs(d.y) <= epsilon && std::fabs(d.z) <= epsilon) groups.Merge(order[i], order[j]);
      }
    }
    // Each vertex now stands for the lowest vertex of its merged group.
    for (DWORD v = 0; v < vertexCount; ++v) rep[v] = groups.Find(v);
  }
  // Two faces are neighbours across an edge one walks from a to b and the
  // other from b to a. Taken in face order, an edge pairs with the open
  // edge walking the other way, if there is one, and is open itself
  // otherwise (a second open edge the same way is passed over): the
  // edges of each vertex pair, sorted together in face order, are paired
  // so one pair at a time.
  struct Edge {
    // Low and High are the representatives at the edge's two ends, smallest first. Corner keeps
    // the face and the edge.
    DWORD Low, High, Corner;  // Corner: face * 3 + edge
    bool operator<(const Edge& e) const {
      return Low != e.Low ? Low < e.Low : High != e.High ? High < e.High : Corner < e.Corner;
    }
  };
  DWORD faces = image.FaceCount();
  // Every entry starts out with no neighbour. Edges left unpaired keep 0xFFFFFFFF.
  std::vector<DWORD> adjacency(size_t(faces) * 3, 0xFFFFFFFF);
  std::vector<Edge> edges;
  edges.reserve(size_t(faces) * 3);
  for (DWORD f = 0; f < faces; ++f)
    for (DWORD e = 0; e < 3; ++e) {
      DWORD a = rep[image.Indices[3 * f + e]], b = rep[image.Indices[3 * f + (e + 1) % 3]];
      // An edge whose two ends share a representative is degenerate. It is left out and never gets
      // a neighbour.
      if (a != b) edges.push_back({std::min(a, b), std::max(a, b), 3 * f + e});
    }
  std::sort(edges.begin(), edges.end());
  // The index at Corner is the vertex the edge starts from, so this tells whether the edge walks
  // from Low to High.
  auto forward = [&](const Edge& e) { return rep[image.Indices[e.Corner]] == e.Low; };
  for (size_t i = 0; i < edges.size();) {
    size_t end = i;
    while (end < edges.size() && edges[end].Low == edges[i].Low && edges[end].High == edges[i].High) ++end;
    const Edge* open = nullptr;
    for (size_t k = i; k < end; ++k) {
      const Edge& e = edges[k];
      if (!open) {
        open = &e;
      } else if (forward(*open) != forward(e)) {
        adjacency[e.Corner] = open->Corner / 3;
        adjacency[open->Corner] = e.Corner / 3;
        // After a pair is made, the next edge of the run starts a new open edge.
        open = nullptr;
      }
    }
    i = end;
  }
  return adjacency;
}

// Sorts the faces by attribute and, if asked, reorders or drops vertices. The image is rewritten
// in place. faceRemap maps old face to new face, vertexRemap maps new vertex to old, and the
// adjacency is carried into the new face order.
void OptimizeImage(MeshImage& image, DWORD flags, const std::vector<DWORD>& adjacencyIn,
                   std::vector<DWORD>& adjacencyOut, std::vector<DWORD>& faceRemap, std::vector<DWORD>& vertexRemap) {
  DWORD faces = image.FaceCount();
  std::vector<DWORD> order(faces);  // new face -> old face
  std::iota(order.begin(), order.end(), 0);
  // Any of the three sorting flags does the same thing: a stable sort by attribute, so faces keep
  // their order within one attribute.
  if (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER))
    std::stable_sort(order.begin(), order.end(),
                     [&](DWORD a, DWORD b) { return image.Attributes[a] < image.Attributes[b]; });
  faceRemap.assign(faces, 0);
  for (DWORD n = 0; n < faces; ++n) faceRemap[order[n]] = n;
  std::vector<uint32_t> indices(image.Indices.size());
  std::vector<DWORD> attributes(faces);
  for (DWORD n = 0; n < faces; ++n) {
    for (int k = 0; k < 3; ++k) indices[3 * n + k] = image.Indices[3 * order[n] + k];
    attributes[n] = image.Attributes[order[n]];
  }
  adjacencyOut.assign(size_t(faces) * 3, 0xFFFFFFFF);
  // The incoming adjacency is used only when it has exactly three entries per face. Otherwise
  // every output entry is 0xFFFFFFFF.
  if (adjacencyIn.size() == size_t(faces) * 3)
    for (DWORD n = 0; n < faces; ++n)
      for (int k = 0; k < 3; ++k) {
        DWORD old = adjacencyIn[3 * order[n] + k];
        // A neighbour is renumbered to its new face. An entry that is not a face index (0xFFFFFFFF
        // or anything else out of range) becomes 0xFFFFFFFF.
        adjacencyOut[3 * n + k] = old < faces ? faceRemap[old] : 0xFFFFFFFF;
      }
  DWORD vertexCount = image.VertexCount();
  vertexRemap.resize(vertexCount);
  std::iota(vertexRemap.begin(), vertexRemap.end(), 0);
  // Every index must be below the vertex count, since newIndex and used are indexed by it.
  if (flags & (D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE)) {
    // Vertices in order of first use (VERTEXCACHE) or in their own order,
    // unused ones dropped (COMPACT).
    std::vector<DWORD> newIndex(vertexCount, 0xFFFFFFFF);
    std::vector<DWORD> kept;
    if (flags & D3DXMESHOPT_VERTEXCACHE) {
      // Example: sorted indices (5, 2, 5), (7, 2, 0) keep 5, 2, 7, 0 in that order. The faces
      // become (0, 1, 0), (2, 1, 3).
      for (uint32_t i : indices)
        if (newIndex[i] == 0xFFFFFFFF) {
          newIndex[i] = DWORD(kept.size());
          kept.push_back(i);
        }
    } else {
      std::vector<bool> used(vertexCount, false);
      for (uint32_t i : indices) used[i] = true;
      for (DWORD v = 0; v < vertexCount; ++v)
        if (used[v]) {
          newIndex[v] = DWORD(kept.size());
          kept.push_back(v);
        }
    }
    // With VERTEXCACHE alone, unused vertices follow the used ones in their own order. With
    // COMPACT they are dropped.
    if (!(flags & D3DXMESHOPT_COMPACT))  // keep unused vertices at the end
      for (DWORD v = 0; v < vertexCount; ++v)
        if (newIndex[v] == 0xFFFFFFFF) {
          newIndex[v] = DWORD(kept.size());
          kept.push_back(v);
        }
    UINT stride = image.Stride();
    std::vector<uint8_t> vertices(kept.size() * stride);
    for (size_t n = 0; n < kept.size(); ++n)
      std::memcpy(&vertices[n * stride], &image.Vertices[size_t(kept[n]) * stride], stride);
    for (uint32_t& i : indices) i = newIndex[i];
    image.Vertices.swap(vertices);
    // kept lists the old vertex at each new position, so it is the new-to-old remap. Without
    // either flag the remap stays the identity.
    vertexRemap = kept;
  }
  image.Indices.swap(indices);
  image.Attributes.swap(attributes);
  // The table is rebuilt from the sorted faces. If no sorting flag was given, the table is
  // emptied, and drawing then falls back to runs of the per-face attributes.
  if (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER))
    image.Table = BuildAttributeTable(image);
  else
    image.Table.clear();
}

// Counts reserved capacity, not the element count, so it measures the memory the image actually
// holds.
uint64_t ImageBytes(const MeshImage& image) {
  return image.Vertices.capacity() + image.Indices.capacity() * sizeof(uint32_t) +
         image.Attributes.capacity() * sizeof(DWORD) + image.Table.capacity() * sizeof(D3DXATTRIBUTERANGE);
}

// An estimate from the mesh alone: its vertex bytes, plus per face three 32-bit indices, an
// attribute and one attribute range.
uint64_t ImageBytes(ID3DXBaseMesh* mesh) {
  return uint64_t(mesh->GetNumVertices()) * LayoutOf(mesh->GetFVF()).Stride +
         uint64_t(mesh->GetNumFaces()) * (3 * sizeof(uint32_t) + sizeof(DWORD) + sizeof(D3DXATTRIBUTERANGE));
}

// Only meshes created here carry a budget. Any other mesh gives null.
std::shared_ptr<xfile::LoadBudget> BudgetOf(ID3DXBaseMesh* mesh) {
  auto* ours = dynamic_cast<Mesh*>(mesh);
  return ours ? ours->Budget() : nullptr;
}

// Copies a mesh's vertices, indices, attributes and attribute table into an image. Indices are
// widened to 32 bits. If the index lock fails, the error is returned with only the vertices filled
// in.
HRESULT ReadImage(ID3DXBaseMesh* mesh, MeshImage& out) {
  out.Fvf = mesh->GetFVF();
  DWORD vertexCount = mesh->GetNumVertices(), faces = mesh->GetNumFaces();
  UINT stride = LayoutOf(out.Fvf).Stride;
  BYTE* p = nullptr;
  HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &p);
  if (FAILED(hr)) return hr;
  out.Vertices.assign(p, p + size_t(vertexCount) * stride);
  mesh->UnlockVertexBuffer();
  hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &p);
  if (FAILED(hr)) return hr;
  out.Indices.resize(size_t(faces) * 3);
  bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
  for (size_t i = 0; i < out.Indices.size(); ++i) {
    if (wide) std::memcpy(&out.Indices[i], p + 4 * i, 4);
    else {
      uint16_t s;
      std::memcpy(&s, p + 2 * i, 2);
      out.Indices[i] = s;
    }
  }
  mesh->UnlockIndexBuffer();
  // Attributes default to zero for a mesh that is not an ID3DXMesh, or whose attribute buffer
  // cannot be locked.
  out.Attributes.assign(faces, 0);
  out.Table.clear();
  ID3DXMesh* full = nullptr;
  // Attributes exist only on a full mesh; every mesh of ours is one.
  if (SUCCEEDED(mesh->QueryInterface(IID_ID3DXMesh, (void**)&full)) && full) {
    DWORD* attributes = nullptr;
    if (SUCCEEDED(full->LockAttributeBuffer(D3DLOCK_READONLY, &attributes))) {
      out.Attributes.assign(attributes, attributes + faces);
      full->UnlockAttributeBuffer();
    }
    DWORD n = 0;
    // The first call asks only for the number of ranges, and the second fills them in.
    full->GetAttributeTable(nullptr, &n);
    out.Table.resize(n);
    if (n) full->GetAttributeTable(out.Table.data(), &n);
    full->Release();
  }
  return D3D_OK;
}

// Makes a new mesh from an image and copies the image's vertices, indices, attributes and table
// into it. On any failure the half-built mesh is released and *out stays null.
HRESULT BuildMesh(const MeshImage& image, DWORD options, IDirect3DDevice8* device, ID3DXMesh** out,
                  const std::shared_ptr<xfile::LoadBudget>& budget) {
  *out = nullptr;
  // More than 0xFFFF vertices forces 32-bit indices, so the narrowing below only ever sees indices
  // under 0x10000, provided each index is in range.
  if (image.VertexCount() > 0xFFFF) options |= D3DXMESH_32BIT;
  Mesh* mesh = nullptr;
  HRESULT hr = Mesh::Create(image.FaceCount(), image.VertexCount(), options, image.Fvf, device, &mesh, budget);
  if (FAILED(hr)) return hr;
  BYTE* p = nullptr;
  if (!image.Vertices.empty()) {
    hr = mesh->LockVertexBuffer(0, &p);
    if (FAILED(hr)) { mesh->Release(); return hr; }
    std::memcpy(p, image.Vertices.data(), image.Vertices.size());
    mesh->UnlockVertexBuffer();
  }
  if (!image.Indices.empty()) {
    hr = mesh->LockIndexBuffer(0, &p);
    if (FAILED(hr)) { mesh->Release(); return hr; }
    for (size_t i = 0; i < image.Indices.size(); ++i) {
      if (options & D3DXMESH_32BIT) std::memcpy(p + 4 * i, &image.Indices[i], 4);
      else {
        uint16_t s = uint16_t(image.Indices[i]);
        std::memcpy(p + 2 * i, &s, 2);
      }
    }
    mesh->UnlockIndexBuffer();
  }
  mesh->SetAttributes(image.Attributes);
  // Fails when the budget cannot take the table's bytes.
  if (!mesh->SetAttributeTable(image.Table)) {
    mesh->Release();
    return E_OUTOFMEMORY;
  }
  *out = mesh;
  return D3D_OK;
}

// Checks the arguments and the 16-bit vertex limit, and charges the budget for the whole mesh
// before any device memory is made. Buffer sizes above 0x7FFFFFFF bytes are refused, so the UINT
// casts below cannot overflow.
HRESULT Mesh::Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                     Mesh** out, const std::shared_ptr<xfile::LoadBudget>& budget) {
  if (!out || !device || !IsSupportedFvf(fvf)) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!(options & D3DXMESH_32BIT) && numVertices > 0x10000) return D3DERR_INVALIDCALL;
  UINT stride = LayoutOf(fvf).Stride;
  uint64_t vertexBytes = uint64_t(numVertices) * stride;
  uint64_t indexBytes = uint64_t(numFaces) * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2);
  if (vertexBytes > 0x7FFFFFFF || indexBytes > 0x7FFFFFFF) return E_OUTOFMEMORY;
  // The buffers, the attributes and the objects themselves.
  constexpr uint64_t kObjectBytes = 512;
  Mesh* mesh = new Mesh(budget);
  // Releasing the mesh on failure is enough: the destructor skips the device and buffers, which
  // are still null here.
  if (!mesh->hold_.Take(kObjectBytes + vertexBytes + indexBytes + uint64_t(numFaces) * sizeof(DWORD))) {
    mesh->Release();
    return E_OUTOFMEMORY;
  }
  mesh->device_ = device;
  device->AddRef();
  // The stored options keep no optimisation flags.
  mesh->options_ = options & ~DWORD(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                                    D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_IGNOREVERTS);
  mesh->fvf_ = fvf;
  mesh->stride_ = stride;
  mesh->numFaces_ = numFaces;
  mesh->numVertices_ = numVertices;
  mesh->attributes_.assign(numFaces, 0);
  // Buffers of at least one element, so that empty meshes stay valid.
  HRESULT hr = device->CreateVertexBuffer(UINT(std::max<uint64_t>(vertexBytes, stride)), 0, fvf, PoolFor(options),
                                          &mesh->vertices_);
  if (SUCCEEDED(hr))
    hr = device->CreateIndexBuffer(UINT(std::max<uint64_t>(indexBytes, 4)), 0,
                                   (options & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16, PoolFor(options),
                                   &mesh->indices_);
  // A failed buffer creation releases the mesh, and with it the device reference and any buffer
  // already made.
  if (FAILED(hr)) {
    mesh->Release();
    return hr;
  }
  *out = mesh;
  return D3D_OK;
}

// Drops the references Create took. Each can still be null if Create stopped early.
Mesh::~Mesh() {
  if (vertices_) vertices_->Release();
  if (indices_) indices_->Release();
  if (device_) device_->Release();
}

// The new size is charged before the old one is refunded, so both count at the peak. If the budget
// refuses, nothing changes. Clearing ranges_ makes the next draw rebuild its subsets.
bool Mesh::SetAttributeTable(std::vector<D3DXATTRIBUTERANGE> table) {
  if (!hold_.Take(table.size() * sizeof(D3DXATTRIBUTERANGE))) return false;
  hold_.Give(table_.size() * sizeof(D3DXATTRIBUTERANGE));
  table_ = std::move(table);
  ranges_.Clear();
  return true;
}

HRESULT Mesh::QueryInterface(REFIID riid, void** object) {
  return win32::AnswerQuery<ID3DXMesh>(this, riid, object, {&IID_ID3DXMesh, &IID_ID3DXBaseMesh});
}

// Binds the mesh's FVF, stream 0 and indices with base vertex 0, then draws each range of attribId
// as a triangle list starting at index FaceStart * 3. An attribute with no range draws nothing and
// still returns D3D_OK.
HRESULT Mesh::DrawSubset(DWORD attribId) {
  HRESULT hr = device_->SetVertexShader(fvf_);
  if (SUCCEEDED(hr)) hr = device_->SetStreamSource(0, vertices_, stride_);
  if (SUCCEEDED(hr)) hr = device_->SetIndices(indices_, 0);
  if (FAILED(hr)) return hr;
  auto [first, last] = DrawRanges().Of(attribId);
  for (const D3DXATTRIBUTERANGE* r = first; r != last; ++r) {
    hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, r->VertexStart, r->VertexCount, r->FaceStart * 3,
                                       r->FaceCount);
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

// The ranges are built once and cached until the table or the attributes change. While the
// attributes are locked for writing, they are rebuilt on every call.
SubsetRanges& Mesh::DrawRanges() {
  // Attributes locked for writing may change under the caller's hand.
  if (attributesWritable_) ranges_.Clear();
  if (ranges_.Empty()) {
    // Unsorted: each run of faces with one attribute.
    if (!table_.empty()) ranges_.Build(table_);
    else ranges_.Build(attributes_, numVertices_);
  }
  return ranges_;
}

// The caller gets its own reference to the device and must release it.
HRESULT Mesh::GetDevice(LPDIRECT3DDEVICE8* device) {
  if (!device) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

// The clone gets the source's indices, attributes and attribute table, with its vertices converted
// to the new FVF. Index width comes from the given options and the vertex count, not from the
// source. The clone shares the source's budget.
HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE8 device, LPD3DXMESH* cloneMesh) {
  if (!cloneMesh || !device || !IsSupportedFvf(fvf)) return D3DERR_INVALIDCALL;
  *cloneMesh = nullptr;
  // The image and its vertices in the new format, while the clone is made.
  xfile::BudgetHold working(Budget());
  if (!working.Take(ImageBytes(this) + uint64_t(numVertices_) * LayoutOf(fvf).Stride)) return E_OUTOFMEMORY;
  MeshImage image;
  HRESULT hr = ReadImage(this, image);
  if (FAILED(hr)) return hr;
  // The conversion drops texture sets and weights the new FVF lacks, and zero-fills those only it
  // has.
  image.Vertices = ConvertVertices(image.Vertices, fvf_, fvf);
  image.Fvf = fvf;
  return BuildMesh(image, options, device, cloneMesh, Budget());
}

// The buffer is returned with a reference the caller must release.
HRESULT Mesh::GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8* vertexBuffer) {
  if (!vertexBuffer) return D3DERR_INVALIDCALL;
  vertices_->AddRef();
  *vertexBuffer = vertices_;
  return D3D_OK;
}

// The buffer is returned with a reference the caller must release.
HRESULT Mesh::GetIndexBuffer(LPDIRECT3DINDEXBUFFER8* indexBuffer) {
  if (!indexBuffer) return D3DERR_INVALIDCALL;
  indices_->AddRef();
  *indexBuffer = indices_;
  return D3D_OK;
}

HRESULT Mesh::LockVertexBuffer(DWORD flags, BYTE** data) {
  if (!data) return D3DERR_INVALIDCALL;
  // Offsets 0 and 0 lock the whole buffer.
  return vertices_->Lock(0, 0, data, flags);
}
HRESULT Mesh::UnlockVertexBuffer() { return vertices_->Unlock(); }
HRESULT Mesh::LockIndexBuffer(DWORD flags, BYTE** data) {
  if (!data) return D3DERR_INVALIDCALL;
  return indices_->Lock(0, 0, data, flags);
}
HRESULT Mesh::UnlockIndexBuffer() { return indices_->Unlock(); }

// With a null table, only the size is reported. Otherwise at most *attribTableSize entries are
// copied, while the full size is always reported back so a caller can tell the copy was short.
HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) {
  if (!attribTableSize) return D3DERR_INVALIDCALL;
  if (attribTable) std::copy(table_.begin(), table_.begin() + std::min<size_t>(*attribTableSize, table_.size()), attribTable);
  *attribTableSize = DWORD(table_.size());
  return D3D_OK;
}

// The caller's array must hold three entries per face. The array is filled in face order with
// 0xFFFFFFFF for edges with no neighbour.
HRESULT Mesh::GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) {
  if (!adjacency) return D3DERR_INVALIDCALL;
  MeshImage image;
  HRESULT hr = ReadImage(this, image);
  if (FAILED(hr)) return hr;
  std::vector<DWORD> adj = ComputeAdjacency(image, epsilon);
  std::copy(adj.begin(), adj.end(), adjacency);
  return D3D_OK;
}

HRESULT Mesh::LockAttributeBuffer(DWORD flags, DWORD** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = attributes_.empty() ? nullptr : attributes_.data();
  attributesWritable_ = !(flags & D3DLOCK_READONLY);
  return D3D_OK;
}

HRESULT Mesh::UnlockAttributeBuffer() {
  // Attributes may have changed: a stale table would draw wrong subsets.
  if (attributesWritable_) {
    // The refunded bytes match what SetAttributeTable charged for the table.
    hold_.Give(table_.size() * sizeof(D3DXATTRIBUTERANGE));
    table_.clear();
    ranges_.Clear();
  }
  attributesWritable_ = false;
  return D3D_OK;
}

// The source is left untouched. It is cloned in its own FVF on its own device, with the low 24
// bits of flags as the clone's mesh options, and the clone is then optimised in place. On failure
// the clone is released.
HRESULT Mesh::Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                       LPD3DXBUFFER* vertexRemap, LPD3DXMESH* optMesh) {
  if (!optMesh) return D3DERR_INVALIDCALL;
  *optMesh = nullptr;
  ID3DXMesh* copy = nullptr;
  HRESULT hr = CloneMeshFVF(flags & 0x00FFFFFF, fvf_, device_, &copy);
  if (FAILED(hr)) return hr;
  hr = copy->OptimizeInplace(flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
  if (FAILED(hr)) {
    copy->Release();
    return hr;
  }
  *optMesh = copy;
  return D3D_OK;
}

// Rebuilds this mesh from the optimised image and only then writes the outputs, so a failure
// before Assign leaves both the mesh and the caller's arrays unchanged.
HRESULT Mesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                              LPD3DXBUFFER* vertexRemap) {
  if (vertexRemap) *vertexRemap = nullptr;
  // The image, the adjacency in and out, and the new order's arrays: about
  // twice the image, while the mesh is rebuilt.
  xfile::BudgetHold working(Budget());
  if (!working.Take(2 * ImageBytes(this) + uint64_t(numFaces_) * 12 * sizeof(DWORD))) return E_OUTOFMEMORY;
  MeshImage image;
  HRESULT hr = ReadImage(this, image);
  if (FAILED(hr)) return hr;
  std::vector<DWORD> adjIn;
  // Caller adjacency is read as three entries per face.
  if (adjacencyIn) adjIn.assign(adjacencyIn, adjacencyIn + size_t(numFaces_) * 3);
  else if (adjacencyOut) adjIn = ComputeAdjacency(image, 0.0f);
  std::vector<DWORD> adjOut, faces, verts;
  OptimizeImage(image, flags, adjIn, adjOut, faces, verts);
  hr = Assign(image);
  if (FAILED(hr)) return hr;
  if (adjacencyOut) std::copy(adjOut.begin(), adjOut.end(), adjacencyOut);
  if (faceRemap) std::copy(faces.begin(), faces.end(), faceRemap);
  if (vertexRemap) {
    // The buffer holds one DWORD per new vertex: the old vertex it came from.
    D3DXCreateBuffer(DWORD(verts.size() * sizeof(DWORD)), vertexRemap);
    if (!verts.empty()) std::memcpy((*vertexRemap)->GetBufferPointer(), verts.data(), verts.size() * sizeof(DWORD));
  }
  return D3D_OK;
}

// Builds a fresh mesh from the image, then swaps its buffers, attributes, table and budget hold
// with this one. This object keeps its identity and its new contents' charge, and releasing the
// other mesh frees the old ones. The FVF, stride and device stay, since the image keeps this
// mesh's FVF.
HRESULT Mesh::Assign(const MeshImage& image) {
  ID3DXMesh* fresh = nullptr;
  HRESULT hr = BuildMesh(image, options_, device_, &fresh, Budget());
  if (FAILED(hr)) return hr;
  // The static cast holds because BuildMesh always makes its mesh through Mesh::Create.
  Mesh* other = static_cast<Mesh*>(fresh);
  std::swap(vertices_, other->vertices_);
  std::swap(indices_, other->indices_);
  std::swap(attributes_, other->attributes_);
  std::swap(table_, other->table_);
  hold_.Swap(other->hold_);
  ranges_.Clear();
  // BuildMesh may have added 32-bit indices, and the swap carries that over.
  std::swap(options_, other->options_);
  numVertices_ = other->numVertices_;
  numFaces_ = other->numFaces_;
  other->Release();
  return D3D_OK;
}

}  // namespace d3dx

using d3dx::LayoutOf;

// Create is called without a budget argument. *mesh is null whenever creation fails.
HRESULT WINAPI D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                                 LPDIRECT3DDEVICE8 device, LPD3DXMESH* mesh) {
  if (!mesh) return D3DERR_INVALIDCALL;
  d3dx::Mesh* created = nullptr;
  HRESULT hr = d3dx::Mesh::Create(numFaces, numVertices, options, fvf, device, &created);
  *mesh = created;
  return hr;
}

UINT WINAPI D3DXGetFVFVertexSize(DWORD fvf) { return LayoutOf(fvf).Stride; }

namespace {

// The positions of FVF vertices lying one stride apart.
struct FvfPositions {
  const uint8_t* bytes;
  UINT stride;

  // Each vertex's position is its first 12 bytes.
  D3DXVECTOR3 operator[](DWORD i) const {
    D3DXVECTOR3 v;
    std::memcpy(&v, bytes + size_t(i) * stride, 12);
    return v;
  }
};

}  // namespace

// The centre is the mean of the positions, summed in double precision, and the radius is the
// largest distance from it. This is not always the smallest sphere: points at x = 0, 0 and 3 give
// centre 1 and radius 2, where 1.5 would do. No points give the origin and radius 0.
HRESULT WINAPI D3DXComputeBoundingSphere(PVOID pointsFVF, DWORD numVertices, DWORD fvf, D3DXVECTOR3* centre,
                                         FLOAT* radius) {
  if (!centre || !radius || (numVertices && !pointsFVF)) return D3DERR_INVALIDCALL;
  const FvfPositions at{static_cast<const uint8_t*>(pointsFVF), LayoutOf(fvf).Stride};
  // A stride under 12 cannot hold a position, for example with an FVF that has no known position
  // code.
  if (at.stride < 12) return D3DERR_INVALIDCALL;
  double sx = 0, sy = 0, sz = 0;
  for (DWORD i = 0; i < numVertices; ++i) {
    D3DXVECTOR3 v = at[i];
    sx += v.x;
    sy += v.y;
    sz += v.z;
  }
  D3DXVECTOR3 c(0, 0, 0);
  if (numVertices) c = D3DXVECTOR3(FLOAT(sx / numVertices), FLOAT(sy / numVertices), FLOAT(sz / numVertices));
  FLOAT best = 0;
  for (DWORD i = 0; i < numVertices; ++i) {
    D3DXVECTOR3 d = at[i] - c;
    best = std::max(best, D3DXVec3LengthSq(&d));
  }
  *centre = c;
  *radius = std::sqrt(best);
  return D3D_OK;
}

// The first vertex seeds both corners, and each vertex then widens them. With no points, both
// corners are the origin.
HRESULT WINAPI D3DXComputeBoundingBox(PVOID pointsFVF, DWORD numVertices, DWORD fvf, D3DXVECTOR3* min,
                                      D3DXVECTOR3* max) {
  if (!min || !max || (numVertices && !pointsFVF)) return D3DERR_INVALIDCALL;
  const FvfPositions at{static_cast<const uint8_t*>(pointsFVF), LayoutOf(fvf).Stride};
  if (at.stride < 12) return D3DERR_INVALIDCALL;
  D3DXVECTOR3 lo(0, 0, 0), hi(0, 0, 0);
  for (DWORD i = 0; i < numVertices; ++i) {
    const D3DXVECTOR3 v = at[i];
    if (i == 0) lo = hi = v;
    D3DXVec3Minimize(&lo, &lo, &v);
    D3DXVec3Maximize(&hi, &hi, &v);
  }
  *min = lo;
  *max = hi;
  return D3D_OK;
}

namespace {

// Möller and Trumbore, both sides, in double precision.
bool RayTriangle(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& origin,
                 const D3DXVECTOR3& dir, double& u, double& v, double& t) {
  double e1[3] = {double(p1.x) - p0.x, double(p1.y) - p0.y, double(p1.z) - p0.z};
  double e2[3] = {double(p2.x) - p0.x, double(p2.y) - p0.y, double(p2.z) - p0.z};
  double d[3] = {dir.x, dir.y, dir.z};
  double pv[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
  double det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
  // A determinant near zero means the ray runs parallel to the triangle's plane. The test takes
  // either winding, so back faces hit too.
  if (std::fabs(det) < 1e-20) return false;
  double inv = 1.0 / det;
  double s[3] = {double(origin.x) - p0.x, double(origin.y) - p0.y, double(origin.z) - p0.z};
  // u and v weight p1 and p2, and p0 gets 1 - u - v. Both must lie inside the triangle.
  u = (s[0] * pv[0] + s[1] * pv[1] + s[2] * pv[2]) * inv;
  if (u < 0 || u > 1) return false;
  double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
  if (v < 0 || u + v > 1) return false;
  // t is measured in lengths of dir and can be negative for a triangle behind the origin. Callers
  // reject negative t.
  t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
  return true;
}

}  // namespace

// All five points must be non-null. Only hits ahead of the ray's origin, and the origin itself,
// count. The outputs u, v and dist are optional.
BOOL WINAPI D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                             const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, FLOAT* u, FLOAT* v, FLOAT* dist) {
  double du, dv, dt;
  if (!RayTriangle(*p0, *p1, *p2, *rayPos, *rayDir, du, dv, dt) || dt < 0) return FALSE;
  if (u) *u = FLOAT(du);
  if (v) *v = FLOAT(dv);
  if (dist) *dist = FLOAT(dt);
  return TRUE;
}

HRESULT WINAPI D3DXIntersect(LPD3DXBASEMESH mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                             DWORD* faceIndex, FLOAT* u, FLOAT* v, FLOAT* dist, LPD3DXBUFFER* allHits,
                             DWORD* countOfHits) {
  // The outputs are cleared before the arguments are checked, so they hold no stale values even
  // when the call is refused.
  if (hit) *hit = FALSE;
  if (allHits) *allHits = nullptr;
  if (countOfHits) *countOfHits = 0;
  if (!mesh || !rayPos || !rayDir || !hit) return D3DERR_INVALIDCALL;
  // Read in place: the game tests rays every frame.
  UINT stride = LayoutOf(mesh->GetFVF()).Stride;
  DWORD vertexCount = mesh->GetNumVertices(), faces = mesh->GetNumFaces();
  bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
  BYTE* vertices = nullptr;
  BYTE* indices = nullptr;
  HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices);
  if (FAILED(hr)) return hr;
  hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices);
  if (FAILED(hr)) {
    mesh->UnlockVertexBuffer();
    return hr;
  }
  std::vector<D3DXINTERSECTINFO> hits;
  D3DXINTERSECTINFO best{0, 0, 0, 0};
  bool found = false;
  for (DWORD f = 0; f < faces; ++f) {
    D3DXVECTOR3 p[3];
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      uint32_t i;
      if (wide) std::memcpy(&i, indices + 4 * (size_t(f) * 3 + k), 4);
      else {
        uint16_t s;
        std::memcpy(&s, indices + 2 * (size_t(f) * 3 + k), 2);
        i = s;
      }
      // A face with an index past the vertex count is skipped instead of read.
      if (i >= vertexCount) { valid = false; break; }
      std::memcpy(&p[k], vertices + size_t(i) * stride, 12);
    }
    double du, dv, dt;
    if (!valid || !RayTriangle(p[0], p[1], p[2], *rayPos, *rayDir, du, dv, dt) || dt < 0) continue;
    D3DXINTERSECTINFO info{f, FLOAT(du), FLOAT(dv), FLOAT(dt)};
    // Hits are gathered only when allHits is given, and countOfHits reports their number.
    if (allHits) hits.push_back(info);
    // The nearest hit wins. On equal distances the lower face keeps it.
    if (!found || info.Dist < best.Dist) best = info;
    found = true;
  }
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  *hit = found ? TRUE : FALSE;
  if (found) {
    if (faceIndex) *faceIndex = best.FaceIndex;
    if (u) *u = best.U;
    if (v) *v = best.V;
    if (dist) *dist = best.Dist;
  }
  if (countOfHits) *countOfHits = DWORD(hits.size());
  // With no hits, *allHits stays null. Otherwise it holds every gathered hit in face order.
  if (allHits && !hits.empty()) {
    D3DXCreateBuffer(DWORD(hits.size() * sizeof(D3DXINTERSECTINFO)), allHits);
    std::memcpy((*allHits)->GetBufferPointer(), hits.data(), hits.size() * sizeof(D3DXINTERSECTINFO));
  }
  return D3D_OK;
}
