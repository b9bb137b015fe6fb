#include "scene/ShadowVolume.h"

#include <vector>

namespace {

struct Edge {
  DWORD First;
  DWORD Second;
};

// An edge already listed (either way round) cancels: it lies between two
// selected faces. What stays is the outline of the selected faces.
void AddEdge(std::vector<Edge>& edges, DWORD first, DWORD second) {
  for (size_t i = 0; i < edges.size(); ++i) {
    if ((edges[i].First == first && edges[i].Second == second) ||
        (edges[i].First == second && edges[i].Second == first)) {
      edges[i] = edges.back();
      edges.pop_back();
      return;
    }
  }
  edges.push_back({first, second});
}

}  // namespace

HRESULT ShadowVolume::BuildFromMesh(ID3DXMesh* mesh, const D3DXVECTOR3& light) {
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

  std::vector<Edge> edges;
  edges.reserve(size_t(faceCount) * 3);
  for (DWORD face = 0; face < faceCount; ++face) {
    DWORD a = index(3 * face), b = index(3 * face + 1), c = index(3 * face + 2);
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
    D3DXVECTOR3 pa = position(a), pb = position(b), pc = position(c);
    D3DXVECTOR3 cb = pc - pb, ba = pb - pa, normal;
    D3DXVec3Cross(&normal, &cb, &ba);
    if (D3DXVec3Dot(&normal, &light) >= 0.0f) {
      AddEdge(edges, a, b);
      AddEdge(edges, b, c);
      AddEdge(edges, c, a);
    }
  }

  hr = S_OK;
  const D3DXVECTOR3 extrusion = -5.0f * light;
  for (const Edge& edge : edges) {
    // A silhouette larger than the array is cut rather than overrunning it.
    if (Capacity - VertexCount < 6) {
      hr = S_FALSE;
      break;
    }
    D3DXVECTOR3 p1 = position(edge.First), p2 = position(edge.Second);
    D3DXVECTOR3 p3 = p1 + extrusion, p4 = p2 + extrusion;
    D3DXVECTOR3* out = Vertices + VertexCount;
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
  if (VertexCount >= 3) device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, VertexCount / 3, Vertices, sizeof(D3DXVECTOR3));
}
