/*
 * Gives the elliptical track an arc-length parameter, so positions can be stated as a distance
 * along the track. The constructor samples the ellipse at 4096 angles and accumulates the chord
 * lengths. AngleAt inverts that table by binary search and linear interpolation. Point, Direction
 * and Side all go through AngleAt.
 */
#include "tools/makedata/Track.h"

#include <algorithm>

namespace makedata {
namespace {
// Number of chords in the table; more chords bring the arc length closer to the true curve.
constexpr int kSamples = 4096;

// The near run (smallest z) is at angle -pi/2; angles grow in travel order.
Vec3 Ellipse(double angle) {
  return {TrackPath::kCentreX + TrackPath::kHalfWidth * std::cos(angle), 0,
          TrackPath::kCentreZ + TrackPath::kHalfDepth * std::sin(angle)};
}
// i = 0 gives -pi/2 and i = kSamples gives 3pi/2, the same point, so the table covers exactly one
// lap.
double SampleAngle(int i) { return -kPi / 2 + 2 * kPi * i / kSamples; }
}  // namespace

TrackPath::TrackPath() {
  cumulative_.resize(kSamples + 1);
  cumulative_[0] = 0;
  for (int i = 1; i <= kSamples; ++i)
    cumulative_[i] = cumulative_[i - 1] + makedata::Length(Ellipse(SampleAngle(i)) - Ellipse(SampleAngle(i - 1)));
  // The lap length is the perimeter of the inscribed polygon, slightly shorter than the true
  // ellipse.
  length_ = cumulative_[kSamples];
}

double TrackPath::AngleAt(double s) const {
  // fmod keeps the sign of s, so negative distances need length_ added to land in [0, length_).
  s = std::fmod(s, length_);
  if (s < 0) s += length_;
  const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), s);
  // upper_bound finds the first entry above s, and one less is the segment start; s = 0 yields
  // index 1, so i = 0.
  const int i = std::clamp(int(it - cumulative_.begin()) - 1, 0, kSamples - 1);
  const double span = cumulative_[i + 1] - cumulative_[i];
  // Guards against a zero-length segment.
  const double f = span > 0 ? (s - cumulative_[i]) / span : 0;
  return SampleAngle(i) + (SampleAngle(i + 1) - SampleAngle(i)) * f;
}

Vec3 TrackPath::Point(double s, double y) const {
  Vec3 p = Ellipse(AngleAt(s));
  p.y = y;
  return p;
}

Vec3 TrackPath::Direction(double s) const {
  const double a = AngleAt(s);
  // The derivative of Ellipse with respect to the angle, normalised; it points in travel order.
  return Normalized(Vec3(-kHalfWidth * std::sin(a), 0, kHalfDepth * std::cos(a)));
}

Vec3 TrackPath::Side(double s) const {
  const Vec3 d = Direction(s);
  // A quarter turn of Direction about the y axis, (x, z) to (-z, x): horizontal and perpendicular
  // to travel.
  return {-d.z, 0, d.x};
}

}  // namespace makedata
