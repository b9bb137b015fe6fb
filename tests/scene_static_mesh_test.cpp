// Static meshes loaded from .x files in a data folder: bounds of the file's
// own vertices, conversion to the drawn format, materials and textures, and
// the empty mesh drawing nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "scene/StaticMesh.h"
#include "scene/TextureCache.h"
#include "tests/support/StubDevice.h"
#include "tests/support/TempFolder.h"

namespace {

// Four vertices, one at the origin; two faces of different materials, the
// second material's face first.
const char kWithNormals[] = R"(xof 0302txt 0032
Mesh {
  4; 0.0;0.0;0.0;, 4.0;0.0;0.0;, 0.0;2.0;0.0;, 0.0;0.0;-6.0;;
  2; 3;0,1,2;, 3;0,2,3;;
  MeshNormals { 1; 0.0;0.0;1.0;; 2; 3;0,0,0;, 3;0,0,0;; }
  MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;, 1.0;1.0;; }
  MeshMaterialList {
    2; 2; 1, 0;;
    Material { 1.0;0.0;0.0;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "C:\\art\\Missing.TGA"; } }
    Material { 0.0;1.0;0.0;0.5;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  }
})";

// Positions only: converted to the drawn format.
const char kPositionsOnly[] = R"(xof 0302txt 0032
Mesh {
  3; 2.0;2.0;2.0;, 4.0;2.0;2.0;, 2.0;5.0;2.0;;
  1; 3;0,1,2;;
})";

class StaticMeshLoad : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_EQ(mkdir("Meshes", 0755), 0);
    Put("Meshes/normals.x", kWithNormals);
    Put("Meshes/plain.x", kPositionsOnly);
  }
  stub::Device device;
};

void ExpectVector(const D3DXVECTOR3& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

TEST_F(StaticMeshLoad, BoundsMaterialsAndSubsets) {
  StaticMesh mesh;
  ASSERT_EQ(mesh.Load(&device, "NORMALS.X"), D3D_OK);
  EXPECT_EQ(mesh.FilePath, ".\\Meshes\\normals.x");
  // The average of all four vertices, the origin included.
  ExpectVector(mesh.Centre, 1.0f, 0.5f, -1.5f);
  EXPECT_FLOAT_EQ(mesh.Radius, std::sqrt(1.0f + 0.25f + 4.5f * 4.5f));  // from (1, 0.5, -1.5) to (0, 0, -6)
  ExpectVector(mesh.BoxMin, 0, 0, -6);
  ExpectVector(mesh.BoxMax, 4, 2, 0);

  ASSERT_NE(mesh.Mesh, nullptr);
  EXPECT_EQ(mesh.Mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  EXPECT_EQ(mesh.Mesh->GetOptions() & D3DXMESH_MANAGED, DWORD(D3DXMESH_MANAGED));
  ASSERT_EQ(mesh.MaterialCount, 2u);
  ASSERT_EQ(mesh.Materials.size(), 2u);
  EXPECT_FLOAT_EQ(mesh.Materials[0].Ambient.r, 1.0f);  // ambient takes the diffuse colour
  EXPECT_FLOAT_EQ(mesh.Materials[1].Ambient.g, 1.0f);
  EXPECT_FLOAT_EQ(mesh.Materials[1].Ambient.a, 0.5f);
  // The texture that failed is remembered under its resolved name.
  EXPECT_EQ(mesh.Textures[0], nullptr);
  EXPECT_TRUE(TextureCache::Instance()->Contains(".\\Textures\\missing.dds"));

  // One draw per material, in material order, each its own face.
  mesh.Draw(&device);
  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_EQ(device.draws[0].startIndex, 0u);
  EXPECT_EQ(device.draws[1].startIndex, 3u);
  for (const auto& draw : device.draws) EXPECT_EQ(draw.primitiveCount, 1u);
}

TEST_F(StaticMeshLoad, OtherFormatsConvertedAfterTheirBounds) {
  StaticMesh mesh;
  ASSERT_EQ(mesh.Load(&device, "plain.x"), D3D_OK);
  ExpectVector(mesh.BoxMin, 2, 2, 2);
  ExpectVector(mesh.BoxMax, 4, 5, 2);
  ExpectVector(mesh.Centre, 8.0f / 3, 3, 2);
  ASSERT_NE(mesh.Mesh, nullptr);
  EXPECT_EQ(mesh.Mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  // No material list: nothing is drawn.
  EXPECT_EQ(mesh.MaterialCount, 0u);
  mesh.Draw(&device);
  EXPECT_TRUE(device.draws.empty());
}

TEST_F(StaticMeshLoad, EmptyAndReleasedMeshesDrawNothing) {
  StaticMesh mesh;
  mesh.Draw(&device);  // never loaded
  EXPECT_TRUE(FAILED(mesh.Load(&device, "absent.x")));
  EXPECT_EQ(mesh.Mesh, nullptr);
  mesh.Draw(&device);
  Put("Meshes/broken.x", "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,7;; }");
  EXPECT_TRUE(FAILED(mesh.Load(&device, "broken.x")));
  mesh.Draw(&device);
  EXPECT_TRUE(device.draws.empty());
  // What a failure after the materials leaves: materials but no mesh.
  StaticMesh partial;
  partial.Materials.resize(2);
  partial.Textures.assign(2, nullptr);
  partial.MaterialCount = 2;
  partial.Draw(&device);
  EXPECT_TRUE(device.draws.empty());

  ASSERT_EQ(mesh.Load(&device, "normals.x"), D3D_OK);
  mesh.Release();
  EXPECT_EQ(mesh.Mesh, nullptr);
  EXPECT_EQ(mesh.MaterialCount, 0u);
  mesh.Draw(&device);
  EXPECT_TRUE(device.draws.empty());
  // Loaded again after Release, and again over a loaded mesh.
  ASSERT_EQ(mesh.Load(&device, "normals.x"), D3D_OK);
  ASSERT_EQ(mesh.Load(&device, "normals.x"), D3D_OK);
  mesh.Draw(&device);
  EXPECT_EQ(device.draws.size(), 2u);
}

TEST_F(StaticMeshLoad, RayTestOnlyInItsWindow) {
  StaticMesh mesh;
  ASSERT_EQ(mesh.Load(&device, "plain.x"), D3D_OK);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // Towards the triangle at z = 2 from z = -16 (length just over 16).
  mesh.TestRayHit(D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(2.5f, 2.5f, -16), identity);
  EXPECT_EQ(mesh.HitByte, 1);
  mesh.HitByte = 0;
  mesh.TestRayHit(D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(2.5f, 2.5f, -12), identity);  // too near
  mesh.TestRayHit(D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(2.5f, 2.5f, -16), identity);  // misses
  EXPECT_EQ(mesh.HitByte, 0);
}

}  // namespace
