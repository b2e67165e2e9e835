// Points, rectangles and line segments of plane geometry, and distances between them.
#pragma once

#include <cstdint>

namespace HalvorineCore {

class InputStream;
class OutputStream;
class RectFP;

/** Rounds to nearest, halves away from zero: add 0.5 carrying the sign, then truncate. */
constexpr int32_t Round(double value) noexcept
    {
    return int32_t(value < 0 ? value - 0.5 : value + 0.5);
    }

/** Truncation toward zero that saturates at the ends of the 32-bit range; NaN gives 0. */
constexpr int32_t SaturatedTruncate(double value) noexcept
    {
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    if (value != value)
        return 0;
    return int32_t(value);
    }

/**
Round for values that may leave the 32-bit range: they saturate at its ends, and NaN gives 0.
In the range it equals Round.
*/
constexpr int32_t SaturatedRound(double value) noexcept
    {
    return SaturatedTruncate(value < 0 ? value - 0.5 : value + 0.5);
    }

/** A 64-bit value held within the 32-bit range. */
constexpr int32_t SaturatedInt32(int64_t value) noexcept
    {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
    }

/**
An integer point: map coordinates in 32nds of a projected metre, or display coordinates in 64ths
of a pixel.
*/
class Point
    {
    public:
    constexpr Point() noexcept = default;
    constexpr Point(int32_t aX, int32_t aY) noexcept: x(aX), y(aY) { }
    /** Reads x and y as zigzag varints; a value outside 32 bits fails with KErrorCorrupt. */
    explicit Point(InputStream& stream);
    void Write(OutputStream& stream) const;

    constexpr bool operator==(const Point&) const noexcept = default;

    int32_t x = 0;
    int32_t y = 0;
    };

template<class T> class Point2
    {
    public:
    constexpr Point2() noexcept = default;
    constexpr Point2(T aX, T aY) noexcept: x(aX), y(aY) { }
    constexpr explicit Point2(const Point& p) noexcept: x(T(p.x)), y(T(p.y)) { }

    constexpr bool operator==(const Point2&) const noexcept = default;
    constexpr Point2 operator+(const Point2& o) const noexcept { return Point2(x + o.x, y + o.y); }
    constexpr Point2 operator-(const Point2& o) const noexcept { return Point2(x - o.x, y - o.y); }
    constexpr Point2 operator*(T factor) const noexcept { return Point2(x * factor, y * factor); }
    constexpr Point2& operator+=(const Point2& o) noexcept { x += o.x; y += o.y; return *this; }
    constexpr Point2& operator-=(const Point2& o) noexcept { x -= o.x; y -= o.y; return *this; }

    T x = T();
    T y = T();
    };

using PointFP = Point2<double>;

/** The rounded point; the coordinates must lie in the 32-bit range. */
constexpr Point Rounded(const Point2<double>& p) noexcept { return Point(Round(p.x), Round(p.y)); }

/**
A half-open integer rectangle: it contains (x, y) when min.x <= x < max.x and min.y <= y < max.y,
and is empty when min.x >= max.x or min.y >= max.y.
*/
class Rect
    {
    public:
    constexpr Rect() noexcept = default;
    constexpr Rect(const Point& aMin, const Point& aMax) noexcept: min(aMin), max(aMax) { }
    constexpr Rect(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) noexcept: min(minX, minY), max(maxX, maxY) { }
    /** Each coordinate clamped to the 32-bit range, then rounded. */
    explicit Rect(const RectFP& r);

    constexpr bool operator==(const Rect&) const noexcept = default;

    constexpr bool IsEmpty() const noexcept { return min.x >= max.x || min.y >= max.y; }
    constexpr bool Contains(const Point& p) const noexcept { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
    /** True when a point's x equals min.x or max.x, or its y equals min.y or max.y. */
    constexpr bool IsOnEdge(const Point& p) const noexcept { return p.x == min.x || p.x == max.x || p.y == min.y || p.y == max.y; }
    /**
    min < other max and other min < max on both axes: rectangles that only touch do not intersect.
    An empty rectangle never intersects itself, but one of zero width lying across another does.
    */
    constexpr bool Intersects(const Rect& r) const noexcept
        {
        return min.x < r.max.x && r.min.x < max.x && min.y < r.max.y && r.min.y < max.y;
        }
    /** Clips the segment a-b to the closed rectangle; the clipped ends are written when both pointers are given. */
    bool Intersects(const Point& a, const Point& b, Point* clippedA, Point* clippedB) const;
    /** The overlap, which may be empty; not normalised. */
    void Intersection(const Rect& r) noexcept;
    /** Grows to cover a non-empty rectangle; an empty receiver becomes a copy. */
    void Combine(const Rect& r) noexcept;
    /** Grows to cover the point; the max edge becomes the point's coordinate itself. */
    void Combine(const Point& p) noexcept;

    constexpr int64_t Width() const noexcept { return int64_t(max.x) - min.x; }
    constexpr int64_t Height() const noexcept { return int64_t(max.y) - min.y; }

    /** min (-2^31, -2^31) to max (2^31 - 1, 2^31 - 1). */
    static constexpr Rect Largest() noexcept { return Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX); }

    Point min;
    Point max;
    };

/** A floating-point rectangle, empty by the same rule as Rect. */
class RectFP
    {
    public:
    constexpr RectFP() noexcept = default;
    constexpr RectFP(const Point2<double>& aMin, const Point2<double>& aMax) noexcept: min(aMin), max(aMax) { }
    constexpr RectFP(double minX, double minY, double maxX, double maxY) noexcept: min(minX, minY), max(maxX, maxY) { }
    constexpr explicit RectFP(const Rect& r) noexcept: min(r.min), max(r.max) { }
    /** Reads min.x, min.y, max.x, max.y as big-endian doubles (32 bytes). */
    explicit RectFP(InputStream& stream);
    void Write(OutputStream& stream) const;

    constexpr bool operator==(const RectFP&) const noexcept = default;
    constexpr bool IsEmpty() const noexcept { return min.x >= max.x || min.y >= max.y; }
    /** Clips the segment a-b to the closed rectangle (Liang-Barsky). */
    bool Intersects(const Point2<double>& a, const Point2<double>& b, Point2<double>* clippedA, Point2<double>* clippedB) const;
    /** Each coordinate rounded, not clamped: they must lie in the 32-bit range. */
    Rect Rounded() const noexcept;

    Point2<double> min;
    Point2<double> max;
    };

/** A segment; length caches |end - start|, -1 until first computed. */
class LineFP
    {
    public:
    constexpr LineFP() noexcept = default;
    constexpr LineFP(const Point2<double>& aStart, const Point2<double>& aEnd) noexcept: start(aStart), end(aEnd) { }
    /** The point at distance from start towards end; beyond the ends it extrapolates. */
    Point2<double> PointAtLength(double distance) const;

    Point2<double> start;
    Point2<double> end;
    mutable double length = -1;
    };

/** A non-owning strided view of coordinates: point i is at x + i * stride and y + i * stride bytes. */
class CoordSet
    {
    public:
    /** Whether the closed polygon through the points contains (x, y), even-odd rule. */
    bool PolygonContains(double px, double py) const;
    /** The distance to the points as a polyline, or a polygon when closed, and the nearest point. */
    double DistanceFromPoint(bool closed, double px, double py, double& nx, double& ny) const;

    double X(unsigned i) const { return *reinterpret_cast<const double*>(reinterpret_cast<const char*>(x) + int64_t(i) * stride); }
    double Y(unsigned i) const { return *reinterpret_cast<const double*>(reinterpret_cast<const char*>(y) + int64_t(i) * stride); }

    const double* x = nullptr;
    const double* y = nullptr;
    int32_t stride = 16;
    unsigned count = 0;
    };

/** Where the crossing of two infinite lines lies on a segment. */
enum class LinePosition: int32_t
    {
    KParallel = 0,          // parallel or the same line: no single crossing
    KBeforeStart = 1,       // parameter below 0
    KOnSegment = 2,         // parameter 0 to 1, ends included
    KAfterEnd = 3           // parameter above 1
    };

class IntersectionType
    {
    public:
    LinePosition firstLine = LinePosition::KParallel;
    LinePosition secondLine = LinePosition::KParallel;
    };

/** The crossing of line 1-2 with line 3-4: 0, or KErrorParallelLines when they are parallel (then (x2, y2)). */
uint32_t LineIntersection(double& x, double& y, double x1, double y1, double x2, double y2,
                          double x3, double y3, double x4, double y4, IntersectionType* type);
/** The same for integer points; when parallel p is a1. */
uint32_t LineIntersection(Point& p, const Point& a1, const Point& a2, const Point& b1, const Point& b2, IntersectionType* type);
/** Whether p lies within the box of a and b, ends included; p is not tested to be on the line. */
bool LineSegmentContainsPoint(const Point& a, const Point& b, const Point& p);
/** A second point on the tangent at a vertex: vertex + 512 (u_in + u_out). */
void GetVertexTangent(Point2<double>& out, const Point2<double>& prev, const Point2<double>& vertex, const Point2<double>& next);
void GetVertexTangent(Point& out, const Point& prev, const Point& vertex, const Point& next);
/** The point at distance from (x1, y1) towards (x2, y2); (x1 + distance, y1) when they are equal. */
void GetLineTangent(double x1, double y1, double x2, double y2, double distance, double& x, double& y);
/** The squared distance from (px, py) to a segment; the nearest point when nx is given. */
double DistanceSquaredFromLineSegmentToPoint(double x1, double y1, double x2, double y2, double px, double py,
                                             double* nx = nullptr, double* ny = nullptr);
/** The squared distance to the infinite line through two distinct points. */
double DistanceSquaredFromLineToPoint(double x1, double y1, double x2, double y2, double px, double py);
double DistanceSquaredBetweenLineSegments(const Point2<double>& a1, const Point2<double>& a2,
                                          const Point2<double>& b1, const Point2<double>& b2,
                                          Point2<double>* nearestA, Point2<double>* nearestB, IntersectionType* type);

} // namespace HalvorineCore
