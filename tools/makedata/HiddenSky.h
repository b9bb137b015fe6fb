#pragma once
#include <vector>

#include "tools/makedata/XWriter.h"

// The player never leaves the eye point, so sky that the fairground's solid
// things cover from there is never seen. The game draws the dome before
// everything else and would shade that sky in full under the walls and the
// awning; its faces are turned away from the eye instead, so that they are
// culled before they are rasterised, yet stay in the dome, where shots that
// fly over a wall still stop as before.
namespace makedata {

// What the front faces of world-space meshes (clockwise fronts, drawn with
// back faces culled) within `reach` of one eye point cover as seen from it;
// the sky to be covered lies farther out.
class SkyCover {
 public:
  SkyCover(const Vec3& eye, const std::vector<const XMesh*>& solids, double reach);

  // Whether every ray from the eye through triangle (a, b, c), and through a
  // rim a hundredth of a degree wide around it, meets a front face before
  // the triangle. Proved, not sampled: a ray through a corner meets a front
  // face, and every stretch of the faces' outline (the edges that no other
  // front face holds the other way round) that crosses the rays through the
  // triangle is covered on its open side by other front faces; so the
  // covering has no edge, and no gap, among those rays.
  bool Covers(const Vec3& a, const Vec3& b, const Vec3& c) const;

 private:
  struct Face {
    Vec3 corner[3];
    Vec3 inward[3];  // normals of the planes through the eye and each edge, towards the face
  };
  struct Edge {
    Vec3 from, to;  // relative to the eye
    Vec3 open;      // a short step off the edge, away from its face
  };
  struct Solid {
    Vec3 min, max;  // relative to the eye
    std::vector<int> faces;
  };

  bool CornerMeetsFace(const Vec3& point) const;
  // Whether the stretch s0..s1 of the edge, stepped to its open side, lies
  // within the rays through front faces.
  bool OpenSideCovered(const Edge& edge, double s0, double s1) const;

  Vec3 eye_;
  std::vector<Face> faces_;  // those turned to the eye
  std::vector<Solid> solids_;
  std::vector<Edge> outline_;
};

// Turns the faces of `sky` that `cover` covers the other way round, on
// copies of their corners with the normals turned too.
void TurnCoveredSkyAway(XMesh& sky, const SkyCover& cover);

}  // namespace makedata
