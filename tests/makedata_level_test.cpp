// The generated level as the game uses it: culled by the game's view volume
// from the player's eye, and throwing stencil shadows built the game's way
// (the outline of the faces turned away from the light at (10, 50, 5),
// extruded away from it), drawn from that eye.
#include <d3dx8.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene/Bounds.h"
#include "tools/makedata/Level.h"
#include "tools/makedata/LevelPieces.h"

namespace {

using makedata::XMesh;

const D3DXVECTOR3 kLight(10, 50, 5);
constexpr float kWidth = 640, kHeight = 499;  // the default window's client area

D3DXVECTOR3 At(const XMesh& mesh, uint32_t index) {
  const makedata::Vec3& p = mesh.positions[index];
  return D3DXVECTOR3(float(p.x), float(p.y), float(p.z));
}

class GeneratedLevel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scene_ = new makedata::XScene(makedata::LevelScene()); }
  static void TearDownTestSuite() {
    delete scene_;
    scene_ = nullptr;
  }
  static const XMesh& Mesh(int index) { return scene_->frames[size_t(index)].meshes[0]; }

  // The faces the game's shadow builder takes: those turned away from the light.
  static bool TurnedAway(const XMesh& mesh, size_t face) {
    const D3DXVECTOR3 a = At(mesh, mesh.indices[3 * face]);
    const D3DXVECTOR3 e1 = At(mesh, mesh.indices[3 * face + 1]) - a, e2 = At(mesh, mesh.indices[3 * face + 2]) - a;
    D3DXVECTOR3 outward;
    D3DXVec3Cross(&outward, &e1, &e2);
    return D3DXVec3Dot(&outward, &kLight) <= 0;
  }

  // The outline the game extrudes (edges of the taken faces, by vertex
  // index, an edge met twice cancelling), less the pairs that lie on each
  // other the opposite way round and so cancel in the stencil count.
  static std::vector<std::pair<uint32_t, uint32_t>> Outline(const XMesh& mesh) {
    std::map<std::pair<uint32_t, uint32_t>, int> byIndex;
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
      if (!TurnedAway(mesh, f)) continue;
      for (int k = 0; k < 3; ++k) {
        uint32_t a = mesh.indices[3 * f + k], b = mesh.indices[3 * f + (k + 1) % 3];
        auto reverse = byIndex.find({b, a});
        if (reverse != byIndex.end()) {
          byIndex.erase(reverse);
        } else {
          byIndex[{a, b}] = 1;
        }
      }
    }
    auto key = [&](uint32_t a, uint32_t b) {
      const makedata::Vec3 &p = mesh.positions[a], &q = mesh.positions[b];
      return std::vector<long>{std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4),
                               std::lround(q.x * 1e4), std::lround(q.y * 1e4), std::lround(q.z * 1e4)};
    };
    std::multiset<std::vector<long>> forward;
    for (const auto& edge : byIndex) forward.insert(key(edge.first.first, edge.first.second));
    std::vector<std::pair<uint32_t, uint32_t>> outline;
    for (const auto& edge : byIndex) {
      auto opposite = forward.find(key(edge.first.second, edge.first.first));
      if (opposite == forward.end()) outline.push_back(edge.first);
    }
    return outline;
  }

  static makedata::XScene* scene_;
};
makedata::XScene* GeneratedLevel::scene_ = nullptr;

TEST_F(GeneratedLevel, EveryFrameInViewPassesTheGamesCullingTest) {
  // The game's view volume is a pyramid tested against each frame's world
  // box; a box spanning the view with every corner outside it is dropped.
  // Wherever the player looks, a frame with any part on the screen must be
  // kept, or a wall or the lawn goes missing from the picture.
  const float aspect = kWidth / kHeight;
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, 0.81681406f / aspect, aspect, 0.1f, 9000.0f);
  std::vector<WorldBox> boxes;
  for (const makedata::XFrame& frame : scene_->frames) {
    D3DXVECTOR3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const makedata::Vec3& p : frame.meshes[0].positions) {
      const D3DXVECTOR3 q(float(p.x), float(p.y), float(p.z));
      D3DXVec3Minimize(&low, &low, &q);
      D3DXVec3Maximize(&high, &high, &q);
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    boxes.push_back(ComputeWorldBox(low, high, identity));
  }
  for (float yaw = 0; yaw < 360; yaw += 10)
    for (float pitch = -60; pitch <= 80; pitch += 20) {
      D3DXMATRIX tilt, turn, rotation, view, viewProjection;
      D3DXMatrixRotationX(&tilt, D3DXToRadian(pitch));
      D3DXMatrixRotationY(&turn, D3DXToRadian(yaw));
      rotation = tilt * turn;
      D3DXMatrixInverse(&view, nullptr, &rotation);
      viewProjection = view * projection;
      D3DXVECTOR3 back, behind(0, 0, -1);
      D3DXVec3TransformCoord(&back, &behind, &rotation);
      ViewFrustum* frustum = ViewFrustum::Instance();
      frustum->Build(D3DXVECTOR3(0, 0, 0), back, D3DXVECTOR3(0, 1, 0), 1.2252211570739746f, 2.1991148f / aspect, 500);
      for (size_t i = 0; i < boxes.size(); ++i) {
        // The sky is drawn every frame and the counter by the game itself.
        if (int(i) == makedata::kSkyIndex || int(i) == makedata::kCounterIndex) continue;
        if (frustum->IntersectsBox(boxes[i].Corners, boxes[i].Centre, boxes[i].HalfExtents)) continue;
        // Dropped: no triangle may reach into the picture. A box wholly
        // beyond one side of the picture needs no closer look.
        int beyond[5] = {0, 0, 0, 0, 0};
        for (const D3DXVECTOR3& corner : boxes[i].Corners) {
          D3DXVECTOR4 c;
          D3DXVec3Transform(&c, &corner, &viewProjection);
          beyond[0] += c.w < 0.1f, beyond[1] += c.x > c.w, beyond[2] += c.x < -c.w, beyond[3] += c.y > c.w,
              beyond[4] += c.y < -c.w;
        }
        if (std::count(std::begin(beyond), std::end(beyond), 8) > 0) continue;
        const XMesh& mesh = Mesh(int(i));
        double seen = 0;
        for (size_t f = 0; f < mesh.FaceCount() && seen < 1; ++f) {
          std::vector<D3DXVECTOR4> polygon(3);
          for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR3 p = At(mesh, mesh.indices[3 * f + k]);
            D3DXVec3Transform(&polygon[k], &p, &viewProjection);
          }
          // Clip to the picture in clip space, then measure in pixels.
          const D3DXVECTOR4 planes[5] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}};
          for (const D3DXVECTOR4& plane : planes) {
            auto distance = [&](const D3DXVECTOR4& v) {
              return plane.x * v.x + plane.y * v.y + plane.w * v.w - (&plane == planes ? 0.1f : 0.0f);
            };
            std::vector<D3DXVECTOR4> kept;
            for (size_t k = 0; k < polygon.size(); ++k) {
              const D3DXVECTOR4 &a = polygon[k], &b = polygon[(k + 1) % polygon.size()];
              const float da = distance(a), db = distance(b);
              if (da >= 0) kept.push_back(a);
              if ((da >= 0) != (db >= 0)) kept.push_back(a + (b - a) * (da / (da - db)));
            }
            polygon.swap(kept);
          }
          double twice = 0;  // twice the polygon's area in clip units
          for (size_t k = 0; polygon.size() >= 3 && k < polygon.size(); ++k) {
            const D3DXVECTOR4 &a = polygon[k], &b = polygon[(k + 1) % polygon.size()];
            twice += a.x / a.w * b.y / b.w - b.x / b.w * a.y / a.w;
          }
          seen += std::fabs(twice) * kWidth * kHeight / 8;
        }
        EXPECT_LT(seen, 1.0) << "frame " << i << " (" << Mesh(int(i)).name << ") dropped at yaw " << yaw
                                        << ", pitch " << pitch;
      }
    }
}

TEST_F(GeneratedLevel, ShadowEdgesRunAlongCreasesOrWhereTheSurfaceTurnsFromTheLight) {
  // On a round surface the faces turned away from the light end in a
  // saw-tooth unless the shape is built along the light: then the outline
  // of its own shadow runs through points whose normal is square to the
  // light. Anywhere else the outline must follow a crease (a flat-shaded
  // edge) or the rim of an open surface.
  D3DXVECTOR3 light;
  D3DXVec3Normalize(&light, &kLight);
  auto key = [](const makedata::Vec3& p) {
    return std::vector<long>{std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
  };
  for (int i = 0; i < makedata::kLevelMeshCount; ++i) {
    if (!makedata::LevelCastsShadow(i)) continue;
    const XMesh& mesh = Mesh(i);
    // The normals each face uses along each edge, the edge found by position.
    std::map<std::vector<long>, std::vector<std::pair<makedata::Vec3, makedata::Vec3>>> sides;
    for (size_t f = 0; f < mesh.FaceCount(); ++f)
      for (int k = 0; k < 3; ++k) {
        uint32_t a = mesh.indices[3 * f + k], b = mesh.indices[3 * f + (k + 1) % 3];
        if (key(mesh.positions[b]) < key(mesh.positions[a])) std::swap(a, b);
        std::vector<long> edge = key(mesh.positions[a]);
        const std::vector<long> end = key(mesh.positions[b]);
        edge.insert(edge.end(), end.begin(), end.end());
        sides[edge].push_back({mesh.normals[a], mesh.normals[b]});
      }
    for (auto [a, b] : Outline(mesh)) {
      if (key(mesh.positions[b]) < key(mesh.positions[a])) std::swap(a, b);
      std::vector<long> edge = key(mesh.positions[a]);
      const std::vector<long> end = key(mesh.positions[b]);
      edge.insert(edge.end(), end.begin(), end.end());
      const auto& faces = sides[edge];
      bool sharp = faces.size() < 2;
      for (const auto& [na, nb] : faces)
        sharp = sharp || makedata::Dot(na, faces[0].first) < 0.99 || makedata::Dot(nb, faces[0].second) < 0.99;
      if (sharp) continue;
      for (uint32_t v : {a, b}) {
        const makedata::Vec3& n = mesh.normals[v];
        EXPECT_LT(std::fabs(n.x * light.x + n.y * light.y + n.z * light.z), 0.05)
            << "frame " << i << " (" << mesh.name << "): shadow edge off the shading line at vertex " << v;
      }
    }
  }
}

TEST_F(GeneratedLevel, ShadowVolumesAreFewAndTheEyeIsOutsideThemAll) {
  // The shadow pass draws every outline edge as a long quad, twice: the
  // casters stay a few props near the player, the rest of the shadow slots
  // hold things that throw no shadow at all. And the counting only works
  // from outside every volume: nothing that casts may hang over the eye.
  size_t edges = 0;
  for (int i = 0; i < makedata::kLevelMeshCount; ++i) {
    if (!makedata::LevelCastsShadow(i)) continue;
    const XMesh& mesh = Mesh(i);
    edges += Outline(mesh).size();
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
      if (!TurnedAway(mesh, f)) continue;
      BOOL hit = FALSE;
      float u, v, distance;
      const D3DXVECTOR3 eye(0, 0, 0), a = At(mesh, mesh.indices[3 * f]), b = At(mesh, mesh.indices[3 * f + 1]),
                                      c = At(mesh, mesh.indices[3 * f + 2]);
      hit = D3DXIntersectTri(&a, &b, &c, &eye, &kLight, &u, &v, &distance);
      EXPECT_FALSE(hit && distance <= 5.0f) << "frame " << i << " (" << mesh.name << ") shades the eye";
    }
  }
  EXPECT_LT(edges, 1000u) << edges;
}

TEST_F(GeneratedLevel, LawnPiecesMeetWithoutCracks) {
  // A corner of one piece lying inside the edge of its neighbour leaves a
  // crack the clear colour shows through.
  std::vector<D3DXVECTOR3> corners;
  std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> edges;
  for (int i = 0; i < makedata::kLevelMeshCount; ++i) {
    const XMesh& mesh = Mesh(i);
    if (mesh.name != "ground") continue;
    for (uint32_t v = 0; v < mesh.positions.size(); ++v) corners.push_back(At(mesh, v));
    for (size_t f = 0; f < mesh.FaceCount(); ++f)
      for (int k = 0; k < 3; ++k)
        edges.push_back({At(mesh, mesh.indices[3 * f + k]), At(mesh, mesh.indices[3 * f + (k + 1) % 3])});
  }
  ASSERT_GT(edges.size(), 0u);
  size_t cracks = 0;
  for (const auto& [a, b] : edges) {
    const D3DXVECTOR3 along = b - a;
    const float length2 = D3DXVec3LengthSq(&along);
    for (const D3DXVECTOR3& p : corners) {
      const D3DXVECTOR3 ap = p - a;
      const float t = D3DXVec3Dot(&ap, &along) / length2;
      if (t < 1e-4f || t > 1 - 1e-4f) continue;
      const D3DXVECTOR3 off = ap - along * t;
      cracks += D3DXVec3Length(&off) < 1e-3f;
    }
  }
  EXPECT_EQ(cracks, 0u);
}

TEST_F(GeneratedLevel, TheSkyKeepsEveryFaceForTheShotsToStopAt) {
  // Faces the eye never sees are turned away, not left out: shots flying
  // over a wall still meet the dome where they did.
  const XMesh& sky = Mesh(makedata::kSkyIndex);
  const XMesh whole = makedata::fairground::Sky();
  ASSERT_EQ(whole.indices.size(), sky.indices.size());
  auto same = [](const makedata::Vec3& p, const makedata::Vec3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  size_t turned = 0;
  for (size_t f = 0; f < sky.FaceCount(); ++f) {
    const makedata::Vec3* s[3];
    const makedata::Vec3* w[3];
    for (int k = 0; k < 3; ++k) {
      s[k] = &sky.positions[sky.indices[3 * f + k]];
      w[k] = &whole.positions[whole.indices[3 * f + k]];
    }
    const bool kept = same(*s[0], *w[0]) && same(*s[1], *w[1]) && same(*s[2], *w[2]);
    EXPECT_TRUE(kept || (same(*s[0], *w[0]) && same(*s[1], *w[2]) && same(*s[2], *w[1]))) << "face " << f;
    turned += !kept;
  }
  EXPECT_GT(turned, 0u);
}

}  // namespace
