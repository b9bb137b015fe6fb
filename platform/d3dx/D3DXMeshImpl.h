#pragma once
// The mesh object and the CPU image of a mesh that loading, cloning,
// optimising and blending work on. Internal to D3DX.
#include <utility>
#include <vector>

#include "d3dx8mesh.h"
#include "platform/win32/RefCounted.h"

namespace d3dx {

// Where each component of an FVF vertex lies (-1: absent).
struct VertexLayout {
  DWORD Fvf = 0;
  UINT Stride = 0;
  int BlendWeights = 0;  // floats after the position
  int Normal = -1;
  int PointSize = -1;
  int Diffuse = -1;
  int Specular = -1;
  int TexCount = 0;
  int TexOffset[8] = {};
  int TexDims[8] = {};
};
VertexLayout LayoutOf(DWORD fvf);
bool IsSupportedFvf(DWORD fvf);

// A mesh on the CPU: triangle list, one attribute per face.
struct MeshImage {
  DWORD Fvf = 0;
  std::vector<uint8_t> Vertices;
  std::vector<uint32_t> Indices;
  std::vector<DWORD> Attributes;
  std::vector<D3DXATTRIBUTERANGE> Table;  // empty: not sorted

  UINT Stride() const { return LayoutOf(Fvf).Stride; }
  DWORD VertexCount() const { return Stride() ? DWORD(Vertices.size() / Stride()) : 0; }
  DWORD FaceCount() const { return DWORD(Indices.size() / 3); }
};

HRESULT ReadImage(ID3DXBaseMesh* mesh, MeshImage& out);
// Creates a mesh on the device holding the image (32-bit indices when the
// options ask for them or the vertex count needs them).
HRESULT BuildMesh(const MeshImage& image, DWORD options, IDirect3DDevice8* device, ID3DXMesh** out);
// Copies vertices into another format: matching components are copied,
// missing ones are zero.
std::vector<uint8_t> ConvertVertices(const std::vector<uint8_t>& vertices, DWORD fromFvf, DWORD toFvf);
// Attribute table of a face-sorted image.
std::vector<D3DXATTRIBUTERANGE> BuildAttributeTable(const MeshImage& image);
// Adjacency of triangles, vertices at exactly equal or epsilon-near
// positions counting as one.
std::vector<DWORD> ComputeAdjacency(const MeshImage& image, float epsilon);

class Mesh final : public win32::RefCounted<ID3DXMesh> {
 public:
  static HRESULT Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                        Mesh** out);
  ~Mesh() override;

  HRESULT QueryInterface(REFIID riid, void** object) override;

  HRESULT DrawSubset(DWORD attribId) override;
  DWORD GetNumFaces() override { return numFaces_; }
  DWORD GetNumVertices() override { return numVertices_; }
  DWORD GetFVF() override { return fvf_; }
  DWORD GetOptions() override { return options_; }
  HRESULT GetDevice(LPDIRECT3DDEVICE8* device) override;
  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE8 device, LPD3DXMESH* cloneMesh) override;
  HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8* vertexBuffer) override;
  HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER8* indexBuffer) override;
  HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override;
  HRESULT UnlockVertexBuffer() override;
  HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override;
  HRESULT UnlockIndexBuffer() override;
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) override;
  HRESULT GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) override;
  HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
  HRESULT UnlockAttributeBuffer() override;
  HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                   LPD3DXBUFFER* vertexRemap, LPD3DXMESH* optMesh) override;
  HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                          LPD3DXBUFFER* vertexRemap) override;

  void SetAttributes(std::vector<DWORD> attributes) {
    attributes_ = std::move(attributes);
    runs_.clear();
  }
  void SetAttributeTable(std::vector<D3DXATTRIBUTERANGE> table) { table_ = std::move(table); }

 private:
  Mesh() = default;
  // Replaces the buffers with the image's content.
  HRESULT Assign(const MeshImage& image);
  // The runs of faces with one attribute, in face order, for meshes drawn
  // without an attribute table; made on the first draw after a change.
  struct AttributeRun {
    DWORD attribute, start, count;
  };
  const std::vector<AttributeRun>& Runs();

  IDirect3DDevice8* device_ = nullptr;
  IDirect3DVertexBuffer8* vertices_ = nullptr;
  IDirect3DIndexBuffer8* indices_ = nullptr;
  std::vector<DWORD> attributes_;
  std::vector<D3DXATTRIBUTERANGE> table_;
  std::vector<AttributeRun> runs_;
  DWORD options_ = 0;
  DWORD fvf_ = 0;
  UINT stride_ = 0;
  DWORD numFaces_ = 0;
  DWORD numVertices_ = 0;
  bool attributesWritable_ = false;
};

// Applies an optimisation to an image; faceRemap gets old -> new, and
// vertexRemap new -> old.
void OptimizeImage(MeshImage& image, DWORD flags, const std::vector<DWORD>& adjacencyIn,
                   std::vector<DWORD>& adjacencyOut, std::vector<DWORD>& faceRemap, std::vector<DWORD>& vertexRemap);

}  // namespace d3dx
