// Shadow volumes built from small meshes: silhouette edges, extrusion,
// index widths, capacity and malformed indices.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "scene/EdgeOutline.h"
#include "scene/ShadowVolume.h"
#include "tests/support/StubDevice.h"

namespace {

constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct Vertex {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
  float u, v;
};

// A mesh in the level's vertex format with the given triangles.
ID3DXMesh* MakeMesh(stub::Device& device, const std::vector<D3DXVECTOR3>& positions,
                    const std::vector<DWORD>& indices, bool wide = false) {
  ID3DXMesh* mesh = nullptr;
  EXPECT_EQ(D3DXCreateMeshFVF(DWORD(indices.size() / 3), DWORD(positions.size()),
                              D3DXMESH_SYSTEMMEM | (wide ? D3DXMESH_32BIT : 0), kFvf, &device, &mesh),
            D3D_OK);
  BYTE* data;
  mesh->LockVertexBuffer(0, &data);
  Vertex* vertices = reinterpret_cast<Vertex*>(data);
  for (size_t i = 0; i < positions.size(); ++i) vertices[i] = {positions[i], {0, 1, 0}, 0, 0};
  mesh->UnlockVertexBuffer();
  mesh->LockIndexBuffer(0, &data);
  for (size_t i = 0; i < indices.size(); ++i) {
    if (wide)
      reinterpret_cast<DWORD*>(data)[i] = indices[i];
    else
      reinterpret_cast<WORD*>(data)[i] = WORD(indices[i]);
  }
  mesh->UnlockIndexBuffer();
  return mesh;
}

// Triangle (A, B, C) = ((0,0,0), (1,0,0), (0,0,1)) has (C - B) x (B - A) =
// (0, 1, 0): it is selected by a light above it.
const std::vector<D3DXVECTOR3> kPoints = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0.5f, 0, -1}, {0.5f, 0.5f, 1}};
const D3DXVECTOR3 kLightAbove(0, 1, 0);

class ShadowBuild : public ::testing::Test {
 protected:
  ShadowBuild() : volume(new ShadowVolume) {}
  HRESULT Build(const std::vector<DWORD>& indices, const D3DXVECTOR3& light, bool wide = false) {
    ID3DXMesh* mesh = MakeMesh(device, kPoints, indices, wide);
    HRESULT hr = volume->BuildFromMesh(mesh, light);
    mesh->Release();
    return hr;
  }
  // The silhouette edges as (first, second) positions, in list order.
  std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> Edges() const {
    std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> edges;
    for (DWORD i = 0; i + 6 <= volume->VertexCount; i += 6) edges.push_back({volume->Vertices[i], volume->Vertices[i + 1]});
    return edges;
  }
  stub::Device device;
  std::unique_ptr<ShadowVolume> volume;
};

TEST_F(ShadowBuild, SingleTriangleExtrudedAwayFromTheLight) {
  EXPECT_EQ(volume->VertexCount, 0u);
  const D3DXVECTOR3 light(0, 2, 0);
  ASSERT_EQ(Build({0, 1, 2}, light), S_OK);
  ASSERT_EQ(volume->VertexCount, 18u);
  const D3DXVECTOR3 down(0, -10, 0);  // -5 times the light vector
  const DWORD edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  for (int e = 0; e < 3; ++e) {
    D3DXVECTOR3 p1 = kPoints[edges[e][0]], p2 = kPoints[edges[e][1]];
    D3DXVECTOR3 expected[6] = {p1, p2, p1 + down, p2, p2 + down, p1 + down};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(volume->Vertices[6 * e + k], expected[k]) << e << " " << k;
  }
}

TEST_F(ShadowBuild, SilhouetteEdgeCounts) {
  struct Case {
    const char* name;
    std::vector<DWORD> indices;
    DWORD positions;
  } cases[] = {
      {"facing the light", {0, 2, 1}, 0},
      {"two sharing an edge, opposite orders", {0, 1, 2, 1, 0, 3}, 24},
      {"two sharing an edge, same order", {0, 1, 2, 0, 1, 4}, 24},
      {"edge shared by three faces stays", {0, 1, 2, 1, 0, 3, 0, 1, 4}, 42},
      {"only the selected face counts", {0, 1, 2, 0, 1, 3}, 18},
      {"index beyond the vertices skipped", {0, 1, 2, 0, 1, 9}, 18},
  };
  for (const Case& c : cases) {
    volume->Reset();
    EXPECT_EQ(Build(c.indices, kLightAbove), S_OK) << c.name;
    EXPECT_EQ(volume->VertexCount, c.positions) << c.name;
  }
  // With three faces on it the shared edge is still in the outline.
  bool shared = false;
  volume->Reset();
  Build({0, 1, 2, 1, 0, 3, 0, 1, 4}, kLightAbove);
  for (auto& edge : Edges())
    shared |= (edge.first == kPoints[0] && edge.second == kPoints[1]) || (edge.first == kPoints[1] && edge.second == kPoints[0]);
  EXPECT_TRUE(shared);
}

TEST_F(ShadowBuild, AppendsWithoutResetAndReadsWideIndices) {
  Build({0, 1, 2}, kLightAbove);
  Build({0, 1, 2}, kLightAbove, /*wide=*/true);
  ASSERT_EQ(volume->VertexCount, 36u);
  for (DWORD i = 0; i < 18; ++i) EXPECT_EQ(volume->Vertices[i], volume->Vertices[18 + i]) << i;
  EXPECT_EQ(volume->BuildFromMesh(nullptr, kLightAbove), E_INVALIDARG);
  EXPECT_EQ(volume->VertexCount, 36u);
}

// A cube sharing its eight corners, faces wound clockwise seen from outside.
ID3DXMesh* MakeCube(stub::Device& device) {
  std::vector<D3DXVECTOR3> corners;
  for (int i = 0; i < 8; ++i) corners.push_back({(i & 4) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 1) ? 1.f : -1.f});
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  std::vector<DWORD> indices;
  for (const auto& q : quads) {
    DWORD tri[2][3] = {{DWORD(q[0]), DWORD(q[1]), DWORD(q[2])}, {DWORD(q[0]), DWORD(q[2]), DWORD(q[3])}};
    for (auto& t : tri) {
      // Clockwise from outside: (C - B) x (B - A) points into the cube.
      D3DXVECTOR3 a = corners[t[0]], b = corners[t[1]], c = corners[t[2]], n, cb = c - b, ba = b - a;
      D3DXVec3Cross(&n, &cb, &ba);
      if (D3DXVec3Dot(&n, &a) > 0) std::swap(t[1], t[2]);
      indices.insert(indices.end(), t, t + 3);
    }
  }
  return MakeMesh(device, corners, indices);
}

TEST_F(ShadowBuild, CubeOutlineSeenFromTheLight) {
  struct Case {
    const char* name;
    D3DXVECTOR3 light;
    DWORD edges;
  } cases[] = {
      // Side faces edge-on to the light are selected too: the outline is the
      // top rim.
      {"straight above", {0, 1, 0}, 4},
      // The lit side drops out: the rim of the other three sides, the lit
      // side's bottom edge and its two upright edges.
      {"above and to one side", {0.3f, 1, 0}, 6},
      {"above and off a corner", {0.3f, 1, 0.2f}, 6},
  };
  ID3DXMesh* cube = MakeCube(device);
  for (const Case& c : cases) {
    volume->Reset();
    EXPECT_EQ(volume->BuildFromMesh(cube, c.light), S_OK) << c.name;
    EXPECT_EQ(volume->VertexCount, 6 * c.edges) << c.name;
  }
  // Straight above: the rim at the top, extruded straight down.
  volume->Reset();
  volume->BuildFromMesh(cube, D3DXVECTOR3(0, 1, 0));
  for (auto& edge : Edges()) {
    EXPECT_EQ(edge.first.y, 1.0f);
    EXPECT_EQ(edge.second.y, 1.0f);
  }
  EXPECT_EQ(volume->Vertices[2].y, -4.0f);
  cube->Release();
}

// The outline keeps the edges offered once, in the order a walk of the list
// would leave them (a cancelled edge's slot taking the last one): random
// faces over a few vertices, so that edges come twice and three times,
// either way round. Thousands of separate faces find each edge directly.
TEST(EdgeOutline, KeepsTheListOrderAndFindsEdgesWithoutAWalk) {
  using Edges = std::vector<std::pair<DWORD, DWORD>>;
  auto walked = [](const std::vector<DWORD>& corners) {
    Edges edges;
    auto add = [&](DWORD a, DWORD b) {
      for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i] == std::make_pair(a, b) || edges[i] == std::make_pair(b, a)) {
          edges[i] = edges.back();
          edges.pop_back();
          return;
        }
      edges.push_back({a, b});
    };
    for (size_t f = 0; f + 2 < corners.size(); f += 3) {
      add(corners[f], corners[f + 1]);
      add(corners[f + 1], corners[f + 2]);
      add(corners[f + 2], corners[f]);
    }
    return edges;
  };
  auto outlined = [](const std::vector<DWORD>& corners, uint64_t* steps) {
    EdgeOutline outline;
    for (size_t f = 0; f + 2 < corners.size(); f += 3) {
      outline.Add(corners[f], corners[f + 1]);
      outline.Add(corners[f + 1], corners[f + 2]);
      outline.Add(corners[f + 2], corners[f]);
    }
    if (steps) *steps = outline.Steps();
    Edges edges;
    for (const EdgeOutline::Edge& e : outline.Edges()) edges.push_back({e.First, e.Second});
    return edges;
  };
  std::mt19937 random(5);
  for (int round = 0; round < 50; ++round) {
    std::vector<DWORD> corners;
    const DWORD vertices = 3 + random() % 8;
    for (DWORD i = 0, n = 3 * (1 + random() % 60); i < n; ++i) corners.push_back(random() % vertices);
    EXPECT_EQ(walked(corners), outlined(corners, nullptr)) << round;
  }
  std::vector<DWORD> separate;
  for (DWORD i = 0; i < 3 * 20000; ++i) separate.push_back(i);
  uint64_t steps = 0;
  EXPECT_EQ(60000u, outlined(separate, &steps).size());
  EXPECT_LE(steps, 2u * 60000);
}

// A volume holds the positions its silhouette needs, not room for the
// most any silhouette may have.
TEST_F(ShadowBuild, HoldsOnlyThePositionsItsSilhouetteNeeds) {
  EXPECT_TRUE(volume->Vertices.empty());
  EXPECT_EQ(S_OK, Build({0, 1, 2}, kLightAbove));
  EXPECT_EQ(18u, volume->VertexCount);
  EXPECT_EQ(18u, volume->Vertices.size());
  EXPECT_LE(volume->Vertices.capacity(), 36u);
}

TEST_F(ShadowBuild, LargeSilhouetteStopsAtCapacity) {
  // 1800 separate triangles: 5400 edges, more than the 5333 that fit.
  std::vector<D3DXVECTOR3> points;
  std::vector<DWORD> indices;
  for (DWORD i = 0; i < 1800; ++i) {
    float x = float(i);
    points.insert(points.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 0, 1}});
    indices.insert(indices.end(), {3 * i, 3 * i + 1, 3 * i + 2});
  }
  ID3DXMesh* mesh = MakeMesh(device, points, indices, /*wide=*/true);
  EXPECT_EQ(volume->BuildFromMesh(mesh, kLightAbove), S_FALSE);
  EXPECT_EQ(volume->VertexCount, 5333u * 6);
  EXPECT_EQ(volume->BuildFromMesh(mesh, kLightAbove), S_FALSE);  // full: nothing more is written
  EXPECT_EQ(volume->VertexCount, 5333u * 6);
  mesh->Release();
}

}  // namespace
