#pragma once
// One .x mesh file as a single optimised mesh with its materials, textures,
// bounding sphere and box: the projectiles' meshes.
#include <d3d8.h>
#include <d3dx8.h>

#include <string>
#include <vector>

class StaticMesh {
 public:
  StaticMesh() = default;
  StaticMesh(const StaticMesh&) = delete;
  StaticMesh& operator=(const StaticMesh&) = delete;
  ~StaticMesh() { Release(); }

  // Loads the file (a bare name, resolved to the Meshes folder). On a
  // failure the fields filled so far stay until Release. A mesh loaded
  // before is released first.
  HRESULT Load(IDirect3DDevice8* device, const std::string& fileName);
  // One subset per material; the caller sets the world matrix. An empty
  // mesh draws nothing.
  void Draw(IDirect3DDevice8* device);
  // Frees the mesh and the arrays; the textures belong to TextureCache.
  void Release();
  // Sets HitByte when the origin's length lies strictly between 15 and 20
  // and the ray, its direction turned by the matrix, hits the mesh.
  void TestRayHit(const D3DXVECTOR3& direction, const D3DXVECTOR3& origin, const D3DXMATRIX& matrix);

  D3DXVECTOR3 Centre{0, 0, 0};
  float Radius = 0.0f;
  D3DXVECTOR3 BoxMin{0, 0, 0};
  D3DXVECTOR3 BoxMax{0, 0, 0};
  ID3DXMesh* Mesh = nullptr;  // XYZ|NORMAL|TEX1, managed, sorted by material
  BYTE HitByte = 0;
  std::string FilePath;
  DWORD MaterialCount = 0;
  std::vector<IDirect3DTexture8*> Textures;  // null for an untextured material
  std::vector<D3DMATERIAL8> Materials;
};
