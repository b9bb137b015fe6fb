#include "scene/ShadowVolume.h"

#include <algorithm>

#include "scene/BuildBudget.h"
#include "scene/EdgeOutline.h"

HRESULT ShadowVolume::BuildFromMesh(ID3DXMesh* mesh, const D3DXVECTOR3& light, BuildBudget* budget) {
  if (!mesh) return E_INVALIDARG;
  const DWORD stride = D3DXGetFVFVertexSize(mesh->GetFVF());
  const DWORD vertexCount = mesh->GetNumVertices();
  const DWORD faceCount = mesh->GetNumFaces();
  const bool wideIndices = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
  if (stride < sizeof(D3DXVECTOR3)) return E_INVALIDARG;

  BYTE* vertexData = nullptr;
  BYTE* indexData = nullptr;
  HRESULT hr = mesh->LockVertexBuffer(0, &vertexData);
  if (FAILED(hr)) return hr;
  hr = mesh->LockIndexBuffer(0, &indexData);
  if (FAILED(hr)) {
    mesh->UnlockVertexBuffer();
    return hr;
  }

  auto index = [&](DWORD i) -> DWORD {
    return wideIndices ? reinterpret_cast<const DWORD*>(indexData)[i] : reinterpret_cast<const WORD*>(indexData)[i];
  };
  auto position = [&](DWORD v) { return *reinterpret_cast<const D3DXVECTOR3*>(vertexData + size_t(v) * stride); };

  // The outline while it is built, then the positions kept.
  const uint64_t outlineBytes = uint64_t(faceCount) * 3 * EdgeOutline::kBytesPerEdge;
  if (budget && !budget->Take(outlineBytes)) {
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    return E_OUTOFMEMORY;
  }
  EdgeOutline outline;
  outline.Reserve(size_t(faceCount) * 3);
  for (DWORD face = 0; face < faceCount; ++face) {
    DWORD a = index(3 * face), b = index(3 * face + 1), c = index(3 * face + 2);
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
    D3DXVECTOR3 pa = position(a), pb = position(b), pc = position(c);
    D3DXVECTOR3 cb = pc - pb, ba = pb - pa, normal;
    D3DXVec3Cross(&normal, &cb, &ba);
    if (D3DXVec3Dot(&normal, &light) >= 0.0f) {
      outline.Add(a, b);
      outline.Add(b, c);
      outline.Add(c, a);
    }
  }
  const std::vector<EdgeOutline::Edge>& edges = outline.Edges();
  // A silhouette larger than the capacity is cut rather than overrunning it.
  const DWORD room = (Capacity - VertexCount) / 6;
  const DWORD kept = DWORD(std::min<size_t>(edges.size(), room));
  const uint64_t grown = VertexCount + 6 * kept > Vertices.size() ? VertexCount + 6 * kept - Vertices.size() : 0;
  if (budget) budget->Give(outlineBytes);
  if (budget && !budget->Take(grown * sizeof(D3DXVECTOR3))) {
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    return E_OUTOFMEMORY;
  }
  Vertices.resize(Vertices.size() + size_t(grown));

  hr = kept < edges.size() ? S_FALSE : S_OK;
  const D3DXVECTOR3 extrusion = -5.0f * light;
  for (DWORD e = 0; e < kept; ++e) {
    const EdgeOutline::Edge& edge = edges[e];
    D3DXVECTOR3 p1 = position(edge.First), p2 = position(edge.Second);
    D3DXVECTOR3 p3 = p1 + extrusion, p4 = p2 + extrusion;
    D3DXVECTOR3* out = Vertices.data() + VertexCount;
    out[0] = p1;
    out[1] = p2;
    out[2] = p3;
    out[3] = p2;
    out[4] = p4;
    out[5] = p3;
    VertexCount += 6;
  }

  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  return hr;
}

void ShadowVolume::Draw(IDirect3DDevice8* device) {
  device->SetVertexShader(D3DFVF_XYZ);
  if (VertexCount >= 3)
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, VertexCount / 3, Vertices.data(), sizeof(D3DXVECTOR3));
}
