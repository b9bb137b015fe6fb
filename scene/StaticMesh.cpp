#include "scene/StaticMesh.h"

#include <new>

#include "scene/ResourcePath.h"
#include "scene/TextureCache.h"

namespace {

constexpr DWORD kDrawFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

IDirect3DTexture8* CachedTexture(IDirect3DDevice8* device, const char* fileName) {
  std::string key = ResolveResourcePath(fileName);
  TextureCache* cache = TextureCache::Instance();
  if (cache->Contains(key)) return cache->Get(key);
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(D3DXCreateTextureFromFileA(device, key.c_str(), &texture))) texture = nullptr;
  // A file that failed is remembered as null and not tried again.
  cache->Add(key, texture);
  return texture;
}

}  // namespace

HRESULT StaticMesh::Load(IDirect3DDevice8* device, const std::string& fileName) {
  Release();
  ID3DXMesh* working = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materialBuffer = nullptr;
  HRESULT hr = S_OK;
  try {
    FilePath = ResolveResourcePath(fileName);
    DWORD count = 0;
    hr = D3DXLoadMeshFromX(FilePath.c_str(), D3DXMESH_SYSTEMMEM, device, &adjacency, &materialBuffer, &count,
                           &working);
    if (FAILED(hr) || !working) {
      if (SUCCEEDED(hr)) hr = E_FAIL;
      throw hr;
    }
    const DWORD indexOption = working->GetOptions() & D3DXMESH_32BIT;

    // A material count the buffer cannot hold is taken as no material list.
    if (!materialBuffer || materialBuffer->GetBufferSize() < count * sizeof(D3DXMATERIAL)) count = 0;
    const D3DXMATERIAL* fileMaterials =
        materialBuffer ? static_cast<const D3DXMATERIAL*>(materialBuffer->GetBufferPointer()) : nullptr;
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
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    hr = working->GetVertexBuffer(&vertexBuffer);
    if (FAILED(hr)) throw hr;
    BYTE* vertices = nullptr;
    hr = vertexBuffer->Lock(0, 0, &vertices, D3DLOCK_NOSYSLOCK);
    if (FAILED(hr)) {
      vertexBuffer->Release();
      throw hr;
    }
    hr = D3DXComputeBoundingSphere(vertices, working->GetNumVertices(), working->GetFVF(), &Centre, &Radius);
    if (SUCCEEDED(hr))
      hr = D3DXComputeBoundingBox(vertices, working->GetNumVertices(), working->GetFVF(), &BoxMin, &BoxMax);
    vertexBuffer->Unlock();
    vertexBuffer->Release();
    if (FAILED(hr)) throw hr;

    if (working->GetFVF() != kDrawFvf) {
      ID3DXMesh* converted = nullptr;
      hr = working->CloneMeshFVF(working->GetOptions(), kDrawFvf, device, &converted);
      if (FAILED(hr)) throw hr;
      working->Release();
      working = converted;
    }

    std::vector<DWORD> newAdjacency(size_t(working->GetNumFaces()) * 3);
    const DWORD* fileAdjacency = adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr;
    hr = working->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, fileAdjacency, newAdjacency.data(),
                                  nullptr, nullptr);
    if (FAILED(hr)) throw hr;
    hr = working->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                  newAdjacency.data(), nullptr, nullptr, nullptr);
    if (FAILED(hr)) throw hr;
    hr = working->CloneMeshFVF(D3DXMESH_MANAGED | indexOption, working->GetFVF(), device, &Mesh);
    if (FAILED(hr)) Mesh = nullptr;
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
