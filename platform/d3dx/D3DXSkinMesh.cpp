// Skinned meshes and their conversion to meshes for non-indexed vertex
// blending: faces grouped into bone combinations of at most four bones.
#include <algorithm>
#include <cstring>
#include <map>

#include "BonePacking.h"
#include "D3DXMeshLoader.h"

namespace d3dx {

namespace {

// A blended vertex carries at most this many bone weights, so faces and vertices are cut to their
// heaviest four bones.
constexpr DWORD kMaxInfluences = 4;
constexpr DWORD kNoBone = 0xFFFFFFFF;

// One bone's weight on one vertex; Bone indexes the skin mesh's bones.
struct Influence {
  DWORD Bone;
  float Weight;
};

// The bones of a face, heaviest (summed over its corners) first.
std::vector<DWORD> FaceBones(const MeshImage& image, const std::vector<std::vector<Influence>>& influences,
                             DWORD face) {
  // Summing through a map merges a bone shared by several corners. Example: corners with {A 0.6, B
  // 0.4}, {A 1.0} and {B 0.5, C 0.5} total A 1.6, B 0.9, C 0.5, which gives [A, B, C].
  std::map<DWORD, float> total;
  for (int k = 0; k < 3; ++k)
    for (const Influence& i : influences[image.Indices[3 * face + k]]) total[i.Bone] += i.Weight;
  std::vector<std::pair<DWORD, float>> sorted(total.begin(), total.end());
  // Stable, so bones with equal totals keep the map's ascending id order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<DWORD> bones;
  for (const auto& [bone, weight] : sorted) bones.push_back(bone);
  return bones;
}

// What a bone holds, for a budget.
uint64_t BoneBytes(const LoadedBone& bone) {
  // Counts capacities rather than sizes, so reserved but unused storage is charged as well.
  return sizeof(LoadedBone) + bone.Name.capacity() + bone.Vertices.capacity() * sizeof(DWORD) +
         bone.Weights.capacity() * sizeof(float);
}

// Wraps a mesh with per-bone lists of vertices and weights. Geometry queries pass through to the
// wrapped mesh, and ConvertToBlendedMesh builds a new mesh from both.
class SkinMesh final : public win32::RefCounted<ID3DXSkinMesh> {
 public:
  // The bones are counted against the original's budget by the caller.
  SkinMesh(ID3DXMesh* original, std::vector<LoadedBone> bones, xfile::BudgetHold& hold)
      : original_(original), bones_(std::move(bones)), hold_(nullptr) {
    // The reference taken here is dropped in the destructor, so the wrapped mesh lives at least as
    // long as this object.
    original_->AddRef();
    // The swap moves the caller's counted hold in and leaves the caller an empty one, so the bones
    // stay charged while this object lives.
    hold_.Swap(hold);
  }
  ~SkinMesh() override { original_->Release(); }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return win32::AnswerQuery<ID3DXSkinMesh>(this, riid, object, {&IID_ID3DXSkinMesh});
  }

  DWORD GetNumBones() override { return DWORD(bones_.size()); }
  HRESULT GetOriginalMesh(LPD3DXMESH* mesh) override {
    if (!mesh) return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it.
    original_->AddRef();
    *mesh = original_;
    return D3D_OK;
  }
  HRESULT GetDevice(LPDIRECT3DDEVICE8* device) override { return original_->GetDevice(device); }
  DWORD GetFVF() override { return original_->GetFVF(); }
  DWORD GetNumVertices() override { return original_->GetNumVertices(); }
  DWORD GetNumFaces() override { return original_->GetNumFaces(); }
  DWORD GetOptions() override { return original_->GetOptions(); }
  DWORD GetNumBoneInfluences(DWORD bone) override {
    // A bone out of range reports zero influences instead of failing.
    return bone < bones_.size() ? DWORD(bones_[bone].Vertices.size()) : 0;
  }
  HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights) override {
    // Precondition: vertices and weights each have room for GetNumBoneInfluences(bone) entries.
    if (bone >= bones_.size() || !vertices || !weights) return D3DERR_INVALIDCALL;
    std::copy(bones_[bone].Vertices.begin(), bones_[bone].Vertices.end(), vertices);
    std::copy(bones_[bone].Weights.begin(), bones_[bone].Weights.end(), weights);
    return D3D_OK;
  }
  HRESULT GetMaxVertexInfluences(DWORD* maxVertexInfluences) override {
    if (!maxVertexInfluences) return D3DERR_INVALIDCALL;
    size_t most = 0;
    // Uses the uncapped lists, so the answer can exceed four.
    for (const auto& list : VertexInfluences(false)) most = std::max(most, list.size());
    *maxVertexInfluences = DWORD(most);
    return D3D_OK;
  }
  HRESULT GetMaxFaceInfluences(DWORD* maxFaceInfluences) override {
    if (!maxFaceInfluences) return D3DERR_INVALIDCALL;
    MeshImage image;
    // The mesh's indices are read on every call to find each face's corners.
    HRESULT hr = ReadImage(original_, image);
    if (FAILED(hr)) return hr;
    auto influences = VertexInfluences(false);
    size_t most = 0;
    // Counts the distinct bones over a face's three corners, uncapped.
    for (DWORD f = 0; f < image.FaceCount(); ++f) most = std::max(most, FaceBones(image, influences, f).size());
    *maxFaceInfluences = DWORD(most);
    return D3D_OK;
  }

  HRESULT ConvertToBlendedMesh(DWORD options, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                               DWORD* numBoneCombinations, LPD3DXBUFFER* boneCombinationTable, DWORD* faceRemap,
                               LPD3DXBUFFER* vertexRemap, LPD3DXMESH* mesh) override;

 private:
  // Per vertex, its bones, heaviest first; capped to four and renormalised
  // when asked.
  std::vector<std::vector<Influence>> VertexInfluences(bool capped) const {
    // One list per vertex of the wrapped mesh. A bone entry naming a vertex past that count, or
    // with a weight not above zero, is skipped.
    std::vector<std::vector<Influence>> out(original_->GetNumVertices());
    for (DWORD b = 0; b < bones_.size(); ++b)
      for (size_t k = 0; k < bones_[b].Vertices.size(); ++k) {
        DWORD v = bones_[b].Vertices[k];
        if (v < out.size() && bones_[b].Weights[k] > 0.0f) out[v].push_back({b, bones_[b].Weights[k]});
      }
    for (auto& list : out) {
      // Stable, so equal weights keep ascending bone index order.
      std::stable_sort(list.begin(), list.end(), [](const Influence& a, const Influence& b) { return a.Weight > b.Weight; });
      if (!capped) continue;
      // Example: weights 0.4, 0.3, 0.2, 0.05, 0.05 keep the first four, which sum to 0.95 and
      // become about 0.421, 0.316, 0.211, 0.053.
      if (list.size() > kMaxInfluences) list.resize(kMaxInfluences);
      float sum = 0;
      for (const Influence& i : list) sum += i.Weight;
      // An empty list sums to zero and is left as it is.
      if (sum > 0)
        for (Influence& i : list) i.Weight /= sum;
    }
    return out;
  }

  // Holds the reference taken in the constructor.
  ID3DXMesh* original_;
  std::vector<LoadedBone> bones_;
  xfile::BudgetHold hold_;  // the bones, counted
};

using Combination = BoneCombination;

// Faces in attribute order, each with its bones (the lightest past four
// dropped), packed first fit; false when the budget refuses.
bool PackCombinations(const MeshImage& source, const std::vector<std::vector<Influence>>& influences,
                      xfile::BudgetHold& hold, std::vector<Combination>& combos) {
  const DWORD faces = source.FaceCount();
  std::vector<DWORD> order(faces);
  for (DWORD f = 0; f < faces; ++f) order[f] = f;
  // A stable sort of face indices by attribute keeps each attribute's faces in face order, so
  // combinations are filled one attribute after another.
  std::stable_sort(order.begin(), order.end(),
                   [&](DWORD a, DWORD b) { return source.Attributes[a] < source.Attributes[b]; });
  BonePacking packing(hold);
  for (DWORD f : order) {
    std::vector<DWORD> bones = FaceBones(source, influences, f);
    // A face that touches more than four bones keeps its heaviest four, and its lighter bones are
    // dropped for that face.
    if (bones.size() > kMaxInfluences) bones.resize(kMaxInfluences);
    // Add returning false ends the packing, and combos is not written.
    if (!packing.Add(f, source.Attributes[f], bones)) return false;
  }
  combos = std::move(packing.Combinations());
  return true;
}

// The blended mesh and how it maps to the source.
struct BlendedMesh {
  MeshImage Image;
  std::vector<DWORD> NewFaceOf;    // by source face
  std::vector<DWORD> OldVertexOf;  // by blended vertex
};

// Each combination gets its own copies of its vertices, with the weights of
// its bones in slot order; the last used slot's weight is implicit.
BlendedMesh BuildBlendedImage(const MeshImage& source, const std::vector<std::vector<Influence>>& influences,
                              const std::vector<Combination>& combos, DWORD fvf, DWORD weights) {
  const VertexLayout to = LayoutOf(fvf);
  // Converting every vertex to the blended format first makes each copy below a plain byte range
  // of converted.
  const std::vector<uint8_t> converted = ConvertVertices(source.Vertices, source.Fvf, fvf);
  BlendedMesh blended;
  MeshImage& out = blended.Image;
  out.Fvf = fvf;
  blended.NewFaceOf.resize(source.FaceCount());
  for (DWORD ci = 0; ci < combos.size(); ++ci) {
    const Combination& c = combos[ci];
    // Keyed by source vertex, so a vertex shared by faces of one combination is copied once, while
    // one shared across combinations is copied into each.
    std::map<uint32_t, uint32_t> copyOf;
    // AttribId is the combination's index, so the blended mesh's subsets are the combinations;
    // VertexCount is filled in after the faces.
    D3DXATTRIBUTERANGE range{ci, out.FaceCount(), DWORD(c.Faces.size()), out.VertexCount(), 0};
    for (DWORD f : c.Faces) {
      // A combination's faces are laid out together in its order, so NewFaceOf maps each source
      // face to its place in the blended mesh.
      blended.NewFaceOf[f] = out.FaceCount();
      for (int k = 0; k < 3; ++k) {
        uint32_t v = source.Indices[3 * f + k];
        auto it = copyOf.find(v);
        if (it == copyOf.end()) {
          uint32_t created = out.VertexCount();
          it = copyOf.emplace(v, created).first;
          out.Vertices.insert(out.Vertices.end(), converted.begin() + long(size_t(v) * to.Stride),
                              converted.begin() + long(size_t(v + 1) * to.Stride));
          // slot[j] is the vertex's weight for the combination's j-th bone, or zero when the
          // vertex's capped list lacks that bone.
          float slot[kMaxInfluences] = {0, 0, 0, 0};
          float sum = 0;
          for (size_t j = 0; j < c.Bones.size(); ++j)
            for (const Influence& i : influences[v])
              if (i.Bone == c.Bones[j]) slot[j] = i.Weight;
          for (size_t j = 0; j < c.Bones.size(); ++j) sum += slot[j];
          // Renormalises over the combination's bones. Example: bones [3, 7] and influences {3:
          // 0.5, 7: 0.25} give slots 0.5 and 0.25, then 0.667 and 0.333. A vertex with none of the
          // bones keeps zeros.
          if (sum > 0)
            for (float& w : slot) w /= sum;
          // The betas follow the three-float position at byte 12, and only the first `weights`
          // slots are stored. With two bones, 0.667 is written and 0.333 is left out.
          std::memcpy(&out.Vertices[size_t(created) * to.Stride + 12], slot, 4 * weights);
          blended.OldVertexOf.push_back(v);
        }
        out.Indices.push_back(it->second);
      }
      out.Attributes.push_back(ci);
    }
    // The vertices appended since VertexStart belong to this combination alone.
    range.VertexCount = out.VertexCount() - range.VertexStart;
    out.Table.push_back(range);
  }
  return blended;
}

// D3DXBONECOMBINATION entries followed by their bone id lists, maxInfluences
// ids each (unused slots kNoBone).
void WriteCombinationTable(const std::vector<Combination>& combos, const std::vector<D3DXATTRIBUTERANGE>& table,
                           DWORD maxInfluences, LPD3DXBUFFER* buffer) {
  // Each entry gets maxInfluences ids even when its combination has fewer bones. Example: two
  // combinations with maxInfluences 3 take two entries, then six ids; bones [5, 9] are written as
  // 5, 9, kNoBone.
  size_t bytes = combos.size() * (sizeof(D3DXBONECOMBINATION) + maxInfluences * sizeof(DWORD));
  D3DXCreateBuffer(DWORD(bytes), buffer);
  if (combos.empty()) return;
  auto* entries = static_cast<D3DXBONECOMBINATION*>((*buffer)->GetBufferPointer());
  // The id lists start right after the last entry in the same buffer, so each entry's BoneId
  // pointer stays valid as long as the buffer does.
  DWORD* ids = reinterpret_cast<DWORD*>(entries + combos.size());
  for (size_t ci = 0; ci < combos.size(); ++ci) {
    // table[ci] is combination ci's range because BuildBlendedImage pushes one range per
    // combination, in order. Attribute is the source attribute, not the blended one.
    entries[ci] = {combos[ci].Attribute, table[ci].FaceStart, table[ci].FaceCount, table[ci].VertexStart,
                   table[ci].VertexCount, ids};
    for (DWORD j = 0; j < maxInfluences; ++j) ids[j] = j < combos[ci].Bones.size() ? combos[ci].Bones[j] : kNoBone;
    ids += maxInfluences;
  }
}

HRESULT SkinMesh::ConvertToBlendedMesh(DWORD options, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                       DWORD* numBoneCombinations, LPD3DXBUFFER* boneCombinationTable,
                                       DWORD* faceRemap, LPD3DXBUFFER* vertexRemap, LPD3DXMESH* mesh) {
  // Out pointers are cleared first, so every failure return leaves them null.
  if (vertexRemap) *vertexRemap = nullptr;
  if (boneCombinationTable) *boneCombinationTable = nullptr;
  if (!mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  // The source image, each vertex's influences and the blended image: its
  // vertices may be copied once for every corner.
  const std::shared_ptr<xfile::LoadBudget> budget = BudgetOf(original_);
  xfile::BudgetHold working(budget);
  const uint64_t corners = uint64_t(original_->GetNumFaces()) * 3;
  // Charged up front: the source image, a list head and overhead per vertex, up to four influences
  // per vertex that can be a corner, and per corner one possible blended vertex with its remap and
  // index entries.
  if (!working.Take(ImageBytes(original_) +
                    uint64_t(original_->GetNumVertices()) * (sizeof(std::vector<Influence>) + 16) +
                    kMaxInfluences * sizeof(Influence) * std::min<uint64_t>(original_->GetNumVertices(), corners) +
                    corners * (LayoutOf(original_->GetFVF()).Stride + 16 + 2 * sizeof(DWORD))))
    return E_OUTOFMEMORY;
  MeshImage source;
  HRESULT hr = ReadImage(original_, source);
  if (FAILED(hr)) return hr;
  // The capped lists give each vertex at most four weights, which sum to one.
  auto influences = VertexInfluences(true);
  std::vector<Combination> combos;
  if (!PackCombinations(source, influences, working, combos)) return E_OUTOFMEMORY;

  // Starting at one keeps weights at zero or more, even when there are no combinations.
  DWORD maxInfluences = 1;
  for (const Combination& c : combos) maxInfluences = std::max<DWORD>(maxInfluences, DWORD(c.Bones.size()));
  const DWORD weights = maxInfluences - 1;
  static const DWORD kPositionBits[4] = {D3DFVF_XYZ, D3DFVF_XYZB1, D3DFVF_XYZB2, D3DFVF_XYZB3};
  // Only the position and last-beta bits are replaced; the source format's other vertex components
  // carry over. Example: combinations of three bones give weights 2 and D3DFVF_XYZB2.
  const DWORD fvf = (source.Fvf & ~DWORD(D3DFVF_POSITION_MASK | D3DFVF_LASTBETA_UBYTE4)) | kPositionBits[weights];
  BlendedMesh blended = BuildBlendedImage(source, influences, combos, fvf, weights);

  IDirect3DDevice8* device = nullptr;
  hr = original_->GetDevice(&device);
  if (FAILED(hr)) return hr;
  hr = BuildMesh(blended.Image, options & 0x00FFFFFF, device, mesh, budget);
  // Releases the reference that GetDevice added, once the mesh is built.
  device->Release();
  if (FAILED(hr)) return hr;

  // The optional outputs are written only after the mesh exists, so an earlier failure leaves them
  // untouched apart from the cleared pointers.
  if (numBoneCombinations) *numBoneCombinations = DWORD(combos.size());
  if (boneCombinationTable) WriteCombinationTable(combos, blended.Image.Table, maxInfluences, boneCombinationTable);
  if (faceRemap) std::copy(blended.NewFaceOf.begin(), blended.NewFaceOf.end(), faceRemap);
  if (adjacencyOut) {
    MeshImage built;
    // Adjacency is read from the built mesh with zero epsilon, so it matches the copied vertices;
    // a failed read leaves adjacencyOut unwritten.
    if (SUCCEEDED(ReadImage(*mesh, built))) {
      std::vector<DWORD> adj = ComputeAdjacency(built, 0.0f);
      std::copy(adj.begin(), adj.end(), adjacencyOut);
    }
  }
  (void)adjacencyIn;  // the packing does not depend on the neighbours
  if (vertexRemap) {
    const std::vector<DWORD>& oldVertexOf = blended.OldVertexOf;
    // Maps each blended vertex to its source vertex.
    D3DXCreateBuffer(DWORD(oldVertexOf.size() * sizeof(DWORD)), vertexRemap);
    if (!oldVertexOf.empty())
      std::memcpy((*vertexRemap)->GetBufferPointer(), oldVertexOf.data(), oldVertexOf.size() * sizeof(DWORD));
  }
  return D3D_OK;
}

}  // namespace

HRESULT CreateSkinMesh(ID3DXMesh* original, std::vector<LoadedBone> bones, ID3DXSkinMesh** out) {
  if (!original || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // The bones are charged against the original mesh's budget before the object exists. On refusal
  // nothing is created, *out stays null, and the bones are freed with the vector.
  xfile::BudgetHold hold(BudgetOf(original));
  uint64_t bytes = 0;
  for (const LoadedBone& b : bones) bytes += BoneBytes(b);
  if (!hold.Take(bytes)) return E_OUTOFMEMORY;
  *out = new SkinMesh(original, std::move(bones), hold);
  return D3D_OK;
}

}  // namespace d3dx
