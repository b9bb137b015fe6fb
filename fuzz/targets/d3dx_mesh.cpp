// D3DXLoadMeshFromX from memory, followed by what the static meshes do with
// the result: materials, sphere and box, conversion to the drawing format,
// the two optimisations, the managed copy, drawing and a ray test.
#include <d3dx8.h>

#include <cstring>
#include <vector>

#include "tests/support/StubDevice.h"
#include "fuzz/FuzzTarget.h"

namespace {

// The format every mesh is cloned to before optimising: position, normal and one set of texture
// coordinates.
constexpr DWORD kDrawFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

void UseMesh(stub::Device& device, ID3DXMesh* mesh, ID3DXBuffer* adjacency, DWORD materials) {
  BYTE* vertices = nullptr;
  FUZZ_CHECK(SUCCEEDED(mesh->LockVertexBuffer(0, &vertices)));
  D3DXVECTOR3 centre, min, max;
  float radius;
  D3DXComputeBoundingSphere(vertices, mesh->GetNumVertices(), mesh->GetFVF(), &centre, &radius);
  D3DXComputeBoundingBox(vertices, mesh->GetNumVertices(), mesh->GetFVF(), &min, &max);
  mesh->UnlockVertexBuffer();

  ID3DXMesh* working = nullptr;
  if (FAILED(mesh->CloneMeshFVF(mesh->GetOptions(), kDrawFvf, &device, &working))) return;
  // Three neighbour entries per face, the layout OptimizeInplace writes; for example, 100 faces
  // give 300 DWORDs.
  std::vector<DWORD> newAdjacency(size_t(working->GetNumFaces()) * 3);
  const DWORD* fileAdjacency = adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr;
  // The second pass reads the adjacency the first one wrote, so it only runs after the first
  // succeeds.
  if (SUCCEEDED(working->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, fileAdjacency,
                                         newAdjacency.data(), nullptr, nullptr)) &&
      SUCCEEDED(working->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                         newAdjacency.data(), nullptr, nullptr, nullptr))) {
    ID3DXMesh* managed = nullptr;
    // Keeps the working mesh's 32-bit index flag, so that the managed copy can hold as many
    // vertices.
    if (SUCCEEDED(working->CloneMeshFVF(D3DXMESH_MANAGED | (working->GetOptions() & D3DXMESH_32BIT), kDrawFvf,
                                        &device, &managed))) {
      // One subset is drawn for each material the file declared.
      for (DWORD i = 0; i < materials; ++i) managed->DrawSubset(i);
      // A fixed ray from z = -20 towards +z, slightly skewed, is used for the intersection test;
      // only the call itself matters, and its results are ignored.
      D3DXVECTOR3 origin(0, 0, -20), direction(0.01f, 0.02f, 1);
      BOOL hit = FALSE;
      DWORD face = 0;
      float u, v, distance;
      D3DXIntersect(managed, &origin, &direction, &hit, &face, &u, &v, &distance, nullptr, nullptr);
      managed->Release();
    }
  }
  working->Release();
}

}  // namespace

PELMORA_FUZZ_TARGET(d3dx_mesh) {
  // The loader takes the length as a DWORD, so longer inputs would be truncated and are skipped
  // instead.
  if (size > 0xFFFFFFFFu) return;
  stub::Device device;
  device.textureResult = D3D_OK;  // textures in memory
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  ID3DXMesh* mesh = nullptr;
  HRESULT hr = D3DXLoadMeshFromXInMemory(data, DWORD(size), D3DXMESH_SYSTEMMEM, &device, &adjacency, &materials,
                                         &count, &mesh);
  if (FAILED(hr)) {
    // A failed load must leave every output as it was set above.
    FUZZ_CHECK(!mesh && !adjacency && !materials && count == 0);
    return;
  }
  FUZZ_CHECK(mesh && adjacency && materials);
  // Three DWORDs per face; for example, 10 faces must give 120 bytes.
  FUZZ_CHECK(adjacency->GetBufferSize() == mesh->GetNumFaces() * 3 * sizeof(DWORD));
  FUZZ_CHECK(materials->GetBufferSize() >= count * sizeof(D3DXMATERIAL));
  const auto* entries = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  for (DWORD i = 0; i < count; ++i)
    if (entries[i].pTextureFilename) FUZZ_CHECK(std::strlen(entries[i].pTextureFilename) < materials->GetBufferSize());
  UseMesh(device, mesh, adjacency, count);
  mesh->Release();
  adjacency->Release();
  materials->Release();
}
