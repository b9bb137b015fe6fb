// Animated models drawn on the real device: placement, materials, the
// "vint" blending, skinned parts following their animated bones, and a
// real-world skinned file, asserted on pixels.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "scene/AnimatedModel.h"
#include "scene/TextureCache.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestData.h"

namespace {

constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;

class ModelDraw : public ::testing::Test, protected RenderTestDevice {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenDevice(kWidth, kHeight));
    // World positions are clip coordinates; the colour is the material's
    // ambient (its diffuse) under white ambient light.
    Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    Clear();
    ASSERT_FALSE(folder_.Path().empty());
  }

  void TearDown() override { CloseDevice(); }

  void Clear() { Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0); }

  int LitPixels() {
    int lit = 0;
    for (uint32_t p : Pixels()) lit += p != 0;
    return lit;
  }

  // A model loaded from .x text.
  std::unique_ptr<AnimatedModel> Load(const std::string& text) {
    const std::string path = folder_ / ("model" + std::to_string(written_++) + ".x");
    WriteFileText(path, "xof 0302txt 0032\n" + text);
    std::unique_ptr<AnimatedModel> model(new AnimatedModel("unused.x", Device));
    model->FilePath = path;
    EXPECT_EQ(S_OK, model->Load());
    return model;
  }

  TempFolder folder_;
  int written_ = 0;
};

// A quad of half-widths w and h around (x, y), in one material.
std::string Quad(const char* name, float x, float y, float w, float h, const char* rgba) {
  char text[600];
  std::snprintf(text, sizeof text,
                "Mesh %s { 4; %g;%g;0.5;, %g;%g;0.5;, %g;%g;0.5;, %g;%g;0.5;; 2; 3; 0,1,2;, 3; 0,2,3;;\n"
                "  MeshMaterialList { 1; 2; 0, 0;; Material { %s;; 1; 0;0;0;; 0;0;0;; } } }\n",
                name, x - w, y - h, x - w, y + h, x + w, y + h, x + w, y - h, rgba);
  return text;
}

TEST_F(ModelDraw, ModelDrawsWhereItsPlacementsPutIt) {
  auto model = Load("Frame Body { " + Quad("red", 0, 0, 0.25f, 0.5f, "1;0;0;1") + " }");
  ASSERT_EQ(S_OK, model->Draw());
  EXPECT_EQ(0xFF0000u, Pixel(32, 24));
  EXPECT_EQ(0x000000u, Pixel(48, 24));
  // The local placement applies first, then the world placement.
  Clear();
  D3DXMatrixScaling(&model->LocalPlacement, 0.5f, 0.5f, 1);
  D3DXMatrixTranslation(&model->WorldPlacement, 0.5f, 0, 0);
  ASSERT_EQ(S_OK, model->Draw());
  EXPECT_EQ(0x000000u, Pixel(32, 24));
  EXPECT_EQ(0xFF0000u, Pixel(48, 24));
  EXPECT_EQ(0x000000u, Pixel(48, 10));  // scaled to half the height
  // Only frames flagged visible are drawn by DrawVisible.
  Clear();
  model->Roots->FindFrame("Body")->Visible = 0;
  ASSERT_EQ(S_OK, model->DrawVisible());
  EXPECT_EQ(0, LitPixels());
  model->Roots->FindFrame("Body")->Visible = 1;
  ASSERT_EQ(S_OK, model->DrawVisible());
  EXPECT_EQ(0xFF0000u, Pixel(48, 24));
}

TEST_F(ModelDraw, OnlyTheFrameNamedVintBlends) {
  auto model = Load("Frame vint { " + Quad("a", -0.5f, 0, 0.25f, 0.5f, "0;1;0;0.5") +
                    " } Frame Vint { " + Quad("b", 0, 0, 0.125f, 0.5f, "0;1;0;0.5") +
                    " } Frame vint2 { " + Quad("c", 0.5f, 0, 0.25f, 0.5f, "0;1;0;0.5") + " }");
  ASSERT_EQ(S_OK, model->Draw());
  uint32_t blended = Pixel(16, 24);
  EXPECT_GT(blended, 0x006000u);
  EXPECT_LT(blended, 0x00A000u);
  EXPECT_EQ(0x00FF00u, Pixel(32, 24));
  EXPECT_EQ(0x00FF00u, Pixel(48, 24));
  DWORD value = 1;
  Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(FALSE, value);
  Device->GetRenderState(D3DRS_ALPHATESTENABLE, &value);
  EXPECT_EQ(FALSE, value);
  Device->GetRenderState(D3DRS_ALPHAREF, &value);
  EXPECT_EQ(7u, value);
}

// Textures come from the data folder of the current folder, through the
// shared cache.
TEST_F(ModelDraw, TexturedModelDrawsItsTextureThroughTheCache) {
  std::string textures = folder_ / "Textures";
  ASSERT_EQ(0, mkdir(textures.c_str(), 0700));
  // A 2 x 2 green picture, 24 bits, top row first.
  const unsigned char tga[18 + 12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20,
                                      0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
  std::string picture = textures + "/grass_model_test.tga";
  std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(tga), sizeof tga);
  std::unique_ptr<AnimatedModel> model;
  {
    CurrentFolder inFolder(folder_.Path());
    model = Load(R"(
Frame Ground {
  Mesh { 4; -0.5;-0.5;0.5;, -0.5;0.5;0.5;, 0.5;0.5;0.5;, 0.5;-0.5;0.5;; 2; 3; 0,1,2;, 3; 0,2,3;;
    MeshTextureCoords { 4; 0;1;, 0;0;, 1;0;, 1;1;; }
    MeshMaterialList { 1; 2; 0, 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "Art\\Grass_Model_Test.TGA"; } } } }
}
Frame Missing {
  Mesh { 3; 0.6;0.6;0.5;, 0.6;0.9;0.5;, 0.9;0.9;0.5;; 1; 3; 0,1,2;;
    MeshMaterialList { 1; 1; 0;; Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "absent_model_test.tga"; } } } }
}
)");
  }
  ModelMeshPart* ground = model->Roots->FindFrame("Ground")->MeshParts;
  ASSERT_NE(nullptr, ground->Textures[0]);
  EXPECT_EQ(ground->Textures[0], TextureCache::Instance()->Get(".\\Textures\\grass_model_test.tga"));
  EXPECT_EQ(nullptr, model->Roots->FindFrame("Missing")->MeshParts->Textures[0]);
  ASSERT_EQ(S_OK, model->Draw());
  EXPECT_EQ(0x00FF00u, Pixel(32, 24));
  EXPECT_EQ(0xFF0000u, Pixel(52, 4));  // untextured where the file is missing
  std::remove(picture.c_str());
  rmdir(textures.c_str());
}

// A white square whose right edge follows bone "Right", which an animation
// moves to the right (and "Left" up); a bone named "Nowhere" has no frame. A plain blue
// quad in the same frame, read first, is drawn after the skin.
const char kPosedSkin[] = R"(
Frame Body {
  Frame Left { }
  Frame Right { }
  Mesh Marker { 4; -0.9;-0.9;0.5;, -0.9;-0.7;0.5;, -0.7;-0.7;0.5;, -0.7;-0.9;0.5;; 2; 3; 0,1,2;, 3; 0,2,3;;
    MeshMaterialList { 1; 2; 0, 0;; Material { 0;0;1;1;; 1; 0;0;0;; 0;0;0;; } } }
  Mesh Skin {
    4; -0.25;-0.5;0.5;, -0.25;0.5;0.5;, 0.25;0.5;0.5;, 0.25;-0.5;0.5;;
    2; 3; 0,1,2;, 3; 0,2,3;;
    MeshMaterialList { 1; 2; 0, 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } }
    SkinWeights { "Left"; 2; 0,1; 1.0,1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
    SkinWeights { "Right"; 2; 2,3; 1.0,1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
    SkinWeights { "Nowhere"; 0; ; ; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  }
}
AnimationSet Stretch {
  Animation { { Right } AnimationKey { 2; 2; 0;3;0,0,0;;, 100;3;0.5,0,0;;; } }
  Animation { { Left } AnimationKey { 2; 2; 0;3;0,0,0;;, 100;3;0,0.3,0;;; } }
}
)";

TEST_F(ModelDraw, SkinFollowsItsAnimatedBones) {
  auto model = Load(kPosedSkin);
  model->SetTime(0);
  ASSERT_EQ(S_OK, model->Draw());
  EXPECT_EQ(0xFFFFFFu, Pixel(32, 24));
  EXPECT_EQ(0x000000u, Pixel(48, 24));
  EXPECT_EQ(0x0000FFu, Pixel(4, 44));  // the plain part keeps its frame's matrix
  Clear();
  model->SetTime(99.9f);
  ASSERT_EQ(S_OK, model->Draw());
  EXPECT_EQ(0x000000u, Pixel(20, 24));
  EXPECT_EQ(0xFFFFFFu, Pixel(48, 24));  // stretched to the right
  EXPECT_EQ(0x000000u, Pixel(60, 24));
  EXPECT_EQ(0x0000FFu, Pixel(4, 44));
  DWORD blend = 1;
  Device->GetRenderState(D3DRS_VERTEXBLEND, &blend);
  EXPECT_EQ(0u, blend);
  // Moving the whole model moves the skin with it.
  Clear();
  model->SetTime(0);
  D3DXMatrixTranslation(&model->WorldPlacement, -0.5f, 0, 0);
  ASSERT_EQ(S_OK, model->Draw());
  EXPECT_EQ(0xFFFFFFu, Pixel(16, 24));
  EXPECT_EQ(0x000000u, Pixel(32, 24));
}

// A face blended from three bones; a device that blends only two matrices
// draws it in the software pass, to the same pixels.
const char kThreeBoneSkin[] = R"(
Frame Body {
  Frame Left { } Frame Top { } Frame Right { }
  Mesh Skin {
    4; -0.25;-0.5;0.5;, -0.25;0.5;0.5;, 0.25;0.5;0.5;, 0.25;-0.5;0.5;;
    2; 3; 0,1,2;, 3; 0,2,3;;
    MeshMaterialList { 1; 2; 0, 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } }
    SkinWeights { "Left"; 1; 0; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
    SkinWeights { "Top"; 1; 1; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
    SkinWeights { "Right"; 2; 2,3; 1.0,1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  }
}
AnimationSet Stretch {
  Animation { { Right } AnimationKey { 2; 2; 0;3;0,0,0;;, 100;3;0.5,0,0;;; } }
}
)";

TEST_F(ModelDraw, CombinationsBeyondTheBlendMatricesDrawInTheSoftwarePass) {
  for (DWORD matrices : {4u, 2u}) {
    SCOPED_TRACE(matrices);
    Clear();
    const std::string path = folder_ / ("three" + std::to_string(matrices) + ".x");
    WriteFileText(path, std::string("xof 0302txt 0032\n") + kThreeBoneSkin);
    AnimatedModel model("unused.x", Device);
    model.DeviceCaps.MaxVertexBlendMatrices = matrices;
    model.FilePath = path;
    ASSERT_EQ(S_OK, model.Load());
    ModelMeshPart* part = model.Roots->FindFrame("Body")->MeshParts;
    ASSERT_NE(nullptr, part);
    if (matrices == 2)
      EXPECT_LT(part->SoftwareStart, part->SubsetCount);
    else
      EXPECT_EQ(part->SoftwareStart, part->SubsetCount);
    model.SetTime(99.9f);
    ASSERT_EQ(S_OK, model.Draw());
    EXPECT_EQ(0x000000u, Pixel(20, 24));
    EXPECT_EQ(0xFFFFFFu, Pixel(30, 20));
    EXPECT_EQ(0xFFFFFFu, Pixel(48, 24));
    EXPECT_EQ(0x000000u, Pixel(60, 24));
    if (matrices == 2) {  // the pass switches software processing off again
      DWORD software = 1;
      Device->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &software);
      EXPECT_EQ(FALSE, software);
    }
  }
}

TEST_F(ModelDraw, RealWorldSkinnedModelDrawsAndMovesWithItsAnimation) {
  SKIP_WITHOUT_TESTDATA();
  AnimatedModel model("unused.x", Device);
  model.FilePath = TestDataFolder() + "/xfile/Testwuson.X";
  ASSERT_EQ(S_OK, model.Load());
  ASSERT_GT(model.Roots->Radius, 0.0f);
  // The file has no materials: unlit, its faces show white.
  Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Fit the bounding sphere into the view.
  D3DXMATRIX scale;
  const D3DXVECTOR3 c = model.Roots->Centre;
  D3DXMatrixTranslation(&model.LocalPlacement, -c.x, -c.y, -c.z);
  D3DXMatrixScaling(&scale, 0.9f / model.Roots->Radius, 0.9f / model.Roots->Radius, 0.001f);
  D3DXMatrixMultiply(&model.LocalPlacement, &model.LocalPlacement, &scale);
  D3DXMatrixTranslation(&model.WorldPlacement, 0, 0, 0.5f);
  model.SetTime(0);
  ASSERT_EQ(S_OK, model.Draw());
  int lit = LitPixels();
  EXPECT_GT(lit, 60);
  const std::vector<uint32_t> first = Pixels();
  Clear();
  model.SetTime(2400);
  ASSERT_EQ(S_OK, model.Draw());
  const std::vector<uint32_t> later = Pixels();
  EXPECT_EQ(first.size(), size_t(kWidth) * kHeight);
  EXPECT_NE(first, later);
}

}  // namespace
