#pragma once
// Reading Mesh data objects of .x files into meshes. Internal to D3DX.
#include <string>
#include <vector>

#include "D3DXMeshImpl.h"
#include "platform/xfile/LoadBudget.h"

namespace d3dx {

struct LoadedMaterial {
  D3DMATERIAL8 Material{};
  bool HasTexture = false;
  std::string Texture;
};

struct LoadedBone {
  std::string Name;
  std::vector<DWORD> Vertices;  // mesh vertex indices (after splitting)
  std::vector<float> Weights;
  D3DXMATRIX Offset;
};

// One Mesh object: a triangle list whose vertices are the file's vertices,
// followed by copies of those that need a second normal.
struct LoadedMesh {
  std::vector<D3DXVECTOR3> Positions;
  std::vector<D3DXVECTOR3> Normals;
  std::vector<D3DXVECTOR2> TexCoords;
  std::vector<DWORD> Colours;
  bool HasNormals = false;
  bool HasTexCoords = false;
  bool HasColours = false;
  bool HasMaterialList = false;
  std::vector<uint32_t> Indices;
  std::vector<DWORD> Attributes;  // per triangle
  std::vector<LoadedMaterial> Materials;
  std::vector<LoadedBone> Bones;

  DWORD Fvf() const;
  MeshImage ToImage(DWORD fvf) const;
};

// The template id of a data object; null when it has none.
const GUID* TypeOf(IDirectXFileData* data);
// The material of a mesh, or a material list's entry, that gives none.
LoadedMaterial DefaultMaterial();

// D3DXERR_LOADEDMESHASNODATA for a mesh without vertices or faces;
// D3DXERR_INVALIDDATA for indices out of range or data shorter than its
// counts; E_OUTOFMEMORY when what it makes would pass the budget of hold,
// which counts it.
HRESULT ReadMeshObject(IDirectXFileData* data, LoadedMesh& out, xfile::BudgetHold& hold);

// Buffers in the layout D3DX hands out.
HRESULT MakeMaterialBuffer(const std::vector<LoadedMaterial>& materials, ID3DXBuffer** out);
HRESULT MakeAdjacencyBuffer(const MeshImage& image, ID3DXBuffer** out);

// The skin mesh holds the bones against the budget of original.
HRESULT CreateSkinMesh(ID3DXMesh* original, std::vector<LoadedBone> bones, ID3DXSkinMesh** out);

}  // namespace d3dx
