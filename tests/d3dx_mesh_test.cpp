// D3DX meshes: loading from .x objects and files, formats, materials,
// cloning, optimisation, subsets, bounding volumes and ray intersection.
#include <gtest/gtest.h>

#include <d3dx8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/d3dx/D3DXMeshImpl.h"
#include "platform/d3dx/NormalCopies.h"
#include "tests/support/HostileXFiles.h"
#include "tests/support/StubDevice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestData.h"

namespace {

const std::string kData = TestDataFolder() + "/xfile/";

// Finds Mesh objects in a file or text, depth first.
class XSource {
 public:
  XSource() {
    DirectXFileCreate(&file_);
    file_->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
  }
  ~XSource() {
    for (IDirectXFileData* d : meshes_) d->Release();
    file_->Release();
  }
  bool OpenText(const std::string& text) {
    text_ = text;
    DXFILELOADMEMORY memory{(void*)text_.data(), DWORD(text_.size())};
    return Collect(&memory, DXFILELOAD_FROMMEMORY);
  }
  bool OpenFile(const std::string& path) { return Collect((void*)path.c_str(), DXFILELOAD_FROMFILE); }
  const std::vector<IDirectXFileData*>& Meshes() const { return meshes_; }

 private:
  bool Collect(void* source, DXFILELOADOPTIONS options) {
    IDirectXFileEnumObject* e = nullptr;
    if (FAILED(file_->CreateEnumObject(source, options, &e))) return false;
    std::function<void(IDirectXFileData*)> visit = [&](IDirectXFileData* d) {
      const GUID* type;
      d->GetType(&type);
      if (*type == TID_D3DRMMesh) {
        d->AddRef();
        meshes_.push_back(d);
        return;
      }
      IDirectXFileObject* child;
      while (SUCCEEDED(d->GetNextObject(&child))) {
        IDirectXFileData* cd;
        if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&cd))) {
          visit(cd);
          cd->Release();
        }
        child->Release();
      }
    };
    IDirectXFileData* d;
    while (SUCCEEDED(e->GetNextDataObject(&d))) {
      visit(d);
      d->Release();
    }
    e->Release();
    return true;
  }
  IDirectXFile* file_ = nullptr;
  std::string text_;
  std::vector<IDirectXFileData*> meshes_;
};

struct Loaded {
  HRESULT hr = E_FAIL;
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD materialCount = 0;
  ~Loaded() {
    if (mesh) mesh->Release();
    if (adjacency) adjacency->Release();
    if (materials) materials->Release();
  }
  D3DXMATERIAL* Material(DWORD i) { return static_cast<D3DXMATERIAL*>(materials->GetBufferPointer()) + i; }
};

// The file's mesh through both loaders: written to path and loaded from
// there, and loaded from memory.
void LoadFromFileAndMemory(const std::string& file, const std::string& path, IDirect3DDevice8* device,
                           Loaded& fromFile, Loaded& fromMemory) {
  WriteFileText(path, file);
  fromFile.hr = D3DXLoadMeshFromX(path.c_str(), 0, device, nullptr, nullptr, nullptr, &fromFile.mesh);
  fromMemory.hr = D3DXLoadMeshFromXInMemory(file.data(), DWORD(file.size()), 0, device, nullptr, nullptr, nullptr,
                                            &fromMemory.mesh);
}

void LoadFirstMesh(const std::string& text, IDirect3DDevice8* device, Loaded& out, DWORD options = D3DXMESH_SYSTEMMEM) {
  XSource source;
  ASSERT_TRUE(source.OpenText(text));
  ASSERT_FALSE(source.Meshes().empty());
  out.hr = D3DXLoadMeshFromXof(source.Meshes()[0], options, device, &out.adjacency, &out.materials,
                               &out.materialCount, &out.mesh);
}

std::vector<float> Floats(ID3DXBaseMesh* mesh) {
  BYTE* p;
  mesh->LockVertexBuffer(D3DLOCK_READONLY, &p);
  std::vector<float> v((const float*)p, (const float*)p + mesh->GetNumVertices() * D3DXGetFVFVertexSize(mesh->GetFVF()) / 4);
  mesh->UnlockVertexBuffer();
  return v;
}

std::vector<DWORD> Indices(ID3DXBaseMesh* mesh) {
  BYTE* p;
  mesh->LockIndexBuffer(D3DLOCK_READONLY, &p);
  std::vector<DWORD> out(mesh->GetNumFaces() * 3);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = (mesh->GetOptions() & D3DXMESH_32BIT) ? ((const DWORD*)p)[i] : ((const WORD*)p)[i];
  mesh->UnlockIndexBuffer();
  return out;
}

std::vector<DWORD> Attributes(ID3DXMesh* mesh) {
  DWORD* p;
  mesh->LockAttributeBuffer(D3DLOCK_READONLY, &p);
  std::vector<DWORD> out(p, p + mesh->GetNumFaces());
  mesh->UnlockAttributeBuffer();
  return out;
}

void SetAttributes(ID3DXMesh* mesh, const std::vector<DWORD>& attributes) {
  DWORD* p;
  mesh->LockAttributeBuffer(0, &p);
  std::copy(attributes.begin(), attributes.end(), p);
  mesh->UnlockAttributeBuffer();
}

// A quad and a pentagon sharing an edge, with hard normals on the
// pentagon, UVs, and two materials.
const char kPolygons[] = R"(xof 0302txt 0032
Material Shared { 0.1;0.2;0.3;0.4;; 5.0; 1;1;1;; 0;0;0;; TextureFilename { "Textures\\wood.tga"; } }
Mesh Polys {
  6;
  0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0;0;, 2;1;0;;
  2;
  4; 0,1,2,3;,
  5; 1,4,5,2,3;;
  MeshNormals { 2; 0;0;-1;, 0;0;1;; 2; 4; 0,0,0,0;, 5; 1,1,1,1,1;; }
  MeshTextureCoords { 6; 0;0;, 1;0;, 1;1;, 0;1;, 0.5;0.5;, 0.25;0.25;; }
  MeshMaterialList { 2; 1; 1;; { Shared } Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
}
)";

TEST(D3DXMeshLoad, PolygonsBecomeFansAndHardNormalsSplitVertices) {
  stub::Device device;
  Loaded l;
  LoadFirstMesh(kPolygons, &device, l);
  ASSERT_EQ(D3D_OK, l.hr);
  EXPECT_EQ(DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1), l.mesh->GetFVF());
  EXPECT_EQ(5u, l.mesh->GetNumFaces());  // 2 + 3 triangles
  // Vertices 1, 2 and 3 are used with both normals: three copies follow the six.
  ASSERT_EQ(9u, l.mesh->GetNumVertices());
  std::vector<DWORD> idx = Indices(l.mesh);
  std::vector<DWORD> expected = {0, 1, 2, 0, 2, 3, 6, 4, 5, 6, 5, 7, 6, 7, 8};
  EXPECT_EQ(expected, idx);
  std::vector<float> v = Floats(l.mesh);
  // Vertex 6 is a copy of file vertex 1 with the second normal and its UV.
  const float* copy = &v[6 * 8];
  EXPECT_FLOAT_EQ(1.0f, copy[0]);
  EXPECT_FLOAT_EQ(1.0f, copy[5]);
  EXPECT_FLOAT_EQ(1.0f, copy[6]);
  // One material index for two faces: the last one repeats.
  EXPECT_EQ(std::vector<DWORD>(5, 1), Attributes(l.mesh));
  ASSERT_EQ(2u, l.materialCount);
  EXPECT_FLOAT_EQ(0.3f, l.Material(0)->MatD3D.Diffuse.b);
  EXPECT_FLOAT_EQ(5.0f, l.Material(0)->MatD3D.Power);
  EXPECT_STREQ("Textures\\wood.tga", l.Material(0)->pTextureFilename);
  EXPECT_EQ(nullptr, l.Material(1)->pTextureFilename);
  // Adjacency goes by position, so it crosses the split vertices.
  const DWORD* adj = (const DWORD*)l.adjacency->GetBufferPointer();
  ASSERT_EQ(15u * 4, l.adjacency->GetBufferSize());
  EXPECT_EQ(0xFFFFFFFFu, adj[0 * 3 + 0]);  // edge 0-1: open
  EXPECT_EQ(3u, adj[0 * 3 + 1]);           // edge 1-2: the pentagon's triangle (6, 5, 7)
  EXPECT_EQ(1u, adj[0 * 3 + 2]);           // edge 2-0: the quad's other half
}

TEST(D3DXMeshLoad, BrokenMeshesAreRejected) {
  stub::Device device;
  struct Case {
    const char* name;
    const char* mesh;
    HRESULT expected;
  } cases[] = {
      {"index past the vertices", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,3;; }", D3DXERR_INVALIDDATA},
      {"material past the list",
       "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 1;; } }", D3DXERR_INVALIDDATA},
      {"material count nothing backs",
       "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 4294967295; 1; 0;; } }",
       D3DXERR_INVALIDDATA},
      {"no faces", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }", D3DXERR_LOADEDMESHASNODATA},
      {"no vertices", "Mesh { 0;; 0;; }", D3DXERR_LOADEDMESHASNODATA},
      {"skin weight past the vertices",
       "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; SkinWeights { \"b\"; 1; 7; 1.0; "
       "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }",
       D3DXERR_INVALIDDATA},
  };
  for (const Case& c : cases) {
    Loaded l;
    LoadFirstMesh(std::string("xof 0302txt 0032\n") + c.mesh, &device, l);
    EXPECT_EQ(c.expected, l.hr) << c.name;
    EXPECT_EQ(nullptr, l.mesh) << c.name;
  }
  // The real file with out-of-range skin weights fails the same way.
  SKIP_WITHOUT_TESTDATA();
  XSource source;
  ASSERT_TRUE(source.OpenFile(kData + "malformed_skinweights_oob.x"));
  ASSERT_FALSE(source.Meshes().empty());
  ID3DXSkinMesh* skin = nullptr;
  EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXLoadSkinMeshFromXof(source.Meshes()[0], 0, &device, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, &skin));
  EXPECT_EQ(nullptr, skin);
}

// The vertex count of a one-triangle mesh as text, or as the first value of a
// binary float list: only a value that fits 32 bits is a count; the file
// loader and the memory loader refuse the rest as malformed.
TEST(D3DXMeshLoad, CountsThatAreNoIntegerAreMalformed) {
  auto text = [](const char* count) {
    return std::string("xof 0302txt 0032\nMesh { ") + count + "; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }\n";
  };
  auto binary = [](float count) {
    std::string x = "xof 0302bin 0032";
    auto word = [&](uint16_t v) { x.append(reinterpret_cast<const char*>(&v), 2); };
    auto dword = [&](uint32_t v) { x.append(reinterpret_cast<const char*>(&v), 4); };
    auto real = [&](float v) { x.append(reinterpret_cast<const char*>(&v), 4); };
    word(1), dword(4), x += "Mesh";  // Mesh {
    word(10);
    word(7), dword(10), real(count);  // float list: the count, then three vertices
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) real(v);
    word(6), dword(5);  // integer list: one face of three indices
    for (uint32_t v : {1u, 3u, 0u, 1u, 2u}) dword(v);
    word(11);  // }
    return x;
  };
  struct Case {
    const char* name;
    std::string file;
    bool loads;
  } cases[] = {
      {"text 3", text("3"), true},
      {"text -nan", text("-nan"), false},
      {"text inf", text("inf"), false},
      {"text 2^32", text("4294967296"), false},
      {"text 1e300", text("1e300"), false},
      {"binary 3", binary(3.0f), true},
      {"binary nan", binary(std::nanf("")), false},
      {"binary -inf", binary(-INFINITY), false},
      {"binary 1e20", binary(1e20f), false},
  };
  stub::Device device;
  TempFolder folder;
  const std::string path = folder / "count.x";
  for (const Case& c : cases) {
    Loaded fromFile, fromMemory;
    LoadFromFileAndMemory(c.file, path, &device, fromFile, fromMemory);
    for (Loaded* l : {&fromFile, &fromMemory}) {
      EXPECT_EQ(c.loads, SUCCEEDED(l->hr)) << c.name;
      if (c.loads) EXPECT_EQ(1u, l->mesh ? l->mesh->GetNumFaces() : 0u) << c.name;
      else EXPECT_EQ(nullptr, l->mesh) << c.name;
    }
  }
}

// A triangle after an object of templates that multiply without reading:
// the file is refused, from a file and from memory, in text and binary; with
// a shallow tower the triangle loads.
TEST(D3DXMeshLoad, TemplatesThatMultiplyWithoutReadingMakeTheFileMalformed) {
  stub::Device device;
  TempFolder folder;
  const std::string path = folder / "tower.x";
  for (const hostile::TowerCase& c : hostile::TowerCases(true)) {
    SCOPED_TRACE(c.What);
    Loaded fromFile, fromMemory;
    LoadFromFileAndMemory(c.File, path, &device, fromFile, fromMemory);
    for (Loaded* l : {&fromFile, &fromMemory}) {
      EXPECT_EQ(c.Shallow, SUCCEEDED(l->hr));
      EXPECT_EQ(c.Shallow ? 1u : 0u, l->mesh ? l->mesh->GetNumFaces() : 0u);
    }
  }
}

TEST(D3DXMeshLoad, RealFilesGiveTheirMaterialsColoursAndTextureNames) {
  SKIP_WITHOUT_TESTDATA();
  stub::Device device;
  {
    Loaded l;
    std::string path = kData + "test.x";
    l.hr = D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, &device, &l.adjacency, &l.materials,
                             &l.materialCount, &l.mesh);
    ASSERT_EQ(D3D_OK, l.hr);
    ASSERT_GE(l.materialCount, 1u);
    EXPECT_STREQ(".\\test.png", l.Material(0)->pTextureFilename);
    EXPECT_TRUE(l.mesh->GetFVF() & D3DFVF_TEX1);
  }
  {
    Loaded l;
    std::string path = kData + "kwxport_test_cubewithvcolors.x";
    l.hr = D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, &device, &l.adjacency, &l.materials,
                             &l.materialCount, &l.mesh);
    ASSERT_EQ(D3D_OK, l.hr);
    EXPECT_TRUE(l.mesh->GetFVF() & D3DFVF_DIFFUSE);
    EXPECT_EQ(12u, l.mesh->GetNumFaces());
    bool sawTopTga = false;
    for (DWORD i = 0; i < l.materialCount; ++i) {
      const char* name = l.Material(i)->pTextureFilename;
      if (name && std::string(name).size() >= 8 && std::string(name).substr(std::string(name).size() - 8) == "\\top.tga")
        sawTopTga = true;
    }
    EXPECT_TRUE(sawTopTga);
  }
  {
    Loaded l;
    std::string path = kData + "fromtruespace_bin32.x";
    l.hr = D3DXLoadMeshFromX(path.c_str(), 0, &device, nullptr, &l.materials, &l.materialCount, &l.mesh);
    ASSERT_EQ(D3D_OK, l.hr);
    EXPECT_GT(l.mesh->GetNumFaces(), 100u);
  }
}

TEST(D3DXMeshLoad, CubeGivesTheSameMeshFromTextBinaryAndCompressedFiles) {
  SKIP_WITHOUT_TESTDATA();
  stub::Device device;
  std::vector<float> first;
  for (const char* name : {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x"}) {
    Loaded l;
    std::string path = kData + name;
    ASSERT_EQ(D3D_OK, D3DXLoadMeshFromX(path.c_str(), 0, &device, nullptr, nullptr, nullptr, &l.mesh)) << name;
    std::vector<float> v = Floats(l.mesh);
    if (first.empty()) first = v;
    ASSERT_EQ(first.size(), v.size()) << name;
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(first[i], v[i], 1e-5f) << name;
  }
}

TEST(D3DXMeshLoad, FileMeshesAreMovedByTheirFramesAndMerged) {
  const char text[] = R"(xof 0302txt 0032
Frame Outer {
  FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 10,0,0,1;; }
  Frame Inner {
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,5,0,1;; }
    Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;
      MeshMaterialList { 1; 1; 0;; Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } } }
  }
}
Mesh Loose { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3; 0,1,2;; }
)";
  TempFolder folder;
  const std::string path = folder / "frames.x";
  WriteFileText(path, text);
  stub::Device device;
  Loaded l;
  l.hr = D3DXLoadMeshFromX(path.c_str(), 0, &device, nullptr, &l.materials, &l.materialCount, &l.mesh);
  ASSERT_EQ(D3D_OK, l.hr);
  ASSERT_EQ(6u, l.mesh->GetNumVertices());
  std::vector<float> v = Floats(l.mesh);
  // Inner's vertex (1,0,0): translated by (0,5,0), then scaled by 2 and moved by (10,0,0).
  EXPECT_FLOAT_EQ(12.0f, v[3]);
  EXPECT_FLOAT_EQ(10.0f, v[4]);
  EXPECT_FLOAT_EQ(1.0f, v[3 * 4 + 2]);  // the loose mesh is not moved
  ASSERT_EQ(2u, l.materialCount);       // its own plus a default for the loose mesh
  EXPECT_EQ((std::vector<DWORD>{0, 1}), Attributes(l.mesh));
  Loaded fromMemory;
  ASSERT_EQ(D3D_OK, D3DXLoadMeshFromXInMemory(text, sizeof text - 1, 0, &device, nullptr, &fromMemory.materials,
                                              &fromMemory.materialCount, &fromMemory.mesh));
  EXPECT_EQ(v, Floats(fromMemory.mesh)) << "the same from memory";
  EXPECT_EQ(2u, fromMemory.materialCount);
  ID3DXMesh* none = nullptr;
  EXPECT_TRUE(FAILED(D3DXLoadMeshFromX((kData + "no_such.x").c_str(), 0, &device, nullptr, nullptr, nullptr, &none)));
  EXPECT_EQ(nullptr, none);
}

// A unit square at z = 1 (two triangles) and a second one at z = 3.
ID3DXMesh* TwoSquares(IDirect3DDevice8* device, DWORD options) {
  ID3DXMesh* mesh = nullptr;
  EXPECT_EQ(D3D_OK, D3DXCreateMeshFVF(4, 8, options, D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh));
  float* v;
  mesh->LockVertexBuffer(0, (BYTE**)&v);
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int s = 0; s < 2; ++s)
    for (int c = 0; c < 4; ++c) {
      float* p = v + (s * 4 + c) * 6;
      p[0] = corners[c][0];
      p[1] = corners[c][1];
      p[2] = s == 0 ? 1.0f : 3.0f;
    }
  mesh->UnlockVertexBuffer();
  BYTE* ib;
  mesh->LockIndexBuffer(0, &ib);
  const DWORD tris[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  for (int i = 0; i < 12; ++i) {
    if (options & D3DXMESH_32BIT) ((DWORD*)ib)[i] = tris[i];
    else ((WORD*)ib)[i] = WORD(tris[i]);
  }
  mesh->UnlockIndexBuffer();
  return mesh;
}

TEST(D3DXIntersect, NearestHitWithFaceBarycentricsAndDistance) {
  stub::Device device;
  for (DWORD options : {DWORD(D3DXMESH_SYSTEMMEM), DWORD(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT)}) {
    ID3DXMesh* mesh = TwoSquares(&device, options);
    struct Case {
      D3DXVECTOR3 origin, dir;
      BOOL hit;
      DWORD face;
      float dist;
    } cases[] = {
        {{0.75f, 0.25f, 0}, {0, 0, 2}, TRUE, 0, 0.5f},     // distance in lengths of dir
        {{0.25f, 0.75f, 0}, {0, 0, 1}, TRUE, 1, 1.0f},
        {{0.25f, 0.75f, 2}, {0, 0, 1}, TRUE, 3, 1.0f},     // the square behind the origin does not count
        {{0.25f, 0.75f, 5}, {0, 0, -1}, TRUE, 3, 2.0f},    // from the back side
        {{0.25f, 0.75f, 5}, {0, 0, 1}, FALSE, 0, 0},       // everything behind
        {{2, 2, 0}, {0, 0, 1}, FALSE, 0, 0},               // beside
        {{0.5f, 0.5f, 0}, {0, 0, 0}, FALSE, 0, 0},         // no direction
        {{0.5f, 0.25f, 1}, {0, 0, 1}, TRUE, 0, 0.0f},      // starting on the face
    };
    for (const Case& c : cases) {
      BOOL hit = 7;
      DWORD face = 99;
      float u = -1, v = -1, dist = -1;
      ASSERT_EQ(D3D_OK, D3DXIntersect(mesh, &c.origin, &c.dir, &hit, &face, &u, &v, &dist));
      EXPECT_EQ(c.hit, hit);
      if (!c.hit) continue;
      EXPECT_EQ(c.face, face);
      EXPECT_NEAR(c.dist, dist, 1e-6f);
    }
    // Barycentrics: the hit point is v0 + u (v1 - v0) + v (v2 - v0).
    D3DXVECTOR3 origin(0.75f, 0.25f, 0), dir(0, 0, 1);
    BOOL hit;
    DWORD face;
    float u, v, dist;
    D3DXIntersect(mesh, &origin, &dir, &hit, &face, &u, &v, &dist);
    EXPECT_NEAR(0.5f, u, 1e-6f);   // face 0: (0,0), (1,0), (1,1)
    EXPECT_NEAR(0.25f, v, 1e-6f);
    ID3DXBuffer* all = nullptr;
    DWORD count = 0;
    D3DXIntersect(mesh, &origin, &dir, &hit, &face, &u, &v, &dist, &all, &count);
    EXPECT_EQ(2u, count);
    if (all) all->Release();
    mesh->Release();
  }
  BOOL hit = TRUE;
  D3DXVECTOR3 o(0, 0, 0), d(0, 0, 1);
  EXPECT_EQ(D3DERR_INVALIDCALL, D3DXIntersect(nullptr, &o, &d, &hit, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(hit);
}

TEST(D3DXMeshBounds, SphereIsTheAverageAndBoxTheExtremes) {
  // Stride 32 (XYZ | NORMAL | TEX1): the positions come first.
  float v[4][8] = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 0, -6}};
  D3DXVECTOR3 centre, lo, hi;
  float radius;
  ASSERT_EQ(D3D_OK, D3DXComputeBoundingSphere(v, 4, 0x112, &centre, &radius));
  EXPECT_FLOAT_EQ(1.0f, centre.x);  // the origin vertex counts
  EXPECT_FLOAT_EQ(0.5f, centre.y);
  EXPECT_FLOAT_EQ(-1.5f, centre.z);
  EXPECT_NEAR(std::sqrt(1.0f + 0.25f + 20.25f), radius, 1e-5f);
  ASSERT_EQ(D3D_OK, D3DXComputeBoundingBox(v, 4, 0x112, &lo, &hi));
  EXPECT_EQ(D3DXVECTOR3(0, 0, -6), lo);
  EXPECT_EQ(D3DXVECTOR3(4, 2, 0), hi);
  EXPECT_EQ(D3D_OK, D3DXComputeBoundingSphere(v, 0, 0x112, &centre, &radius));
  EXPECT_EQ(0.0f, radius);
  struct Size {
    DWORD fvf;
    UINT size;
  } sizes[] = {{D3DFVF_XYZ, 12}, {0x112, 32}, {D3DFVF_XYZB3 | D3DFVF_NORMAL | D3DFVF_TEX1, 44},
               {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28}, {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 20},
               {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), 32}};
  for (const Size& s : sizes) EXPECT_EQ(s.size, D3DXGetFVFVertexSize(s.fvf)) << std::hex << s.fvf;
}

TEST(D3DXMeshOps, CloneConvertsAndZeroFillsMissingComponents) {
  stub::Device device;
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateMeshFVF(1, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_TEX1, &device, &mesh));
  float* v;
  mesh->LockVertexBuffer(0, (BYTE**)&v);
  for (int i = 0; i < 15; ++i) v[i] = float(i + 1);
  mesh->UnlockVertexBuffer();
  ID3DXMesh* clone = nullptr;
  ASSERT_EQ(D3D_OK, mesh->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_32BIT, 0x112, &device, &clone));
  EXPECT_EQ(0x112u, clone->GetFVF());
  EXPECT_TRUE(clone->GetOptions() & D3DXMESH_32BIT);
  std::vector<float> c = Floats(clone);
  ASSERT_EQ(24u, c.size());
  EXPECT_EQ((std::vector<float>{6, 7, 8, 0, 0, 0, 9, 10}), std::vector<float>(c.begin() + 8, c.begin() + 16));
  clone->Release();
  mesh->Release();
  EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateMeshFVF(1, 70000, 0, D3DFVF_XYZ, &device, &mesh));
}

TEST(D3DXMeshOps, OptimizeSortsByAttributeCompactsAndDrawsSubsets) {
  stub::Device device;
  ID3DXMesh* mesh = TwoSquares(&device, D3DXMESH_SYSTEMMEM);
  // The draws of a subset, as (first index, triangles).
  using Draws = std::vector<std::pair<UINT, UINT>>;
  auto drawn = [&](DWORD subset) {
    device.draws.clear();
    EXPECT_EQ(D3D_OK, mesh->DrawSubset(subset));
    Draws out;
    for (const auto& d : device.draws) {
      out.emplace_back(d.startIndex, d.primitiveCount);
      EXPECT_EQ(DWORD(D3DFVF_XYZ | D3DFVF_NORMAL), d.fvf);
    }
    return out;
  };
  // Unsorted: subset 1 is drawn as two runs of one face, and the runs
  // follow attributes written after a draw.
  SetAttributes(mesh, {1, 0, 1, 0});
  EXPECT_EQ((Draws{{0, 1}, {6, 1}}), drawn(1));
  SetAttributes(mesh, {1, 1, 1, 0});
  EXPECT_EQ((Draws{{0, 3}}), drawn(1));
  SetAttributes(mesh, {1, 0, 1, 0});
  EXPECT_EQ((Draws{{3, 1}, {9, 1}}), drawn(0));

  std::vector<DWORD> adjacency(12), adjacencyOut(12), faceRemap(4);
  mesh->GenerateAdjacency(0.0f, adjacency.data());
  EXPECT_EQ(1u, adjacency[2]);  // the squares' two halves share their diagonal
  ASSERT_EQ(D3D_OK, mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, adjacency.data(),
                                          adjacencyOut.data(), faceRemap.data(), nullptr));
  EXPECT_EQ((std::vector<DWORD>{0, 0, 1, 1}), Attributes(mesh));
  EXPECT_EQ((std::vector<DWORD>{2, 0, 3, 1}), faceRemap);  // old face -> new face
  EXPECT_EQ(2u, adjacencyOut[0]);  // new face 0 (old 1) borders new face 2 (old 0)
  DWORD n = 0;
  mesh->GetAttributeTable(nullptr, &n);
  ASSERT_EQ(2u, n);
  D3DXATTRIBUTERANGE table[2];
  mesh->GetAttributeTable(table, &n);
  EXPECT_EQ(0u, table[0].AttribId);
  EXPECT_EQ(2u, table[0].FaceCount);
  EXPECT_EQ(2u, table[1].FaceStart);
  EXPECT_EQ((Draws{{6, 2}}), drawn(1));
  mesh->Release();

  // COMPACT drops a vertex no face uses.
  ID3DXMesh* loose = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateMeshFVF(1, 4, 0, D3DFVF_XYZ, &device, &loose));
  float* v;
  loose->LockVertexBuffer(0, (BYTE**)&v);
  for (int i = 0; i < 12; ++i) v[i] = float(i);
  loose->UnlockVertexBuffer();
  WORD* ib;
  loose->LockIndexBuffer(0, (BYTE**)&ib);
  ib[0] = 3;
  ib[1] = 1;
  ib[2] = 2;
  loose->UnlockIndexBuffer();
  ASSERT_EQ(D3D_OK, loose->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                           nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(3u, loose->GetNumVertices());
  EXPECT_EQ((std::vector<DWORD>{0, 1, 2}), Indices(loose));
  EXPECT_EQ((std::vector<float>{9, 10, 11, 3, 4, 5, 6, 7, 8}), Floats(loose));
  loose->Release();
}

// Corners of one file vertex with normals of their own: the first normal
// stays on the vertex, every other one makes one copy, an equal normal (+0
// and -0 alike) finds the copy made for it, and a NaN equals none. A vertex
// with thousands of normals finds each without walking its copies.
TEST(D3DXMeshNormals, EachNormalOfAVertexIsCopiedOnceAndFoundDirectly) {
  const float nan = std::nanf("");
  std::vector<D3DXVECTOR3> positions{{1, 2, 3}, {4, 5, 6}}, normals;
  xfile::BudgetHold hold(nullptr);
  d3dx::NormalCopies copies(positions, normals, hold);
  struct Corner {
    DWORD fileVertex;
    D3DXVECTOR3 normal;
    DWORD vertex;
  } corners[] = {
      {0, {0, 1, 0}, 0},   {0, {0, 1, 0}, 0},    {0, {1, 0, 0}, 2}, {1, {1, 0, 0}, 1},   {0, {0, 0, 1}, 3},
      {0, {1, -0.0f, 0}, 2}, {0, {nan, 0, 0}, 4}, {0, {nan, 0, 0}, 5}, {1, {0, 1, 0}, 6}, {0, {0, 0, 1}, 3},
  };
  for (const Corner& c : corners) EXPECT_EQ(c.vertex, copies.WithNormal(c.fileVertex, c.normal));
  ASSERT_EQ(7u, positions.size());
  EXPECT_EQ(positions[1], positions[6]);
  EXPECT_EQ(1u, copies.FileVertexOf(6));
  EXPECT_EQ(5u, copies.VerticesOf(0));
  std::vector<DWORD> chain;
  for (DWORD v = 0; v != d3dx::NormalCopies::kNone; v = copies.NextCopy(v)) chain.push_back(v);
  EXPECT_EQ((std::vector<DWORD>{0, 2, 3, 4, 5}), chain);

  constexpr DWORD kNormals = 20000;
  std::vector<D3DXVECTOR3> one{{0, 0, 0}}, many;
  d3dx::NormalCopies manyCopies(one, many, hold);
  for (int round = 0; round < 2; ++round)
    for (DWORD i = 0; i < kNormals; ++i) ASSERT_EQ(i, manyCopies.WithNormal(0, D3DXVECTOR3(float(i), 1, 0)));
  EXPECT_LE(manyCopies.Steps(), 4u * 2 * kNormals);
}

// A mesh of many materials draws each subset from its own ranges, in face
// or table order, without looking at the ranges of the others.
TEST(D3DXMeshOps, EachSubsetIsFoundAmongManyWithoutAWalk) {
  stub::Device device;
  constexpr DWORD kFaces = 4000, kSubsets = 1000;
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateMeshFVF(kFaces, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, &device, &mesh));
  WORD* ib;
  mesh->LockIndexBuffer(0, (BYTE**)&ib);
  for (DWORD i = 0; i < 3 * kFaces; ++i) ib[i] = WORD(i % 3);
  mesh->UnlockIndexBuffer();
  std::vector<DWORD> attributes(kFaces);
  for (DWORD f = 0; f < kFaces; ++f) attributes[f] = f % kSubsets;
  SetAttributes(mesh, attributes);
  auto* ours = dynamic_cast<d3dx::Mesh*>(mesh);
  ASSERT_NE(nullptr, ours);
  // Unsorted: four runs of one face each, in face order.
  for (DWORD s = 0; s < kSubsets; ++s) {
    device.draws.clear();
    ASSERT_EQ(D3D_OK, mesh->DrawSubset(s));
    ASSERT_EQ(4u, device.draws.size());
    for (DWORD k = 0; k < 4; ++k) EXPECT_EQ(3 * (s + k * kSubsets), device.draws[k].startIndex);
  }
  const uint64_t unsorted = ours->Ranges().Steps();
  EXPECT_LE(unsorted, 8u * kSubsets);
  // Sorted: one range of four faces each.
  ASSERT_EQ(D3D_OK, mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr));
  for (DWORD s = 0; s < kSubsets; ++s) {
    device.draws.clear();
    ASSERT_EQ(D3D_OK, mesh->DrawSubset(s));
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(12 * s, device.draws[0].startIndex);
    EXPECT_EQ(4u, device.draws[0].primitiveCount);
  }
  EXPECT_LE(ours->Ranges().Steps(), 8u * kSubsets);
  mesh->Release();
}

// Neighbours across shared edges, as pairing each edge in face order with
// an open edge walking the other way (positions alike count as one vertex)
// gives them: meshes with welded and doubled corners, edges shared by
// three faces, edges walked the same way twice and degenerate faces.
TEST(D3DXMeshOps, AdjacencyPairsEdgesInFaceOrder) {
  // The pairing spelled out, one edge at a time.
  auto expected = [](const std::vector<D3DXVECTOR3>& positions, const std::vector<DWORD>& indices) {
    std::map<std::tuple<float, float, float>, DWORD> first;
    std::vector<DWORD> rep;
    for (DWORD v = 0; v < positions.size(); ++v)
      rep.push_back(first.emplace(std::make_tuple(positions[v].x, positions[v].y, positions[v].z), v).first->second);
    std::vector<DWORD> adjacency(indices.size(), 0xFFFFFFFF);
    std::map<std::pair<DWORD, DWORD>, DWORD> open;
    for (DWORD f = 0; f < indices.size() / 3; ++f)
      for (DWORD e = 0; e < 3; ++e) {
        DWORD a = rep[indices[3 * f + e]], b = rep[indices[3 * f + (e + 1) % 3]];
        if (a == b) continue;
        auto it = open.find({b, a});
        if (it == open.end()) {
          open.emplace(std::make_pair(a, b), 3 * f + e);
          continue;
        }
        adjacency[3 * f + e] = it->second / 3;
        adjacency[it->second] = f;
        open.erase(it);
      }
    return adjacency;
  };
  stub::Device device;
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // Few distinct positions, some of them at -0, so that corners weld.
    const DWORD vertices = 4 + random() % 12, faces = 1 + random() % 40;
    std::vector<D3DXVECTOR3> positions;
    for (DWORD v = 0; v < vertices; ++v) {
      const float x = float(random() % 3), y = float(random() % 2);
      positions.emplace_back(x == 0 && random() % 2 ? -0.0f : x, y, 0.0f);
    }
    std::vector<DWORD> indices;
    for (DWORD i = 0; i < 3 * faces; ++i) indices.push_back(random() % vertices);
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateMeshFVF(faces, vertices, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, &device, &mesh));
    float* vb;
    mesh->LockVertexBuffer(0, (BYTE**)&vb);
    std::memcpy(vb, positions.data(), positions.size() * sizeof(D3DXVECTOR3));
    mesh->UnlockVertexBuffer();
    WORD* ib;
    mesh->LockIndexBuffer(0, (BYTE**)&ib);
    for (size_t i = 0; i < indices.size(); ++i) ib[i] = WORD(indices[i]);
    mesh->UnlockIndexBuffer();
    std::vector<DWORD> adjacency(3 * faces);
    ASSERT_EQ(D3D_OK, mesh->GenerateAdjacency(0.0f, adjacency.data()));
    EXPECT_EQ(expected(positions, indices), adjacency);
    mesh->Release();
  }
}

// What D3DX builds from a file's Mesh counts against the file's budget for
// as long as it lives: the mesh, its clones and its optimised forms.
TEST(D3DXMeshLoad, WhatIsBuiltFromAFileCountsAgainstItsBudget) {
  stub::Device device;
  XSource source;
  ASSERT_TRUE(source.OpenText(hostile::SeparateTrianglesXFile(1000, false)));
  ASSERT_EQ(1u, source.Meshes().size());
  auto budget = xfile::BudgetOf(source.Meshes()[0]);
  ASSERT_TRUE(budget);
  const uint64_t before = budget->Held();
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3D_OK, D3DXLoadMeshFromXof(source.Meshes()[0], D3DXMESH_SYSTEMMEM, &device, nullptr, nullptr, nullptr,
                                        &mesh));
  EXPECT_EQ(budget, d3dx::BudgetOf(mesh));
  const uint64_t loaded = budget->Held();
  EXPECT_GE(loaded - before, 3000u * 12 + 1000 * 6);  // its vertices and indices at least
  ID3DXMesh* clone = nullptr;
  ASSERT_EQ(D3D_OK, mesh->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, &device, &clone));
  EXPECT_GE(budget->Held() - loaded, 3000u * 32);
  ASSERT_EQ(D3D_OK, clone->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                           nullptr, nullptr, nullptr, nullptr));
  EXPECT_GE(budget->Held() - loaded, 3000u * 32);
  clone->Release();
  EXPECT_EQ(loaded, budget->Held());
  mesh->Release();
  EXPECT_EQ(before, budget->Held());
}

TEST(D3DXShader, AssemblyAnswersThatShadersAreNotSupported) {
  ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
  ID3DXBuffer* errors = nullptr;
  EXPECT_EQ(E_NOTIMPL, D3DXAssembleShaderFromFile("any.vsh", 0, nullptr, &code, &errors));
  EXPECT_EQ(nullptr, code);
  ASSERT_NE(nullptr, errors);
  EXPECT_NE(nullptr, std::strstr((const char*)errors->GetBufferPointer(), "not supported"));
  errors->Release();
}

}  // namespace
