/*
 * Reduces and reshapes single contours, reading only contour 0 through CopyOf or
 * ContourByIndex(0). SimplifyContour thins an array of points in place by accumulated triangle
 * area, and Smooth shrinks a copy to the count it keeps. ConcaveHull removes repeated points, then
 * repeats ConcaveHullHelper until a pass keeps the point count. Each pass classifies every vertex
 * with VertexClasses and bridges runs of reflex and straight vertices. AppendSplitContour moves
 * the contour into a frame where the cutting line is the x axis, clips it to each half-plane and
 * maps the pieces back.
 */
#include "geometry/simplify.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/affine_transform.h"
#include "geometry/contour_queries.h"

namespace HalvorineCore {

namespace {

// Half the absolute cross product of ab and ac, taken in doubles so coordinate differences cannot
// overflow; for a=(0,0), b=(4,0), c=(0,3) it is 12/2 = 6.
template<class T> double TriangleArea(const T& a, const T& b, const T& c) noexcept
    {
    const double abx = double(b.x) - a.x;
    const double aby = double(b.y) - a.y;
    const double acx = double(c.x) - a.x;
    const double acy = double(c.y) - a.y;
    return std::fabs(abx * acy - aby * acx) / 2;
    }

// Kept squared so it can be compared with maxEdge squared without a square root.
double DistanceSquared(const OutlinePoint& a, const OutlinePoint& b) noexcept
    {
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    return dx * dx + dy * dy;
    }

// Copies only the first contour, keeping its closed flag.
Contour CopyOf(const MContour& contour)
    {
    Contour copy(contour.Closed());
    copy.AppendContour(contour.ContourByIndex(0));
    return copy;
    }

// Vertex classes of the concave hull.
constexpr int8_t KConvex = 1;
constexpr int8_t KStraight = 0;
constexpr int8_t KReflex = -1;

/**
Convex, reflex or straight, from the cross product of the edges in and out (exact in 128 bits). A
turn of cross product 1, the smallest possible, already counts as reflex.
*/
std::vector<int8_t> VertexClasses(const ContourView& view, bool anticlockwise)
    {
    const unsigned n = view.Points();
    std::vector<int8_t> kind(n);
    // kind[i] classifies vertex i from its neighbours i-1 and i+1, wrapping at both ends, so a and
    // b start as the last and first points.
    OutlinePoint a = view.Point(n - 1);
    OutlinePoint b = view.Point(0);
    for (unsigned i = 0; i < n; i++)
        {
        const OutlinePoint c = view.Point(i + 1 == n ? 0 : i + 1);
        // Differences are widened to 64 bits and their products to 128, so no product can overflow
        // and a turn is never misread as straight.
        const __int128 cross = __int128(int64_t(b.x) - a.x) * (int64_t(c.y) - b.y) -
                               __int128(int64_t(b.y) - a.y) * (int64_t(c.x) - b.x);
        if (cross == 0)
            kind[i] = KStraight;
        else
            kind[i] = (cross > 1) == anticlockwise ? KConvex : KReflex;
        a = b;
        b = c;
        }
    return kind;
    }

} // namespace

template<class T> unsigned SimplifyContour(T* points, unsigned count, bool closed, double areaLimit)
    {
    if (count < 3)
        return count;
    // Writes go to points[kept], which never passes the candidate being read.
    unsigned kept = 0;
    double sum = 0;
    if (!closed)
        {
        T previous = points[0];
        kept = 1;
        // Open contours: the first point is always kept and only inner points are candidates.
        for (unsigned i = 1; i + 1 < count; i++)
            {
            const T candidate = points[i];
            sum += TriangleArea(previous, candidate, points[i + 1]);
            // Each candidate adds the triangle it makes with the last kept point and its
            // successor, and a kept point resets the sum; with areaLimit 0 every point is kept,
            // since sum >= 0 always holds.
            if (sum >= areaLimit)
                {
                points[kept++] = candidate;
                previous = candidate;
                sum = 0;
                }
            }
        // The last point is kept whatever the sum.
        points[kept++] = points[count - 1];
        return kept;
        }

    // The last candidate's next point is points[0]: the first point kept, or the input's first.
    T previous = points[count - 1];
    for (unsigned i = 0; i < count; i++)
        {
        const T candidate = points[i];
        sum += TriangleArea(previous, candidate, points[i + 1 < count ? i + 1 : 0]);
        // Strict comparison: with areaLimit 0 a point lying on the straight line between its
        // neighbours, area 0, is dropped.
        if (sum > areaLimit)
            {
            points[kept++] = candidate;
            previous = candidate;
            sum = 0;
            }
        }
    return kept;
    }

template unsigned SimplifyContour<OutlinePoint>(OutlinePoint*, unsigned, bool, double);
template unsigned SimplifyContour<Point>(Point*, unsigned, bool, double);

Contour MContour::Smooth(double tolerance) const
    {
    Contour copy = CopyOf(*this);
    // The tolerance is squared to serve as the area limit: tolerance 2 lets 4 square units of area
    // accumulate before a point is kept.
    copy.ReduceSizeTo(SimplifyContour(copy.OutlinePointData(), copy.Points(), copy.Closed(), tolerance * tolerance));
    return copy;
    }

Contour MContour::ConcaveHull(double maxEdge, PolygonOrientation orientation) const
    {
    const unsigned n = Points();
    // A non-positive maxEdge, fewer than four points or an open contour give an unchanged copy.
    if (maxEdge <= 0 || n < 4 || !Closed())
        return CopyOf(*this);

    // Repeated points (type included, the first compared with the last) would make zero-length edges.
    const ContourView view = ContourByIndex(0);
    Contour work(true);
    work.Reserve(n);
    OutlinePoint before = view.Point(n - 1);
    for (unsigned i = 0; i < n; i++)
        {
        const OutlinePoint p = view.Point(i);
        if (p != before)
            work.AppendPointEvenIfSame(OutlinePoint(p.x, p.y));
        before = p;
        }

    // An explicit orientation wins; any other value falls back to the contour's own winding.
    const bool anticlockwise = orientation == PolygonOrientation::KAnticlockwise ||
                               (orientation != PolygonOrientation::KClockwise && Anticlockwise());
    // Each pass judges the vertices as they were at its start, so cutting one inlet can expose the next.
    for (int pass = 0; pass < 32; pass++)
        {
        Contour next = work.ConcaveHullHelper(maxEdge, anticlockwise);
        const bool unchanged = next.Points() == work.Points();
        work = std::move(next);
        // A pass that keeps the point count ends the loop; at most 32 passes run.
        if (unchanged)
            break;
        }
    // A hull reduced to fewer than four points yields an empty contour.
    if (work.Points() < 4)
        return Contour();
    return work;
    }

Contour MContour::ConcaveHullHelper(double maxEdge, bool anticlockwise) const
    {
    const unsigned n = Points();
    if (maxEdge <= 0 || n < 4 || !Closed())
        return CopyOf(*this);
    const ContourView view = ContourByIndex(0);
    auto wrapNext = [n](unsigned i) { return i + 1 == n ? 0 : i + 1; };
    const std::vector<int8_t> kind = VertexClasses(view, anticlockwise);

    // Start at a convex vertex 1, else where the first run after vertex 1 ends (vertex 1 itself when
    // every vertex is of one class).
    unsigned u = 1;
    // n >= 4 here, so vertex 1 always exists.
    if (kind[1] != KConvex)
        {
        for (unsigned i = wrapNext(1); i != 1; i = wrapNext(i))
            if (kind[i] != kind[1])
                {
                u = i;
                break;
                }
        }

    Contour result(true);
    result.Reserve(n);
    const double limit = maxEdge * maxEdge;
    unsigned remaining = n;     // always n - visited
    unsigned visited = 0;
    while (visited < n)
        {
        // Each step appends one vertex: the next one when its run is convex, else the end of a
        // straight or reflex run, so straight vertices are dropped and reflex ones are bridged by
        // one edge from u.
        unsigned reached = wrapNext(u);
        unsigned steps = 1;
        const int8_t runKind = kind[reached];
        if (remaining >= 2 && runKind != KConvex)
            {
            const OutlinePoint from = view.Point(u);
            // steps never exceed remaining, so the walk covers exactly n vertices and ends on the
            // starting vertex, which is appended last.
            while (steps < remaining)
                {
                const unsigned after = wrapNext(reached);
                // A reflex vertex is skipped only while the vertex after it lies within maxEdge of
                // u; otherwise the run stops at the current vertex, which is kept.
                if (runKind == KReflex && DistanceSquared(view.Point(after), from) > limit)
                    break;
                reached = after;
                steps++;
                // The first vertex of another class ends the run and is itself appended.
                if (kind[reached] != runKind)
                    break;
                }
            }
        result.AppendPointEvenIfSame(view.Point(reached));
        remaining -= steps;
        visited += steps;
        u = reached;
        }
    return result;
    }

int MContour::AppendSplitContour(Outline& outline, const Point2<double>& point, const Point2<double>& direction) const
    {
    // An empty contour appends nothing and reports 0 left pieces.
    if (Points() == 0)
        return 0;
    // The line becomes the x axis, its left side at positive y.
    AffineTransform transform(1, 0, 0, 1, -point.x, -point.y);
    transform.Rotate(direction.x, -direction.y);
    AffineTransform inverse = transform;
    inverse.Invert();

    Contour copy = CopyOf(*this);
    OutlinePoint* points = copy.OutlinePointData();
    // Types are carried over unchanged; only positions move.
    for (unsigned i = 0; i < copy.Points(); i++)
        {
        HalvorineCore::Point p = points[i].ToPoint();
        transform.Transform(p);
        points[i] = OutlinePoint(p, points[i].type);
        }

    const unsigned first = outline.Contours();
    copy.AppendClippedContour(outline, Rect(INT32_MIN, 0, INT32_MAX, INT32_MAX));
    // Left-side pieces come first in outline, from index first on; the returned count tells them
    // from the right-side pieces that follow.
    const unsigned left = outline.Contours() - first;
    copy.AppendClippedContour(outline, Rect(INT32_MIN, INT32_MIN, INT32_MAX, 0));

    // Only the pieces appended here are mapped back by the inverse transform.
    for (unsigned c = first; c < outline.Contours(); c++)
        {
        Contour& piece = outline.ContourAt(c);
        OutlinePoint* piecePoints = piece.OutlinePointData();
        for (unsigned i = 0; i < piece.Points(); i++)
            {
            HalvorineCore::Point p = piecePoints[i].ToPoint();
            inverse.Transform(p);
            piecePoints[i] = OutlinePoint(p, piecePoints[i].type);
            }
        }
    return int(left);
    }

} // namespace HalvorineCore
