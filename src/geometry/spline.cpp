// Single quadratic and cubic Bézier pieces.

#include "geometry/spline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/detail/contour_points.h"

namespace HalvorineCore {

namespace {

using Detail::ToDouble;

// A cut ends once the curve coordinate is this close to the wanted value (a quarter of a 64th of a
// pixel for drawing coordinates).
constexpr double KCutTolerance = 0.25;

/** floor((a + b) / 2); the 64-bit sum cannot overflow and its arithmetic shift rounds down. */
inline int32_t FloorMidpoint(int32_t a, int32_t b) noexcept
    {
    return int32_t((int64_t(a) + b) >> 1);
    }

inline Point FloorMidpoint(const Point& a, const Point& b) noexcept
    {
    return Point(FloorMidpoint(a.x, b.x), FloorMidpoint(a.y, b.y));
    }

inline void Store(Point& to, const Point2<double>& value) noexcept { to = Rounded(value); }
inline void Store(Point2<double>& to, const Point2<double>& value) noexcept { to = value; }

inline Point2<double> Lerp(const Point2<double>& a, const Point2<double>& b, double t) noexcept
    {
    return Point2<double>(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }

inline double Coordinate(const Point2<double>& p, bool xAxis) noexcept { return xAxis ? p.x : p.y; }

/** Whether v lies strictly between s and e; false for NaN anywhere. */
inline bool StrictlyBetween(double s, double v, double e) noexcept
    {
    return (s < v && v < e) || (e < v && v < s);
    }

/**
Bisects for the parameter at which the polynomial (a3 t^3 + a2 t^2 + a1 t + s) comes within the
tolerance of v; s and e are its values at 0 and 1 and bracket v. The end values keep bracketing v,
so the loop ends; once the bracket is down to two neighbouring doubles it cannot shrink further
(only possible with huge double coordinates) and the last parameter tried is taken.
*/
double FindParameter(double a3, double a2, double a1, double s, double e, double v) noexcept
    {
    const double sigma = s <= e ? 1.0 : -1.0;
    double lo = 0.0;
    double hi = 1.0;
    double t = 0.5;
    for (;;)
        {
        const double difference = ((a3 * t + a2) * t + a1) * t + s - v;
        if (!(std::fabs(difference) > KCutTolerance))
            break;
        if (difference * sigma > 0)
            hi = t;
        else
            lo = t;
        const double next = (lo + hi) / 2;
        if (next == lo || next == hi)
            break;
        t = next;
        }
    return t;
    }

template<class T> bool CutQuadratic(T& p0, T& p1, T& p2, bool xAxis, double v, bool keepStart) noexcept
    {
    const Point2<double> a = ToDouble(p0);
    const Point2<double> b = ToDouble(p1);
    const Point2<double> c = ToDouble(p2);
    const double s = Coordinate(a, xAxis);
    const double k = Coordinate(b, xAxis);
    const double e = Coordinate(c, xAxis);
    if (!StrictlyBetween(s, v, e))
        return false;
    const double t = FindParameter(0.0, s - 2 * k + e, 2 * (k - s), s, e, v);
    const Point2<double> q01 = Lerp(a, b, t);
    const Point2<double> q12 = Lerp(b, c, t);
    const Point2<double> m = Lerp(q01, q12, t);
    if (keepStart)
        {
        Store(p1, q01);
        Store(p2, m);
        }
    else
        {
        Store(p0, m);
        Store(p1, q12);
        }
    return true;
    }

template<class T> bool CutCubic(T& p0, T& p1, T& p2, T& p3, bool xAxis, double v, bool keepStart) noexcept
    {
    const double s = Coordinate(ToDouble(p0), xAxis);
    const double k1 = Coordinate(ToDouble(p1), xAxis);
    const double k2 = Coordinate(ToDouble(p2), xAxis);
    const double e = Coordinate(ToDouble(p3), xAxis);
    if (!StrictlyBetween(s, v, e))
        return false;
    const double t = FindParameter(-s + 3 * k1 - 3 * k2 + e, 3 * s - 6 * k1 + 3 * k2, 3 * k1 - 3 * s, s, e, v);
    Spline::CutCubicAt(p0, p1, p2, p3, t, keepStart);
    return true;
    }

/** One axis of the rectangle trim; points holds N pointers to the piece's points. */
template<unsigned N> bool ClipAxis(Point* const (&points)[N], bool xAxis, double low, double high) noexcept
    {
    auto cut = [&](double v, bool keepStart)
        {
        if constexpr (N == 3)
            CutQuadratic(*points[0], *points[1], *points[2], xAxis, v, keepStart);
        else
            CutCubic(*points[0], *points[1], *points[2], *points[3], xAxis, v, keepStart);
        };
    auto start = [&] { return double(xAxis ? points[0]->x : points[0]->y); };
    auto end = [&] { return double(xAxis ? points[N - 1]->x : points[N - 1]->y); };

    const double s = start();
    const double e = end();
    // The piece's range must overlap the open interval (low, high), which is empty when the
    // rectangle has no width or height on this axis: then nothing of any piece lies inside.
    if (!(std::min(s, e) < high && low < std::max(s, e) && low < high))
        return false;
    if (s < e)
        {
        if (s < low)
            cut(low, false);
        if (start() < high && high < end())
            cut(high, true);
        }
    else
        {
        if (e < low)
            cut(low, true);
        if (end() < high && high < start())
            cut(high, false);
        }
    return true;
    }

template<unsigned N> bool ClipMonotonic(Point* const (&points)[N], const Rect& clip) noexcept
    {
    return ClipAxis(points, true, clip.min.x, clip.max.x) && ClipAxis(points, false, clip.min.y, clip.max.y);
    }

} // namespace

void Spline::SplitCubic(Point* points) noexcept
    {
    const Point p0 = points[0];
    const Point p1 = points[1];
    const Point p2 = points[2];
    const Point p3 = points[3];
    const Point m01 = FloorMidpoint(p0, p1);
    const Point m12 = FloorMidpoint(p1, p2);
    const Point m23 = FloorMidpoint(p2, p3);
    const Point m012 = FloorMidpoint(m01, m12);
    const Point m123 = FloorMidpoint(m12, m23);
    points[1] = m01;
    points[2] = m012;
    points[3] = FloorMidpoint(m012, m123);
    points[4] = m123;
    points[5] = m23;
    points[6] = p3;
    }

template<class T> void Spline::CutCubicAt(T& p0, T& p1, T& p2, T& p3, double t, bool keepStart) noexcept
    {
    const Point2<double> a = ToDouble(p0);
    const Point2<double> b = ToDouble(p1);
    const Point2<double> c = ToDouble(p2);
    const Point2<double> d = ToDouble(p3);
    const Point2<double> q01 = Lerp(a, b, t);
    const Point2<double> q12 = Lerp(b, c, t);
    const Point2<double> q23 = Lerp(c, d, t);
    const Point2<double> q012 = Lerp(q01, q12, t);
    const Point2<double> q123 = Lerp(q12, q23, t);
    const Point2<double> m = Lerp(q012, q123, t);
    if (keepStart)
        {
        Store(p1, q01);
        Store(p2, q012);
        Store(p3, m);
        }
    else
        {
        Store(p0, m);
        Store(p1, q123);
        Store(p2, q23);
        }
    }

template<class T> bool Spline::CutMonotonicQuadraticAtX(T& p0, T& p1, T& p2, double value, bool keepStart) noexcept
    {
    return CutQuadratic(p0, p1, p2, true, value, keepStart);
    }

template<class T> bool Spline::CutMonotonicQuadraticAtY(T& p0, T& p1, T& p2, double value, bool keepStart) noexcept
    {
    return CutQuadratic(p0, p1, p2, false, value, keepStart);
    }

template<class T> bool Spline::CutMonotonicCubicAtX(T& p0, T& p1, T& p2, T& p3, double value, bool keepStart) noexcept
    {
    return CutCubic(p0, p1, p2, p3, true, value, keepStart);
    }

template<class T> bool Spline::CutMonotonicCubicAtY(T& p0, T& p1, T& p2, T& p3, double value, bool keepStart) noexcept
    {
    return CutCubic(p0, p1, p2, p3, false, value, keepStart);
    }

bool Spline::ClipMonotonicQuadratic(Point& p0, Point& p1, Point& p2, const Rect& clip) noexcept
    {
    Point* const points[3] = { &p0, &p1, &p2 };
    return ClipMonotonic(points, clip);
    }

bool Spline::ClipMonotonicCubic(Point& p0, Point& p1, Point& p2, Point& p3, const Rect& clip) noexcept
    {
    Point* const points[4] = { &p0, &p1, &p2, &p3 };
    return ClipMonotonic(points, clip);
    }

template void Spline::CutCubicAt<Point>(Point&, Point&, Point&, Point&, double, bool) noexcept;
template void Spline::CutCubicAt<Point2<double>>(Point2<double>&, Point2<double>&, Point2<double>&, Point2<double>&, double, bool) noexcept;
template bool Spline::CutMonotonicQuadraticAtX<Point>(Point&, Point&, Point&, double, bool) noexcept;
template bool Spline::CutMonotonicQuadraticAtY<Point>(Point&, Point&, Point&, double, bool) noexcept;
template bool Spline::CutMonotonicQuadraticAtX<Point2<double>>(Point2<double>&, Point2<double>&, Point2<double>&, double, bool) noexcept;
template bool Spline::CutMonotonicQuadraticAtY<Point2<double>>(Point2<double>&, Point2<double>&, Point2<double>&, double, bool) noexcept;
template bool Spline::CutMonotonicCubicAtX<Point>(Point&, Point&, Point&, Point&, double, bool) noexcept;
template bool Spline::CutMonotonicCubicAtY<Point>(Point&, Point&, Point&, Point&, double, bool) noexcept;
template bool Spline::CutMonotonicCubicAtX<Point2<double>>(Point2<double>&, Point2<double>&, Point2<double>&, Point2<double>&, double, bool) noexcept;
template bool Spline::CutMonotonicCubicAtY<Point2<double>>(Point2<double>&, Point2<double>&, Point2<double>&, Point2<double>&, double, bool) noexcept;

} // namespace HalvorineCore
