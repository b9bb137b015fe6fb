// The generated gallery seen from the player's eye at the origin, drawn by
// the real device through the game's model code with the game's lights:
// the level closes the view in every direction, and the animals riding the
// track stand out in front of the player.
#include <d3dx8.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/AnimatedModel.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/GeneratedData.h"
#include "tools/makedata/Animals.h"

namespace {

constexpr UINT kWidth = 160;
constexpr UINT kHeight = 120;
constexpr uint32_t kClear = 0xFF00FF;  // a colour the data set never shows

class GeneratedView : public ::testing::Test, protected RenderTestDevice {
 protected:
  // In the generated data set: textures are found from the data folder.
  void SetUp() override {
    ASSERT_TRUE(data_.Entered());
    ASSERT_TRUE(OpenDevice(kWidth, kHeight));
    SetGameStates();
    level_ = std::make_unique<AnimatedModel>("scene1.x", Device);
    ASSERT_EQ(S_OK, level_->Load());
    track_ = std::make_unique<AnimatedModel>("run1.x", Device);
    ASSERT_EQ(S_OK, track_->Load());
  }

  void TearDown() override {
    animals_.clear();
    track_.reset();
    level_.reset();
    CloseDevice();
  }

  // The game's projection, texture stage and three white directional lights.
  void SetGameStates() {
    UseGameProjectionLit();
    Device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    Device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    const struct {
      float ambient;
      D3DXVECTOR3 direction;
    } lights[] = {{0.2f, {0, -0.9988f, 0.0487f}}, {0.2f, {-0.3836f, 0.9165f, -0.1135f}},
                  {0.3f, {0.1149f, 0.9929f, 0.0318f}}};
    for (DWORD i = 0; i < 3; ++i) {
      D3DLIGHT8 light{};
      light.Type = D3DLIGHT_DIRECTIONAL;
      light.Diffuse = {1, 1, 1, 0};
      light.Ambient = {lights[i].ambient, lights[i].ambient, lights[i].ambient, 0};
      light.Direction = lights[i].direction;
      light.Range = 1e18f;
      Device->SetLight(i, &light);
      Device->LightEnable(i, TRUE);
    }
  }

  // The eye at the origin turned by yaw (right) and pitch (down), degrees.
  void Look(float yaw, float pitch) {
    D3DXMATRIX turn, tilt, view;
    D3DXMatrixRotationY(&turn, -D3DXToRadian(yaw));
    D3DXMatrixRotationX(&tilt, -D3DXToRadian(pitch));
    view = turn * tilt;
    Device->SetTransform(D3DTS_VIEW, &view);
  }

  void LoadAnimals() {
    for (const makedata::AnimalInfo& animal : makedata::AnimalList()) {
      animals_.push_back(std::make_unique<AnimatedModel>(animal.file, Device));
      ASSERT_EQ(S_OK, animals_.back()->Load()) << animal.file;
    }
  }

  // Level and track; each animal k stands on track frame v<k> as the game
  // places it.
  void DrawFrame(bool withAnimals) {
    ClearTo(kClear);
    Device->BeginScene();
    D3DMATERIAL8 white{};
    white.Diffuse = white.Ambient = {1, 1, 1, 1};
    Device->SetMaterial(&white);
    EXPECT_EQ(S_OK, level_->Draw());
    EXPECT_EQ(S_OK, track_->Draw());
    if (withAnimals)
      for (size_t k = 0; k < animals_.size(); ++k) {
        const std::string frame = "v" + std::to_string(k + 1);
        const D3DXMATRIX* placement = track_->FindFrameMatrix(frame.c_str());
        ASSERT_NE(nullptr, placement) << frame;
        animals_[k]->WorldPlacement = *placement;
        EXPECT_EQ(S_OK, animals_[k]->Draw());
      }
    Device->EndScene();
  }

  InGeneratedData data_;
  std::unique_ptr<AnimatedModel> level_, track_;
  std::vector<std::unique_ptr<AnimatedModel>> animals_;
};

TEST_F(GeneratedView, TheLevelClosesTheViewAllRoundAndIsLit) {
  const struct {
    float yaw, pitch;
  } views[] = {{0, 0}, {90, 0}, {180, 0}, {270, 0}, {45, 30}, {0, 89}, {0, -89}};
  for (const auto& v : views) {
    SCOPED_TRACE(testing::Message() << "yaw " << v.yaw << " pitch " << v.pitch);
    Look(v.yaw, v.pitch);
    DrawFrame(false);
    const std::vector<uint32_t> frame = Pixels();
    size_t open = 0, dark = 0;
    for (uint32_t p : frame) {
      open += p == kClear;
      dark += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 60;
    }
    EXPECT_EQ(open, 0u);                    // no hole and no face turned inside out
    EXPECT_LT(dark, frame.size() / 10);     // lit, not black
  }
}

TEST_F(GeneratedView, AnimalsOnTheTrackStandOutInFrontOfThePlayer) {
  LoadAnimals();
  for (float ticks : {0.0f, 20000.0f}) {
    SCOPED_TRACE(ticks);
    if (ticks > 0) track_->SetTime(ticks);
    Look(0, 5);
    DrawFrame(false);
    const std::vector<uint32_t> without = Pixels();
    DrawFrame(true);
    const std::vector<uint32_t> with = Pixels();
    size_t changed = 0;
    for (size_t i = 0; i < with.size(); ++i) changed += with[i] != without[i];
    // Several figures in view: a good part of the picture is theirs.
    EXPECT_GT(changed, with.size() / 25);
  }
}

}  // namespace
