/*
 * Implements integer and floating-point points and rectangles, their stream form, and the plane
 * geometry built on them: segment clipping against a rectangle, even-odd polygon containment,
 * nearest points on contours and segments, line crossings and vertex tangents. Integer operations
 * generally convert to doubles, do the work there and come back through SaturatedRound, so results
 * outside the 32-bit range clamp rather than wrap. The private LineParameters gives the crossing
 * parameters along both lines, and PositionOf classes each one as before, on or after its segment
 * for the IntersectionType reports.
 */
#include "geometry/point.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore {

// Point and rectangle values.

Point::Point(InputStream& stream)
    {
    // Reads x then y, the order Write uses.
    x = stream.ReadIntMax32();
    y = stream.ReadIntMax32();
    }

void Point::Write(OutputStream& stream) const
    {
    stream.WriteInt(x);
    stream.WriteInt(y);
    }

// Each edge is rounded on its own and clamped to the 32-bit range.
Rect::Rect(const RectFP& r):
    min(SaturatedRound(r.min.x), SaturatedRound(r.min.y)),
    max(SaturatedRound(r.max.x), SaturatedRound(r.max.y))
    {
    }

bool Rect::Intersects(const Point& a, const Point& b, Point* clippedA, Point* clippedB) const
    {
    Point2<double> ca;
    Point2<double> cb;
    // Clipping happens in doubles and the ends are rounded afterwards; they are written only when
    // both pointers are given.
    if (!RectFP(*this).Intersects(Point2<double>(a), Point2<double>(b), &ca, &cb))
        return false;
    if (clippedA && clippedB)
        {
        *clippedA = Point(SaturatedRound(ca.x), SaturatedRound(ca.y));
        *clippedB = Point(SaturatedRound(cb.x), SaturatedRound(cb.y));
        }
    return true;
    }

void Rect::Intersection(const Rect& r) noexcept
    {
    // Disjoint rectangles leave min above max on some axis; nothing here normalises that.
    min.x = std::max(min.x, r.min.x);
    min.y = std::max(min.y, r.min.y);
    max.x = std::min(max.x, r.max.x);
    max.y = std::min(max.y, r.max.y);
    }

void Rect::Combine(const Rect& r) noexcept
    {
    // An empty r adds nothing. An empty receiver takes r whole, so its own leftover bounds cannot
    // widen the result.
    if (r.IsEmpty())
        return;
    if (IsEmpty())
        {
        *this = r;
        return;
        }
    min.x = std::min(min.x, r.min.x);
    min.y = std::min(min.y, r.min.y);
    max.x = std::max(max.x, r.max.x);
    max.y = std::max(max.y, r.max.y);
    }

void Rect::Combine(const Point& p) noexcept
    {
    // Unlike the rectangle overload, this does not test for emptiness, so the receiver's current
    // bounds always take part.
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
    }

RectFP::RectFP(InputStream& stream)
    {
    // Field order matches Write.
    min.x = stream.ReadDouble();
    min.y = stream.ReadDouble();
    max.x = stream.ReadDouble();
    max.y = stream.ReadDouble();
    }

void RectFP::Write(OutputStream& stream) const
    {
    stream.WriteDouble(min.x);
    stream.WriteDouble(min.y);
    stream.WriteDouble(max.x);
    stream.WriteDouble(max.y);
    }

bool RectFP::Intersects(const Point2<double>& a, const Point2<double>& b, Point2<double>* clippedA, Point2<double>* clippedB) const
    {
    if (IsEmpty())
        return false;
    // t0 and t1 bound the visible part of a + d·t. Each edge either raises t0 where the segment
    // enters or lowers t1 where it leaves.
    double t0 = 0;
    double t1 = 1;
    Point2<double> d = b - a;
    // Liang-Barsky, edges in the order min x, max x, min y, max y.
    const bool bothOutside[4] = { a.x < min.x && b.x < min.x, a.x > max.x && b.x > max.x,
                                  a.y < min.y && b.y < min.y, a.y > max.y && b.y > max.y };
    const double p[4] = { -d.x, d.x, -d.y, d.y };
    const double q[4] = { a.x - min.x, max.x - a.x, a.y - min.y, max.y - a.y };
    for (int edge = 0; edge < 4; edge++)
        {
        // Both ends beyond the same edge means no part of the segment can be inside.
        if (bothOutside[edge])
            return false;
        // A segment parallel to this edge stays inside it or outside it throughout; q < 0 means
        // outside.
        if (p[edge] == 0)
            {
            if (q[edge] < 0)
                return false;
            continue;
            }
        // Take the rectangle 0..10 on both axes, a (-5,5) and b (5,5), so d is (10,0). The min x
        // edge gives r = -5 / -10 = 0.5 and raises t0 to 0.5. The max x edge gives 1.5 and leaves
        // t1 at 1. The y edges are parallel with q 5, so the clipped segment runs from (0,5) to
        // (5,5).
        double r = q[edge] / p[edge];
        if (p[edge] < 0)
            {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
            }
        else
            {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
            }
        }
    // Clipped ends come out only when both pointers are given. An end with t0 at 0 or t1 at 1 is
    // returned as given rather than recomputed, so it carries no rounding error.
    if (clippedA && clippedB)
        {
        *clippedA = t0 > 0 ? a + d * t0 : a;
        *clippedB = t1 < 1 ? a + d * t1 : b;
        }
    return true;
    }

Rect RectFP::Rounded() const noexcept
    {
    return Rect(SaturatedRound(min.x), SaturatedRound(min.y), SaturatedRound(max.x), SaturatedRound(max.y));
    }

Point2<double> LineFP::PointAtLength(double distance) const
    {
    // A zero-length line has no direction, so the distance is measured along +x from start.
    if (start == end)
        return Point2<double>(start.x + distance, start.y);
    Point2<double> d = end - start;
    // length is computed on first use, when it is negative, and kept for later calls; a distance
    // beyond it extrapolates past end.
    if (length < 0)
        length = std::sqrt(d.x * d.x + d.y * d.y);
    return start + d * (distance / length);
    }

// Coordinate sets.

bool CoordSet::PolygonContains(double px, double py) const
    {
    // Fewer than three points enclose no area.
    if (count < 3)
        return false;
    bool inside = false;
    double prevX = X(count - 1);
    double prevY = Y(count - 1);
    // Even-odd rule: each edge that crosses a ray from the point towards +x toggles inside. An
    // edge counts only when one end is strictly below py and the other is not, so a vertex exactly
    // at py is counted once for its two edges.
    for (unsigned i = 0; i < count; i++)
        {
        double curX = X(i);
        double curY = Y(i);
        if ((prevY < py) != (curY < py))
            {
            // Edges wholly to the right cross the ray at once, edges wholly to the left never do,
            // and only edges straddling px need the sign of the crossing.
            if (prevX >= px && curX > px)
                inside = !inside;
            else if (!(prevX < px && curX <= px))
                {
                // m / (cur.y - prev.y) is the crossing's x minus px.
                double m = (curY - py) * (prevX - px) - (prevY - py) * (curX - px);
                // The crossing lies right of the point when m and curY - prevY have the same sign.
                if ((m > 0) == (curY > prevY))
                    inside = !inside;
                }
            }
        prevX = curX;
        prevY = curY;
        }
    return inside;
    }

double CoordSet::DistanceFromPoint(bool closed, double px, double py, double& nx, double& ny) const
    {
    // With no points there is no nearest point, so all three values are DBL_MAX.
    if (count == 0)
        {
        nx = ny = DBL_MAX;
        return DBL_MAX;
        }
    if (count == 1)
        {
        nx = X(0);
        ny = Y(0);
        return std::sqrt((px - nx) * (px - nx) + (py - ny) * (py - ny));
        }
    // A point inside a closed contour is at distance 0 and is its own nearest point.
    if (closed && count > 2 && PolygonContains(px, py))
        {
        nx = px;
        ny = py;
        return 0;
        }

    double best = DBL_MAX;
    bool found = false;
    auto measure = [&](unsigned i, unsigned j)
        {
        double sx;
        double sy;
        double d = DistanceSquaredFromLineSegmentToPoint(X(i), Y(i), X(j), Y(j), px, py, &sx, &sy);
        if (!found || d < best)
            {
            found = true;
            best = d;
            nx = sx;
            ny = sy;
            }
        };
    // The closing segment is measured first, and a later segment replaces the best only when
    // strictly closer, so on a tie the closing segment supplies the nearest point.
    if (closed)
        measure(count - 1, 0);
    for (unsigned i = 0; i + 1 < count; i++)
        measure(i, i + 1);
    // Distances are compared squared and rooted once at the end.
    return std::sqrt(best);
    }

// Lines and segments.

namespace {

constexpr LinePosition PositionOf(double parameter) noexcept
    {
    // Parameters of exactly 0 and 1 count as on the segment.
    return parameter < 0 ? LinePosition::KBeforeStart : parameter > 1 ? LinePosition::KAfterEnd : LinePosition::KOnSegment;
    }

// The parameters of the crossing on each line; false when the lines are parallel.
bool LineParameters(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                    double& ua, double& ub) noexcept
    {
    // den is zero for parallel or coincident lines and when either line has two equal points. ua
    // places the crossing along the first line and ub along the second.
    double den = (y4 - y3) * (x2 - x1) - (y2 - y1) * (x4 - x3);
    if (den == 0)
        return false;
    ua = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / den;
    ub = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / den;
    return true;
    }

void SetType(IntersectionType* type, LinePosition first, LinePosition second) noexcept
    {
    if (type)
        {
        type->firstLine = first;
        type->secondLine = second;
        }
    }

// start + the rounded offset; a crossing beyond the 32-bit range saturates.
int32_t OffsetCoordinate(int32_t start, double offset) noexcept
    {
    // The offset is rounded and then summed with start in doubles, so a sum outside the 32-bit
    // range clamps instead of overflowing.
    return SaturatedRound(double(start) + double(SaturatedRound(offset)));
    }

Point2<double> UnitOrX(const Point2<double>& v) noexcept
    {
    double length = std::sqrt(v.x * v.x + v.y * v.y);
    // A zero vector yields (1,0), so a repeated point still gives a direction.
    return length == 0 ? Point2<double>(1, 0) : Point2<double>(v.x / length, v.y / length);
    }

} // namespace

uint32_t LineIntersection(double& x, double& y, double x1, double y1, double x2, double y2,
                          double x3, double y3, double x4, double y4, IntersectionType* type)
    {
    double ua;
    double ub;
    if (!LineParameters(x1, y1, x2, y2, x3, y3, x4, y4, ua, ub))
        {
        // Parallel lines report the first line's second point, together with KErrorParallelLines.
        x = x2;
        y = y2;
        SetType(type, LinePosition::KParallel, LinePosition::KParallel);
        return KErrorParallelLines;
        }
    x = x1 + ua * (x2 - x1);
    y = y1 + ua * (y2 - y1);
    SetType(type, PositionOf(ua), PositionOf(ub));
    return 0;
    }

uint32_t LineIntersection(Point& p, const Point& a1, const Point& a2, const Point& b1, const Point& b2, IntersectionType* type)
    {
    double ua;
    double ub;
    if (!LineParameters(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, ua, ub))
        {
        // In this overload parallel lines report the first line's first point.
        p = a1;
        SetType(type, LinePosition::KParallel, LinePosition::KParallel);
        return KErrorParallelLines;
        }
    // The crossing is built as a1 plus a rounded offset along the first line.
    p.x = OffsetCoordinate(a1.x, ua * (double(a2.x) - a1.x));
    p.y = OffsetCoordinate(a1.y, ua * (double(a2.y) - a1.y));
    SetType(type, PositionOf(ua), PositionOf(ub));
    return 0;
    }

bool LineSegmentContainsPoint(const Point& a, const Point& b, const Point& p)
    {
    // Only the inclusive bounding box of a and b is tested, not whether p lies on the line through
    // them.
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
    }

void GetVertexTangent(Point2<double>& out, const Point2<double>& prev, const Point2<double>& vertex, const Point2<double>& next)
    {
    // The sum of the unit vectors along the incoming and outgoing edges points along the bisector
    // of the two directions. 512 times that sum is added to the vertex to give a second point of
    // the tangent line. With prev (0,0), vertex (10,0) and next (10,10), the sum is (1,1) and the
    // result is (522,512). Edges that exactly reverse cancel out and return the vertex itself.
    out = vertex + (UnitOrX(vertex - prev) + UnitOrX(next - vertex)) * 512.0;
    }

void GetVertexTangent(Point& out, const Point& prev, const Point& vertex, const Point& next)
    {
    Point2<double> t;
    GetVertexTangent(t, Point2<double>(prev), Point2<double>(vertex), Point2<double>(next));
    // The tangent point is rounded and clamped back into the 32-bit range.
    out = Point(SaturatedRound(t.x), SaturatedRound(t.y));
    }

void GetLineTangent(double x1, double y1, double x2, double y2, double distance, double& x, double& y)
    {
    double dx = x2 - x1;
    double dy = y2 - y1;
    double length = std::sqrt(dx * dx + dy * dy);
    // A zero-length line moves the distance along +x.
    if (length == 0)
        {
        x = x1 + distance;
        y = y1;
        return;
        }
    x = x1 + dx * distance / length;
    y = y1 + dy * distance / length;
    }

double DistanceSquaredFromLineSegmentToPoint(double x1, double y1, double x2, double y2, double px, double py,
                                             double* nx, double* ny)
    {
    double dx = x2 - x1;
    double dy = y2 - y1;
    // When the point projects before the start, the start is nearest.
    if (dx * (px - x1) + dy * (py - y1) <= 0)
        {
        if (nx)
            {
            *nx = x1;
            *ny = y1;
            }
        return (px - x1) * (px - x1) + (py - y1) * (py - y1);
        }
    // g projects the offset from p to the end onto the segment direction; g <= 0 means p lies
    // beyond the end.
    double g = dx * (x2 - px) + dy * (y2 - py);
    double endDistance = (x2 - px) * (x2 - px) + (y2 - py) * (y2 - py);
    if (g <= 0)
        {
        if (nx)
            {
            *nx = x2;
            *ny = y2;
            }
        return endDistance;
        }
    // Otherwise the foot of the perpendicular lies inside, g / h of the way back from the end, and
    // its squared distance is endDistance minus g² / h. For the segment (0,0)-(10,0) and p (4,3):
    // g is 60, h is 100 and endDistance is 45, so the foot is (4,0) and the result 9. ny is
    // written only when nx is given, so callers pass both or neither.
    double h = dx * dx + dy * dy;
    if (nx)
        {
        *nx = x2 - dx * (g / h);
        *ny = y2 - dy * (g / h);
        }
    // Cancellation may take a point on the line a hair below zero.
    return std::max(0.0, endDistance - g * g / h);
    }

double DistanceSquaredFromLineToPoint(double x1, double y1, double x2, double y2, double px, double py)
    {
    // Measures to the infinite line through the two points; the points must differ, or the
    // denominator is zero.
    double n = (px - x1) * (y1 - y2) + (py - y1) * (x2 - x1);
    return n * n / ((y1 - y2) * (y1 - y2) + (x2 - x1) * (x2 - x1));
    }

double DistanceSquaredBetweenLineSegments(const Point2<double>& a1, const Point2<double>& a2,
                                          const Point2<double>& b1, const Point2<double>& b2,
                                          Point2<double>* nearestA, Point2<double>* nearestB, IntersectionType* type)
    {
    Point2<double> na;
    Point2<double> nb;
    double result;
    double ua;
    double ub;
    // Parallel lines fall through to the last branch, which tests every end.
    bool crossing = LineParameters(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, ua, ub);
    LinePosition posA = crossing ? PositionOf(ua) : LinePosition::KParallel;
    LinePosition posB = crossing ? PositionOf(ub) : LinePosition::KParallel;
    SetType(type, posA, posB);

    // The nearest point of segment s1-s2 to p.
    auto toSegment = [](const Point2<double>& p, const Point2<double>& s1, const Point2<double>& s2, Point2<double>& nearest)
        {
        return DistanceSquaredFromLineSegmentToPoint(s1.x, s1.y, s2.x, s2.y, p.x, p.y, &nearest.x, &nearest.y);
        };

    // When both crossing parameters are on their segments, the segments meet, at distance zero.
    if (posA == LinePosition::KOnSegment && posB == LinePosition::KOnSegment)
        {
        na = nb = a1 + (a2 - a1) * ua;
        result = 0;
        }
    else if (posA == LinePosition::KOnSegment)
        {
        // Segment b's distance to segment a grows steadily away from the crossing, so its end
        // nearer the crossing is nearest.
        nb = posB == LinePosition::KBeforeStart ? b1 : b2;
        result = toSegment(nb, a1, a2, na);
        }
    else if (posB == LinePosition::KOnSegment)
        {
        na = posA == LinePosition::KBeforeStart ? a1 : a2;
        result = toSegment(na, b1, b2, nb);
        }
    else
        {
        // Parallel, or the crossing is off both segments: then the nearest pair need not be the
        // two ends nearer the crossing, so every end is measured against the other segment.
        Point2<double> other;
        result = toSegment(b1, a1, a2, na);
        nb = b1;
        double candidate = toSegment(b2, a1, a2, other);
        if (candidate < result)
            {
            result = candidate;
            na = other;
            nb = b2;
            }
        candidate = toSegment(a1, b1, b2, other);
        if (candidate < result)
            {
            result = candidate;
            na = a1;
            nb = other;
            }
        candidate = toSegment(a2, b1, b2, other);
        if (candidate < result)
            {
            result = candidate;
            na = a2;
            nb = other;
            }
        }
    // Each nearest point is written only when its pointer is given; type was already set above.
    if (nearestA)
        *nearestA = na;
    if (nearestB)
        *nearestB = nb;
    return result;
    }

} // namespace HalvorineCore
