// Resource paths, the texture cache and the screen image's geometry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "scene/ResourcePath.h"
#include "scene/ScreenImage.h"
#include "scene/TextureCache.h"
#include "tests/support/NotAFile.h"
#include "tests/support/StubDevice.h"
#include "tests/support/StubTexture.h"
#include "tests/support/TempFolder.h"

namespace {

using ResourcePath = TempFolderTest;

// Each case pairs a name with the path returned. The name is lower-cased and anything up to its
// last backslash is dropped, so C:\Data\Run1.X becomes run1.x while Folder/ stays. The last
// extension picks the folder: .tga and .bmp go to Textures, .x to Meshes, .wav to Sound, and
// anything else to the current folder. A .tga missing on disk becomes .dds.
TEST_F(ResourcePath, ResolvesByExtensionWithTheDdsFallback) {
  ASSERT_EQ(mkdir("Textures", 0755), 0);
  Put("Textures/logo.tga", "x");
  Put("Textures/SHOUT.TGA", "x");  // capitals on disk are still found
  struct Case {
    const char* name;
    const char* resolved;
  } cases[] = {
      {"Logo.tga", ".\\Textures\\logo.tga"},
      {"shout.tga", ".\\Textures\\shout.tga"},
      {"missing.tga", ".\\Textures\\missing.dds"},
      {"scene1.x", ".\\Meshes\\scene1.x"},
      {"score.top", ".\\score.top"},
      {"C:\\Data\\Run1.X", ".\\Meshes\\run1.x"},
      {"readme", ".\\readme"},
      {"music.ogg", ".\\music.ogg"},
      {"a.x.tga", ".\\Textures\\a.x.dds"},
      {"Folder/name.x", ".\\Meshes\\folder/name.x"},
      {"button.BMP", ".\\Textures\\button.bmp"},  // only ".tga" has a second chance
      {"hit.wav", ".\\Sound\\hit.wav"},
      {"\xC4ND.TGA", ".\\Textures\\\xC4nd.dds"},  // only A-Z are lower-cased
      {"", ".\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveResourcePath(c.name), c.resolved) << c.name;
  // The fallback is decided by what is on disk at each call: once a.x.tga exists, the capitalised
  // name resolves to it instead of the .dds.
  Put("Textures/a.x.tga", "x");
  EXPECT_EQ(ResolveResourcePath("A.X.TGA"), ".\\Textures\\a.x.tga");
}

// A picture that is missing under both names is named as the ".tga" the
// data asked for, with why it could not be opened, not as the ".dds" tried
// in its place; the loader's report of the fallback is that one line.
TEST_F(ResourcePath, AMissingPictureIsNamedAsTheOneLookedFor) {
  ASSERT_EQ(mkdir("Textures", 0755), 0);
  // A named pipe exists under the name but is not a file, so the .tga fails with its own reason
  // while the .dds is simply absent.
  ASSERT_EQ(mkfifo("Textures/piped.tga", 0644), 0);
  stub::Device device;
  struct Case {
    const char* name;
    const char* said;
  } cases[] = {
      {"Fur.tga", ": ./Textures/fur.tga: cannot open: The system cannot find the file specified. (tried "
                  "./Textures/fur.dds in its place: cannot open: The system cannot find the file specified.)\n"},
      {"piped.tga", ": ./Textures/piped.tga: cannot open: The name is a named pipe, not a file. (tried "
                    "./Textures/piped.dds in its place: cannot open: The system cannot find the file specified.)\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    ReturnsAtOnce({"Textures/piped.tga"}, [&] {
      // Two lookups of the same name but one reported line: the second call does not report the
      // failure again.
      EXPECT_EQ(CachedTexture(&device, c.name), nullptr);
      EXPECT_EQ(CachedTexture(&device, c.name), nullptr);
    }, c.name);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// Instance returns the same object on every call, so entries added here stay until ReleaseAll
// empties it.
TEST(TextureCacheTest, OneEntryPerKeyNullEntriesCountAndNothingIsCounted) {
  TextureCache* cache = TextureCache::Instance();
  EXPECT_EQ(cache, TextureCache::Instance());
  // Textures the test holds: their releases only count.
  stub::Texture first(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  stub::Texture second(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  // An unknown key and a remembered failed load both give nullptr from Get; only Contains tells
  // them apart.
  EXPECT_EQ(cache->Get(".\\Textures\\never.tga"), nullptr);
  EXPECT_FALSE(cache->Contains(".\\Textures\\never.tga"));

  cache->Add(".\\Textures\\failed.dds", nullptr);
  EXPECT_TRUE(cache->Contains(".\\Textures\\failed.dds")) << "a failed load is remembered";
  EXPECT_EQ(cache->Get(".\\Textures\\failed.dds"), nullptr);

  cache->Add(".\\Textures\\a.tga", &first);
  EXPECT_EQ(cache->Get(".\\Textures\\a.tga"), &first);
  EXPECT_FALSE(cache->Contains(".\\Textures\\A.tga")) << "keys are compared byte for byte";
  // Adding under an existing key overwrites the pointer, without releasing the old texture or
  // adding a reference to the new one.
  cache->Add(".\\Textures\\a.tga", &second);
  EXPECT_EQ(cache->Get(".\\Textures\\a.tga"), &second);
  EXPECT_EQ(first.references, 1u) << "the replaced texture is not released";
  EXPECT_EQ(second.references, 1u) << "no reference is added";

  // ReleaseAll releases each stored texture once (second goes from 1 to 0), copes with the null
  // entry, and empties the cache; first, already replaced, keeps its reference.
  cache->ReleaseAll();
  EXPECT_EQ(second.references, 0u);
  EXPECT_EQ(first.references, 1u);
  EXPECT_FALSE(cache->Contains(".\\Textures\\a.tga"));
  EXPECT_FALSE(cache->Contains(".\\Textures\\failed.dds"));
}

// Worked case two: a pivot of 0.5 on a 64-wide image moves the left edge by 32, from 10 to -22,
// and the half-pixel shift gives -22.5; the right edge is -22.5 + 64 = 41.5. The negative width
// shows the right edge may lie left of the left one, unclamped.
TEST(ScreenImageGeometry, CornersPivotAndTexelCentres) {
  struct Case {
    float x, y, width, height, pivotX, pivotY;
    float l, t, r, b;
  } cases[] = {
      {10, 20, 64, 64, 0, 0, 9.5f, 19.5f, 73.5f, 83.5f},
      {10, 20, 64, 64, 0.5f, 0.5f, -22.5f, -12.5f, 41.5f, 51.5f},
      {0, 0, 640, 499, 0, 0, -0.5f, -0.5f, 639.5f, 498.5f},
      {100, 50, -20, 10, 0, 0, 99.5f, 49.5f, 79.5f, 59.5f},
  };
  for (const Case& c : cases) {
    ScreenImage image("none.tga", c.width, c.height, c.pivotX, c.pivotY);
    image.SetPosition(c.x, c.y);
    for (int pass = 0; pass < 2; ++pass) {  // a second build finds the same place
      ScreenVertex v[6];
      image.BuildVertices(v);
      // Two triangles, (l,b) (l,t) (r,b) and (r,t) (r,b) (l,t), with u running 0 to 1 from left to
      // right and v 0 to 1 from top to bottom.
      const float expected[6][4] = {{c.l, c.b, 0, 1}, {c.l, c.t, 0, 0}, {c.r, c.b, 1, 1},
                                    {c.r, c.t, 1, 0}, {c.r, c.b, 1, 1}, {c.l, c.t, 0, 0}};
      for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
        // Depth 0.9, rhw 1 and opaque white are fixed for every vertex in every case.
        EXPECT_FLOAT_EQ(v[i].z, 0.9f);
        EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
      }
      EXPECT_FLOAT_EQ(image.X, c.x) << "the stored position is not changed";
    }
  }
  // The colour is the fifth argument and v the last, as the two checks show.
  ScreenVertex made = MakeScreenVertex(1, 2, 3, 4, 0x11223344, 5, 6);
  EXPECT_EQ(made.colour, 0x11223344u);
  EXPECT_FLOAT_EQ(made.v, 6);
}

// The file name is resolved when the image is made, so Menu.TGA, absent here, is stored as the
// .dds path. Without a device, restoring fails and creates no vertex buffer, while releasing and
// destroying still return S_OK.
TEST_F(ResourcePath, ScreenImageResolvesItsFileAndNeedsADeviceToDraw) {
  ScreenImage image("Menu.TGA", 640, 499, 0, 0);
  EXPECT_EQ(image.ResolvedPath, ".\\Textures\\menu.dds");
  EXPECT_EQ(image.Device, nullptr);
  EXPECT_EQ(image.RestoreDeviceResources(), D3DERR_INVALIDCALL) << "no device yet";
  EXPECT_EQ(image.VertexBuffer, nullptr);
  image.Draw();  // nothing to draw with; must not touch a device
  EXPECT_EQ(image.ReleaseVolatileResources(), S_OK);
  EXPECT_EQ(image.DestroyDeviceResources(), S_OK);
}

}  // namespace
