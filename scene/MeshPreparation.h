#pragma once
// The steps the scene's mesh loaders share between reading a mesh and
// drawing it: its material list, its bounds, and the optimised copy drawn.
#include <d3d8.h>
#include <d3dx8.h>

// The vertex format of every drawn static mesh.
constexpr DWORD kDrawMeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// The loaded materials; null, with *count 0, when there is no buffer or it
// cannot hold *count of them (taken as no material list).
const D3DXMATERIAL* LoadedMaterials(ID3DXBuffer* materials, DWORD* count);

// Hands the mesh's vertices, locked for reading, to use(vertices) ->
// HRESULT. The failure to reach them, or use's result, is the result.
template <typename Use>
HRESULT WithMeshVertices(ID3DXMesh* mesh, Use use) {
  IDirect3DVertexBuffer8* buffer = nullptr;
  HRESULT hr = mesh->GetVertexBuffer(&buffer);
  if (FAILED(hr)) return hr;
  BYTE* vertices = nullptr;
  hr = buffer->Lock(0, 0, &vertices, D3DLOCK_NOSYSLOCK);
  if (SUCCEEDED(hr)) {
    hr = use(vertices);
    buffer->Unlock();
  }
  buffer->Release();
  return hr;
}

// Converts *mesh to kDrawMeshFvf (replacing it), optimises it in place by
// attribute and then for the vertex cache (adjacency as loaded, or null),
// and makes *drawMesh, its managed copy with indexOption (the loaded
// mesh's 32-bit index flag). *drawMesh is null unless it was made.
HRESULT PrepareDrawMesh(IDirect3DDevice8* device, ID3DXBuffer* adjacency, DWORD indexOption, ID3DXMesh** mesh,
                        ID3DXMesh** drawMesh);
