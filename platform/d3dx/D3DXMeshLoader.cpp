// The D3DXLoad... calls: meshes, materials and skin weights from .x files and
// data objects, handed out in D3DX's buffers.
#include <cstring>

#include "D3DXMeshLoader.h"
#include "platform/xfile/ChildData.h"

namespace d3dx {

// Builds one buffer holding the D3DXMATERIAL array followed by the texture names, each
// NUL-terminated, with every pTextureFilename pointing into the same buffer. For two materials,
// one textured "a.bmp", the size is 2 * sizeof(D3DXMATERIAL) + 6.
HRESULT MakeMaterialBuffer(const std::vector<LoadedMaterial>& materials, ID3DXBuffer** out) {
  size_t bytes = materials.size() * sizeof(D3DXMATERIAL);
  for (const LoadedMaterial& m : materials)
    if (m.HasTexture) bytes += m.Texture.size() + 1;
  HRESULT hr = D3DXCreateBuffer(DWORD(bytes), out);
  if (FAILED(hr)) return hr;
  // With no materials the buffer is zero-sized, so its pointer is never written through.
  if (materials.empty()) return D3D_OK;
  auto* entries = static_cast<D3DXMATERIAL*>((*out)->GetBufferPointer());
  // The names begin straight after the last entry, which is the layout the size above counted.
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
  // Epsilon 0: only vertices at exactly equal positions count as shared when finding neighbours.
  std::vector<DWORD> adjacency = ComputeAdjacency(image, 0.0f);
  HRESULT hr = D3DXCreateBuffer(DWORD(adjacency.size() * sizeof(DWORD)), out);
  // An empty adjacency still yields a buffer, just a zero-sized one with nothing copied.
  if (SUCCEEDED(hr) && !adjacency.empty())
    std::memcpy((*out)->GetBufferPointer(), adjacency.data(), adjacency.size() * sizeof(DWORD));
  return hr;
}

namespace {

// Hands out the mesh's buffers; on failure every output is null. The mesh
// counts against the budget of hold, which counts the image while it lives.
HRESULT FinishLoad(const LoadedMesh& loaded, const std::vector<LoadedMaterial>& materials, DWORD options,
                   IDirect3DDevice8* device, ID3DXBuffer** adjacency, ID3DXBuffer** materialBuffer,
                   DWORD* numMaterials, ID3DXMesh** mesh, xfile::BudgetHold& hold) {
  // The budget is charged before the image exists, with 20 bytes per index and per position
  // reserved for adjacency only when it is asked for. For 100 positions of stride 24 that is 2400
  // vertex bytes.
  const uint64_t vertexBytes = uint64_t(loaded.Positions.size()) * LayoutOf(loaded.Fvf()).Stride;
  // The image, and the adjacency's edges and buffer when one is asked for.
  if (!hold.Take(vertexBytes + loaded.Indices.size() * sizeof(uint32_t) + loaded.Attributes.size() * sizeof(DWORD) +
                 (adjacency ? loaded.Indices.size() * 20 + loaded.Positions.size() * 20 : 0)))
    return E_OUTOFMEMORY;
  MeshImage image = loaded.ToImage(loaded.Fvf());
  // Passing the hold's budget makes the mesh, and meshes later made from it, count against the
  // same file.
  HRESULT hr = BuildMesh(image, options, device, mesh, hold.Budget());
  if (FAILED(hr)) return hr;
  // Each later failure releases what was already handed out, so the caller gets no partial result.
  if (adjacency && FAILED(hr = MakeAdjacencyBuffer(image, adjacency))) {
    SAFE_RELEASE(*mesh);
    return hr;
  }
  if (materialBuffer && FAILED(hr = MakeMaterialBuffer(materials, materialBuffer))) {
    SAFE_RELEASE(*mesh);
    if (adjacency) SAFE_RELEASE(*adjacency);
    return hr;
  }
  // The count is written only on success; ClearOutputs has already zeroed it.
  if (numMaterials) *numMaterials = DWORD(materials.size());
  return D3D_OK;
}

// Called before any argument check, so every early return leaves the optional outputs null or
// zero.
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
  // The mesh pointer is cleared only once it is known to be non-null.
  if (!mesh || !xofMesh || !device) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  // What is made from the object counts against its file's budget.
  xfile::BudgetHold hold(xfile::BudgetOf(xofMesh));
  LoadedMesh loaded;
  // Reads this one object only; nothing is merged and no frame transform is applied.
  HRESULT hr = ReadMeshObject(xofMesh, loaded, hold);
  if (FAILED(hr)) return hr;
  return FinishLoad(loaded, loaded.Materials, options, device, adjacency, materials, numMaterials, mesh, hold);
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
  xfile::BudgetHold hold(xfile::BudgetOf(xofMesh));
  LoadedMesh loaded;
  HRESULT hr = ReadMeshObject(xofMesh, loaded, hold);
  if (FAILED(hr)) return hr;
  // An intermediate mesh that CreateSkinMesh wraps; this function releases its own reference
  // whatever the outcome.
  ID3DXMesh* original = nullptr;
  hr = FinishLoad(loaded, loaded.Materials, options, device, adjacency, materials, numMaterials, &original, hold);
  if (FAILED(hr)) return hr;
  // Names: a table of pointers followed by the strings, in one buffer.
  size_t nameBytes = loaded.Bones.size() * sizeof(char*);
  for (const LoadedBone& b : loaded.Bones) nameBytes += b.Name.size() + 1;
  ID3DXBuffer* names = nullptr;
  ID3DXBuffer* offsets = nullptr;
  D3DXCreateBuffer(DWORD(nameBytes), &names);
  D3DXCreateBuffer(DWORD(loaded.Bones.size() * sizeof(D3DXMATRIX)), &offsets);
  // With no bones both buffers are zero-sized and nothing is written.
  if (!loaded.Bones.empty()) {
    auto** table = static_cast<char**>(names->GetBufferPointer());
    char* text = reinterpret_cast<char*>(table + loaded.Bones.size());
    auto* matrices = static_cast<D3DXMATRIX*>(offsets->GetBufferPointer());
    for (size_t i = 0; i < loaded.Bones.size(); ++i) {
      // Table entries point into the same buffer, so they stay valid only while it lives.
      table[i] = text;
      std::memcpy(text, loaded.Bones[i].Name.c_str(), loaded.Bones[i].Name.size() + 1);
      text += loaded.Bones[i].Name.size() + 1;
      // Offsets are stored in bone order, parallel to the name table.
      matrices[i] = loaded.Bones[i].Offset;
    }
  }
  // The bones are moved only after their names and offsets are copied out; moving earlier would
  // leave the loop above nothing to copy.
  hr = CreateSkinMesh(original, std::move(loaded.Bones), skinMesh);
  original->Release();
  // On failure the adjacency and material outputs already filled by FinishLoad are undone.
  if (FAILED(hr)) {
    names->Release();
    offsets->Release();
    if (adjacency) SAFE_RELEASE(*adjacency);
    if (materials) SAFE_RELEASE(*materials);
    if (numMaterials) *numMaterials = 0;
    return hr;
  }
  // Buffers the caller did not ask for are dropped; the bones themselves went to the skin mesh.
  if (boneNames) *boneNames = names;
  else names->Release();
  if (boneTransforms) *boneTransforms = offsets;
  else offsets->Release();
  return D3D_OK;
}

namespace {

// Collects every Mesh below a data object with its frames' combined matrix;
// false when the file's budget refuses them.
bool CollectMeshes(IDirectXFileData* data, const D3DXMATRIX& parent, std::vector<LoadedMesh>& meshes,
                   xfile::BudgetHold& hold) {
  const GUID* type = TypeOf(data);
  // An object without a type is skipped but does not stop the walk.
  if (!type) return true;
  if (*type == TID_D3DRMMesh) {
    LoadedMesh m;
    HRESULT hr = ReadMeshObject(data, m, hold);
    // Only a budget refusal ends the whole load; other read errors drop just this mesh.
    if (hr == E_OUTOFMEMORY) return false;
    if (FAILED(hr)) return true;  // a broken mesh does not spoil the others
    D3DXMATRIX normalMatrix, inverse;
    // Normals need the inverse transpose so non-uniform scale keeps them perpendicular; a singular
    // matrix falls back to the matrix itself.
    if (D3DXMatrixInverse(&inverse, nullptr, &parent)) D3DXMatrixTranspose(&normalMatrix, &inverse);
    else normalMatrix = parent;
    for (D3DXVECTOR3& p : m.Positions) D3DXVec3TransformCoord(&p, &p, &parent);
    for (D3DXVECTOR3& n : m.Normals) {
      D3DXVec3TransformNormal(&n, &n, &normalMatrix);
      // Renormalised because the normal matrix may change their length.
      D3DXVec3Normalize(&n, &n);
    }
    // The record itself and the room the list may grow by.
    if (!hold.Take(2 * sizeof(LoadedMesh))) return false;
    meshes.push_back(std::move(m));
    return true;
  }
  // Objects that are neither frames nor meshes are ignored along with their children.
  if (*type != TID_D3DRMFrame) return true;
  // Frame children only; references to objects elsewhere are not followed.
  xfile::ChildData children(data, xfile::ChildData::References::Skip);
  // Stays identity unless a transform child of at least 64 bytes appears; with several, the last
  // one wins.
  D3DXMATRIX local;
  D3DXMatrixIdentity(&local);
  for (IDirectXFileData* c : children) {
    const GUID* ct = TypeOf(c);
    DWORD size;
    void* p;
    if (ct && *ct == TID_D3DRMFrameTransformMatrix && SUCCEEDED(c->GetData(nullptr, &size, &p)) && size >= 64)
      std::memcpy(&local, p, 64);
  }
  // Row-vector order: the frame's own matrix applies first, then its parents'.
  D3DXMATRIX world = local * parent;
  for (IDirectXFileData* c : children)
    if (!CollectMeshes(c, world, meshes, hold)) return false;
  return true;
}

// Both loaders: source and loadOptions as CreateEnumObject takes them.
HRESULT LoadMergedMesh(void* source, DXFILELOADOPTIONS loadOptions, DWORD options, IDirect3DDevice8* device,
                       ID3DXBuffer** adjacency, ID3DXBuffer** materials, DWORD* numMaterials, ID3DXMesh** mesh) {
  IDirectXFile* file = nullptr;
  HRESULT hr = DirectXFileCreate(&file);
  if (FAILED(hr)) return hr;
  IDirectXFileEnumObject* objects = nullptr;
  // The standard templates must be registered before the enumerator can parse Mesh and Frame
  // objects.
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
  // Starts without a budget and takes the first one a top-level object reports; later objects keep
  // it.
  xfile::BudgetHold hold(nullptr);
  bool refused = false;
  // The loop ends on refusal, on the end of the objects, or on a failed enumeration step.
  while (!refused && SUCCEEDED(objects->GetNextDataObject(&data)) && data) {
    if (!hold.Budget()) {
      xfile::BudgetHold fileHold(xfile::BudgetOf(data));
      hold.Swap(fileHold);
    }
    refused = !CollectMeshes(data, identity, meshes, hold);
    data->Release();
  }
  objects->Release();
  file->Release();
  // A refusal is reported ahead of an empty result.
  if (refused) return E_OUTOFMEMORY;
  if (meshes.empty()) return D3DXERR_LOADEDMESHASNODATA;

  // One mesh: the union of the formats, materials one after the other.
  uint64_t mergedBytes = 0;
  // Charged as if every vertex carried normal, texture coordinate and colour, plus one spare
  // material per mesh for a possible default. 8 positions cost 8 * (24 + 8 + 4) = 288 bytes.
  for (const LoadedMesh& m : meshes)
    mergedBytes += m.Positions.size() * (2 * sizeof(D3DXVECTOR3) + sizeof(D3DXVECTOR2) + sizeof(DWORD)) +
                   m.Indices.size() * sizeof(uint32_t) + m.Attributes.size() * sizeof(DWORD) +
                   (m.Materials.size() + 1) * sizeof(LoadedMaterial);
  if (!hold.Take(mergedBytes)) return E_OUTOFMEMORY;
  LoadedMesh merged;
  // The merged format is the union, so a mesh lacking a component is padded below: zero normals,
  // zero texture coordinates, white colour.
  for (const LoadedMesh& m : meshes) {
    merged.HasNormals |= m.HasNormals;
    merged.HasTexCoords |= m.HasTexCoords;
    merged.HasColours |= m.HasColours;
  }
  for (LoadedMesh& m : meshes) {
    // Offsets rebase this mesh into the merged arrays. If the first mesh had 8 vertices and 2
    // materials, the second mesh's index 0 becomes 8 and its attribute 0 becomes 2.
    DWORD base = DWORD(merged.Positions.size());
    DWORD firstMaterial = DWORD(merged.Materials.size());
    // A mesh without a material list gets its own default entry for its attribute 0 when several
    // are merged; a lone mesh keeps none.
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
  return FinishLoad(merged, merged.Materials, options, device, adjacency, materials, numMaterials, mesh, hold);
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
  // The file interface takes a non-const pointer, so the caller's memory is passed without
  // copying.
  DXFILELOADMEMORY source{const_cast<void*>(memory), sizeOfMemory};
  return LoadMergedMesh(&source, DXFILELOAD_FROMMEMORY, options, device, adjacency, materials, numMaterials, mesh);
}
