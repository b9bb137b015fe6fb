// The skin-mesh loader on every Mesh object of a file read from memory,
// wherever it sits among the frames: bone names and offsets, influences,
// and the blended mesh the models draw.
#include <d3dx8.h>
#include <dxfile.h>

#include <cstring>
#include <vector>

#include "tests/support/StubDevice.h"
#include "fuzz/FuzzTarget.h"

namespace {

// Checks that the skin's buffers agree with its bone count, then reads every bone's influences and
// builds the blended and original meshes.
void UseSkin(ID3DXSkinMesh* skin, ID3DXBuffer* adjacency, ID3DXBuffer* names, ID3DXBuffer* offsets) {
  DWORD bones = skin->GetNumBones();
  FUZZ_CHECK(names && offsets);
  FUZZ_CHECK(names->GetBufferSize() >= bones * sizeof(char*));
  // Exactly one matrix per bone; for example, 3 bones need 192 bytes.
  FUZZ_CHECK(offsets->GetBufferSize() == bones * sizeof(D3DXMATRIX));
  auto* table = static_cast<char**>(names->GetBufferPointer());
  for (DWORD i = 0; i < bones; ++i) FUZZ_CHECK(std::strlen(table[i]) < names->GetBufferSize());
  for (DWORD i = 0; i < bones; ++i) {
    DWORD count = skin->GetNumBoneInfluences(i);
    // The extra slot keeps the vectors from being empty, so data() is never null even when a bone
    // has no influences.
    std::vector<DWORD> vertices(count + 1);  // never empty: the call takes no null arrays
    std::vector<float> weights(count + 1);
    FUZZ_CHECK(SUCCEEDED(skin->GetBoneInfluence(i, vertices.data(), weights.data())));
    // Every influenced vertex must be an index within the skin's vertices.
    for (DWORD k = 0; k < count; ++k) FUZZ_CHECK(vertices[k] < skin->GetNumVertices());
  }
  DWORD most = 0;
  // Both calls write into most, and the values are not used.
  skin->GetMaxVertexInfluences(&most);
  skin->GetMaxFaceInfluences(&most);
  DWORD combinations = 0;
  ID3DXBuffer* combinationTable = nullptr;
  ID3DXMesh* blended = nullptr;
  // A load without adjacency passes null here rather than a dangling pointer.
  const DWORD* faces = adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr;
  if (SUCCEEDED(skin->ConvertToBlendedMesh(D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, faces, nullptr, &combinations,
                                           &combinationTable, nullptr, nullptr, &blended))) {
    // Success must give the table with at least one entry per combination, and each combination is
    // drawn as its own subset.
    FUZZ_CHECK(combinationTable && blended);
    FUZZ_CHECK(combinationTable->GetBufferSize() >= combinations * sizeof(D3DXBONECOMBINATION));
    for (DWORD i = 0; i < combinations; ++i) blended->DrawSubset(i);
    combinationTable->Release();
    blended->Release();
  }
  ID3DXMesh* original = nullptr;
  if (SUCCEEDED(skin->GetOriginalMesh(&original))) original->Release();
}

// Walks one data object: a Mesh is loaded as a skin and not descended into, a Frame has its
// children walked recursively down to depth 64 so that deep nesting cannot exhaust the stack, and
// any other type is skipped.
void LoadMeshes(stub::Device& device, IDirectXFileData* data, int depth) {
  const GUID* type = nullptr;
  if (FAILED(data->GetType(&type)) || !type) return;
  if (*type == TID_D3DRMMesh) {
    ID3DXBuffer *adjacency = nullptr, *materials = nullptr, *names = nullptr, *offsets = nullptr;
    DWORD count = 0;
    ID3DXSkinMesh* skin = nullptr;
    if (SUCCEEDED(D3DXLoadSkinMeshFromXof(data, 0, &device, &adjacency, &materials, &count, &names, &offsets, &skin))) {
      FUZZ_CHECK(skin && materials);
      FUZZ_CHECK(materials->GetBufferSize() >= count * sizeof(D3DXMATERIAL));
      UseSkin(skin, adjacency, names, offsets);
      skin->Release();
      // Adjacency may be absent on success, so each buffer is released only when set.
      for (ID3DXBuffer* buffer : {adjacency, materials, names, offsets})
        if (buffer) buffer->Release();
    } else {
      // A failed load must leave every output unset.
      FUZZ_CHECK(!skin && !adjacency && !materials && !names && !offsets && count == 0);
    }
    return;
  }
  if (*type != TID_D3DRMFrame || depth > 64) return;
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(data->GetNextObject(&child)) && child) {
    IDirectXFileData* childData = nullptr;
    // Children that do not expose IDirectXFileData are released without being visited.
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&childData)))) {
      LoadMeshes(device, childData, depth + 1);
      childData->Release();
    }
    child->Release();
  }
}

}  // namespace

PELMORA_FUZZ_TARGET(d3dx_skin) {
  // The memory descriptor holds the length as a DWORD, so longer inputs are skipped.
  if (size > 0xFFFFFFFFu) return;
  stub::Device device;
  device.textureResult = D3D_OK;  // textures in memory
  IDirectXFile* file = nullptr;
  FUZZ_CHECK(SUCCEEDED(DirectXFileCreate(&file)));
  // Without the standard templates registered, Mesh and Frame objects would not parse.
  FUZZ_CHECK(SUCCEEDED(file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES)));
  DXFILELOADMEMORY memory{const_cast<uint8_t*>(data), DWORD(size)};
  IDirectXFileEnumObject* objects = nullptr;
  if (SUCCEEDED(file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects))) {
    IDirectXFileData* object = nullptr;
    // Each top-level object starts its walk at depth 0; the loop ends at the first failure or at a
    // null object.
    while (SUCCEEDED(objects->GetNextDataObject(&object)) && object) {
      LoadMeshes(device, object, 0);
      object->Release();
    }
    objects->Release();
  }
  file->Release();
}
