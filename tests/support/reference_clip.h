// Test support: textbook polygon clipping and area in doubles, against which the engine's clipping
// is checked.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/point.h"

namespace HalvorineTest {

/** The signed area of a polygon by the shoelace formula: positive when the y axis runs up and the polygon turns anticlockwise. */
inline double ShoelaceArea(const std::vector<HalvorineCore::Point2<double>>& aPolygon)
    {
    double twice = 0;
    for (size_t i = 0; i < aPolygon.size(); i++)
        {
        const HalvorineCore::Point2<double>& a = aPolygon[i];
        const HalvorineCore::Point2<double>& b = aPolygon[(i + 1) % aPolygon.size()];
        twice += a.x * b.y - a.y * b.x;
        }
    return twice / 2;
    }

/** Textbook Sutherland-Hodgman: the polygon clipped against the rectangle's four edges in turn. */
template<class TRect>
std::vector<HalvorineCore::Point2<double>> ReferenceClip(std::vector<HalvorineCore::Point2<double>> aPolygon, const TRect& aRect)
    {
    using PointD = HalvorineCore::Point2<double>;
    const double edges[4] = { double(aRect.min.x), double(aRect.max.x), double(aRect.min.y), double(aRect.max.y) };
    for (int edge = 0; edge < 4; edge++)
        {
        const bool xAxis = edge < 2;
        const double bound = edges[edge];
        auto coord = [xAxis](const PointD& p) { return xAxis ? p.x : p.y; };
        auto inside = [&](const PointD& p) { return edge % 2 == 0 ? coord(p) >= bound : coord(p) <= bound; };
        auto cut = [&](const PointD& a, const PointD& b) { return a + (b - a) * ((bound - coord(a)) / (coord(b) - coord(a))); };
        std::vector<PointD> out;
        for (size_t i = 0; i < aPolygon.size(); i++)
            {
            const PointD& a = aPolygon[(i + aPolygon.size() - 1) % aPolygon.size()];
            const PointD& b = aPolygon[i];
            if (inside(b))
                {
                if (!inside(a))
                    out.push_back(cut(a, b));
                out.push_back(b);
                }
            else if (inside(a))
                out.push_back(cut(a, b));
            }
        aPolygon = out;
        }
    return aPolygon;
    }

} // namespace HalvorineTest
