#include "scene/MeshPreparation.h"

#include <new>
#include <vector>

const D3DXMATERIAL* LoadedMaterials(ID3DXBuffer* materials, DWORD* count) {
  if (!materials || materials->GetBufferSize() < size_t(*count) * sizeof(D3DXMATERIAL)) {
    *count = 0;
    return nullptr;
  }
  return static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
}

HRESULT PrepareDrawMesh(IDirect3DDevice8* device, ID3DXBuffer* adjacency, DWORD indexOption, ID3DXMesh** mesh,
                        ID3DXMesh** drawMesh) {
  *drawMesh = nullptr;
  HRESULT hr = S_OK;
  if ((*mesh)->GetFVF() != kDrawMeshFvf) {
    ID3DXMesh* converted = nullptr;
    hr = (*mesh)->CloneMeshFVF((*mesh)->GetOptions(), kDrawMeshFvf, device, &converted);
    if (FAILED(hr)) return hr;
    (*mesh)->Release();
    *mesh = converted;
  }
  try {
    std::vector<DWORD> newAdjacency(size_t((*mesh)->GetNumFaces()) * 3);
    const DWORD* fileAdjacency = adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr;
    hr = (*mesh)->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, fileAdjacency, newAdjacency.data(),
                                  nullptr, nullptr);
    if (FAILED(hr)) return hr;
    hr = (*mesh)->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                  newAdjacency.data(), nullptr, nullptr, nullptr);
    if (FAILED(hr)) return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  hr = (*mesh)->CloneMeshFVF(D3DXMESH_MANAGED | indexOption, (*mesh)->GetFVF(), device, drawMesh);
  if (FAILED(hr)) *drawMesh = nullptr;
  return hr;
}
