// Test support: contours from literal points, and the points of a contour as a vector.
#pragma once

#include <initializer_list>
#include <vector>

#include "geometry/path.h"

namespace HalvorineTest {

/** A contour of exactly these points, repeats kept. */
inline HalvorineCore::Contour MakeContour(std::initializer_list<HalvorineCore::OutlinePoint> points, bool closed)
    {
    HalvorineCore::Contour contour(closed);
    for (const HalvorineCore::OutlinePoint& p: points)
        contour.AppendPointEvenIfSame(p);
    return contour;
    }

inline std::vector<HalvorineCore::OutlinePoint> PointsOf(const HalvorineCore::MContour& contour)
    {
    std::vector<HalvorineCore::OutlinePoint> points;
    for (unsigned i = 0; i < contour.Points(); i++)
        points.push_back(contour.Point(i));
    return points;
    }

} // namespace HalvorineTest
