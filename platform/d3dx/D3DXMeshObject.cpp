// Reading one Mesh data object of a .x file: vertices and faces, then what
// its children add (normals, texture coordinates, colours, materials, skin
// weights), then triangles whose vertices carry one normal each.
#include <cstring>

#include "D3DXMeshLoader.h"
#include "NormalCopies.h"
#include "platform/xfile/ChildData.h"

namespace d3dx {

namespace {

using xfile::ChildData;

// Bounds-checked reading of an object's data.
class DataCursor {
 public:
  DataCursor(const void* data, DWORD size) : p_(static_cast<const uint8_t*>(data)), left_(data ? size : 0) {}
  bool Dword(DWORD& out) { return Bytes(&out, 4); }
  bool Float(float& out) { return Bytes(&out, 4); }
  bool Pointer(const char*& out) { return Bytes(&out, sizeof(out)); }
  bool Bytes(void* out, size_t n) {
    if (n > left_) return false;
    if (n == 0) return true;
    std::memcpy(out, p_, n);
    p_ += n;
    left_ -= n;
    return true;
  }
  // Whether count elements of the given size can still follow.
  bool Holds(DWORD count, size_t size) const { return uint64_t(count) * size <= left_; }

 private:
  const uint8_t* p_;
  size_t left_;
};

// Faces as one list of corners: face f has the corners from Start[f] to
// Start[f + 1].
struct FaceList {
  std::vector<DWORD> Start{0};
  std::vector<DWORD> Corners;
  size_t Count() const { return Start.size() - 1; }
  DWORD Size(size_t f) const { return Start[f + 1] - Start[f]; }
  const DWORD* Of(size_t f) const { return Corners.data() + Start[f]; }
};

bool ReadFaces(DataCursor& c, DWORD count, FaceList& faces) {
  if (!c.Holds(count, 4)) return false;
  faces.Start.assign(1, 0);
  faces.Start.reserve(size_t(count) + 1);
  faces.Corners.clear();
  faces.Corners.reserve(size_t(count) * 3);
  for (DWORD f = 0; f < count; ++f) {
    DWORD n;
    if (!c.Dword(n) || !c.Holds(n, 4)) return false;
    for (DWORD k = 0; k < n; ++k) {
      DWORD corner;
      c.Dword(corner);
      faces.Corners.push_back(corner);
    }
    faces.Start.push_back(DWORD(faces.Corners.size()));
  }
  return true;
}

// What a vector holds on the heap.
template <typename T>
uint64_t HeapBytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

static_assert(sizeof(D3DXVECTOR3) == 12 && sizeof(D3DXVECTOR2) == 8, "vectors are read as the file lays them out");

// A count, then that many elements as the file lays them out.
template <typename T>
bool ReadArray(DataCursor& c, std::vector<T>& out) {
  DWORD n;
  if (!c.Dword(n) || !c.Holds(n, sizeof(T))) return false;
  out.resize(n);
  c.Bytes(out.data(), size_t(n) * sizeof(T));
  return true;
}

HRESULT ReadMaterial(IDirectXFileData* data, LoadedMaterial& out) {
  DWORD size;
  void* p;
  if (FAILED(data->GetData(nullptr, &size, &p))) return D3DXERR_INVALIDDATA;
  DataCursor c(p, size);
  D3DMATERIAL8& m = out.Material;
  m = D3DMATERIAL8{};
  float specular[3], emis[3];
  if (!c.Bytes(&m.Diffuse, 16) || !c.Float(m.Power) || !c.Bytes(specular, 12) || !c.Bytes(emis, 12))
    return D3DXERR_INVALIDDATA;
  m.Specular = {specular[0], specular[1], specular[2], 1.0f};
  m.Emissive = {emis[0], emis[1], emis[2], 1.0f};
  for (IDirectXFileData* child : ChildData(data, ChildData::References::Resolve)) {
    const GUID* type = TypeOf(child);
    if (!type || *type != TID_D3DRMTextureFilename) continue;
    DWORD nameSize;
    void* nameData;
    const char* name = nullptr;
    if (SUCCEEDED(child->GetData(nullptr, &nameSize, &nameData)) && DataCursor(nameData, nameSize).Pointer(name) &&
        name) {
      out.HasTexture = true;
      out.Texture = name;
    }
  }
  return D3D_OK;
}

// What a Mesh object's children add to its vertices and faces, by file
// vertex and file face.
struct MeshExtras {
  std::vector<D3DXVECTOR3> Normals;
  FaceList FaceNormals;
  std::vector<D3DXVECTOR2> TexCoords;
  std::vector<std::pair<DWORD, DWORD>> Colours;  // file vertex, colour
  std::vector<DWORD> FaceMaterials;
  DWORD MaterialCount = 0;
  std::vector<LoadedBone> Bones;  // naming file vertices
};

// A material's share of memory beside its texture name.
constexpr uint64_t kMaterialBytes = sizeof(LoadedMaterial) + 16;

HRESULT ReadMaterialList(IDirectXFileData* list, DataCursor& c, MeshExtras& extras, LoadedMesh& out,
                         xfile::BudgetHold& hold) {
  if (!c.Dword(extras.MaterialCount) || !ReadArray(c, extras.FaceMaterials)) return D3DXERR_INVALIDDATA;
  if (!hold.Take(HeapBytes(extras.FaceMaterials))) return E_OUTOFMEMORY;
  const DWORD count = extras.MaterialCount;
  out.HasMaterialList = true;
  for (IDirectXFileData* m : ChildData(list, ChildData::References::Resolve)) {
    const GUID* type = TypeOf(m);
    if (!type || *type != TID_D3DRMMaterial || out.Materials.size() >= count) continue;
    LoadedMaterial material;
    if (FAILED(ReadMaterial(m, material))) continue;
    if (!hold.Take(kMaterialBytes + material.Texture.capacity())) return E_OUTOFMEMORY;
    out.Materials.push_back(material);
  }
  // Materials the list counts but does not give are defaults. A count
  // beyond both what the list gives and what its faces could use backs
  // nothing: it would make up to 2^32 of them.
  if (count > out.Materials.size() && count > extras.FaceMaterials.size()) return D3DXERR_INVALIDDATA;
  if (count > out.Materials.size() && !hold.Take((count - out.Materials.size()) * kMaterialBytes)) return E_OUTOFMEMORY;
  while (out.Materials.size() < count) out.Materials.push_back(DefaultMaterial());
  return D3D_OK;
}

HRESULT ReadSkinWeights(DataCursor& c, DWORD vertexCount, std::vector<LoadedBone>& bones, xfile::BudgetHold& hold) {
  LoadedBone bone;
  const char* name = nullptr;
  DWORD n;
  if (!c.Pointer(name) || !c.Dword(n) || !c.Holds(n, 8)) return D3DXERR_INVALIDDATA;
  bone.Name = name ? name : "";
  if (!hold.Take(sizeof(LoadedBone) + bone.Name.capacity() + uint64_t(n) * 8)) return E_OUTOFMEMORY;
  bone.Vertices.resize(n);
  bone.Weights.resize(n);
  c.Bytes(bone.Vertices.data(), size_t(n) * 4);
  c.Bytes(bone.Weights.data(), size_t(n) * 4);
  if (!c.Bytes(&bone.Offset, 64)) return D3DXERR_INVALIDDATA;
  for (DWORD v : bone.Vertices)
    if (v >= vertexCount) return D3DXERR_INVALIDDATA;
  bones.push_back(std::move(bone));
  return D3D_OK;
}

// Children that cannot be read are passed over, except a material list or
// skin weights, which fail the mesh.
HRESULT ReadMeshChildren(IDirectXFileData* data, DWORD vertexCount, MeshExtras& extras, LoadedMesh& out,
                         xfile::BudgetHold& hold) {
  for (IDirectXFileData* child : ChildData(data, ChildData::References::Resolve)) {
    const GUID* type = TypeOf(child);
    DWORD size;
    void* bytes;
    if (!type || FAILED(child->GetData(nullptr, &size, &bytes))) continue;
    DataCursor c(bytes, size);
    HRESULT hr = D3D_OK;
    if (*type == TID_D3DRMMeshNormals) {
      DWORD faceCount;
      if (ReadArray(c, extras.Normals) && (!c.Dword(faceCount) || !ReadFaces(c, faceCount, extras.FaceNormals)))
        extras.Normals.clear();
      if (!hold.Take(HeapBytes(extras.Normals) + HeapBytes(extras.FaceNormals.Start) +
                     HeapBytes(extras.FaceNormals.Corners)))
        hr = E_OUTOFMEMORY;
    } else if (*type == TID_D3DRMMeshTextureCoords) {
      ReadArray(c, extras.TexCoords);
      if (!hold.Take(HeapBytes(extras.TexCoords))) hr = E_OUTOFMEMORY;
    } else if (*type == TID_D3DRMMeshVertexColors) {
      DWORD n;
      if (!c.Dword(n) || !c.Holds(n, 20)) continue;
      if (!hold.Take(uint64_t(n) * sizeof(extras.Colours[0]))) return E_OUTOFMEMORY;
      for (DWORD k = 0; k < n; ++k) {
        DWORD index = 0;
        float rgba[4] = {0, 0, 0, 0};
        c.Dword(index);
        c.Bytes(rgba, 16);
        extras.Colours.push_back({index, DWORD(D3DXCOLOR(rgba[0], rgba[1], rgba[2], rgba[3]))});
      }
    } else if (*type == TID_D3DRMMeshMaterialList) {
      hr = ReadMaterialList(child, c, extras, out, hold);
    } else if (*type == DXFILEOBJ_SkinWeights) {
      hr = ReadSkinWeights(c, vertexCount, extras.Bones, hold);
    }
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

// Per-corner normals are used only when they match the faces exactly.
bool NormalsFitFaces(const MeshExtras& extras, const FaceList& faces) {
  if (extras.Normals.empty() || extras.FaceNormals.Count() != faces.Count()) return false;
  for (size_t f = 0; f < faces.Count(); ++f)
    if (extras.FaceNormals.Size(f) != faces.Size(f)) return false;
  for (DWORD corner : extras.FaceNormals.Corners)
    if (corner >= extras.Normals.size()) return false;
  return true;
}

// Fans every face of three or more corners into triangles; with copies,
// each corner's vertex is the copy of its file vertex with the corner's
// normal. False when the budget refuses a copy.
bool BuildTriangles(const FaceList& faces, const MeshExtras& extras, DWORD triangles, NormalCopies* copies,
                    LoadedMesh& out) {
  out.Indices.reserve(size_t(triangles) * 3);
  out.Attributes.reserve(triangles);
  const std::vector<DWORD>& materials = extras.FaceMaterials;
  std::vector<DWORD> vertex;
  for (size_t f = 0; f < faces.Count(); ++f) {
    const DWORD count = faces.Size(f);
    if (count < 3) continue;
    const DWORD* corners = faces.Of(f);
    DWORD attribute = materials.empty() ? 0 : materials[std::min(f, materials.size() - 1)];
    vertex.assign(corners, corners + count);
    if (copies) {
      const DWORD* normalOf = extras.FaceNormals.Of(f);
      for (DWORD k = 0; k < count; ++k)
        if ((vertex[k] = copies->WithNormal(corners[k], extras.Normals[normalOf[k]])) == NormalCopies::kNone)
          return false;
    }
    for (DWORD k = 1; k + 1 < count; ++k) {  // a fan from the first corner
      out.Indices.insert(out.Indices.end(), {vertex[0], vertex[k], vertex[k + 1]});
      out.Attributes.push_back(attribute);
    }
  }
  return true;
}

// Texture coordinates, colours and skin weights given by file vertex go to
// every copy of that vertex (copies null: there are none). False when the
// budget refuses them.
bool SpreadOverCopies(const MeshExtras& extras, DWORD fileVertices, const NormalCopies* copies, LoadedMesh& out,
                      xfile::BudgetHold& hold) {
  const size_t total = out.Positions.size();
  auto fileVertexOf = [&](size_t v) { return copies ? copies->FileVertexOf(v) : DWORD(v); };
  if (out.HasTexCoords) {
    if (!hold.Take(total * sizeof(D3DXVECTOR2))) return false;
    out.TexCoords.assign(total, D3DXVECTOR2(0, 0));
    for (size_t v = 0; v < total; ++v) {
      const DWORD fileVertex = fileVertexOf(v);
      if (fileVertex < extras.TexCoords.size()) out.TexCoords[v] = extras.TexCoords[fileVertex];
    }
  }
  if (out.HasColours) {
    if (!hold.Take((uint64_t(fileVertices) + total) * sizeof(DWORD))) return false;
    std::vector<DWORD> fileColours(fileVertices, 0xFFFFFFFF);
    for (auto& [index, colour] : extras.Colours)
      if (index < fileVertices) fileColours[index] = colour;
    out.Colours.resize(total);
    for (size_t v = 0; v < total; ++v) out.Colours[v] = fileColours[fileVertexOf(v)];
  }
  // Each entry of a bone applies to every copy of its vertex: a vertex
  // named often and copied often multiplies, so the whole is weighed first.
  uint64_t entries = 0;
  for (const LoadedBone& fileBone : extras.Bones)
    for (DWORD v : fileBone.Vertices) entries += copies ? copies->VerticesOf(v) : 1;
  if (!hold.Take(entries * (sizeof(DWORD) + sizeof(float)) + extras.Bones.size() * sizeof(LoadedBone))) return false;
  for (const LoadedBone& fileBone : extras.Bones) {
    LoadedBone bone;
    bone.Name = fileBone.Name;
    bone.Offset = fileBone.Offset;
    for (size_t k = 0; k < fileBone.Vertices.size(); ++k)
      for (DWORD v = fileBone.Vertices[k]; v != NormalCopies::kNone; v = copies ? copies->NextCopy(v) : NormalCopies::kNone) {
        bone.Vertices.push_back(v);
        bone.Weights.push_back(fileBone.Weights[k]);
      }
    out.Bones.push_back(std::move(bone));
  }
  return true;
}

}  // namespace

const GUID* TypeOf(IDirectXFileData* data) {
  const GUID* type = nullptr;
  return SUCCEEDED(data->GetType(&type)) ? type : nullptr;
}

LoadedMaterial DefaultMaterial() {
  LoadedMaterial m;
  m.Material.Diffuse = {1, 1, 1, 1};
  return m;
}

DWORD LoadedMesh::Fvf() const {
  return D3DFVF_XYZ | (HasNormals ? D3DFVF_NORMAL : 0) | (HasColours ? D3DFVF_DIFFUSE : 0) |
         (HasTexCoords ? D3DFVF_TEX1 : 0);
}

MeshImage LoadedMesh::ToImage(DWORD fvf) const {
  MeshImage image;
  image.Fvf = fvf;
  VertexLayout l = LayoutOf(fvf);
  image.Vertices.assign(Positions.size() * l.Stride, 0);
  for (size_t v = 0; v < Positions.size(); ++v) {
    uint8_t* p = &image.Vertices[v * l.Stride];
    std::memcpy(p, &Positions[v], 12);
    if (l.Normal >= 0 && HasNormals) std::memcpy(p + l.Normal, &Normals[v], 12);
    if (l.Diffuse >= 0) {
      DWORD colour = HasColours ? Colours[v] : 0xFFFFFFFF;
      std::memcpy(p + l.Diffuse, &colour, 4);
    }
    if (l.TexCount > 0 && HasTexCoords) std::memcpy(p + l.TexOffset[0], &TexCoords[v], 8);
  }
  image.Indices = Indices;
  image.Attributes = Attributes;
  return image;
}

HRESULT ReadMeshObject(IDirectXFileData* data, LoadedMesh& out, xfile::BudgetHold& hold) {
  out = LoadedMesh();
  DWORD size;
  void* p;
  if (!data || FAILED(data->GetData(nullptr, &size, &p))) return D3DXERR_INVALIDDATA;
  DataCursor c(p, size);
  if (!ReadArray(c, out.Positions)) return D3DXERR_INVALIDDATA;
  const DWORD fileVertices = DWORD(out.Positions.size());
  FaceList faces;
  DWORD faceCount;
  if (!c.Dword(faceCount) || !ReadFaces(c, faceCount, faces)) return D3DXERR_INVALIDDATA;
  if (!hold.Take(HeapBytes(out.Positions) + HeapBytes(faces.Start) + HeapBytes(faces.Corners))) return E_OUTOFMEMORY;
  for (DWORD i : faces.Corners)
    if (i >= fileVertices) return D3DXERR_INVALIDDATA;

  MeshExtras extras;
  HRESULT hr = ReadMeshChildren(data, fileVertices, extras, out, hold);
  if (FAILED(hr)) return hr;

  DWORD triangles = 0;
  for (size_t f = 0; f < faces.Count(); ++f)
    if (faces.Size(f) >= 3) triangles += faces.Size(f) - 2;
  if (fileVertices == 0 || triangles == 0) return D3DXERR_LOADEDMESHASNODATA;
  for (DWORD m : extras.FaceMaterials)
    if (m >= extras.MaterialCount) return D3DXERR_INVALIDDATA;

  out.HasNormals = NormalsFitFaces(extras, faces);
  out.HasTexCoords = !extras.TexCoords.empty();
  out.HasColours = !extras.Colours.empty();
  if (!hold.Take(uint64_t(triangles) * 4 * sizeof(DWORD) + (out.HasNormals ? uint64_t(fileVertices) * 28 : 0)))
    return E_OUTOFMEMORY;
  if (!out.HasNormals) {
    BuildTriangles(faces, extras, triangles, nullptr, out);
    return SpreadOverCopies(extras, fileVertices, nullptr, out, hold) ? D3D_OK : E_OUTOFMEMORY;
  }
  NormalCopies copies(out.Positions, out.Normals, hold);
  if (!BuildTriangles(faces, extras, triangles, &copies, out)) return E_OUTOFMEMORY;
  return SpreadOverCopies(extras, fileVertices, &copies, out, hold) ? D3D_OK : E_OUTOFMEMORY;
}

}  // namespace d3dx
