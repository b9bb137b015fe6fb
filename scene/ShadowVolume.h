#pragma once
// A stencil shadow volume: the silhouette of a mesh, seen from a directional
// light, extruded away from the light. Positions are in the mesh's own
// space and are drawn with its frame's matrix as the world transform.
#include <d3d8.h>
#include <d3dx8.h>

#include <vector>

class BuildBudget;

class ShadowVolume {
 public:
  // 5333 silhouette edges at six positions each.
  static constexpr DWORD Capacity = 32000;

  void Reset() { VertexCount = 0; }
  // Appends the volume of the faces turned away from light (a vector
  // towards the light, in mesh space). S_FALSE when the silhouette did not
  // fit: the edges that fit are kept. A mesh whose buffers cannot be locked
  // adds nothing and its failure is the result. With a budget, the edges
  // and the positions are counted against it: E_OUTOFMEMORY, with nothing
  // added, when it refuses them.
  HRESULT BuildFromMesh(ID3DXMesh* mesh, const D3DXVECTOR3& light, BuildBudget* budget = nullptr);
  // Positions only, one triangle list; changes no other device state.
  void Draw(IDirect3DDevice8* device);

  // Room for the positions in use, never more than Capacity: a volume
  // holds only what its silhouette needs.
  std::vector<D3DXVECTOR3> Vertices;
  DWORD VertexCount = 0;
};
