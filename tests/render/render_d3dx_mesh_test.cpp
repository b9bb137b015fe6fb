// D3DX meshes drawn by the real device: subsets by material, and a skinned
// mesh blended by its bone combinations, asserted on pixels.
#include <SDL.h>
#include <d3dx8.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/render/RenderTestDevice.h"

namespace {

constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;

class D3DXMeshDraw : public ::testing::Test, protected RenderTestDevice {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenDevice(kWidth, kHeight));
    // Positions are clip coordinates; colours come from the vertices.
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  }

  void TearDown() override { CloseDevice(); }

  // The first Mesh object of a text .x file.
  IDirectXFileData* MeshObject(const std::string& text) {
    text_ = text;
    IDirectXFile* file;
    DirectXFileCreate(&file);
    file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
    DXFILELOADMEMORY memory{(void*)text_.data(), DWORD(text_.size())};
    IDirectXFileEnumObject* e = nullptr;
    file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &e);
    IDirectXFileData* data = nullptr;
    if (e) e->GetNextDataObject(&data);
    if (e) e->Release();
    file->Release();
    return data;
  }

  std::string text_;
};

// Two quads side by side in red and green, one material each.
const char kTwoQuads[] = R"(xof 0302txt 0032
Mesh {
  8; -1;-1;0.5;, -1;1;0.5;, 0;1;0.5;, 0;-1;0.5;, 0;-1;0.5;, 0;1;0.5;, 1;1;0.5;, 1;-1;0.5;;
  2; 4; 0,1,2,3;, 4; 4,5,6,7;;
  MeshVertexColors { 8; 0;1;0;0;1;;, 1;1;0;0;1;;, 2;1;0;0;1;;, 3;1;0;0;1;;,
                        4;0;1;0;1;;, 5;0;1;0;1;;, 6;0;1;0;1;;, 7;0;1;0;1;;; }
  MeshMaterialList { 2; 2; 0, 1;;
    Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
    Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
}
)";

TEST_F(D3DXMeshDraw, SubsetsDrawTheirOwnFacesOnly) {
  IDirectXFileData* data = MeshObject(kTwoQuads);
  ASSERT_NE(nullptr, data);
  ID3DXMesh* mesh = nullptr;
  DWORD materials = 0;
  ID3DXBuffer* materialBuffer = nullptr;
  ASSERT_EQ(D3D_OK, D3DXLoadMeshFromXof(data, D3DXMESH_MANAGED, Device, nullptr, &materialBuffer, &materials, &mesh));
  data->Release();
  materialBuffer->Release();
  ASSERT_EQ(2u, materials);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  Device->SetTransform(D3DTS_WORLD, &identity);
  ASSERT_EQ(D3D_OK, mesh->DrawSubset(1));
  EXPECT_EQ(0x000000u, Pixel(kWidth / 4, kHeight / 2));
  EXPECT_EQ(0x00FF00u, Pixel(3 * kWidth / 4, kHeight / 2));
  ASSERT_EQ(D3D_OK, mesh->DrawSubset(0));
  EXPECT_EQ(0xFF0000u, Pixel(kWidth / 4, kHeight / 2));
  // The same after sorting by attribute.
  ASSERT_EQ(D3D_OK, mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr));
  Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(D3D_OK, mesh->DrawSubset(0));
  EXPECT_EQ(0xFF0000u, Pixel(kWidth / 4, kHeight / 2));
  EXPECT_EQ(0x000000u, Pixel(3 * kWidth / 4, kHeight / 2));
  mesh->Release();
}

// A white square in the middle whose left edge follows bone "left" and
// right edge bone "right".
const char kSkinnedSquare[] = R"(xof 0302txt 0032
Mesh {
  4; -0.25;-0.5;0.5;, -0.25;0.5;0.5;, 0.25;0.5;0.5;, 0.25;-0.5;0.5;;
  1; 4; 0,1,2,3;;
  SkinWeights { "left"; 2; 0,1; 1.0,1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  SkinWeights { "right"; 2; 2,3; 1.0,1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
}
)";

TEST_F(D3DXMeshDraw, BlendedMeshFollowsItsBones) {
  IDirectXFileData* data = MeshObject(kSkinnedSquare);
  ASSERT_NE(nullptr, data);
  ID3DXSkinMesh* skin = nullptr;
  ASSERT_EQ(D3D_OK, D3DXLoadSkinMeshFromXof(data, 0, Device, nullptr, nullptr, nullptr, nullptr, nullptr, &skin));
  data->Release();
  DWORD combos = 0;
  ID3DXBuffer* table = nullptr;
  ID3DXMesh* blended = nullptr;
  ASSERT_EQ(D3D_OK, skin->ConvertToBlendedMesh(D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, &combos,
                                               &table, nullptr, nullptr, &blended));
  ASSERT_EQ(1u, combos);
  auto* c = static_cast<D3DXBONECOMBINATION*>(table->GetBufferPointer());
  // The left bone stays, the right bone moves the right edge to x = 0.75
  // in clip space (pixel 56 of 64).
  D3DXMATRIX bone[2];
  D3DXMatrixIdentity(&bone[0]);
  D3DXMatrixTranslation(&bone[1], 0.5f, 0, 0);
  DWORD used = 0;
  for (DWORD j = 0; j < 2; ++j)
    if (c[0].BoneId[j] != 0xFFFFFFFF) {
      Device->SetTransform(D3DTS_WORLDMATRIX(j), &bone[c[0].BoneId[j]]);
      used = j;
    }
  Device->SetRenderState(D3DRS_VERTEXBLEND, used);
  ASSERT_EQ(D3D_OK, blended->DrawSubset(0));
  Device->SetRenderState(D3DRS_VERTEXBLEND, 0);
  EXPECT_EQ(0x000000u, Pixel(20, kHeight / 2));   // left of x = -0.25
  EXPECT_EQ(0xFFFFFFu, Pixel(26, kHeight / 2));
  EXPECT_EQ(0xFFFFFFu, Pixel(52, kHeight / 2));   // stretched to the right
  EXPECT_EQ(0x000000u, Pixel(58, kHeight / 2));
  table->Release();
  blended->Release();
  skin->Release();
}

}  // namespace
