#include "tools/makedata/HiddenSky.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace makedata {
namespace {

constexpr double kRim = 0.01 * kPi / 180;  // the rim around a sky triangle that must be covered too
constexpr double kOpenStep = 1e-7;         // how far off an edge its open side is tried, per unit of distance
constexpr double kTouch = 1e-9;            // stretches that meet within this share their end point

using Cone = std::array<Vec3, 3>;  // three half-spaces n . x >= 0 through the eye

// The part s0..s1 of segment p-q (relative to the eye) inside the cone; false
// when there is none.
bool ClipToCone(const Vec3& p, const Vec3& q, const Cone& cone, double& s0, double& s1) {
  for (const Vec3& n : cone) {
    const double at = Dot(n, p), slope = Dot(n, q - p);
    if (slope == 0) {
      if (at < 0) return false;
      continue;
    }
    const double s = -at / slope;
    if (slope > 0) s0 = std::max(s0, s);
    else s1 = std::min(s1, s);
    if (s0 > s1) return false;
  }
  return true;
}

// The cone of rays from the eye through a triangle (corners relative to the eye).
Cone ConeThrough(const Vec3 (&p)[3]) {
  Cone cone;
  for (int k = 0; k < 3; ++k) {
    Vec3 n = Cross(p[k], p[(k + 1) % 3]);
    if (Dot(n, p[(k + 2) % 3]) < 0) n = -n;
    cone[size_t(k)] = n;
  }
  return cone;
}

// Separating-axis test of triangle (a, b, c) against the box min..max.
bool TriangleMeetsBox(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& min, const Vec3& max) {
  const Vec3 centre = (min + max) * 0.5, half = (max - min) * 0.5;
  const Vec3 v[3] = {a - centre, b - centre, c - centre};
  const Vec3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  auto separates = [&](const Vec3& axis) {
    const double p0 = Dot(v[0], axis), p1 = Dot(v[1], axis), p2 = Dot(v[2], axis);
    const double r = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
    return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
  };
  for (const Vec3& axis : axes)
    if (separates(axis)) return false;
  if (separates(Cross(edges[0], edges[1]))) return false;
  for (const Vec3& edge : edges)
    for (const Vec3& axis : axes)
      if (separates(Cross(edge, axis))) return false;
  return true;
}

}  // namespace

SkyCover::SkyCover(const Vec3& eye, const std::vector<const XMesh*>& solids, double reach) : eye_(eye) {
  // Every edge of the front faces, by its positions; an edge held the other
  // way round by another front face is inside the covering, not on its outline.
  std::map<std::array<double, 6>, std::vector<std::pair<int, int>>> edges;
  auto key = [](const Vec3& from, const Vec3& to) {
    return std::array<double, 6>{from.x, from.y, from.z, to.x, to.y, to.z};
  };
  for (const XMesh* mesh : solids) {
    Solid solid;
    for (size_t f = 0; f < mesh->FaceCount(); ++f) {
      Face face;
      for (int k = 0; k < 3; ++k) face.corner[k] = mesh->positions[mesh->indices[3 * f + size_t(k)]];
      const Vec3 p[3] = {face.corner[0] - eye, face.corner[1] - eye, face.corner[2] - eye};
      // Back faces are culled and faces seen edge-on cover nothing; what
      // lies beyond the sky is hidden by it.
      if (Dot(Cross(p[1] - p[0], p[2] - p[0]), p[0]) >= -1e-12) continue;
      if (std::max({Length(p[0]), Length(p[1]), Length(p[2])}) > reach) continue;
      const Cone cone = ConeThrough(p);
      for (int k = 0; k < 3; ++k) face.inward[k] = cone[size_t(k)];
      if (solid.faces.empty()) solid.min = solid.max = p[0];
      for (const Vec3& q : p) {
        solid.min = Vec3(std::min(solid.min.x, q.x), std::min(solid.min.y, q.y), std::min(solid.min.z, q.z));
        solid.max = Vec3(std::max(solid.max.x, q.x), std::max(solid.max.y, q.y), std::max(solid.max.z, q.z));
      }
      const int index = int(faces_.size());
      faces_.push_back(face);
      solid.faces.push_back(index);
      for (int k = 0; k < 3; ++k) edges[key(face.corner[k], face.corner[(k + 1) % 3])].push_back({index, k});
    }
    if (!solid.faces.empty()) solids_.push_back(std::move(solid));
  }
  for (const auto& entry : edges) {
    const Face& any = faces_[size_t(entry.second.front().first)];
    const Vec3 &from = any.corner[entry.second.front().second], &to = any.corner[(entry.second.front().second + 1) % 3];
    auto reverse = edges.find(key(to, from));
    const size_t cancelled = reverse == edges.end() ? 0 : reverse->second.size();
    // Held more often this way than the other: the rest are outline.
    for (size_t i = cancelled; i < entry.second.size(); ++i) {
      const auto& [index, k] = entry.second[i];
      const Vec3 p = from - eye, q = to - eye;
      const Vec3 inward = Normalized(faces_[size_t(index)].inward[k]);
      outline_.push_back({p, q, inward * (-kOpenStep * std::max(Length(p), Length(q)))});
    }
  }
}

bool SkyCover::CornerMeetsFace(const Vec3& point) const {
  const Vec3 dir = point - eye_;
  for (const Face& face : faces_) {
    if (Dot(face.inward[0], dir) >= 0 && Dot(face.inward[1], dir) >= 0 && Dot(face.inward[2], dir) >= 0) return true;
  }
  return false;
}

bool SkyCover::OpenSideCovered(const Edge& edge, double s0, double s1) const {
  const Vec3 p = edge.from + edge.open, q = edge.to + edge.open;
  // The rays through the stretch, as far out as anything could cover it.
  const Vec3 a = p + (q - p) * s0, b = p + (q - p) * s1;
  const Vec3 farA = a * (1e4 / Length(a)), farB = b * (1e4 / Length(b));
  std::vector<std::pair<double, double>> covered;
  for (const Solid& solid : solids_) {
    if (!TriangleMeetsBox(Vec3(0, 0, 0), farA, farB, solid.min, solid.max)) continue;
    for (int index : solid.faces) {
      const Face& face = faces_[size_t(index)];
      double from = s0, to = s1;
      if (ClipToCone(p, q, {face.inward[0], face.inward[1], face.inward[2]}, from, to)) covered.push_back({from, to});
    }
  }
  std::sort(covered.begin(), covered.end());
  double reached = s0;
  for (const auto& stretch : covered) {
    if (stretch.first > reached + kTouch) return false;
    reached = std::max(reached, stretch.second);
    if (reached >= s1) return true;
  }
  return reached >= s1;
}

bool SkyCover::Covers(const Vec3& a, const Vec3& b, const Vec3& c) const {
  const Vec3 p[3] = {a - eye_, b - eye_, c - eye_};
  if (!CornerMeetsFace(a)) return false;
  // The rays through the triangle, each side turned outwards by the rim.
  Cone cone = ConeThrough(p);
  for (int k = 0; k < 3; ++k) {
    const Vec3 middle = Normalized(Normalized(p[k]) + Normalized(p[(k + 1) % 3]));
    cone[size_t(k)] = Normalized(cone[size_t(k)]) * std::cos(kRim) + middle * std::sin(kRim);
  }
  for (const Edge& edge : outline_) {
    double s0 = 0, s1 = 1;
    if (ClipToCone(edge.from, edge.to, cone, s0, s1) && !OpenSideCovered(edge, s0, s1)) return false;
  }
  return true;
}

void TurnCoveredSkyAway(XMesh& sky, const SkyCover& cover) {
  // A turned face takes copies of its corners whose normals turn with it.
  std::map<uint32_t, uint32_t> turnedCopy;
  auto copyOf = [&](uint32_t v) {
    auto found = turnedCopy.find(v);
    if (found != turnedCopy.end()) return found->second;
    const uint32_t copy = uint32_t(sky.positions.size());
    sky.positions.push_back(sky.positions[v]);
    sky.normals.push_back(-sky.normals[v]);
    sky.uvs.push_back(sky.uvs[2 * size_t(v)]);
    sky.uvs.push_back(sky.uvs[2 * size_t(v) + 1]);
    turnedCopy[v] = copy;
    return copy;
  };
  for (size_t f = 0; f < sky.FaceCount(); ++f) {
    uint32_t* t = &sky.indices[3 * f];
    if (!cover.Covers(sky.positions[t[0]], sky.positions[t[1]], sky.positions[t[2]])) continue;
    const uint32_t turned[3] = {copyOf(t[0]), copyOf(t[2]), copyOf(t[1])};
    std::copy(turned, turned + 3, t);
  }
}

}  // namespace makedata
