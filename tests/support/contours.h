// Test support: short names for the point types, contours from literal points, and the points of a
// contour as a vector.
#pragma once

#include <initializer_list>
#include <vector>

#include "geometry/path.h"

namespace HalvorineTest {

constexpr HalvorineCore::PointType KOn = HalvorineCore::PointType::KOnCurve;
constexpr HalvorineCore::PointType KQuad = HalvorineCore::PointType::KQuadraticControl;
constexpr HalvorineCore::PointType KCubic = HalvorineCore::PointType::KCubicControl;

/** A contour of exactly these points, repeats kept. */
inline HalvorineCore::Contour MakeContour(std::initializer_list<HalvorineCore::OutlinePoint> points, bool closed = false)
    {
    HalvorineCore::Contour contour(closed);
    for (const HalvorineCore::OutlinePoint& p: points)
        contour.AppendPointEvenIfSame(p);
    return contour;
    }

/** An on-curve contour of exactly these points, repeats kept. */
inline HalvorineCore::OnCurveContour MakeOnCurve(std::initializer_list<HalvorineCore::Point> points, bool closed = false)
    {
    HalvorineCore::OnCurveContour contour(closed);
    for (const HalvorineCore::Point& p: points)
        contour.AppendPointEvenIfSame(p);
    return contour;
    }

/** Appends a contour of exactly these points to the outline. */
inline void AddContour(HalvorineCore::Outline& outline, std::initializer_list<HalvorineCore::OutlinePoint> points, bool closed = false)
    {
    outline.AppendContour() = MakeContour(points, closed);
    }

/** A contour through points given in pixels, in 64ths of a pixel as graphics contexts take them, rounded. */
inline HalvorineCore::Contour PixelContour(std::initializer_list<HalvorineCore::Point2<double>> pixels, bool closed)
    {
    HalvorineCore::Contour contour(closed);
    for (const HalvorineCore::Point2<double>& p: pixels)
        contour.AppendPointEvenIfSame(HalvorineCore::OutlinePoint(HalvorineCore::Round(p.x * 64), HalvorineCore::Round(p.y * 64)));
    return contour;
    }

/** The points of one contour of a path (a contour is its own contour 0). */
inline std::vector<HalvorineCore::OutlinePoint> PointsOf(const HalvorineCore::MPath& path, unsigned index = 0)
    {
    const HalvorineCore::ContourView contour = path.ContourByIndex(index);
    std::vector<HalvorineCore::OutlinePoint> points;
    for (unsigned i = 0; i < contour.Points(); i++)
        points.push_back(contour.Point(i));
    return points;
    }

/** The same points without their types, for comparing with whole points. */
inline std::vector<HalvorineCore::Point> IntegerPointsOf(const HalvorineCore::MPath& path, unsigned index = 0)
    {
    const HalvorineCore::ContourView contour = path.ContourByIndex(index);
    std::vector<HalvorineCore::Point> points;
    for (unsigned i = 0; i < contour.Points(); i++)
        points.push_back(contour.Point(i).ToPoint());
    return points;
    }

} // namespace HalvorineTest
