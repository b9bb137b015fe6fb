// The actors drawn with the generated data by a real device: the track, its
// animals and the airplane in front of the eye; animals that are away leave
// only their carts; nothing is drawn once everything is culled.
#include <d3dx8.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/ActorManager.h"
#include "scene/Bounds.h"
#include "tests/render/RenderTestDevice.h"
#include "tools/makedata/MakeData.h"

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
    char pattern[] = "/tmp/pelmora_actors_draw_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    ASSERT_TRUE(makedata::WriteMeshes(folder));
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ASSERT_TRUE(render.OpenDevice(kWidth, kHeight));
    device = render.Device;
    D3DXMATRIX view, projection;
    D3DXMatrixIdentity(&view);
    D3DXMatrixPerspectiveFovLH(&projection, 1.4f, float(kWidth) / kHeight, 0.1f, 500.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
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
    ASSERT_EQ(chdir(previous), 0);
    std::filesystem::remove_all(folder);
  }

  // One frame of the controller's update and draw; the pixels covered.
  int DrawFrame() {
    actors->CullAgainstFrustum(kFarPick, 1);
    actors->SetElapsed(0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | kClear, 1.0f, 0);
    device->BeginScene();
    actors->UpdateAndDraw(0, kFarPick, kNearPick);
    device->EndScene();
    int count = 0;
    for (uint32_t p : render.Pixels())
      if ((p & 0xFFFFFF) != kClear) ++count;
    return count;
  }

  RenderTestDevice render;
  IDirect3DDevice8* device = nullptr;
  std::unique_ptr<ActorManager> actors;
  std::string folder;
  char previous[4096];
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
