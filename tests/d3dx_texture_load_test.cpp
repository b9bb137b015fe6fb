// The texture loaders over a device that keeps textures in memory: the same
// texture from a file and from its bytes in memory; files that are no
// image, claim more pixels than they hold or more than a texture is made
// from, refused.
#include <gtest/gtest.h>

#include <d3dx8.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/FileContents.h"
#include "tests/support/StubDevice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TgaFile.h"

namespace {

// The fixture folder shared with the decode tests, ending in a slash so file names can be
// appended.
const std::string kFixtures = std::string(PELMORA_FIXTURES) + "/d3dx/";

// Every level's size and bytes.
std::vector<std::vector<uint8_t>> Levels(IDirect3DTexture8* texture) {
  // Locks each level in turn and copies exactly desc.Size bytes from it. Two textures therefore
  // compare equal only with the same level count and identical bytes in every level.
  std::vector<std::vector<uint8_t>> levels;
  for (DWORD i = 0; i < texture->GetLevelCount(); ++i) {
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(D3D_OK, texture->GetLevelDesc(i, &desc));
    EXPECT_EQ(D3D_OK, texture->LockRect(i, &locked, nullptr, 0));
    const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
    levels.emplace_back(bytes, bytes + desc.Size);
    texture->UnlockRect(i);
  }
  return levels;
}

// Each fixture is loaded twice with the same arguments, once by path and once from its bytes. The
// image info and every texture level must match.
TEST(TextureLoad, FromMemoryAsFromTheFile) {
  stub::Device device;
  device.textureResult = D3D_OK;  // textures in memory
  for (const char* name : {"bottomup24.tga", "rle_topdown24.tga", "picture.bmp", "dxt1.dds", "a1r5g5b5.dds"}) {
    SCOPED_TRACE(name);
    const std::string path = kFixtures + name;
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    IDirect3DTexture8 *fromFile = nullptr, *fromMemory = nullptr;
    D3DXIMAGE_INFO fileInfo{}, memoryInfo{};
    ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileExA(&device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   &fileInfo, nullptr, &fromFile));
    ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(&device, bytes.data(), UINT(bytes.size()), D3DX_DEFAULT,
                                                          D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                          D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &memoryInfo,
                                                          nullptr, &fromMemory));
    // Both infos start value-initialised, so comparing raw bytes also covers any padding.
    EXPECT_EQ(0, std::memcmp(&fileInfo, &memoryInfo, sizeof fileInfo));
    EXPECT_EQ(Levels(fromFile), Levels(fromMemory));
    // Each loader call handed back a reference that the test owns and must release.
    fromFile->Release();
    fromMemory->Release();
  }
}

TEST(TextureLoad, FilesThatAreNoImageAreRefused) {
  stub::Device device;
  device.textureResult = D3D_OK;  // textures in memory
  // An OS/2 BMP of 36 bytes claiming 16384 x 16384 pixels.
  const uint8_t claiming[36] = {'B', 'M', 36, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 0, 0x40, 0, 0x40, 1, 0, 24};
  // sizeof text counts the terminating zero byte.
  const char text[] = "not an image at all";
  // The BMP array spells out only 25 of its 36 bytes; the other 11 are zero.
  struct Case {
    const char* what;
    const void* data;
    UINT size;
  } cases[] = {{"BMP claiming more than it holds", claiming, sizeof claiming}, {"text", text, sizeof text}};
  for (const Case& c : cases) {
    // A non-null sentinel, so the check below proves that a refusal also clears the out pointer.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_EQ(D3DXERR_INVALIDDATA,
              D3DXCreateTextureFromFileInMemoryEx(&device, c.data, c.size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &texture))
        << c.what;
    EXPECT_EQ(nullptr, texture) << c.what;
  }
}

// 4097 x 4096 is one column past the pixel budget. The loader must refuse it and name on stderr
// both the file and the size it refused.
TEST(TextureLoad, PictureBeyondThePixelBudgetIsRefusedByName) {
  stub::Device device;
  device.textureResult = D3D_OK;
  TempFolder folder;
  const std::string path = folder / "huge.tga";
  const std::vector<uint8_t> bytes = RunLengthGreyTga(4097, 4096);
  WriteFileText(path, std::string(bytes.begin(), bytes.end()));
  IDirect3DTexture8* texture = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateTextureFromFileA(&device, path.c_str(), &texture));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(nullptr, texture);
  EXPECT_NE(said.find(path), std::string::npos) << said;
  EXPECT_NE(said.find("4097 x 4096"), std::string::npos) << said;
}

TEST(TextureLoad, FileBeyondTheReadLimitIsNamedAsTooLarge) {
  stub::Device device;
  device.textureResult = D3D_OK;
  TempFolder folder;
  const std::string path = folder / "sparse.tga";
  WriteFileText(path, "");
  // Extends the empty file to 300 << 20 = 314,572,800 bytes, so it is past the loader's read limit
  // whatever it holds.
  ASSERT_EQ(0, truncate(path.c_str(), off_t(300) << 20));  // sparse: nothing written
  IDirect3DTexture8* texture = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateTextureFromFileA(&device, path.c_str(), &texture));
  const std::string said = testing::internal::GetCapturedStderr();
  // The message names the file and reports it as too large.
  EXPECT_NE(said.find(path + ": too large for a picture"), std::string::npos) << said;
}

}  // namespace
