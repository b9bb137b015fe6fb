// Textures from files and screen images on a real device (Xvfb + Mesa),
// asserted on texels and on pixels read back from the back buffer.
#include <d3d8.h>
#include <d3dx8tex.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "scene/ScreenImage.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TgaFile.h"

namespace {

// The back buffer is kWidth by kHeight. Pixels() is indexed as y * kWidth + x and compared against
// vectors of kWidth * kHeight entries, so both constants must match what OpenDevice was given.
constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;
// Read-back pixels are compared with the low 24 bits only (0x204060), so the alpha byte of the
// clear colour plays no part in any check.
constexpr DWORD kBackground = 0xFF204060;

class SceneRender : public TempFolderTest, protected RenderTestDevice {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The path is relative, so the folder lands in the working directory that the base SetUp
    // leaves behind. The assertion fails if the folder already exists.
    ASSERT_EQ(mkdir("Textures", 0755), 0);
    ASSERT_TRUE(OpenDevice(kWidth, kHeight));
  }

  void TearDown() override {
    EXPECT_EQ(CloseDevice(), 0u);
    TempFolderTest::TearDown();
  }

  // Only the colour target is cleared. Depth and stencil keep whatever the previous pass left.
  void Clear() { ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK); }

  // The texels of one level as 0xAARRGGBB (A8R8G8B8 and X8R8G8B8 levels).
  static std::vector<uint32_t> Texels(IDirect3DTexture8* texture, UINT level) {
    // The level's own size decides how many texels are read. This works whether or not the level
    // is the top one.
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> out(desc.Width * desc.Height);
    // Rows are copied one at a time because locked.Pitch may be wider than 4 * Width. Each texel
    // is taken as exactly 4 bytes.
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&out[y * desc.Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 4 * desc.Width);
    texture->UnlockRect(level);
    return out;
  }
};

TEST_F(SceneRender, TexturesFromFilesArePowersOfTwoWithAFullMipChain) {
  WriteTga("Textures/wide.tga", 5, 3, std::vector<uint32_t>(15, 0xFF336699));
  IDirect3DTexture8* texture = nullptr;
  // The file was written as "Textures/wide.tga", but the request uses backslashes and upper case.
  // The load succeeds only if both the separators and the letter case are mapped.
  ASSERT_EQ(D3DXCreateTextureFromFileA(Device, ".\\TEXTURES\\WIDE.TGA", &texture), D3D_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Height, 4u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(texture->GetLevelCount(), 4u);  // 8x4, 4x2, 2x1, 1x1
  EXPECT_EQ(Texels(texture, 0), std::vector<uint32_t>(32, 0xFF336699)) << "stretched over the whole texture";
  EXPECT_EQ(Texels(texture, 3), std::vector<uint32_t>(1, 0xFF336699));
  EXPECT_EQ(texture->Release(), 0u);

  // The extended call: sizes and levels asked for, a colour key, what the file holds.
  WriteTga("Textures/keyed.tga", 2, 2, {0xFFFF00FF, 0xFF00FF00, 0xFF00FF00, 0xFFFF00FF});
  D3DXIMAGE_INFO info{};
  // The call asks for width 3, the file's height, a single level and point filtering, with the
  // magenta colour key. Width 3 rounds up to 4 and the height stays 2, so the level holds 8
  // texels. Each file column covers two texels. Row 0 (magenta, green) becomes 0,0,green,green,
  // and row 1 becomes green,green,0,0, because keyed texels turn into 0.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(Device, ".\\Textures\\keyed.tga", 3, D3DX_DEFAULT, 1, 0,
                                         D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_DEFAULT,
                                         0xFFFF00FF, &info, nullptr, &texture),
            D3D_OK);
  // info describes the file as it lies on disk (2 wide), not the 4-wide texture that was built
  // from it.
  EXPECT_EQ(info.Width, 2u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
  EXPECT_EQ(texture->GetLevelCount(), 1u);
  EXPECT_EQ(Texels(texture, 0), (std::vector<uint32_t>{0, 0, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00,
                                                       0, 0}));
  texture->Release();
}

TEST_F(SceneRender, DdsFilesLoadThroughTheDevice) {
  // The fixture is copied byte for byte with rdbuf into the temporary Textures folder, so it is
  // loaded through the same relative path as the TGA files.
  std::ifstream in(std::string(PELMORA_FIXTURES) + "/d3dx/dxt1.dds", std::ios::binary);
  std::ofstream(Root + "/Textures/block.dds", std::ios::binary) << in.rdbuf();
  IDirect3DTexture8* texture = nullptr;
  D3DXIMAGE_INFO info{};
  // A size of 0 and D3DFMT_UNKNOWN take the size and format from the file. info.Format reports the
  // file's encoding.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(Device, ".\\Textures\\block.dds", 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                         D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture),
            D3D_OK);
  EXPECT_EQ(info.Format, D3DFMT_DXT1);
  std::vector<uint32_t> texels = Texels(texture, 0);
  ASSERT_EQ(texels.size(), 32u);
  EXPECT_EQ(texels[0], 0xFFFF0000u);
  EXPECT_EQ(texels[7], 0x00000000u) << "the transparent texel of the three-colour block";
  texture->Release();
}

TEST_F(SceneRender, MissingOrBrokenFilesAreErrorsWithNoTexture) {
  std::ofstream("Textures/broken.tga", std::ios::binary) << "not an image at all";
  // A non-null starting value lets the checks below prove that a failed load writes nullptr back,
  // rather than leaving the pointer as it was.
  IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
  // A missing file and a file with unreadable contents both report D3DXERR_INVALIDDATA.
  EXPECT_EQ(D3DXCreateTextureFromFileA(Device, ".\\Textures\\none.tga", &texture), D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(D3DXCreateTextureFromFileA(Device, ".\\Textures\\broken.tga", &texture), D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
  // A null device or a null out pointer is rejected with D3DERR_INVALIDCALL. texture is already
  // nullptr here, so nothing needs releasing.
  EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, ".\\Textures\\none.tga", &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileA(Device, ".\\Textures\\none.tga", nullptr), D3DERR_INVALIDCALL);
}

TEST_F(SceneRender, ImageSizeFromTheTextureAndReloading) {
  WriteTga("Textures/wide.tga", 5, 3, std::vector<uint32_t>(15, 0xFF336699));
  // width and height go to the constructor. drawnWidth and drawnHeight are what Width and Height
  // must read after CreateDeviceResources.
  struct Case {
    const char* file;
    float width, height;
    bool loads;
    float drawnWidth, drawnHeight;
  } cases[] = {
      {"wide.tga", 0, 0, true, 8, 4},  // the texture's rounded-up size
      {"wide.tga", 0, 50, true, 8, 4},  // one size of 0 takes both
      {"wide.tga", 64, 64, true, 64, 64},
      {"none.tga", 0, 0, false, 0, 0},  // no texture: the size stays as given
      {"none.tga", 0, 50, false, 0, 50},
  };
  for (const Case& c : cases) {
    // Only the bare file name is passed, yet the texture written under Textures is found.
    ScreenImage image(c.file, c.width, c.height, 0, 0);
    image.CreateDeviceResources(Device);
    EXPECT_EQ(image.Texture != nullptr, c.loads) << c.file;
    EXPECT_FLOAT_EQ(image.Width, c.drawnWidth) << c.file << " " << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(image.Height, c.drawnHeight) << c.file << " " << c.width << "x" << c.height;
  }

  // A second create pass loads the texture anew and resets the rectangle;
  // the first texture must not stay behind holding the device.
  ScreenImage image("wide.tga", 0, 0, 0, 0);
  image.CreateDeviceResources(Device);
  IDirect3DTexture8* first = image.Texture;
  ASSERT_NE(first, nullptr);
  // The extra reference keeps the first texture alive. Release returning 0 below then proves that
  // the image dropped its own reference when it reloaded.
  first->AddRef();
  // Both are moved off 1 so that the second create pass can be seen resetting them.
  image.UMax = image.VMax = 0.5f;
  image.CreateDeviceResources(Device);
  EXPECT_EQ(first->Release(), 0u) << "the image let go of its first texture";
  ASSERT_NE(image.Texture, nullptr);
  EXPECT_FLOAT_EQ(image.UMax, 1);
  EXPECT_FLOAT_EQ(image.VMax, 1);
  // The image's texture is released here. After this, only the test's own references could keep
  // anything on the device.
  image.DestroyDeviceResources();
}

TEST_F(SceneRender, ImageLandsExactlyWhereItIsPlaced) {
  // A 4x4 picture of distinct colours, drawn 1:1: every texel on its own pixel.
  std::vector<uint32_t> picture(16);
  // Red rises by 16 per texel, green falls by 16 and blue stays at 0x40. For example, i = 5 gives
  // 0xFF50AF40, so no two texels share a colour.
  for (UINT i = 0; i < 16; ++i) picture[i] = 0xFF000000 | (i * 16) << 16 | (255 - i * 16) << 8 | 0x40;
  WriteTga("Textures/grid.tga", 4, 4, picture);
  ScreenImage image("grid.tga", 0, 0, 0, 0);
  image.CreateDeviceResources(Device);
  EXPECT_FLOAT_EQ(image.Width, 4) << "size 0 takes the texture's";
  // Drawing is only tried after a successful restore. The last test shows that nothing is drawn
  // between release and restore.
  ASSERT_EQ(image.RestoreDeviceResources(), D3D_OK);
  Clear();
  ASSERT_EQ(Device->BeginScene(), D3D_OK);
  image.SetPosition(10, 20);
  image.Draw();
  ASSERT_EQ(Device->EndScene(), D3D_OK);
  std::vector<uint32_t> pixels = Pixels();
  // An 8 by 8 window around the 4 by 4 image leaves a 2-pixel margin on every side, which catches
  // any spill past the edges.
  for (UINT y = 18; y < 26; ++y)
    for (UINT x = 8; x < 16; ++x) {
      bool inside = x >= 10 && x < 14 && y >= 20 && y < 24;
      // Inside the image, pixel (12, 21) expects picture[1 * 4 + 2], which is picture[6]. Alpha is
      // masked off on both sides of the comparison.
      uint32_t expected = inside ? picture[(y - 20) * 4 + (x - 10)] & 0xFFFFFF : kBackground & 0xFFFFFF;
      EXPECT_EQ(pixels[y * kWidth + x], expected) << x << "," << y;
    }

  // Scaled up twice with a pivot at its centre: (32, 24) is the middle.
  Clear();
  image.SetSize(8, 8);
  // With the pivot at 0.5, the 8 by 8 image is centred on (32, 24) and covers x 28..35 and y
  // 20..27.
  image.PivotX = image.PivotY = 0.5f;
  image.SetPosition(32, 24);
  Device->BeginScene();
  image.Draw();
  Device->EndScene();
  pixels = Pixels();
  for (UINT y = 18; y < 30; ++y)
    for (UINT x = 26; x < 38; ++x) {
      bool inside = x >= 28 && x < 36 && y >= 20 && y < 28;  // filtered colours, exact coverage
      // Scaling blends neighbouring texels, so only coverage is checked: a pixel counts as drawn
      // when it differs from the background.
      EXPECT_EQ(pixels[y * kWidth + x] != (kBackground & 0xFFFFFF), inside) << x << "," << y;
    }

  // A negative width turns the triangles round; culling removes them.
  Clear();
  // Mirroring the width reverses the triangles' winding, and the device's culling then drops both
  // of them.
  image.SetSize(-8, 8);
  Device->BeginScene();
  image.Draw();
  Device->EndScene();
  EXPECT_EQ(Pixels(), std::vector<uint32_t>(kWidth * kHeight, kBackground & 0xFFFFFF));

  // Volatile resources are released before the device resources are destroyed.
  image.ReleaseVolatileResources();
  image.DestroyDeviceResources();
}

TEST_F(SceneRender, ImageWithoutItsFileDrawsPlainWhite) {
  // Without a file the given 4 by 2 size is kept, as in the size table of the earlier test.
  ScreenImage image("none.tga", 4, 2, 0, 0);
  image.CreateDeviceResources(Device);
  ASSERT_EQ(image.Texture, nullptr);
  ASSERT_EQ(image.RestoreDeviceResources(), D3D_OK);
  Clear();
  Device->BeginScene();
  image.SetPosition(3, 5);
  image.Draw();
  Device->EndScene();
  std::vector<uint32_t> pixels = Pixels();
  for (UINT y = 4; y < 8; ++y)
    for (UINT x = 2; x < 8; ++x) {
      bool inside = x >= 3 && x < 7 && y >= 5 && y < 7;
      // The quad at (3, 5) covers x 3..6 and y 5..6 in plain white. The 1-pixel margin around it
      // must stay background.
      EXPECT_EQ(pixels[y * kWidth + x], inside ? 0xFFFFFFu : kBackground & 0xFFFFFF) << x << "," << y;
    }
  image.ReleaseVolatileResources();
}

TEST_F(SceneRender, TexelsBelowTheAlphaReferenceAreNotDrawn) {
  // The four alphas are 7, 8, 0x80 and 0xFF, all on white. They put the alpha cut between 7 and 8
  // and check two blend amounts.
  WriteTga("Textures/alpha.tga", 4, 1, {0x07FFFFFF, 0x08FFFFFF, 0x80FFFFFF, 0xFFFFFFFF});
  ScreenImage image("alpha.tga", 4, 1, 0, 0);
  image.CreateDeviceResources(Device);
  ASSERT_EQ(image.RestoreDeviceResources(), D3D_OK);
  Clear();
  Device->BeginScene();
  image.SetPosition(0, 0);
  image.Draw();
  Device->EndScene();
  std::vector<uint32_t> pixels = Pixels();
  // This is white blended over one background channel with rounding. Alpha 8 over red 0x20 gives
  // (2040 + 32 * 247 + 127) / 255 = 39.
  auto blend = [](uint32_t alpha, uint32_t channel) { return (255 * alpha + channel * (255 - alpha) + 127) / 255; };
  EXPECT_EQ(pixels[0], kBackground & 0xFFFFFF) << "alpha 7 is not drawn";
  uint32_t eight = pixels[1];
  // The 1.5 tolerance absorbs the device's own rounding of the blend.
  EXPECT_NEAR(double(eight >> 16), double(blend(8, 0x20)), 1.5) << "alpha 8 blends";
  EXPECT_NEAR(double(eight & 0xFF), double(blend(8, 0x60)), 1.5);
  EXPECT_NEAR(double(pixels[2] >> 16), double(blend(0x80, 0x20)), 1.5);
  EXPECT_EQ(pixels[3], 0xFFFFFFu);
  image.ReleaseVolatileResources();
}

TEST_F(SceneRender, DrawLeavesTheStatesAsItFoundThem) {
  WriteTga("Textures/any.tga", 2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
  WriteTga("Textures/other.tga", 2, 2, std::vector<uint32_t>(4, 0xFF000000));
  IDirect3DTexture8* other = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(Device, ".\\Textures\\other.tga", &other), D3D_OK);
  ScreenImage image("any.tga", 2, 2, 0, 0);
  image.CreateDeviceResources(Device);
  ASSERT_EQ(image.RestoreDeviceResources(), D3D_OK);

  // Every entry is set before the draws and read back after them. Draw must hand back each one
  // exactly as it found it.
  struct RenderState {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } renderStates[] = {{D3DRS_ZENABLE, TRUE},         {D3DRS_ALPHAREF, 0},          {D3DRS_FOGENABLE, TRUE},
                      {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_SRCBLEND, D3DBLEND_ONE},
                      {D3DRS_STENCILENABLE, TRUE}};
  struct StageState {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
  } stageStates[] = {{0, D3DTSS_MINFILTER, D3DTEXF_POINT}, {0, D3DTSS_MAGFILTER, D3DTEXF_POINT},
                     {0, D3DTSS_COLOROP, D3DTOP_SELECTARG2}, {1, D3DTSS_COLOROP, D3DTOP_MODULATE}};
  for (const RenderState& s : renderStates) Device->SetRenderState(s.state, s.value);
  for (const StageState& s : stageStates) Device->SetTextureStageState(s.stage, s.state, s.value);
  // A second texture is bound on stage 0 so the check can see whether Draw restores the binding
  // rather than leaving its own texture there.
  Device->SetTexture(0, other);

  Device->BeginScene();
  image.Draw();
  // Two draws in a row check that restoring the states after the first draw does not upset the
  // second.
  image.Draw();
  Device->EndScene();

  for (const RenderState& s : renderStates) {
    // The sentinel shows up in the failure message if a Get call leaves the value unwritten.
    DWORD value = 0xDEAD;
    Device->GetRenderState(s.state, &value);
    EXPECT_EQ(value, s.value) << "render state " << s.state;
  }
  for (const StageState& s : stageStates) {
    DWORD value = 0xDEAD;
    Device->GetTextureStageState(s.stage, s.state, &value);
    EXPECT_EQ(value, s.value) << "stage " << s.stage << " state " << s.state;
  }
  IDirect3DBaseTexture8* bound = nullptr;
  Device->GetTexture(0, &bound);
  EXPECT_EQ(bound, other);
  // GetTexture hands back a counted reference, so it is released here; otherwise the device would
  // keep the texture alive.
  if (bound) bound->Release();
  DWORD fvf = 0;
  Device->GetVertexShader(&fvf);
  // Unlike the states checked above, the vertex format, stream source and stride are expected to
  // stay as the draw left them. The stride is 28 bytes per vertex.
  EXPECT_EQ(fvf, ScreenVertexFvf) << "the vertex format stays as the draw set it";
  IDirect3DVertexBuffer8* stream = nullptr;
  UINT stride = 0;
  Device->GetStreamSource(0, &stream, &stride);
  EXPECT_EQ(stream, image.VertexBuffer);
  EXPECT_EQ(stride, 28u);
  if (stream) stream->Release();

  // Not drawable between release and restore, nor after destroy.
  Device->SetStreamSource(0, nullptr, 0);
  Device->SetTexture(0, nullptr);
  image.ReleaseVolatileResources();
  // Releasing volatile resources also zeroes the saved state block handle.
  EXPECT_EQ(image.SavedStateBlock, 0u);
  Clear();
  Device->BeginScene();
  image.Draw();
  Device->EndScene();
  // Between release and restore, Draw must leave the target untouched.
  EXPECT_EQ(Pixels(), std::vector<uint32_t>(kWidth * kHeight, kBackground & 0xFFFFFF));
  image.DestroyDeviceResources();
  // After destroy, the test only needs this call to return.
  image.Draw();
  other->Release();
}

}  // namespace
