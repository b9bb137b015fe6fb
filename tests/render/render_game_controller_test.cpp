// Whole frames of the game drawn by the controller on a real device with the
// generated data set: stencil shadows darken what a ray traced towards the
// light says is in shadow and nothing else, level frame 24 stays undarkened,
// a halted frame is dimmed by the dimming quad's colour, and the banner and
// the logo land on their rectangles scaled to the width.
#include "game/GameController.h"

#include <d3dx8.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/PlayerWeapons.h"
#include "gameapp/GameApp.h"
#include "scene/TextureCache.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/GeneratedData.h"
#include "tools/makedata/Level.h"

namespace {

struct Rgb {
  int r, g, b;
};
Rgb Split(uint32_t pixel) { return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)}; }

// A blend of the pixel under a colour of the given alpha, as the quads give it.
Rgb Blended(uint32_t under, uint32_t colour) {
  const float a = float(colour >> 24) / 255.0f;
  const Rgb u = Split(under), c = Split(colour);
  return {int(std::lround(u.r * (1 - a) + c.r * a)), int(std::lround(u.g * (1 - a) + c.g * a)),
          int(std::lround(u.b * (1 - a) + c.b * a))};
}
bool Near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class GameFrame : public ::testing::Test, protected RenderTestDevice {
 protected:
  void Open(UINT width, UINT height) {
    width_ = float(width);
    height_ = float(height);
    data_ = std::make_unique<InGeneratedData>();
    ASSERT_TRUE(data_->Entered());
    ASSERT_TRUE(OpenDevice(width, height));
    D3DXMATRIX projection;
    ASSERT_EQ(S_OK, GameApp::SetFixedRenderStates(Device, width_ / height_, &projection));
    game_ = std::make_unique<GameController>();
    ASSERT_EQ(S_OK, game_->CreateDeviceResources(Device));
    ASSERT_EQ(S_OK, game_->RestoreDeviceResources(width_ / height_, width_, height_));
    game_->Sound = SoundCalls{};
    OptionsScreen& options = *game_->Menu->Options;
    options.Sound = options.Music = options.MusicChanged = options.Difficulty = 0;
    game_->NewGame();
    game_->Menu->ScoreCheckPending = 0;
  }

  void TearDown() override {
    if (game_) {
      game_->ReleaseVolatileResources();
      game_->DestroyDeviceResources();
      game_.reset();
    }
    TextureCache::Instance()->ReleaseAll();
    CloseDevice();
    data_.reset();
  }

  // The eye at the origin turned right by yaw and down by pitch (degrees),
  // as the mouse look builds the view and its inverse.
  void Look(float yaw, float pitch) {
    D3DXMATRIX turn, tilt;
    D3DXMatrixRotationY(&turn, D3DXToRadian(-yaw));
    D3DXMatrixRotationX(&tilt, D3DXToRadian(-pitch));
    view_ = turn * tilt;
    Device->SetTransform(D3DTS_VIEW, &view_);
    D3DXMatrixInverse(&camera_, nullptr, &view_);
  }

  // One frame as the game application steps it: update, clear, draw.
  std::vector<uint32_t> Frame(BYTE shadow, bool update = true) {
    game_->Menu->Options->Shadow = shadow;
    const D3DXVECTOR3 far = Ray(width_ / 2, height_ / 2) * 100, near = Ray(width_ / 2, height_ / 2) * 10;
    if (update) {
      EXPECT_EQ(0, game_->Update(far, Window, camera_, width_ / height_, 0.0f, 1.0f));
    }
    Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF00FF, 1.0f, 0);
    Device->BeginScene();
    EXPECT_EQ(0, game_->Draw(near, far, Window, Device, camera_, width_, view_, height_));
    Device->EndScene();
    return Pixels();
  }

  // The world direction through a pixel's centre (the eye at the origin).
  D3DXVECTOR3 Ray(float x, float y) const {
    D3DXMATRIX projection;
    Device->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXVECTOR3 v((2 * x / width_ - 1) / projection._11, (1 - 2 * y / height_) / projection._22, 1), world;
    D3DXVec3TransformNormal(&world, &v, &camera_);
    return world;
  }

  // The nearest level frame a ray from a point meets: its index and the
  // distance in ray lengths, or -1. Only shadow casters when asked.
  int Trace(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool castersOnly, float* distance) const {
    int nearest = -1;
    float best = 1e30f;
    const MeshFrameList& frames = *game_->Scene->Frames;
    auto consider = [&](int index) {
      const MeshFrame& frame = frames.List[size_t(index)];
      if (!frame.DrawMesh) return;
      D3DXMATRIX inverse;
      if (!D3DXMatrixInverse(&inverse, nullptr, &frame.Matrix)) return;
      D3DXVECTOR3 o, d;
      D3DXVec3TransformCoord(&o, &origin, &inverse);
      D3DXVec3TransformNormal(&d, &direction, &inverse);
      BOOL hit = FALSE;
      DWORD face = 0;
      float u = 0, v = 0, t = 0;
      D3DXIntersect(frame.DrawMesh, &o, &d, &hit, &face, &u, &v, &t, nullptr, nullptr);
      if (hit && t > 1e-3f && t < best) {
        best = t;
        nearest = index;
      }
    };
    // Which frames cast is the data set's own description, not the game's.
    for (size_t i = 0; i < frames.List.size(); ++i)
      if (!castersOnly || makedata::LevelCastsShadow(int(i))) consider(int(i));
    if (distance) *distance = best;
    return nearest;
  }

  float width_ = 0, height_ = 0;
  D3DXMATRIX view_, camera_;
  std::unique_ptr<GameController> game_;
  std::unique_ptr<InGeneratedData> data_;
};

// Pixels something other than the level drew (the gun, the animals, the
// display and the images): a frame without the level on a magenta clear.
std::vector<bool> OverlayMask(const std::vector<uint32_t>& withoutLevel) {
  std::vector<bool> mask(withoutLevel.size());
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = (withoutLevel[i] & 0xFFFFFF) != 0xFF00FF;
  return mask;
}

TEST_F(GameFrame, ShadowsDarkenWhatTheLightCannotReachAndFrame24StaysLit) {
  Open(640, 499);
  // Turned left and down: the ground, walls and props with their shadows,
  // volumes seen through, and the counter of level frame 24 at the front.
  Look(300, 20);
  LevelScene* level = game_->Scene;
  game_->Scene = nullptr;
  const std::vector<bool> overlay = OverlayMask(Frame(1));
  game_->Scene = level;
  const std::vector<uint32_t> on = Frame(1), off = Frame(0);

  D3DXVECTOR3 light = game_->LightPosition;
  D3DXVec3Normalize(&light, &light);
  const int w = 640, h = 499;
  auto at = [&](int x, int y) { return size_t(y) * w + size_t(x); };
  // 1 darkened by the shadow colour, 0 unchanged (blending may move a
  // channel by one), -1 neither.
  auto darkened = [&](int x, int y) {
    const size_t i = at(x, y);
    if (Near(Split(on[i]), Split(off[i]), 2)) return 0;
    return Near(Split(on[i]), Blended(off[i], GameController::ShadowColour), 4) ? 1 : -1;
  };

  int agree = 0, disagree = 0, dark = 0, lit = 0, counter = 0, counterDark = 0;
  for (int y = 6; y < h - 6; y += 9)
    for (int x = 6; x < w - 6; x += 9) {
      bool clear = true;  // away from the overlay and from shadow edges
      const int state = darkened(x, y);
      for (int dy = -3; dy <= 3 && clear; ++dy)
        for (int dx = -3; dx <= 3 && clear; ++dx)
          clear = !overlay[at(x + dx, y + dy)] && darkened(x + dx, y + dy) == state;
      if (!clear) continue;
      ASSERT_NE(-1, state) << "pixel " << x << "," << y << " changed by something else than the shadow";

      float t = 0;
      const D3DXVECTOR3 direction = Ray(x + 0.5f, y + 0.5f);
      const int frame = Trace(D3DXVECTOR3(0, 0, 0), direction, false, &t);
      if (frame < 0) continue;
      if (frame == LevelScene::CounterFrame) {
        ++counter;
        counterDark += state;
        continue;
      }
      // From just before the visible surface towards the light, through the
      // shadow casters.
      const bool shadowed = Trace(direction * (t * 0.999f), light, true, nullptr) >= 0;
      (shadowed == (state == 1) ? agree : disagree)++;
      (state == 1 ? dark : lit)++;
    }
  EXPECT_GE(dark, 100);
  EXPECT_GE(lit, 100);
  EXPECT_LE(disagree * 50, agree + disagree) << agree << " samples agree with the traced light, " << disagree
                                             << " do not";
  EXPECT_GE(counter, 50);
  EXPECT_EQ(0, counterDark) << "frame 24 is drawn after the shadows";
}

TEST_F(GameFrame, AHaltedFrameIsDimmedByTheDimmingColour) {
  Open(640, 499);
  Look(0, 0);
  PlayerWeapons* weapons = PlayerWeapons::Instance();
  weapons->Halted = 1;
  game_->Paused = 1;  // the display shows only its score panel while paused
  const std::vector<uint32_t> halted = Frame(0);
  weapons->Halted = 0;
  const std::vector<uint32_t> running = Frame(0);
  game_->Paused = 0;

  // Compared where the display and the images draw in neither frame.
  int compared = 0;
  for (int y = 80; y < 420; y += 7)
    for (int x = 10; x < 300; x += 7) {
      const size_t i = size_t(y) * 640 + x;
      EXPECT_TRUE(Near(Split(halted[i]), Blended(running[i], GameController::DimColour), 3))
          << "pixel " << x << "," << y << std::hex << " running " << running[i] << " halted " << halted[i];
      ++compared;
    }
  EXPECT_GT(compared, 1000);
}

// The bounding box of the pixels that differ between two frames.
RECT Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
  RECT box{width, int(a.size()) / width, -1, -1};
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    const int x = int(i % size_t(width)), y = int(i / size_t(width));
    box.left = std::min<LONG>(box.left, x);
    box.top = std::min<LONG>(box.top, y);
    box.right = std::max<LONG>(box.right, x + 1);
    box.bottom = std::max<LONG>(box.bottom, y + 1);
  }
  return box;
}

TEST_F(GameFrame, BannerAndLogoLandOnTheirRectanglesScaledToTheWidth) {
  for (const auto& [width, height] : {std::pair<UINT, UINT>{640, 499}, {1280, 1024}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Open(width, height);
    Look(0, -30);  // the sky behind the top corners
    const std::vector<uint32_t> both = Frame(0, true);
    const float s = width / 1280.0f;
    struct Image {
      ScreenImage*& image;
      RECT expected;
    } images[] = {
        {game_->BannerImage, {LONG(10 * s), LONG(10 * s), LONG(10 * s + 442 * s), LONG(10 * s + 54 * s)}},
        {game_->LogoImage, {LONG(width - 80 * s), LONG(10 * s), LONG(width - 16 * s), LONG(74 * s)}},
    };
    for (Image& image : images) {
      ScreenImage* kept = image.image;
      image.image = nullptr;
      const RECT box = Changed(both, Frame(0, false), int(width));
      image.image = kept;
      // Inside the rectangle (a pixel of filtering at its edges), and most of it.
      EXPECT_GE(box.left, image.expected.left - 1);
      EXPECT_GE(box.top, image.expected.top - 1);
      EXPECT_LE(box.right, image.expected.right + 1);
      EXPECT_LE(box.bottom, image.expected.bottom + 1);
      EXPECT_GE(box.right - box.left, (image.expected.right - image.expected.left) * 3 / 4);
      EXPECT_GE(box.bottom - box.top, (image.expected.bottom - image.expected.top) * 3 / 4);
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
