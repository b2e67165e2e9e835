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

/** A contour through points given in pixels, in 64ths of a pixel as graphics contexts take them, rounded. */
inline HalvorineCore::Contour PixelContour(std::initializer_list<HalvorineCore::Point2<double>> pixels, bool closed)
    {
    HalvorineCore::Contour contour(closed);
    for (const HalvorineCore::Point2<double>& p: pixels)
        contour.AppendPointEvenIfSame(HalvorineCore::OutlinePoint(HalvorineCore::Round(p.x * 64), HalvorineCore::Round(p.y * 64)));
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
