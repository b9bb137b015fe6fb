// The generated interface pictures loaded the way the game loads them: the
// name as the game spells it, resolved to its data folder from the current
// folder, then made a texture on the real device. Every picture must load,
// keep its aspect through the power-of-two texture, and keep its alpha.
#include <d3dx8.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scene/ResourcePath.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/GeneratedData.h"
#include "tools/makedata/Interface.h"

namespace {

enum class Cover { Opaque, Overlay };

struct Picture {
  std::string request;  // as the game asks for it
  UINT width, height;   // the generated picture's size
  Cover cover;
};

// Every picture the game requests, with the size it is generated at.
std::vector<Picture> Requests() {
  std::vector<Picture> list = {
      {"menu.tga", 640, 499, Cover::Opaque},          {"Logo.tga", 64, 64, Cover::Overlay},
      {"Copyright_1.tga", 442, 54, Cover::Overlay},   {"pricel1.tga", 32, 32, Cover::Overlay},
      {"pricel2.tga", 32, 32, Cover::Overlay},        {"pricel3.tga", 32, 32, Cover::Overlay},
      {"+.tga", 50, 50, Cover::Overlay},              {"++.tga", 50, 50, Cover::Overlay},
      {"rzult.tga", 464, 88, Cover::Overlay},         {"game_ower.tga", 512, 64, Cover::Overlay},
      {"pause.tga", 270, 64, Cover::Overlay},         {"a000.tga", 32, 32, Cover::Overlay},
      {"a005.tga", 32, 32, Cover::Overlay},           {"help1.tga", 800, 640, Cover::Overlay},
      {"credits_t.tga", 387, 292, Cover::Overlay},    {"options1.tga", 168, 32, Cover::Overlay},
      {"top_scores1.tga", 250, 32, Cover::Overlay},   {"top_scores_up.tga", 1116, 44, Cover::Overlay},
      {"top_scores_.tga", 1116, 38, Cover::Overlay},
  };
  for (int i = 0; i < 5; ++i) list.push_back({"load_" + std::to_string(i) + ".tga", 640, 499, Cover::Opaque});
  for (int d = 0; d < 10; ++d) {
    list.push_back({std::to_string(d) + ".tga", 64, 64, Cover::Overlay});
    list.push_back({"c" + std::to_string(d) + ".tga", 64, 64, Cover::Overlay});
  }
  for (int k = 1; k <= 3; ++k) {
    list.push_back({"on" + std::to_string(k) + ".tga", 329, 84, Cover::Overlay});
    list.push_back({"off" + std::to_string(k) + ".tga", 329, 84, Cover::Overlay});
  }
  const std::map<std::string, std::pair<UINT, UINT>> buttons = {
      {"main_menu", {223, 32}}, {"restart_game", {302, 32}}, {"start_game", {571, 69}},
      {"top_scores", {531, 69}}, {"options", {361, 69}},     {"help", {225, 69}},
      {"credits", {361, 69}},   {"exit", {209, 69}},         {"resume_game", {278, 32}}};
  for (const auto& [name, size] : buttons)
    for (const char* suffix : {".tga", "#.tga"})
      list.push_back({name + suffix, size.first, size.second, Cover::Overlay});
  const std::map<std::string, UINT> rows = {
      {"difficulty_usual", 589}, {"difficulty_baby", 589}, {"resolution_hi", 354}, {"resolution_low", 354},
      {"color_depth_16", 371},   {"color_depth_32", 371},  {"shadows_off", 290},   {"shadows_on", 290},
      {"fullscreen_off", 348},   {"fullscreen_on", 348},   {"sound_off", 235},     {"sound_on", 235},
      {"music_off", 235},        {"music_on", 235},        {"invert mouse_off", 420}, {"invert mouse_on", 420}};
  for (const auto& [name, width] : rows)
    for (const char* suffix : {".tga", "#.tga"}) list.push_back({name + suffix, width, 32, Cover::Overlay});
  return list;
}

UINT PowerOfTwoAtLeast(UINT n) {
  UINT p = 1;
  while (p < n) p <<= 1;
  return p;
}

class GeneratedImagesOnDevice : public ::testing::Test, protected RenderTestDevice {
 protected:
  // In the generated data set, the current folder as the game's data folder
  // is; textures only: no depth buffer.
  void SetUp() override {
    ASSERT_TRUE(data_.Entered());
    ASSERT_TRUE(OpenWindow(64, 64));
    D3DPRESENT_PARAMETERS present = Windowed(64, 64);
    present.EnableAutoDepthStencil = FALSE;
    present.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    ASSERT_TRUE(CreateDevice(present));
  }
  void TearDown() override { CloseDevice(); }

  InGeneratedData data_;
};

TEST_F(GeneratedImagesOnDevice, EveryRequestedPictureLoadsWithItsSizeAndAlpha) {
  const std::vector<Picture> requests = Requests();
  ASSERT_EQ(requests.size(), 100u);
  for (const Picture& picture : requests) {
    SCOPED_TRACE(picture.request);
    // A picture the resolver cannot open is turned into a ".dds" name.
    const std::string path = ResolveResourcePath(picture.request);
    ASSERT_EQ(path.substr(path.size() - 4), ".tga") << path;

    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(Device, path.c_str(), &texture), D3D_OK) << path;
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, PowerOfTwoAtLeast(picture.width));
    EXPECT_EQ(desc.Height, PowerOfTwoAtLeast(picture.height));
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);

    // The alpha test drops texels below 8: overlays need both kinds, the
    // full-screen pictures must cover everything.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    size_t clear = 0, solid = 0;
    for (UINT y = 0; y < desc.Height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
      for (UINT x = 0; x < desc.Width; ++x) ((row[x] >> 24) < 8 ? clear : solid)++;
    }
    texture->UnlockRect(0);
    texture->Release();
    const size_t texels = size_t(desc.Width) * desc.Height;
    if (picture.cover == Cover::Opaque) {
      EXPECT_EQ(clear, 0u);
    } else {
      EXPECT_GT(clear, 0u);
      EXPECT_GT(solid, texels / 50) << "almost nothing visible";
    }
  }
}

}  // namespace
