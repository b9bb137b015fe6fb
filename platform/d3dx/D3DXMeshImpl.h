#pragma once
// The mesh object and the CPU image of a mesh that loading, cloning,
// optimising and blending work on. Internal to D3DX.
#include <memory>
#include <utility>
#include <vector>

#include "SubsetRanges.h"
#include "d3dx8mesh.h"
#include "platform/win32/RefCounted.h"
#include "platform/xfile/LoadBudget.h"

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

// What an image holds in memory, for a budget.
uint64_t ImageBytes(const MeshImage& image);
// The bytes an image of the mesh will hold, before it is read.
uint64_t ImageBytes(ID3DXBaseMesh* mesh);

HRESULT ReadImage(ID3DXBaseMesh* mesh, MeshImage& out);
// Creates a mesh on the device holding the image (32-bit indices when the
// options ask for them or the vertex count needs them). A mesh built from
// a file's data counts against the file's budget (null: none), and so do
// the meshes made from it; E_OUTOFMEMORY when the budget refuses it.
HRESULT BuildMesh(const MeshImage& image, DWORD options, IDirect3DDevice8* device, ID3DXMesh** out,
                  const std::shared_ptr<xfile::LoadBudget>& budget = nullptr);
// The budget a mesh of ours counts against; null for none.
std::shared_ptr<xfile::LoadBudget> BudgetOf(ID3DXBaseMesh* mesh);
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
                        Mesh** out, const std::shared_ptr<xfile::LoadBudget>& budget = nullptr);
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
    ranges_.Clear();
  }
  // False when the budget refuses the table.
  bool SetAttributeTable(std::vector<D3DXATTRIBUTERANGE> table);

  const std::shared_ptr<xfile::LoadBudget>& Budget() const { return hold_.Budget(); }
  // The ranges DrawSubset draws by, for tests.
  const SubsetRanges& Ranges() const { return ranges_; }

 private:
  explicit Mesh(std::shared_ptr<xfile::LoadBudget> budget) : hold_(std::move(budget)) {}
  // Replaces the buffers with the image's content.
  HRESULT Assign(const MeshImage& image);
  // The attribute table's ranges, or for a mesh drawn without one the runs
  // of faces with one attribute; made on the first draw after a change.
  SubsetRanges& DrawRanges();

  IDirect3DDevice8* device_ = nullptr;
  IDirect3DVertexBuffer8* vertices_ = nullptr;
  IDirect3DIndexBuffer8* indices_ = nullptr;
  std::vector<DWORD> attributes_;
  std::vector<D3DXATTRIBUTERANGE> table_;
  SubsetRanges ranges_;
  xfile::BudgetHold hold_;  // the buffers, attributes and table, counted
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
