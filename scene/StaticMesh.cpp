#include "scene/StaticMesh.h"

#include <new>

#include "scene/BuildBudget.h"
#include "scene/MeshPreparation.h"
#include "scene/ResourcePath.h"
#include "scene/TextureCache.h"

HRESULT StaticMesh::Load(IDirect3DDevice8* device, const std::string& fileName) {
  Release();
  ID3DXMesh* working = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materialBuffer = nullptr;
  HRESULT hr = S_OK;
  try {
    FilePath = ResolveResourcePath(fileName);
    BuildBudget budget(FilePath);
    DWORD count = 0;
    hr = D3DXLoadMeshFromX(FilePath.c_str(), D3DXMESH_SYSTEMMEM, device, &adjacency, &materialBuffer, &count,
                           &working);
    if (FAILED(hr) || !working) {
      if (SUCCEEDED(hr)) hr = E_FAIL;
      throw hr;
    }
    const DWORD indexOption = working->GetOptions() & D3DXMESH_32BIT;

    const D3DXMATERIAL* fileMaterials = LoadedMaterials(materialBuffer, &count);
    if (!budget.Take(uint64_t(count) * (sizeof(D3DMATERIAL8) + sizeof(IDirect3DTexture8*)) + 2 * kHeapBlockBytes))
      throw HRESULT(E_OUTOFMEMORY);
    Materials.resize(count);
    Textures.assign(count, nullptr);
    MaterialCount = count;
    for (DWORD i = 0; i < count; ++i) {
      Materials[i] = fileMaterials[i].MatD3D;
      Materials[i].Ambient = Materials[i].Diffuse;
      if (fileMaterials[i].pTextureFilename) Textures[i] = CachedTexture(device, fileMaterials[i].pTextureFilename);
    }
    if (materialBuffer) {
      materialBuffer->Release();
      materialBuffer = nullptr;
    }

    // The sphere and box are those of the file's own vertices.
    hr = WithMeshVertices(working, [&](BYTE* vertices) {
      HRESULT result =
          D3DXComputeBoundingSphere(vertices, working->GetNumVertices(), working->GetFVF(), &Centre, &Radius);
      if (SUCCEEDED(result))
        result = D3DXComputeBoundingBox(vertices, working->GetNumVertices(), working->GetFVF(), &BoxMin, &BoxMax);
      return result;
    });
    if (FAILED(hr)) throw hr;

    // The new adjacency while the mesh is optimised.
    if (!budget.Take(uint64_t(working->GetNumFaces()) * 3 * sizeof(DWORD))) throw HRESULT(E_OUTOFMEMORY);
    hr = PrepareDrawMesh(device, adjacency, indexOption, &working, &Mesh);
  } catch (HRESULT failure) {
    hr = failure;
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (working) working->Release();
  if (adjacency) adjacency->Release();
  if (materialBuffer) materialBuffer->Release();
  return hr;
}

void StaticMesh::Draw(IDirect3DDevice8* device) {
  if (!Mesh) return;
  for (DWORD i = 0; i < MaterialCount; ++i) {
    device->SetMaterial(&Materials[i]);
    device->SetTexture(0, Textures[i]);
    Mesh->DrawSubset(i);
  }
}

void StaticMesh::Release() {
  Textures.clear();
  Materials.clear();
  if (Mesh) Mesh->Release();
  Mesh = nullptr;
  MaterialCount = 0;
}

void StaticMesh::TestRayHit(const D3DXVECTOR3& direction, const D3DXVECTOR3& origin, const D3DXMATRIX& matrix) {
  if (!Mesh) return;
  D3DXVECTOR3 turned;
  D3DXVec3TransformNormal(&turned, &direction, &matrix);
  float distance = D3DXVec3Length(&origin);
  if (distance <= 15.0f || distance >= 20.0f) return;
  BOOL hit = FALSE;
  DWORD face;
  float u, v, dist;
  if (SUCCEEDED(D3DXIntersect(Mesh, &origin, &turned, &hit, &face, &u, &v, &dist, nullptr, nullptr)) && hit)
    HitByte = 1;
}
