#pragma once
#include <vector>

#include "tools/makedata/Geometry.h"

// The oval the animals ride, in front of the player, walked at constant
// speed by arc length. Shared by the track file and the level (bed and rails).
namespace makedata {

class TrackPath {
 public:
  static constexpr double kCentreX = 0, kCentreZ = 32;
  static constexpr double kHalfWidth = 22, kHalfDepth = 8;  // along x and z
  static constexpr double kFeetY = -1.0;                    // top of the carts
  static constexpr double kRailY = -1.55;                   // top of the rails
  static constexpr double kBedY = -1.62;                    // top of the track bed

  TrackPath();
  double Length() const { return length_; }
  // Point on the centre line at arc length s (wraps), at height y.
  Vec3 Point(double s, double y) const;
  // Unit direction of travel at arc length s (counter-clockwise seen from above:
  // +x on the near run).
  Vec3 Direction(double s) const;
  // Unit vector to the left of the travel direction, horizontal.
  Vec3 Side(double s) const;

 private:
  double AngleAt(double s) const;
  std::vector<double> cumulative_;  // arc length at sample i
  double length_ = 0;
};

}  // namespace makedata
