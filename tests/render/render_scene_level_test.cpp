// The generated level drawn by the level scene on a real device from the
// player's eye at the origin: with the culling in force, no gap shows the
// background in any direction, not even where the sky the fairground hides
// from that eye is turned away from it.
#include <d3dx8.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/PlayerWeapons.h"
#include "gameapp/MouseLook.h"
#include "scene/Bounds.h"
#include "scene/LevelScene.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/GeneratedData.h"

namespace {

constexpr UINT kWidth = 160;
constexpr UINT kHeight = 120;
constexpr uint32_t kClear = 0xFF00FF;  // a colour the level never shows

class LevelDraw : public ::testing::Test, public RenderTestDevice {
 protected:
  explicit LevelDraw(UINT width = kWidth, UINT height = kHeight) : width_(width), height_(height) {}

  void SetUp() override {
    ASSERT_TRUE(data_.Entered());
    ASSERT_TRUE(OpenDevice(width_, height_));
    UseGameProjectionLit();
    Device->SetRenderState(D3DRS_AMBIENT, 0xFF808080);
    scene_.Create(Device, D3DXVECTOR3(10, 50, 5));
  }
  void TearDown() override {
    PlayerWeapons::Instance()->Shots.clear();
    scene_.Destroy();
    CloseDevice();
  }

  // The eye at the origin turned right by yaw degrees; the culling volume
  // turns with it, a little wider than the view.
  void Look(float yaw) {
    D3DXMATRIX view;
    D3DXMatrixRotationY(&view, -D3DXToRadian(yaw));
    Device->SetTransform(D3DTS_VIEW, &view);
    const float a = D3DXToRadian(yaw);
    const D3DXVECTOR3 forward(std::sin(a), 0, std::cos(a));
    ViewFrustum::Instance()->Build(D3DXVECTOR3(0, 0, 0), -forward, D3DXVECTOR3(0, 1, 0), 1.4f, 1.2f, 500);
  }

  const UINT width_, height_;
  InGeneratedData data_;
  LevelScene scene_;
};

// Fine enough that a crack of a few pixels in the game's picture shows.
class LargeLevelDraw : public LevelDraw {
 protected:
  LargeLevelDraw() : LevelDraw(1024, 768) {}

  // The game's mouse-look view (yaw and pitch in degrees, pitch up), and
  // its culling volume as the controller builds it from the camera.
  void LookAsTheGame(float yaw, float pitch) {
    const D3DXMATRIX view = LookViewRotation(yaw, pitch), camera = LookCameraRotation(yaw, pitch);
    Device->SetTransform(D3DTS_VIEW, &view);
    D3DXVECTOR3 back, behind(0, 0, -1);
    D3DXVec3TransformCoord(&back, &behind, &camera);
    const float aspect = float(width_) / float(height_);
    ViewFrustum::Instance()->Build(D3DXVECTOR3(0, 0, 0), back, D3DXVECTOR3(0, 1, 0), 1.2252211570739746f,
                                   2.1991148f / aspect, 500);
  }

  std::vector<uint32_t> DrawOver(uint32_t background) {
    ClearTo(background);
    Device->BeginScene();
    scene_.DrawAndCollideShots(Device, 1.0f, false, D3DXVECTOR3(0, 0, 0));
    Device->EndScene();
    return Pixels();
  }
};

TEST_F(LevelDraw, CoversTheViewInEveryDirection) {
  ASSERT_EQ(148u, scene_.Frames->List.size());
  for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
    SCOPED_TRACE(yaw);
    Look(yaw);
    ClearTo(kClear);
    Device->BeginScene();
    scene_.DrawAndCollideShots(Device, 1.0f, false, D3DXVECTOR3(0, 0, 0));
    Device->EndScene();
    EXPECT_FALSE(scene_.VisibleFrames.empty());
    EXPECT_LT(scene_.VisibleFrames.size(), scene_.Frames->List.size());
    size_t background = 0;
    for (uint32_t pixel : Pixels()) background += (pixel & 0xFFFFFF) == kClear;
    EXPECT_EQ(0u, background);
  }
}

TEST_F(LargeLevelDraw, NoDirectionLetsTheBackgroundThrough) {
  // Over two backgrounds the picture is the same: nothing is missing, and
  // nothing see-through stands in front of a gap. The sky turned away lies
  // behind the walls and hills all round and behind the awning overhead.
  for (float pitch : {0.0f, 25.0f, 55.0f, 85.0f})
    for (float yaw = 0; yaw < 360; yaw += 20) {
      SCOPED_TRACE(testing::Message() << "yaw " << yaw << ", pitch " << pitch);
      LookAsTheGame(yaw, pitch);
      const std::vector<uint32_t> overMagenta = DrawOver(kClear), overGreen = DrawOver(0x00FF00);
      size_t through = 0;
      for (size_t i = 0; i < overMagenta.size(); ++i) through += overMagenta[i] != overGreen[i];
      EXPECT_EQ(0u, through);
    }
}

TEST_F(LevelDraw, BlendsByTheFramesRole) {
  struct Case {
    int index;
    DWORD source, destination;
  } cases[] = {{38, D3DBLEND_SRCCOLOR, D3DBLEND_SRCCOLOR}, {129, D3DBLEND_ONE, D3DBLEND_ZERO},
               {136, D3DBLEND_SRCCOLOR, D3DBLEND_SRCCOLOR}, {0, D3DBLEND_ONE, D3DBLEND_ZERO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The alpha test is left alone by colour-blended frames only.
    Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Device->BeginScene();
    scene_.Frames->DrawFrame(Device, c.index);
    Device->EndScene();
    DWORD value = 0;
    Device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(c.source, value);
    Device->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(c.destination, value);
    Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(DWORD(TRUE), value);
    Device->GetRenderState(D3DRS_ALPHATESTENABLE, &value);
    EXPECT_EQ(DWORD(c.source == D3DBLEND_SRCCOLOR), value);
    Device->GetRenderState(D3DRS_ALPHAFUNC, &value);
    EXPECT_EQ(DWORD(D3DCMP_GREATER), value);
  }
}

}  // namespace
