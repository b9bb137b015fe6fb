// The actors drawn with the generated data by a real device: the track, its
// animals and the airplane in front of the eye; animals that are away leave
// only their carts; nothing is drawn once everything is culled.
#include <d3dx8.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/ActorManager.h"
#include "scene/Bounds.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/GeneratedData.h"

namespace {

constexpr UINT kWidth = 160;
constexpr UINT kHeight = 120;
constexpr uint32_t kClear = 0x102030;
const D3DXVECTOR3 kFarPick(0, 0, 100);
const D3DXVECTOR3 kNearPick(0, 0, 10);

void LookAlong(const D3DXVECTOR3& view) {
  ViewFrustum::Instance()->Build(D3DXVECTOR3(0, 0, 0), -view, D3DXVECTOR3(0, 1, 0), 2.0f, 1.5f, 100.0f);
}

class ActorsDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.Entered());
    ASSERT_TRUE(render.OpenUnlitView(kWidth, kHeight, 1.4f));
    device = render.Device;
    PlayerWeapons::Instance()->Shots.clear();
    PlayerWeapons::Instance()->Halted = 1;
    actors.reset(new ActorManager);
    actors->Load(device);
    LookAlong(D3DXVECTOR3(0, 0, 1));
  }
  void TearDown() override {
    if (actors) actors->DestroyDeviceResources();
    actors.reset();
    render.CloseDevice();
  }

  // One frame of the controller's update and draw; the pixels covered.
  int DrawFrame() {
    actors->CullAgainstFrustum(kFarPick, 1);
    actors->SetElapsed(0);
    render.ClearTo(kClear);
    device->BeginScene();
    actors->UpdateAndDraw(0, kFarPick, kNearPick);
    device->EndScene();
    return render.CoverageOtherThan(kClear).count;
  }

  InGeneratedData data;
  RenderTestDevice render;
  IDirect3DDevice8* device = nullptr;
  std::unique_ptr<ActorManager> actors;
};

TEST_F(ActorsDraw, AnimalsThatAreAwayLeaveOnlyTheTrack) {
  DrawFrame();  // the first drawing places the frames the culling reads
  int standing = DrawFrame();
  EXPECT_GT(standing, 0);

  for (AnimalRecord& a : actors->Animals) {
    a.Model->HitFlag = 1;
    a.Model->ActionReady = 0;
    a.Model->ActionRunning = 1;
    a.Model->ActionClock = 20000;  // past the fall, not yet back
  }
  int away = DrawFrame();
  EXPECT_GT(away, 0);  // carts and airplane
  EXPECT_LT(away, standing);
}

TEST_F(ActorsDraw, NothingIsDrawnWhenEverythingIsCulled) {
  // The pilot, drawn wherever the airplane is, is kept in its vanish.
  actors->PilotModel->HitFlag = 1;
  actors->PilotModel->ActionReady = 0;
  actors->PilotModel->ActionRunning = 1;
  DrawFrame();
  EXPECT_GT(DrawFrame(), 0);
  // The volume turned behind the eye while the camera still looks ahead.
  LookAlong(D3DXVECTOR3(0, 0, -1));
  EXPECT_EQ(DrawFrame(), 0);
  for (const AnimalRecord& a : actors->Animals) EXPECT_EQ(a.Visible, 0);
}

}  // namespace
