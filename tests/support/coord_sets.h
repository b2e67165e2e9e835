// Test support: a coordinate set over a vector of points.
#pragma once

#include <vector>

#include "geometry/point.h"

namespace HalvorineTest {

/** The points as a coordinate set, x and y interleaved; the vector must outlive the set. */
inline HalvorineCore::CoordSet CoordSetOf(const std::vector<HalvorineCore::Point2<double>>& aPoints)
    {
    HalvorineCore::CoordSet set;
    set.x = aPoints.empty() ? nullptr : &aPoints[0].x;
    set.y = aPoints.empty() ? nullptr : &aPoints[0].y;
    set.stride = sizeof(HalvorineCore::Point2<double>);
    set.count = unsigned(aPoints.size());
    return set;
    }

} // namespace HalvorineTest
