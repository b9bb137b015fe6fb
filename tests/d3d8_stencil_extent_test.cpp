// Where the stencil buffer may differ from its cleared value, and the
// screen bounds of a draw that writes it.
#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d8/DeviceState.h"
#include "platform/d3d8/DrawBounds.h"
#include "platform/d3d8/StencilExtent.h"
#include "platform/d3d8/VertexPipeline.h"

namespace {

using d3d8::StencilExtent;

bool Same(const D3DRECT& a, const D3DRECT& b) { return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2; }

::testing::AssertionResult IsRect(const D3DRECT& r, D3DRECT expected) {
  if (Same(r, expected) || (d3d8::IsEmpty(r) && d3d8::IsEmpty(expected))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << r.x1 << "," << r.y1 << ")-(" << r.x2 << "," << r.y2
                                       << "), expected (" << expected.x1 << "," << expected.y1 << ")-(" << expected.x2
                                       << "," << expected.y2 << ")";
}

constexpr D3DRECT kWhole{0, 0, 100, 80};
constexpr D3DRECT kNone{};

TEST(StencilExtent, TestsAndClearsKeepToWhereTheStencilWasWritten) {
  StencilExtent extent;
  extent.Forget(100, 80);
  // Unknown contents: any test may pass anywhere; a clear clears everything.
  EXPECT_TRUE(IsRect(extent.TestArea(D3DCMP_LESSEQUAL, 1, ~0u, D3DSTENCILOP_KEEP), kWhole));
  EXPECT_TRUE(IsRect(extent.ClearArea(kWhole, 0), kWhole));

  extent.Cleared(kWhole, 0);
  EXPECT_TRUE(IsRect(extent.TestArea(D3DCMP_LESSEQUAL, 1, ~0u, D3DSTENCILOP_KEEP), kNone));
  EXPECT_TRUE(IsRect(extent.ClearArea(kWhole, 0), kNone));

  extent.Written({10, 20, 30, 40});
  extent.Written({50, 5, 60, 10});
  const D3DRECT written{10, 5, 60, 40};
  struct Case {
    const char* what;
    DWORD function, ref, mask, failOperation;
    D3DRECT expected;
  } cases[] = {
      {"the cleared 0 fails 1 <= s", D3DCMP_LESSEQUAL, 1, ~0u, D3DSTENCILOP_KEEP, written},
      {"0 fails 0 != s", D3DCMP_NOTEQUAL, 0, ~0u, D3DSTENCILOP_KEEP, written},
      {"but a failing pixel is changed", D3DCMP_LESSEQUAL, 1, ~0u, D3DSTENCILOP_INCR, kWhole},
      {"0 passes 0 == s", D3DCMP_EQUAL, 0, ~0u, D3DSTENCILOP_KEEP, kWhole},
      {"the read mask makes 2 == s pass on 0", D3DCMP_EQUAL, 2, 1, D3DSTENCILOP_KEEP, kWhole},
      {"always", D3DCMP_ALWAYS, 0, ~0u, D3DSTENCILOP_KEEP, kWhole},
      {"never", D3DCMP_NEVER, 0, ~0u, D3DSTENCILOP_KEEP, written},
      {"a reference past 8 bits counts as 255: 255 == s fails on 0", D3DCMP_EQUAL, 0x100, ~0u, D3DSTENCILOP_KEEP,
       written},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(IsRect(extent.TestArea(c.function, c.ref, c.mask, c.failOperation), c.expected)) << c.what;

  EXPECT_TRUE(IsRect(extent.ClearArea(kWhole, 0), written)) << "clearing to the same value";
  EXPECT_TRUE(IsRect(extent.ClearArea(kWhole, 0x300), written)) << "the buffer keeps 8 bits of the value";
  EXPECT_TRUE(IsRect(extent.ClearArea(kWhole, 1), kWhole)) << "clearing to another value";
  EXPECT_TRUE(IsRect(extent.ClearArea({0, 0, 20, 20}, 0), {10, 5, 20, 20})) << "part of the target";

  // Part of the target cleared to the same value stays counted; to another
  // value it is written.
  extent.Cleared({10, 5, 60, 20}, 0);
  EXPECT_TRUE(IsRect(extent.TestArea(D3DCMP_LESSEQUAL, 1, ~0u, D3DSTENCILOP_KEEP), written));
  extent.Cleared({70, 60, 90, 70}, 3);
  EXPECT_TRUE(IsRect(extent.TestArea(D3DCMP_LESSEQUAL, 1, ~0u, D3DSTENCILOP_KEEP), {10, 5, 90, 70}));

  // All of it cleared to 1: 1 <= s now passes everywhere, 2 <= s nowhere.
  extent.Cleared(kWhole, 1);
  EXPECT_TRUE(IsRect(extent.TestArea(D3DCMP_LESSEQUAL, 1, ~0u, D3DSTENCILOP_KEEP), kWhole));
  EXPECT_TRUE(IsRect(extent.TestArea(D3DCMP_LESSEQUAL, 2, ~0u, D3DSTENCILOP_KEEP), kNone));
  extent.Written({-5, -5, 500, 3});
  EXPECT_TRUE(IsRect(extent.TestArea(D3DCMP_LESSEQUAL, 2, ~0u, D3DSTENCILOP_KEEP), {0, 0, 100, 3}));

  extent.Forget(100, 80);
  EXPECT_TRUE(IsRect(extent.TestArea(D3DCMP_LESSEQUAL, 2, ~0u, D3DSTENCILOP_KEEP), kWhole));
}

// A draw of triangles given by their positions, through the matrices of a
// 100x80 target looking down +z with a 90-degree field of view.
class DrawBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.SetDefaults(100, 80, true);
    D3DMATRIX projection{};
    // Left-handed perspective: near 1, far 100, x and y scaled by 1 (90 degrees) and the aspect.
    projection.m[0][0] = 0.75f;
    projection.m[1][1] = 1.0f;
    projection.m[2][2] = 100.0f / 99.0f;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -100.0f / 99.0f;
    state_.projection = projection;
  }

  D3DRECT Bounds(DWORD fvf, const std::vector<float>& floats, UINT floatsPerVertex,
                   D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST, const std::vector<uint16_t>* indices = nullptr) {
    layout_ = d3d8::DescribeFvf(fvf);
    d3d8::DrawCall call;
    call.state = &state_;
    call.type = type;
    call.layout = &layout_;
    call.vertices.memory = reinterpret_cast<const uint8_t*>(floats.data());
    call.vertices.stride = floatsPerVertex * sizeof(float);
    call.count = UINT(floats.size() / floatsPerVertex);
    d3d8::IndexSource source;
    if (indices) {
      source.memory = reinterpret_cast<const uint8_t*>(indices->data());
      source.size = 2;
      source.count = UINT(indices->size());
      call.indices = &source;
    }
    call.targetWidth = 100;
    call.targetHeight = 80;
    return d3d8::DrawBounds(call);
  }

  d3d8::DeviceState state_;
  d3d8::FvfLayout layout_;
};

TEST_F(DrawBoundsTest, ScreenVerticesGiveTheirRectangleWidened) {
  std::vector<float> quad = {10.5f, 20, 0, 1, 30, 20, 0, 1, 10.5f, 40.2f, 0, 1};
  EXPECT_TRUE(IsRect(Bounds(D3DFVF_XYZRHW, quad, 4), {8, 18, 32, 43}));
  std::vector<float> past = {-50, -50, 0, 1, 500, 20, 0, 1, 10, 500, 0, 1};
  EXPECT_TRUE(IsRect(Bounds(D3DFVF_XYZRHW, past, 4), kWhole)) << "clamped to the target";
}

TEST_F(DrawBoundsTest, TrianglesAreCutAtTheNearPlane) {
  // z = 2 in front: x/z * 0.75 and y/z over a 100x80 viewport.
  std::vector<float> ahead = {0, 0, 2, 1, 0, 2, 0, 1, 2};
  // centre (50, 40); (1, 0, 2) -> ndc x 0.375 -> 68.75; (0, 1, 2) -> ndc y 0.5 -> 20
  EXPECT_TRUE(IsRect(Bounds(D3DFVF_XYZ, ahead, 3), {48, 18, 71, 42}));

  // One corner far behind the eye: only the part in front of the near
  // plane (z = 1) counts, not the whole screen. The two edges towards
  // (0, -1, -40) meet it 1/42 of the way along, at (0, -1/42) and
  // (41/42, -1/42): pixels (50, 40.95) and (86.61, 40.95).
  std::vector<float> crossing = {0, 0, 2, 1, 0, 2, 0, -1, -40};
  EXPECT_TRUE(IsRect(Bounds(D3DFVF_XYZ, crossing, 3), {48, 38, 89, 43}));

  // Entirely behind the eye: nothing on screen.
  std::vector<float> behind = {0, 0, -2, 1, 0, -2, 0, 1, -2};
  EXPECT_TRUE(d3d8::IsEmpty(Bounds(D3DFVF_XYZ, behind, 3)));
}

TEST_F(DrawBoundsTest, IndicesPickTheTrianglesAndBadOnesGiveTheWholeTarget) {
  // Vertex 3 lies far off to the right: only triangles that use it reach there.
  std::vector<float> vertices = {0, 0, 2, 1, 0, 2, 0, 1, 2, 40, 0, 2};
  std::vector<uint16_t> firstOnly = {0, 1, 2};
  EXPECT_TRUE(IsRect(Bounds(D3DFVF_XYZ, vertices, 3, D3DPT_TRIANGLELIST, &firstOnly), {48, 18, 71, 42}));
  std::vector<uint16_t> outside = {0, 1, 7};
  EXPECT_TRUE(IsRect(Bounds(D3DFVF_XYZ, vertices, 3, D3DPT_TRIANGLELIST, &outside), kWhole));
  // A fan from vertex 0 over 1, 2, 3 reaches the far right.
  D3DRECT fan = Bounds(D3DFVF_XYZ, vertices, 3, D3DPT_TRIANGLEFAN);
  EXPECT_EQ(fan.x2, 100);
}

}  // namespace
