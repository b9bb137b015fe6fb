// A static mesh drawn by the real device: each material's subset in its
// colour, a textured material showing its texture, and the texture file
// created once for two meshes that name it.
#include <SDL.h>
#include <d3dx8.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <string>

#include "scene/StaticMesh.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr UINT kSize = 64;

// Three triangles in clip coordinates: red, green, and white with a blue
// texture.
const char kMesh[] = R"(xof 0302txt 0032
Mesh {
  9; -0.9;-0.5;0.5;, -0.9;0.5;0.5;, -0.4;0.0;0.5;,
     -0.25;-0.5;0.5;, -0.25;0.5;0.5;, 0.25;0.0;0.5;,
     0.4;-0.5;0.5;, 0.4;0.5;0.5;, 0.9;0.0;0.5;;
  3; 3;0,1,2;, 3;3,4,5;, 3;6,7,8;;
  MeshNormals { 1; 0.0;0.0;-1.0;; 3; 3;0,0,0;, 3;0,0,0;, 3;0,0,0;; }
  MeshTextureCoords { 9; 0;0;, 0;1;, 1;0;, 0;0;, 0;1;, 1;0;, 0;0;, 0;1;, 1;0;; }
  MeshMaterialList {
    3; 3; 0, 1, 2;;
    Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
    Material { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
    Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "Blue.tga"; } }
  }
})";

// A 2 x 2 uncompressed true-colour TGA, every pixel blue.
std::string BlueTga() {
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = 2;
  tga[14] = 2;
  tga[16] = 24;
  for (int i = 0; i < 4; ++i) tga += std::string("\xFF\x00\x00", 3);
  return tga;
}

class StaticMeshDraw : public TempFolderTest, protected RenderTestDevice {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_EQ(mkdir("Meshes", 0755), 0);
    ASSERT_EQ(mkdir("Textures", 0755), 0);
    Put("Meshes/three.x", kMesh);
    Put("Textures/blue.tga", BlueTga());

    ASSERT_TRUE(OpenDevice(kSize, kSize));
    // Lit by a white ambient light only: each surface shows its material's
    // ambient colour, which the mesh copies from the diffuse one.
    Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  }
  void TearDown() override {
    CloseDevice();
    TempFolderTest::TearDown();
  }
};

TEST_F(StaticMeshDraw, SubsetsInTheirMaterialsAndSharedTexture) {
  StaticMesh first, second;
  ASSERT_EQ(first.Load(Device, "three.x"), D3D_OK);
  ASSERT_EQ(second.Load(Device, "three.x"), D3D_OK);
  ASSERT_EQ(first.MaterialCount, 3u);
  ASSERT_NE(first.Textures[2], nullptr);
  EXPECT_EQ(first.Textures[2], second.Textures[2]);  // created once, from the cache
  EXPECT_EQ(first.Textures[0], nullptr);

  first.Draw(Device);
  EXPECT_EQ(Pixel(9, 32), 0xFF0000u);
  EXPECT_EQ(Pixel(29, 32), 0x00FF00u);
  EXPECT_EQ(Pixel(50, 32), 0x0000FFu);
  EXPECT_EQ(Pixel(32, 5), 0x000000u);

  // Released, it draws nothing more.
  first.Release();
  Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  first.Draw(Device);
  EXPECT_EQ(Pixel(9, 32), 0x000000u);
  EXPECT_EQ(Pixel(50, 32), 0x000000u);
}

}  // namespace
