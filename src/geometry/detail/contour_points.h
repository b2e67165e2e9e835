#pragma once

#include "geometry/path.h"

namespace HalvorineCore::Detail {

/** The type of a stored point; plain points are all on the curve. */
constexpr PointType TypeOf(const OutlinePoint& p) { return p.type; }
constexpr PointType TypeOf(const Point&) { return PointType::KOnCurve; }

/** The coordinates of any point type in double precision. */
template<class P> constexpr Point2<double> ToDouble(const P& p) { return Point2<double>(p.x, p.y); }

/**
Calls f(points, count) with the view's own array, OutlinePoints or Points, so that loops over the
points are compiled once per storage kind and make no call per point.
*/
template<class F> auto WithPoints(const ContourView& view, F&& f)
    {
    if (const OutlinePoint* p = view.OutlinePointData())
        return f(p, view.Points());
    return f(view.PointData(), view.Points());
    }

} // namespace HalvorineCore::Detail
