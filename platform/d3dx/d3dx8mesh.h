#pragma once
// D3DX meshes: triangle meshes with vertex, index and attribute buffers on
// the device, loading from .x files, skinned meshes converted to meshes for
// fixed-function vertex blending, bounding volumes and ray intersection.
#include <d3d8.h>
#include <dxfile.h>

#include "d3dx8core.h"
#include "d3dx8math.h"

#define D3DXMESH_32BIT 0x001
#define D3DXMESH_DONOTCLIP 0x002
#define D3DXMESH_POINTS 0x004
#define D3DXMESH_RTPATCHES 0x008
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_VB_WRITEONLY 0x040
#define D3DXMESH_VB_DYNAMIC 0x080
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_IB_WRITEONLY 0x400
#define D3DXMESH_IB_DYNAMIC 0x800
#define D3DXMESH_VB_SHARE 0x1000
#define D3DXMESH_USEHWONLY 0x2000
#define D3DXMESH_NPATCHES 0x4000
#define D3DXMESH_VB_SOFTWAREPROCESSING 0x8000
#define D3DXMESH_IB_SOFTWAREPROCESSING 0x10000
#define D3DXMESH_SYSTEMMEM 0x110
#define D3DXMESH_MANAGED 0x220
#define D3DXMESH_WRITEONLY 0x440
#define D3DXMESH_DYNAMIC 0x880
#define D3DXMESH_SOFTWAREPROCESSING 0x18000

#define D3DXMESHOPT_COMPACT 0x01000000
#define D3DXMESHOPT_ATTRSORT 0x02000000
#define D3DXMESHOPT_VERTEXCACHE 0x04000000
#define D3DXMESHOPT_STRIPREORDER 0x08000000
#define D3DXMESHOPT_IGNOREVERTS 0x10000000
#define D3DXMESHOPT_SHAREVB 0x1000

typedef struct _D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
} D3DXATTRIBUTERANGE, *LPD3DXATTRIBUTERANGE;

typedef struct _D3DXMATERIAL {
  D3DMATERIAL8 MatD3D;
  LPSTR pTextureFilename;  // null when the material has no texture
} D3DXMATERIAL, *LPD3DXMATERIAL;

// One subset of a blended mesh: faces influenced only by BoneId's bones
// (as many ids as the mesh blends matrices; 0xFFFFFFFF marks a free slot).
typedef struct _D3DXBONECOMBINATION {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
  DWORD* BoneId;
} D3DXBONECOMBINATION, *LPD3DXBONECOMBINATION;

// Interface ids (our own values).
DEFINE_GUID(IID_ID3DXBaseMesh, 0x50e1b0a2, 0x3c2d, 0x4f10, 0x9a, 0x02, 0x70, 0x65, 0x6c, 0x6d, 0x6f, 0x01);
DEFINE_GUID(IID_ID3DXMesh, 0x50e1b0a2, 0x3c2d, 0x4f10, 0x9a, 0x02, 0x70, 0x65, 0x6c, 0x6d, 0x6f, 0x02);
DEFINE_GUID(IID_ID3DXSkinMesh, 0x50e1b0a2, 0x3c2d, 0x4f10, 0x9a, 0x02, 0x70, 0x65, 0x6c, 0x6d, 0x6f, 0x03);

struct ID3DXBaseMesh;
struct ID3DXMesh;
struct ID3DXSkinMesh;
typedef ID3DXBaseMesh* LPD3DXBASEMESH;
typedef ID3DXMesh* LPD3DXMESH;
typedef ID3DXSkinMesh* LPD3DXSKINMESH;

struct ID3DXBaseMesh : public IUnknown {
  // Draws the faces whose attribute is attribId.
  virtual HRESULT DrawSubset(DWORD attribId) = 0;
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetFVF() = 0;
  virtual DWORD GetOptions() = 0;
  virtual HRESULT GetDevice(LPDIRECT3DDEVICE8* device) = 0;
  virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE8 device, LPD3DXMESH* cloneMesh) = 0;
  virtual HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8* vertexBuffer) = 0;
  virtual HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER8* indexBuffer) = 0;
  virtual HRESULT LockVertexBuffer(DWORD flags, BYTE** data) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD flags, BYTE** data) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) = 0;
  // Three entries per face: the neighbour across each edge, or 0xFFFFFFFF.
  // Vertices closer than epsilon count as one.
  virtual HRESULT GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) = 0;
};

struct ID3DXMesh : public ID3DXBaseMesh {
  virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
  virtual HRESULT UnlockAttributeBuffer() = 0;
  // COMPACT drops unused vertices; ATTRSORT sorts faces by attribute and
  // builds the attribute table; VERTEXCACHE orders vertices by first use.
  // faceRemap[old face] = new face; vertexRemap holds, per new vertex, its
  // old index.
  virtual HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                           LPD3DXBUFFER* vertexRemap, LPD3DXMESH* optMesh) = 0;
  virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                  LPD3DXBUFFER* vertexRemap) = 0;
};

struct ID3DXSkinMesh : public IUnknown {
  virtual DWORD GetNumBones() = 0;
  // The mesh as loaded: one attribute per face, the material index.
  virtual HRESULT GetOriginalMesh(LPD3DXMESH* mesh) = 0;
  virtual HRESULT GetDevice(LPDIRECT3DDEVICE8* device) = 0;
  virtual DWORD GetFVF() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetOptions() = 0;
  virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
  virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights) = 0;
  virtual HRESULT GetMaxVertexInfluences(DWORD* maxVertexInfluences) = 0;
  virtual HRESULT GetMaxFaceInfluences(DWORD* maxFaceInfluences) = 0;
  // A mesh for non-indexed vertex blending: at most 4 matrices per face,
  // the faces grouped into bone combinations (attribute = combination).
  virtual HRESULT ConvertToBlendedMesh(DWORD options, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                       DWORD* numBoneCombinations, LPD3DXBUFFER* boneCombinationTable,
                                       DWORD* faceRemap, LPD3DXBUFFER* vertexRemap, LPD3DXMESH* mesh) = 0;
};

HRESULT WINAPI D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                                 LPDIRECT3DDEVICE8 device, LPD3DXMESH* mesh);

// Every Mesh of the file, moved by its frames' matrices, in one mesh; the
// materials of all meshes follow each other.
HRESULT WINAPI D3DXLoadMeshFromX(LPCSTR fileName, DWORD options, LPDIRECT3DDEVICE8 device, LPD3DXBUFFER* adjacency,
                                 LPD3DXBUFFER* materials, DWORD* numMaterials, LPD3DXMESH* mesh);
#define D3DXLoadMeshFromXA D3DXLoadMeshFromX
// The same from a whole .x file held in memory.
HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD sizeOfMemory, DWORD options, LPDIRECT3DDEVICE8 device,
                                         LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* numMaterials,
                                         LPD3DXMESH* mesh);
// One Mesh data object, as it stands.
HRESULT WINAPI D3DXLoadMeshFromXof(LPDIRECTXFILEDATA xofMesh, DWORD options, LPDIRECT3DDEVICE8 device,
                                   LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* numMaterials,
                                   LPD3DXMESH* mesh);
// One Mesh data object with its skin weights. boneNames holds char*
// pointers, boneTransforms the offset matrices, in SkinWeights order.
HRESULT WINAPI D3DXLoadSkinMeshFromXof(LPDIRECTXFILEDATA xofMesh, DWORD options, LPDIRECT3DDEVICE8 device,
                                       LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* numMaterials,
                                       LPD3DXBUFFER* boneNames, LPD3DXBUFFER* boneTransforms,
                                       LPD3DXSKINMESH* skinMesh);

UINT WINAPI D3DXGetFVFVertexSize(DWORD fvf);
// The average of the positions, and the largest distance from it.
HRESULT WINAPI D3DXComputeBoundingSphere(PVOID pointsFVF, DWORD numVertices, DWORD fvf, D3DXVECTOR3* centre,
                                         FLOAT* radius);
HRESULT WINAPI D3DXComputeBoundingBox(PVOID pointsFVF, DWORD numVertices, DWORD fvf, D3DXVECTOR3* min,
                                      D3DXVECTOR3* max);

// The nearest face hit at a distance of zero or more along the ray (in
// lengths of rayDir; faces count from both sides). The hit point is
// v0 + u (v1 - v0) + v (v2 - v0).
HRESULT WINAPI D3DXIntersect(LPD3DXBASEMESH mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                             DWORD* faceIndex, FLOAT* u, FLOAT* v, FLOAT* dist, LPD3DXBUFFER* allHits = nullptr,
                             DWORD* countOfHits = nullptr);
BOOL WINAPI D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                             const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, FLOAT* u, FLOAT* v, FLOAT* dist);

typedef struct _D3DXINTERSECTINFO {
  DWORD FaceIndex;
  FLOAT U;
  FLOAT V;
  FLOAT Dist;
} D3DXINTERSECTINFO, *LPD3DXINTERSECTINFO;
