// Loading meshes, materials and skin weights from .x data objects.
#include <cstring>
#include <functional>

#include "D3DXMeshLoader.h"

namespace d3dx {

namespace {

// Bounds-checked reading of an object's data.
class DataCursor {
 public:
  DataCursor(const void* data, DWORD size) : p_(static_cast<const uint8_t*>(data)), left_(data ? size : 0) {}
  bool Dword(DWORD& out) { return Bytes(&out, 4); }
  bool Float(float& out) { return Bytes(&out, 4); }
  bool Vector(D3DXVECTOR3& out) { return Bytes(&out, 12); }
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

const GUID* TypeOf(IDirectXFileData* d) {
  const GUID* type = nullptr;
  return SUCCEEDED(d->GetType(&type)) ? type : nullptr;
}

// The child data objects, references resolved.
std::vector<IDirectXFileData*> Children(IDirectXFileData* data) {
  std::vector<IDirectXFileData*> out;
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(data->GetNextObject(&child)) && child) {
    IDirectXFileData* d = nullptr;
    IDirectXFileDataReference* ref = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&d))) {
      out.push_back(d);
    } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, (void**)&ref))) {
      if (SUCCEEDED(ref->Resolve(&d))) out.push_back(d);
      ref->Release();
    }
    child->Release();
  }
  return out;
}

void ReleaseAll(std::vector<IDirectXFileData*>& objects) {
  for (IDirectXFileData* d : objects) d->Release();
  objects.clear();
}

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
  std::vector<IDirectXFileData*> children = Children(data);
  for (IDirectXFileData* child : children) {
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
  ReleaseAll(children);
  return D3D_OK;
}

LoadedMaterial DefaultMaterial() {
  LoadedMaterial m;
  m.Material.Diffuse = {1, 1, 1, 1};
  return m;
}

}  // namespace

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

HRESULT ReadMeshObject(IDirectXFileData* data, LoadedMesh& out) {
  out = LoadedMesh();
  DWORD size;
  void* p;
  if (!data || FAILED(data->GetData(nullptr, &size, &p))) return D3DXERR_INVALIDDATA;
  DataCursor c(p, size);
  DWORD nVertices, nFaces;
  if (!c.Dword(nVertices) || !c.Holds(nVertices, 12)) return D3DXERR_INVALIDDATA;
  // The file's vertices come first; copies for second normals follow.
  out.Positions.resize(nVertices);
  c.Bytes(out.Positions.data(), size_t(nVertices) * 12);
  FaceList faces;
  if (!c.Dword(nFaces) || !ReadFaces(c, nFaces, faces)) return D3DXERR_INVALIDDATA;
  for (DWORD i : faces.Corners)
    if (i >= nVertices) return D3DXERR_INVALIDDATA;

  std::vector<D3DXVECTOR3> normals;
  FaceList faceNormals;
  std::vector<D3DXVECTOR2> texCoords;
  std::vector<std::pair<DWORD, DWORD>> colours;
  std::vector<DWORD> faceMaterials;
  DWORD nMaterials = 0;
  struct RawBone {
    std::string Name;
    std::vector<DWORD> Vertices;
    std::vector<float> Weights;
    D3DXMATRIX Offset;
  };
  std::vector<RawBone> rawBones;

  std::vector<IDirectXFileData*> children = Children(data);
  HRESULT result = D3D_OK;
  for (IDirectXFileData* child : children) {
    const GUID* type = TypeOf(child);
    DWORD childSize;
    void* childData;
    if (!type || FAILED(child->GetData(nullptr, &childSize, &childData))) continue;
    DataCursor cc(childData, childSize);
    if (*type == TID_D3DRMMeshNormals) {
      DWORD n, nf;
      if (!cc.Dword(n) || !cc.Holds(n, 12)) continue;
      normals.resize(n);
      cc.Bytes(normals.data(), size_t(n) * 12);
      if (!cc.Dword(nf) || !ReadFaces(cc, nf, faceNormals)) normals.clear();
    } else if (*type == TID_D3DRMMeshTextureCoords) {
      DWORD n;
      if (!cc.Dword(n) || !cc.Holds(n, 8)) continue;
      texCoords.resize(n);
      cc.Bytes(texCoords.data(), size_t(n) * 8);
    } else if (*type == TID_D3DRMMeshVertexColors) {
      DWORD n;
      if (!cc.Dword(n) || !cc.Holds(n, 20)) continue;
      for (DWORD k = 0; k < n; ++k) {
        DWORD index = 0;
        float rgba[4] = {0, 0, 0, 0};
        cc.Dword(index);
        cc.Bytes(rgba, 16);
        colours.push_back({index, DWORD(D3DXCOLOR(rgba[0], rgba[1], rgba[2], rgba[3]))});
      }
    } else if (*type == TID_D3DRMMeshMaterialList) {
      DWORD nIndexes;
      if (!cc.Dword(nMaterials) || !cc.Dword(nIndexes) || !cc.Holds(nIndexes, 4)) {
        result = D3DXERR_INVALIDDATA;
        break;
      }
      faceMaterials.resize(nIndexes);
      cc.Bytes(faceMaterials.data(), size_t(nIndexes) * 4);
      out.HasMaterialList = true;
      std::vector<IDirectXFileData*> materials = Children(child);
      for (IDirectXFileData* m : materials) {
        const GUID* mt = TypeOf(m);
        if (!mt || *mt != TID_D3DRMMaterial || out.Materials.size() >= nMaterials) continue;
        LoadedMaterial lm;
        if (SUCCEEDED(ReadMaterial(m, lm))) out.Materials.push_back(lm);
      }
      ReleaseAll(materials);
      // Materials the list counts but does not give are defaults. A count
      // beyond both what the list gives and what its faces could use backs
      // nothing: it would make up to 2^32 of them.
      if (nMaterials > out.Materials.size() && nMaterials > nIndexes) {
        result = D3DXERR_INVALIDDATA;
        break;
      }
      while (out.Materials.size() < nMaterials) out.Materials.push_back(DefaultMaterial());
    } else if (*type == DXFILEOBJ_SkinWeights) {
      RawBone bone;
      const char* name = nullptr;
      DWORD n;
      if (!cc.Pointer(name) || !cc.Dword(n) || !cc.Holds(n, 8)) {
        result = D3DXERR_INVALIDDATA;
        break;
      }
      bone.Name = name ? name : "";
      bone.Vertices.resize(n);
      bone.Weights.resize(n);
      cc.Bytes(bone.Vertices.data(), size_t(n) * 4);
      cc.Bytes(bone.Weights.data(), size_t(n) * 4);
      if (!cc.Bytes(&bone.Offset, 64)) {
        result = D3DXERR_INVALIDDATA;
        break;
      }
      for (DWORD v : bone.Vertices)
        if (v >= nVertices) result = D3DXERR_INVALIDDATA;
      if (FAILED(result)) break;
      rawBones.push_back(std::move(bone));
    }
  }
  ReleaseAll(children);
  if (FAILED(result)) return result;

  DWORD triangles = 0;
  for (size_t f = 0; f < faces.Count(); ++f)
    if (faces.Size(f) >= 3) triangles += faces.Size(f) - 2;
  if (nVertices == 0 || triangles == 0) return D3DXERR_LOADEDMESHASNODATA;

  // Per-corner normals are used only when they match the faces exactly.
  bool useNormals = !normals.empty() && faceNormals.Count() == faces.Count();
  for (size_t f = 0; useNormals && f < faces.Count(); ++f)
    if (faceNormals.Size(f) != faces.Size(f)) useNormals = false;
  for (size_t k = 0; useNormals && k < faceNormals.Corners.size(); ++k)
    if (faceNormals.Corners[k] >= normals.size()) useNormals = false;
  for (DWORD m : faceMaterials)
    if (m >= nMaterials) return D3DXERR_INVALIDDATA;

  out.HasNormals = useNormals;
  out.HasTexCoords = !texCoords.empty();
  out.HasColours = !colours.empty();
  std::vector<DWORD> fileVertexOf(nVertices);
  for (DWORD v = 0; v < nVertices; ++v) fileVertexOf[v] = v;
  // Vertices that get a second normal are copied; the copies of one file
  // vertex are chained through nextCopy (none: ~0u).
  std::vector<bool> normalSet;
  std::vector<DWORD> nextCopy;
  if (useNormals) {
    out.Normals.assign(nVertices, D3DXVECTOR3(0, 0, 0));
    normalSet.assign(nVertices, false);
    nextCopy.assign(nVertices, ~0u);
  }
  auto vertexFor = [&](DWORD fileVertex, const D3DXVECTOR3& normal) -> DWORD {
    if (!normalSet[fileVertex]) {
      normalSet[fileVertex] = true;
      out.Normals[fileVertex] = normal;
      return fileVertex;
    }
    DWORD last = fileVertex;
    for (DWORD v = fileVertex; v != ~0u; v = nextCopy[v]) {
      if (out.Normals[v] == normal) return v;
      last = v;
    }
    DWORD created = DWORD(out.Positions.size());
    D3DXVECTOR3 position = out.Positions[fileVertex];
    out.Positions.push_back(position);
    out.Normals.push_back(normal);
    fileVertexOf.push_back(fileVertex);
    nextCopy.push_back(~0u);
    nextCopy[last] = created;
    return created;
  };
  out.Indices.reserve(size_t(triangles) * 3);
  out.Attributes.reserve(triangles);
  std::vector<DWORD> vertex;
  for (size_t f = 0; f < faces.Count(); ++f) {
    const DWORD count = faces.Size(f);
    if (count < 3) continue;
    const DWORD* corners = faces.Of(f);
    DWORD attribute = faceMaterials.empty() ? 0 : faceMaterials[std::min(f, faceMaterials.size() - 1)];
    vertex.assign(corners, corners + count);
    if (useNormals) {
      const DWORD* normalOf = faceNormals.Of(f);
      for (DWORD k = 0; k < count; ++k) vertex[k] = vertexFor(corners[k], normals[normalOf[k]]);
    }
    for (DWORD k = 1; k + 1 < count; ++k) {  // a fan from the first corner
      out.Indices.insert(out.Indices.end(), {vertex[0], vertex[k], vertex[k + 1]});
      out.Attributes.push_back(attribute);
    }
  }
  size_t total = out.Positions.size();
  if (out.HasTexCoords) {
    out.TexCoords.assign(total, D3DXVECTOR2(0, 0));
    for (size_t v = 0; v < total; ++v)
      if (fileVertexOf[v] < texCoords.size()) out.TexCoords[v] = texCoords[fileVertexOf[v]];
  }
  if (out.HasColours) {
    std::vector<DWORD> fileColours(nVertices, 0xFFFFFFFF);
    for (auto& [index, colour] : colours)
      if (index < nVertices) fileColours[index] = colour;
    out.Colours.resize(total);
    for (size_t v = 0; v < total; ++v) out.Colours[v] = fileColours[fileVertexOf[v]];
  }
  // Skin weights name file vertices; every copy of a vertex follows it.
  for (RawBone& raw : rawBones) {
    LoadedBone bone;
    bone.Name = raw.Name;
    bone.Offset = raw.Offset;
    for (size_t k = 0; k < raw.Vertices.size(); ++k)
      for (DWORD v = raw.Vertices[k]; v != ~0u; v = useNormals ? nextCopy[v] : ~0u) {
        bone.Vertices.push_back(v);
        bone.Weights.push_back(raw.Weights[k]);
      }
    out.Bones.push_back(std::move(bone));
  }
  return D3D_OK;
}

HRESULT MakeMaterialBuffer(const std::vector<LoadedMaterial>& materials, ID3DXBuffer** out) {
  size_t bytes = materials.size() * sizeof(D3DXMATERIAL);
  for (const LoadedMaterial& m : materials)
    if (m.HasTexture) bytes += m.Texture.size() + 1;
  HRESULT hr = D3DXCreateBuffer(DWORD(bytes), out);
  if (FAILED(hr)) return hr;
  if (materials.empty()) return D3D_OK;
  auto* entries = static_cast<D3DXMATERIAL*>((*out)->GetBufferPointer());
  char* names = reinterpret_cast<char*>(entries + materials.size());
  for (size_t i = 0; i < materials.size(); ++i) {
    entries[i].MatD3D = materials[i].Material;
    entries[i].pTextureFilename = nullptr;
    if (materials[i].HasTexture) {
      std::memcpy(names, materials[i].Texture.c_str(), materials[i].Texture.size() + 1);
      entries[i].pTextureFilename = names;
      names += materials[i].Texture.size() + 1;
    }
  }
  return D3D_OK;
}

HRESULT MakeAdjacencyBuffer(const MeshImage& image, ID3DXBuffer** out) {
  std::vector<DWORD> adjacency = ComputeAdjacency(image, 0.0f);
  HRESULT hr = D3DXCreateBuffer(DWORD(adjacency.size() * sizeof(DWORD)), out);
  if (SUCCEEDED(hr) && !adjacency.empty())
    std::memcpy((*out)->GetBufferPointer(), adjacency.data(), adjacency.size() * sizeof(DWORD));
  return hr;
}

namespace {

// Hands out the mesh's buffers; on failure every output is null.
HRESULT FinishLoad(const LoadedMesh& loaded, const std::vector<LoadedMaterial>& materials, DWORD options,
                   IDirect3DDevice8* device, ID3DXBuffer** adjacency, ID3DXBuffer** materialBuffer,
                   DWORD* numMaterials, ID3DXMesh** mesh) {
  MeshImage image = loaded.ToImage(loaded.Fvf());
  HRESULT hr = BuildMesh(image, options, device, mesh);
  if (FAILED(hr)) return hr;
  if (adjacency && FAILED(hr = MakeAdjacencyBuffer(image, adjacency))) {
    SAFE_RELEASE(*mesh);
    return hr;
  }
  if (materialBuffer && FAILED(hr = MakeMaterialBuffer(materials, materialBuffer))) {
    SAFE_RELEASE(*mesh);
    if (adjacency) SAFE_RELEASE(*adjacency);
    return hr;
  }
  if (numMaterials) *numMaterials = DWORD(materials.size());
  return D3D_OK;
}

void ClearOutputs(ID3DXBuffer** adjacency, ID3DXBuffer** materials, DWORD* numMaterials) {
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (numMaterials) *numMaterials = 0;
}

}  // namespace

}  // namespace d3dx

using namespace d3dx;

HRESULT WINAPI D3DXLoadMeshFromXof(LPDIRECTXFILEDATA xofMesh, DWORD options, LPDIRECT3DDEVICE8 device,
                                   LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* numMaterials,
                                   LPD3DXMESH* mesh) {
  ClearOutputs(adjacency, materials, numMaterials);
  if (!mesh || !xofMesh || !device) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  LoadedMesh loaded;
  HRESULT hr = ReadMeshObject(xofMesh, loaded);
  if (FAILED(hr)) return hr;
  return FinishLoad(loaded, loaded.Materials, options, device, adjacency, materials, numMaterials, mesh);
}

HRESULT WINAPI D3DXLoadSkinMeshFromXof(LPDIRECTXFILEDATA xofMesh, DWORD options, LPDIRECT3DDEVICE8 device,
                                       LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* numMaterials,
                                       LPD3DXBUFFER* boneNames, LPD3DXBUFFER* boneTransforms,
                                       LPD3DXSKINMESH* skinMesh) {
  ClearOutputs(adjacency, materials, numMaterials);
  if (boneNames) *boneNames = nullptr;
  if (boneTransforms) *boneTransforms = nullptr;
  if (!skinMesh || !xofMesh || !device) return D3DERR_INVALIDCALL;
  *skinMesh = nullptr;
  LoadedMesh loaded;
  HRESULT hr = ReadMeshObject(xofMesh, loaded);
  if (FAILED(hr)) return hr;
  ID3DXMesh* original = nullptr;
  hr = FinishLoad(loaded, loaded.Materials, options, device, adjacency, materials, numMaterials, &original);
  if (FAILED(hr)) return hr;
  // Names: a table of pointers followed by the strings, in one buffer.
  size_t nameBytes = loaded.Bones.size() * sizeof(char*);
  for (const LoadedBone& b : loaded.Bones) nameBytes += b.Name.size() + 1;
  ID3DXBuffer* names = nullptr;
  ID3DXBuffer* offsets = nullptr;
  D3DXCreateBuffer(DWORD(nameBytes), &names);
  D3DXCreateBuffer(DWORD(loaded.Bones.size() * sizeof(D3DXMATRIX)), &offsets);
  if (!loaded.Bones.empty()) {
    auto** table = static_cast<char**>(names->GetBufferPointer());
    char* text = reinterpret_cast<char*>(table + loaded.Bones.size());
    auto* matrices = static_cast<D3DXMATRIX*>(offsets->GetBufferPointer());
    for (size_t i = 0; i < loaded.Bones.size(); ++i) {
      table[i] = text;
      std::memcpy(text, loaded.Bones[i].Name.c_str(), loaded.Bones[i].Name.size() + 1);
      text += loaded.Bones[i].Name.size() + 1;
      matrices[i] = loaded.Bones[i].Offset;
    }
  }
  hr = CreateSkinMesh(original, std::move(loaded.Bones), skinMesh);
  original->Release();
  if (FAILED(hr)) {
    names->Release();
    offsets->Release();
    if (adjacency) SAFE_RELEASE(*adjacency);
    if (materials) SAFE_RELEASE(*materials);
    if (numMaterials) *numMaterials = 0;
    return hr;
  }
  if (boneNames) *boneNames = names;
  else names->Release();
  if (boneTransforms) *boneTransforms = offsets;
  else offsets->Release();
  return D3D_OK;
}

namespace {

// Collects every Mesh below a data object with its frames' combined matrix.
void CollectMeshes(IDirectXFileData* data, const D3DXMATRIX& parent, std::vector<LoadedMesh>& meshes) {
  const GUID* type = TypeOf(data);
  if (!type) return;
  if (*type == TID_D3DRMMesh) {
    LoadedMesh m;
    if (FAILED(ReadMeshObject(data, m))) return;  // a broken mesh does not spoil the others
    D3DXMATRIX normalMatrix, inverse;
    if (D3DXMatrixInverse(&inverse, nullptr, &parent)) D3DXMatrixTranspose(&normalMatrix, &inverse);
    else normalMatrix = parent;
    for (D3DXVECTOR3& p : m.Positions) D3DXVec3TransformCoord(&p, &p, &parent);
    for (D3DXVECTOR3& n : m.Normals) {
      D3DXVec3TransformNormal(&n, &n, &normalMatrix);
      D3DXVec3Normalize(&n, &n);
    }
    meshes.push_back(std::move(m));
    return;
  }
  if (*type != TID_D3DRMFrame) return;
  // Frame children only; references to objects elsewhere are not followed.
  std::vector<IDirectXFileData*> children;
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(data->GetNextObject(&child)) && child) {
    IDirectXFileData* d = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&d))) children.push_back(d);
    child->Release();
  }
  D3DXMATRIX local;
  D3DXMatrixIdentity(&local);
  for (IDirectXFileData* c : children) {
    const GUID* ct = TypeOf(c);
    DWORD size;
    void* p;
    if (ct && *ct == TID_D3DRMFrameTransformMatrix && SUCCEEDED(c->GetData(nullptr, &size, &p)) && size >= 64)
      std::memcpy(&local, p, 64);
  }
  D3DXMATRIX world = local * parent;
  for (IDirectXFileData* c : children) CollectMeshes(c, world, meshes);
  ReleaseAll(children);
}

// Both loaders: source and loadOptions as CreateEnumObject takes them.
HRESULT LoadMergedMesh(void* source, DXFILELOADOPTIONS loadOptions, DWORD options, IDirect3DDevice8* device,
                       ID3DXBuffer** adjacency, ID3DXBuffer** materials, DWORD* numMaterials, ID3DXMesh** mesh) {
  IDirectXFile* file = nullptr;
  HRESULT hr = DirectXFileCreate(&file);
  if (FAILED(hr)) return hr;
  IDirectXFileEnumObject* objects = nullptr;
  hr = file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
  if (SUCCEEDED(hr)) hr = file->CreateEnumObject(source, loadOptions, &objects);
  if (FAILED(hr)) {
    file->Release();
    return hr;
  }
  std::vector<LoadedMesh> meshes;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  IDirectXFileData* data = nullptr;
  while (SUCCEEDED(objects->GetNextDataObject(&data)) && data) {
    CollectMeshes(data, identity, meshes);
    data->Release();
  }
  objects->Release();
  file->Release();
  if (meshes.empty()) return D3DXERR_LOADEDMESHASNODATA;

  // One mesh: the union of the formats, materials one after the other.
  LoadedMesh merged;
  for (const LoadedMesh& m : meshes) {
    merged.HasNormals |= m.HasNormals;
    merged.HasTexCoords |= m.HasTexCoords;
    merged.HasColours |= m.HasColours;
  }
  for (LoadedMesh& m : meshes) {
    DWORD base = DWORD(merged.Positions.size());
    DWORD firstMaterial = DWORD(merged.Materials.size());
    if (!m.HasMaterialList && meshes.size() > 1) m.Materials.push_back(DefaultMaterial());
    merged.Materials.insert(merged.Materials.end(), m.Materials.begin(), m.Materials.end());
    size_t count = m.Positions.size();
    merged.Positions.insert(merged.Positions.end(), m.Positions.begin(), m.Positions.end());
    if (m.HasNormals) merged.Normals.insert(merged.Normals.end(), m.Normals.begin(), m.Normals.end());
    else merged.Normals.insert(merged.Normals.end(), count, D3DXVECTOR3(0, 0, 0));
    if (m.HasTexCoords) merged.TexCoords.insert(merged.TexCoords.end(), m.TexCoords.begin(), m.TexCoords.end());
    else merged.TexCoords.insert(merged.TexCoords.end(), count, D3DXVECTOR2(0, 0));
    if (m.HasColours) merged.Colours.insert(merged.Colours.end(), m.Colours.begin(), m.Colours.end());
    else merged.Colours.insert(merged.Colours.end(), count, 0xFFFFFFFF);
    for (uint32_t i : m.Indices) merged.Indices.push_back(i + base);
    for (DWORD a : m.Attributes) merged.Attributes.push_back(a + firstMaterial);
  }
  return FinishLoad(merged, merged.Materials, options, device, adjacency, materials, numMaterials, mesh);
}

}  // namespace

HRESULT WINAPI D3DXLoadMeshFromX(LPCSTR fileName, DWORD options, LPDIRECT3DDEVICE8 device, LPD3DXBUFFER* adjacency,
                                 LPD3DXBUFFER* materials, DWORD* numMaterials, LPD3DXMESH* mesh) {
  ClearOutputs(adjacency, materials, numMaterials);
  if (!mesh || !fileName || !device) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  return LoadMergedMesh((void*)fileName, DXFILELOAD_FROMFILE, options, device, adjacency, materials, numMaterials,
                        mesh);
}

HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD sizeOfMemory, DWORD options, LPDIRECT3DDEVICE8 device,
                                         LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* numMaterials,
                                         LPD3DXMESH* mesh) {
  ClearOutputs(adjacency, materials, numMaterials);
  if (!mesh || !memory || !device) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  DXFILELOADMEMORY source{const_cast<void*>(memory), sizeOfMemory};
  return LoadMergedMesh(&source, DXFILELOAD_FROMMEMORY, options, device, adjacency, materials, numMaterials, mesh);
}
