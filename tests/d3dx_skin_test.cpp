// Skinned meshes: bones and weights from .x files, and the conversion to a
// blended mesh whose bone combinations reproduce the skin under
// non-indexed vertex blending.
#include <gtest/gtest.h>

#include <d3dx8.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/d3dx/BonePacking.h"
#include "tests/support/HostileXFiles.h"
#include "tests/support/StubDevice.h"
#include "tests/support/TestData.h"

namespace {

// Folder of the real .x files that RealSkinnedModelsConvert loads. File names are appended
// directly, so the trailing slash is needed.
const std::string kData = TestDataFolder() + "/xfile/";

// Holds every output of D3DXLoadSkinMeshFromXof. hr starts at E_FAIL, so a LoadSkin that returns
// early through a failed assertion still leaves a failing result. The destructor releases each
// non-null interface, so copying a Skin would release the same objects twice; each test keeps its
// own Skin in place.
struct Skin {
  HRESULT hr = E_FAIL;
  ID3DXSkinMesh* skin = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  ID3DXBuffer* names = nullptr;
  ID3DXBuffer* offsets = nullptr;
  DWORD materialCount = 0;
  ~Skin() {
    for (IUnknown* u : std::initializer_list<IUnknown*>{skin, adjacency, materials, names, offsets})
      if (u) u->Release();
  }
  // Reads the names buffer as an array of char pointers, one per bone, so i must be below
  // GetNumBones and names must be non-null.
  const char* BoneName(DWORD i) { return static_cast<char**>(names->GetBufferPointer())[i]; }
};

// Loads the first Mesh (depth first) of a file or of a text.
void LoadSkin(const std::string& source, bool isText, IDirect3DDevice8* device, Skin& out) {
  // The IDirectXFile is released at the end of LoadSkin, after the wanted Mesh object has taken
  // its own reference.
  IDirectXFile* file;
  DirectXFileCreate(&file);
  // Registers the standard retained-mode templates, so Mesh, MeshMaterialList, Material and
  // SkinWeights blocks parse.
  file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
  IDirectXFileEnumObject* e = nullptr;
  // Built in every case but used only when isText. The source string must stay alive while the
  // enumerator reads it, and the enumerator is released before LoadSkin returns.
  DXFILELOADMEMORY memory{(void*)source.data(), DWORD(source.size())};
  // With isText the string itself is the file's contents; otherwise it is a path on disk.
  HRESULT hr = isText ? file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &e)
                      : file->CreateEnumObject((void*)source.c_str(), DXFILELOAD_FROMFILE, &e);
  // A failed ASSERT returns from LoadSkin only, so each caller checks out.hr afterwards, and
  // out.hr is still E_FAIL at that point.
  ASSERT_EQ(DXFILE_OK, hr);
  IDirectXFileData* mesh = nullptr;
  // Depth-first search that keeps the first Mesh it meets. AddRef keeps that mesh alive after the
  // walk releases its way back out, and the !mesh conditions stop the walk at the first hit, so
  // later siblings are never opened.
  std::function<void(IDirectXFileData*)> find = [&](IDirectXFileData* d) {
    const GUID* type;
    d->GetType(&type);
    if (*type == TID_D3DRMMesh && !mesh) {
      d->AddRef();
      mesh = d;
    }
    IDirectXFileObject* child;
    while (!mesh && SUCCEEDED(d->GetNextObject(&child))) {
      IDirectXFileData* cd;
      // Children that are not data objects fail this query and are skipped, as are their subtrees.
      if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&cd))) {
        find(cd);
        cd->Release();
      }
      child->Release();
    }
  };
  IDirectXFileData* top;
  while (!mesh && SUCCEEDED(e->GetNextDataObject(&top))) {
    find(top);
    top->Release();
  }
  e->Release();
  file->Release();
  // When the file has no Mesh, this returns before loading, and out stays at E_FAIL with null
  // buffers.
  ASSERT_NE(nullptr, mesh);
  out.hr = D3DXLoadSkinMeshFromXof(mesh, 0, device, &out.adjacency, &out.materials, &out.materialCount, &out.names,
                                   &out.offsets, &out.skin);
  // Drops the reference taken in find; by this point the skin mesh has been built from the data
  // object.
  mesh->Release();
}

// Six vertices along x, four triangles, two materials, six bones. The
// face (2, 3, 4) is touched by five bones.
const char kStrip[] = R"(xof 0302txt 0032
Mesh Strip {
  6; 0;0;0;, 1;1;0;, 2;0;0;, 3;1;0;, 4;0;0;, 5;1;0;;
  4; 3; 0,1,2;, 3; 1,3,2;, 3; 2,3,4;, 3; 3,5,4;;
  MeshMaterialList { 2; 4; 0,0,1,1;;
    Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }
    Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; } }
  SkinWeights { "b0"; 2; 0,1; 1.0,1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  SkinWeights { "b1"; 2; 2,3; 0.5,1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  SkinWeights { "b2"; 1; 2; 0.5; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  SkinWeights { "b3"; 1; 4; 0.7; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  SkinWeights { "b4"; 1; 4; 0.2; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  SkinWeights { "b5"; 2; 4,5; 0.1,1.0; 2,0,0,0,0,2,0,0,0,0,2,0,7,8,9,1;; }
}
)";

// Gives each bone a distinct pose: a rotation of 0.3 × bone radians about z, then a translation of
// (10 × bone, bone, 0). Row vectors apply r first, then t. Bone 0 is the identity, and bone 2
// turns 0.6 rad and moves to (20, 2), so a wrong bone id visibly moves a vertex.
D3DXMATRIX BoneMatrix(DWORD bone) {
  D3DXMATRIX r, t;
  D3DXMatrixRotationZ(&r, 0.3f * float(bone));
  D3DXMatrixTranslation(&t, 10.0f * float(bone), float(bone), 0);
  return r * t;
}

// What the device computes for one vertex of a combination.
D3DXVECTOR3 Blend(const float* vertex, int weightCount, const DWORD* ids, DWORD slots) {
  // The weights follow the position, at vertex[3 + j]. used is the last slot that holds a bone.
  // Each slot before it takes its stored weight, and that last bone takes the remainder. For
  // example, ids {1, 2, none, none} with a stored 0.5 give bone 1 a weight of 0.5 and bone 2 a
  // weight of 1 − 0.5 = 0.5.
  DWORD used = 0;
  for (DWORD j = 0; j < slots; ++j)
    if (ids[j] != 0xFFFFFFFF) used = j;
  D3DXVECTOR3 p(vertex[0], vertex[1], vertex[2]), sum(0, 0, 0), moved;
  float rest = 1.0f;
  // weightCount caps the loop at the weights the vertex actually stores, which is three for XYZB3.
  for (DWORD j = 0; j < used && int(j) < weightCount; ++j) {
    D3DXMATRIX m = BoneMatrix(ids[j]);
    sum += *D3DXVec3TransformCoord(&moved, &p, &m) * vertex[3 + j];
    rest -= vertex[3 + j];
  }
  D3DXMATRIX last = BoneMatrix(ids[used]);
  return sum + *D3DXVec3TransformCoord(&moved, &p, &last) * rest;
}

TEST(D3DXSkin, BonesNamesAndOffsetsComeInFileOrder) {
  stub::Device device;
  Skin s;
  LoadSkin(kStrip, true, &device, s);
  ASSERT_EQ(D3D_OK, s.hr);
  ASSERT_EQ(6u, s.skin->GetNumBones());
  EXPECT_STREQ("b0", s.BoneName(0));
  EXPECT_STREQ("b5", s.BoneName(5));
  ASSERT_EQ(6 * sizeof(D3DXMATRIX), s.offsets->GetBufferSize());
  // b5's SkinWeights matrix ends in the row 7, 8, 9, 1, so its offset's _42 is 8. This also shows
  // the offsets keep the file's row order.
  EXPECT_FLOAT_EQ(8.0f, static_cast<D3DXMATRIX*>(s.offsets->GetBufferPointer())[5]._42);
  DWORD vertices[2];
  float weights[2];
  // b1 influences vertex 2 at 0.5 and vertex 3 at 1.0; entry 1 is vertex 3.
  ASSERT_EQ(2u, s.skin->GetNumBoneInfluences(1));
  ASSERT_EQ(D3D_OK, s.skin->GetBoneInfluence(1, vertices, weights));
  EXPECT_EQ(3u, vertices[1]);
  EXPECT_FLOAT_EQ(1.0f, weights[1]);
  DWORD most = 0;
  s.skin->GetMaxFaceInfluences(&most);
  // On face (2, 3, 4), vertex 2 uses b1 and b2, vertex 3 uses b1, and vertex 4 uses b3, b4 and b5,
  // which makes five distinct bones.
  EXPECT_EQ(5u, most);
  ID3DXMesh* original;
  ASSERT_EQ(D3D_OK, s.skin->GetOriginalMesh(&original));
  // Conversion has not happened yet, so the original mesh still has all four faces.
  EXPECT_EQ(4u, original->GetNumFaces());
  original->Release();
}

TEST(D3DXSkin, BlendedMeshReproducesTheSkinWithAtMostFourBonesPerCombination) {
  stub::Device device;
  Skin s;
  LoadSkin(kStrip, true, &device, s);
  ASSERT_EQ(D3D_OK, s.hr);
  DWORD combos = 0;
  ID3DXBuffer* table = nullptr;
  ID3DXMesh* blended = nullptr;
  ASSERT_EQ(D3D_OK, s.skin->ConvertToBlendedMesh(D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE,
                                                  (const DWORD*)s.adjacency->GetBufferPointer(), nullptr, &combos,
                                                  &table, nullptr, nullptr, &blended));
  // Four matrices at most: three weights in the vertex.
  EXPECT_EQ(DWORD(D3DFVF_XYZB3), blended->GetFVF() & D3DFVF_POSITION_MASK);
  // Every D3DXBONECOMBINATION has four BoneId slots; unused slots hold 0xFFFFFFFF.
  const DWORD slots = 4;
  UINT stride = D3DXGetFVFVertexSize(blended->GetFVF());
  auto* c = static_cast<D3DXBONECOMBINATION*>(table->GetBufferPointer());
  BYTE* vb;
  blended->LockVertexBuffer(D3DLOCK_READONLY, &vb);
  BYTE* ib;
  blended->LockIndexBuffer(D3DLOCK_READONLY, &ib);
  DWORD* attributes;
  blended->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
  // Counts each face as it is visited through some combination; the total must come to the file's
  // four faces.
  DWORD faces = 0;
  // Expected positions of the file's vertices under the original weights
  // (for the faces with at most four bones).
  const float original[6][3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}};
  // The weights kStrip gives each file vertex, as (bone, weight) pairs indexed by vertex.
  std::vector<std::vector<std::pair<DWORD, float>>> influences = {
      {{0, 1.0f}}, {{0, 1.0f}}, {{1, 0.5f}, {2, 0.5f}}, {{1, 1.0f}}, {{3, 0.7f}, {4, 0.2f}, {5, 0.1f}}, {{5, 1.0f}}};
  for (DWORD ci = 0; ci < combos; ++ci) {
    int bones = 0;
    for (DWORD j = 0; j < slots; ++j) bones += c[ci].BoneId[j] != 0xFFFFFFFF;
    EXPECT_LE(bones, 4);
    EXPECT_GE(bones, 1);
    for (DWORD f = c[ci].FaceStart; f < c[ci].FaceStart + c[ci].FaceCount; ++f, ++faces) {
      // A face's attribute equals its combination's index, which is what lets DrawSubset(ci) draw
      // combination ci.
      EXPECT_EQ(ci, attributes[f]);
      for (int k = 0; k < 3; ++k) {
        // The index buffer holds 16-bit indices, three per face.
        WORD v = ((const WORD*)ib)[3 * f + k];
        ASSERT_GE(v, c[ci].VertexStart);
        ASSERT_LT(v, c[ci].VertexStart + c[ci].VertexCount);
        const float* vertex = (const float*)(vb + v * stride);
        // Which file vertex is this? Positions are distinct.
        int file = int(vertex[0] + 0.5f);
        // The five-bone face cannot fit four slots. When vertex 4 sits in a material-1 combination
        // without bone 5, its 0.1 is dropped, and the other weights are scaled by their total:
        // 0.7/0.9 and 0.2/0.9.
        bool capped = influences[file].size() == 3 && c[ci].AttribId == 1 &&
                      std::find(c[ci].BoneId, c[ci].BoneId + slots, 5u) == c[ci].BoneId + slots;
        D3DXVECTOR3 got = Blend(vertex, 3, c[ci].BoneId, slots), want(0, 0, 0), moved;
        D3DXVECTOR3 p(original[file][0], original[file][1], original[file][2]);
        float total = 0;
        for (auto& [bone, w] : influences[file])
          if (!capped || bone != 5) total += w;
        for (auto& [bone, w] : influences[file]) {
          if (capped && bone == 5) continue;  // the lightest bone of the five-bone face
          D3DXMATRIX m = BoneMatrix(bone);
          want += *D3DXVec3TransformCoord(&moved, &p, &m) * (w / total);
        }
        EXPECT_NEAR(want.x, got.x, 1e-4f) << "combination " << ci << " vertex " << file;
        EXPECT_NEAR(want.y, got.y, 1e-4f) << "combination " << ci << " vertex " << file;
      }
    }
  }
  // Each face is seen exactly once, so no combination loses or repeats a face.
  EXPECT_EQ(4u, faces);
  blended->UnlockAttributeBuffer();
  blended->UnlockIndexBuffer();
  blended->UnlockVertexBuffer();
  // Material order is kept: combinations of material 0 come first.
  EXPECT_EQ(0u, c[0].AttribId);
  EXPECT_EQ(1u, c[combos - 1].AttribId);
  // Subset i is combination i.
  device.draws.clear();
  // Subset index combos − 1 must draw exactly that combination's faces: it starts at FaceStart × 3
  // indices and draws FaceCount triangles.
  ASSERT_EQ(D3D_OK, blended->DrawSubset(combos - 1));
  ASSERT_EQ(1u, device.draws.size());
  EXPECT_EQ(c[combos - 1].FaceStart * 3, device.draws[0].startIndex);
  EXPECT_EQ(c[combos - 1].FaceCount, device.draws[0].primitiveCount);
  table->Release();
  blended->Release();
}

TEST(D3DXSkin, RealSkinnedModelsConvert) {
  SKIP_WITHOUT_TESTDATA();
  struct Case {
    const char* file;
    DWORD bones;
  } cases[] = {{"anim_test.x", 4}, {"Testwuson.X", 0}, {"BCN_Epileptic.X", 0}};
  stub::Device device;
  for (const Case& k : cases) {
    Skin s;
    LoadSkin(kData + k.file, false, &device, s);
    ASSERT_EQ(D3D_OK, s.hr) << k.file;
    DWORD bones = s.skin->GetNumBones();
    if (k.bones) EXPECT_EQ(k.bones, bones) << k.file;
    else EXPECT_GT(bones, 0u) << k.file;
    // The names buffer is a pointer array followed by the strings and their terminators. Taking
    // away the text leaves exactly one pointer per bone.
    ASSERT_EQ(bones * sizeof(char*), s.names->GetBufferSize() - [&] {
      size_t text = 0;
      for (DWORD b = 0; b < bones; ++b) text += std::strlen(s.BoneName(b)) + 1;
      return text;
    }()) << k.file;
    DWORD combos = 0;
    ID3DXBuffer* table = nullptr;
    ID3DXMesh* blended = nullptr;
    // No adjacency is passed here, unlike the strip test.
    ASSERT_EQ(D3D_OK, s.skin->ConvertToBlendedMesh(D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr,
                                                    &combos, &table, nullptr, nullptr, &blended))
        << k.file;
    DWORD faces = 0;
    auto* c = static_cast<D3DXBONECOMBINATION*>(table->GetBufferPointer());
    // The combinations' FaceCount values must add up to the skin's faces, so no face is dropped or
    // duplicated.
    for (DWORD i = 0; i < combos; ++i) faces += c[i].FaceCount;
    EXPECT_EQ(s.skin->GetNumFaces(), faces) << k.file;
    EXPECT_EQ(faces, blended->GetNumFaces()) << k.file;
    table->Release();
    blended->Release();
  }
}

// Faces go into bone combinations first fit, as trying every combination
// of their attribute in turn would put them, with the bones of each
// combination in the order they came; the index finds the first that fits
// without that walk, however many combinations there are.
TEST(D3DXSkin, BoneCombinationsAreFirstFitFoundThroughAnIndex) {
  using Combinations = std::vector<d3dx::BoneCombination>;
  // The reference packing. The search starts at the first combination of the current attribute
  // run, so combinations from an earlier attribute are never reused. A face goes into the first
  // combination whose bones, joined with its own, stay at four or fewer, and new bones are
  // appended in arrival order. For example, {1, 2, 3} with a face {3, 4} becomes {1, 2, 3, 4}; a
  // following face {5} then opens a new combination.
  auto firstFit = [](const std::vector<std::pair<DWORD, std::vector<DWORD>>>& faces) {
    Combinations combos;
    size_t first = 0;
    for (DWORD f = 0; f < faces.size(); ++f) {
      const auto& [attribute, bones] = faces[f];
      if (combos.empty() || combos.back().Attribute != attribute) first = combos.size();
      d3dx::BoneCombination* home = nullptr;
      for (size_t c = first; c < combos.size() && !home; ++c) {
        // Faces without bones share only with combinations without bones, and the same holds the
        // other way round.
        if (bones.empty() != combos[c].Bones.empty()) continue;
        std::vector<DWORD> merged = combos[c].Bones;
        for (DWORD b : bones)
          if (std::find(merged.begin(), merged.end(), b) == merged.end()) merged.push_back(b);
        if (merged.size() <= 4) {
          combos[c].Bones = merged;
          home = &combos[c];
        }
      }
      if (!home) {
        combos.push_back({attribute, bones, {}});
        home = &combos.back();
      }
      home->Faces.push_back(f);
    }
    return combos;
  };
  // Feeds the same faces to BonePacking. Steps tells the caller how much work the packing
  // reported.
  auto packed = [](const std::vector<std::pair<DWORD, std::vector<DWORD>>>& faces, uint64_t* steps) {
    xfile::BudgetHold hold(nullptr);
    d3dx::BonePacking packing(hold);
    for (DWORD f = 0; f < faces.size(); ++f) EXPECT_TRUE(packing.Add(f, faces[f].first, faces[f].second));
    if (steps) *steps = packing.Steps();
    return packing.Combinations();
  };
  // Order matters: attributes, bone lists and face lists must match entry by entry.
  auto same = [](const Combinations& a, const Combinations& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].Attribute != b[i].Attribute || a[i].Bones != b[i].Bones || a[i].Faces != b[i].Faces) return false;
    return true;
  };
  // A fixed seed makes every round reproducible.
  std::mt19937 random(11);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    // Up to four bones a face from a small pool, in three attributes.
    std::vector<std::pair<DWORD, std::vector<DWORD>>> faces;
    // A pool of 2 to 11 bones makes faces share bones often, so merging happens.
    const DWORD pool = 2 + random() % 10;
    for (DWORD attribute = 0; attribute < 3; ++attribute)
      for (int f = 0, n = int(random() % 200); f < n; ++f) {
        std::vector<DWORD> bones;
        // Up to four draws with duplicates dropped give 0 to 4 distinct bones, so faces without
        // bones occur too.
        for (DWORD k = 0, count = random() % 5; k < count; ++k) {
          const DWORD b = random() % pool;
          if (std::find(bones.begin(), bones.end(), b) == bones.end()) bones.push_back(b);
        }
        faces.push_back({attribute, bones});
      }
    EXPECT_TRUE(same(firstFit(faces), packed(faces, nullptr)));
  }
  // Every face with four bones of its own, or three: a combination each.
  for (DWORD shared : {4u, 3u}) {
    SCOPED_TRACE(shared);
    std::vector<std::pair<DWORD, std::vector<DWORD>>> faces;
    for (DWORD f = 0; f < 20000; ++f) {
      std::vector<DWORD> bones;
      for (DWORD k = 0; k < shared; ++k) bones.push_back(shared * f + k);
      faces.push_back({0, bones});
    }
    uint64_t steps = 0;
    EXPECT_EQ(20000u, packed(faces, &steps).size());
    EXPECT_LE(steps, 100u * faces.size());
  }
}

// A vertex weighted many times over to a bone, and copied for many normals:
// every weight applies to every copy, and the whole counts against the
// file's budget (weighed before it is made): a mesh past it is refused.
TEST(D3DXSkin, WeightsSpreadOverCopiesCountAgainstTheFileBudget) {
  // Each case loads a generated mesh of a given number of faces and weight entries. 3000 × 3000
  // means nine million influences and must be refused with E_OUTOFMEMORY, while 10 × 10 loads.
  stub::Device device;
  struct Case {
    const char* what;
    size_t faces, entries;
    HRESULT result;
  } cases[] = {
      {"a few", 10, 10, D3D_OK},
      {"millions", 3000, 3000, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Skin skin;
    LoadSkin(hostile::WeightsOnCopiesXFile(c.faces, c.entries, true), true, &device, skin);
    EXPECT_EQ(c.result, skin.hr);
    // A refused mesh leaves no skin to inspect.
    if (FAILED(c.result)) continue;
    ASSERT_NE(nullptr, skin.skin);
    // The triangle's first vertex and its copies, one for each face.
    EXPECT_EQ(DWORD(c.faces * c.entries), skin.skin->GetNumBoneInfluences(0));
  }
}

TEST(D3DXSkin, MeshWithoutWeightsHasNoBonesAndEmptyBuffers) {
  stub::Device device;
  Skin s;
  // One triangle with no material list and no SkinWeights.
  LoadSkin("xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }", true, &device, s);
  ASSERT_EQ(D3D_OK, s.hr);
  EXPECT_EQ(0u, s.skin->GetNumBones());
  ASSERT_NE(nullptr, s.names);
  EXPECT_EQ(0u, s.names->GetBufferSize());
  ASSERT_NE(nullptr, s.materials);  // empty, never null
  EXPECT_EQ(0u, s.materialCount);
}

}  // namespace
