// Single quadratic and cubic Bézier pieces: halving, cutting at a parameter or at a coordinate, and
// trimming to a rectangle, all in place on the caller's points.
#pragma once

#include "geometry/point.h"

namespace HalvorineCore {

/**
Operations on one Bézier piece. A quadratic piece is start, control point, end; a cubic piece is
start, first control point, second control point, end.

The templates exist for Point and Point2<double>. The Point forms compute in doubles and round
every coordinate they write back half away from zero; the Point2<double> forms write unrounded
values. Nothing allocates and nothing recurses.
*/
class Spline
    {
    public:
    Spline() = delete;

    /**
    Halves the cubic held in points[0..3] at t = 1/2; seven places are used. Afterwards
    points[0..3] hold the first half and points[3..6] the second, sharing points[3]. Every
    midpoint is floor((a + b) / 2), exact for any 32-bit coordinates.
    */
    static void SplitCubic(Point* points) noexcept;

    /**
    Cuts the cubic at parameter t (de Casteljau) and keeps the part from the start to the cut when
    keepStart is true, otherwise the part from the cut to the end.
    */
    template<class T> static void CutCubicAt(T& p0, T& p1, T& p2, T& p3, double t, bool keepStart) noexcept;

    /**
    Cuts a piece that is monotonic in x (or y) where that coordinate reaches value, keeping the part
    before the cut when keepStart is true, the part after it otherwise. Returns false, leaving the
    points alone, unless value lies strictly between the start's and the end's coordinate. The new
    end point is the curve point found by bisection, within 0.25 units of value on the cut axis
    (after rounding, for Point); it is not snapped to value.
    */
    template<class T> static bool CutMonotonicQuadraticAtX(T& p0, T& p1, T& p2, double value, bool keepStart) noexcept;
    template<class T> static bool CutMonotonicQuadraticAtY(T& p0, T& p1, T& p2, double value, bool keepStart) noexcept;
    template<class T> static bool CutMonotonicCubicAtX(T& p0, T& p1, T& p2, T& p3, double value, bool keepStart) noexcept;
    template<class T> static bool CutMonotonicCubicAtY(T& p0, T& p1, T& p2, T& p3, double value, bool keepStart) noexcept;

    /**
    Trims a piece that is monotonic in both x and y to the open interior of clip. Returns true when
    something of it lies inside; a piece that only touches an edge or runs along it is outside, and
    a rectangle of no width or height has no inside.
    After false the points may already have been cut in x and are to be discarded.
    */
    static bool ClipMonotonicQuadratic(Point& p0, Point& p1, Point& p2, const Rect& clip) noexcept;
    static bool ClipMonotonicCubic(Point& p0, Point& p1, Point& p2, Point& p3, const Rect& clip) noexcept;
    };

} // namespace HalvorineCore
