/*
 * Answers geometric queries on the first contour (ContourByIndex(0)) of an MContour: points at
 * fractional positions or lengths, orientation and principal axes, sub-contours, distances to
 * points and to other contours, rectangle tests, and the longest stretch a line cuts through the
 * contour. Each public method takes a ContourView and hands its points to a template helper
 * through WithPoints, so one helper serves whatever point type the view holds. The helpers join
 * the stored points by straight segments, whatever their point types. TLineIntersectionTraverser
 * collects crossings of a line as a walk hands it segments; GetLongestLineIntersection runs the
 * walk, then Close, then SortIntersections, before reading the records.
 */
#include "geometry/contour_queries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "geometry/affine_transform.h"
#include "geometry/detail/contour_points.h"
#include "geometry/traverse.h"

namespace HalvorineCore {

namespace {

using Detail::ToDouble;
using Detail::TypeOf;
using Detail::WithPoints;

// DistanceFromPoint writes this to *segment when the contour has fewer than two points and so has
// no segment.
constexpr unsigned KNoSegment = 0xFFFFFFFF;

template<class P> constexpr Point PlainPoint(const P& p) { return Point(p.x, p.y); }
// The point's type is kept, so a copied control point stays a control point.
template<class P> constexpr OutlinePoint ToOutlinePoint(const P& p) { return OutlinePoint(p.x, p.y, TypeOf(p)); }

template<class P> constexpr bool SameCoordinates(const P& a, const P& b) { return a.x == b.x && a.y == b.y; }
// Points that share coordinates but differ in type are not the same here, so a closed contour
// whose last point repeats the first only in coordinates keeps its closing segment.
template<class P> constexpr bool SamePoint(const P& a, const P& b) { return SameCoordinates(a, b) && TypeOf(a) == TypeOf(b); }

double Distance(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

template<class P> double SegmentLength(const P& a, const P& b)
    {
    // b.x becomes a double before the subtraction, so integer coordinates far apart cannot
    // overflow.
    return Distance(double(b.x) - a.x, double(b.y) - a.y);
    }

/** v held within lo ... hi; NaN gives lo. */
double Limit(double v, double lo, double hi)
    {
    // !(v > lo) also holds for NaN: Limit(NaN, 0, 5) and Limit(-1, 0, 5) both give 0, and Limit(7,
    // 0, 5) gives 5.
    if (!(v > lo))
        return lo;
    return v > hi ? hi : v;
    }

/** The rounded point, saturating where a caller's distance takes it beyond the 32-bit range. */
OutlinePoint RoundedOnCurve(double x, double y)
    {
    return OutlinePoint(SaturatedRound(x), SaturatedRound(y));
    }

/** The even-odd test of CoordSet::PolygonContains, on the integer points themselves. */
template<class P> bool PolygonContains(const P* p, unsigned n, double x, double y)
    {
    if (n < 3)
        return false;
    bool inside = false;
    double prevX = p[n - 1].x;
    double prevY = p[n - 1].y;
    for (unsigned i = 0; i < n; i++)
        {
        double curX = p[i].x;
        double curY = p[i].y;
        // An edge counts only when its ends lie on opposite sides of the horizontal through (x,
        // y); a vertex exactly at y counts as above.
        if ((prevY < y) != (curY < y))
            {
            // If both ends lie right of x, the ray toward +x crosses the edge. If both lie left,
            // the edge is skipped. A mixed edge is settled by the sign of m against the edge's
            // direction.
            if (prevX >= x && curX > x)
                inside = !inside;
            else if (!(prevX < x && curX <= x))
                {
                double m = (curY - y) * (prevX - x) - (prevY - y) * (curX - x);
                if ((m > 0) == (curY > prevY))
                    inside = !inside;
                }
            }
        prevX = curX;
        prevY = curY;
        }
    return inside;
    }

// Decides the turn at an extreme vertex (the leftmost point, the lowest of ties), where the
// polygon is convex, and falls back on the signed area when that turn is straight. Example: for
// (0,0), (1,0), (0,1), e is (0,0), prev is (0,1) and next is (1,0); cross = 0·(−1) − (−1)·1 = 1,
// so the result is true.
template<class P> bool IsAnticlockwise(const P* p, unsigned n)
    {
    if (n < 3)
        return false;
    unsigned e = 0;
    for (unsigned i = 1; i < n; i++)
        if (p[i].x < p[e].x || (p[i].x == p[e].x && p[i].y < p[e].y))
            e = i;
    unsigned prev = e;
    unsigned next = e;
    for (unsigned step = 1; step < n; step++)
        {
        // Walks backwards from e, wrapping from index 0 to n − 1, to the nearest point with
        // different coordinates; repeats of the extreme point would otherwise give a zero cross
        // product.
        unsigned i = e >= step ? e - step : e + (n - step);
        if (!SameCoordinates(p[i], p[e]))
            {
            prev = i;
            break;
            }
        }
    for (unsigned step = 1; step < n; step++)
        {
        // The same walk forwards, wrapping past n − 1 to 0. When every point coincides, prev and
        // next both stay e, cross is 0 and the area, also 0, gives false.
        unsigned i = step < n - e ? e + step : step - (n - e);
        if (!SameCoordinates(p[i], p[e]))
            {
            next = i;
            break;
            }
        }
    const double ex = double(p[e].x) - p[prev].x;
    const double ey = double(p[e].y) - p[prev].y;
    const double nx = double(p[next].x) - p[prev].x;
    const double ny = double(p[next].y) - p[prev].y;
    const double cross = ex * ny - ey * nx;
    // A straight turn, as with collinear neighbours, leaves the decision to the area.
    if (cross != 0)
        return cross > 0;

    // Twice the signed area. Taking x relative to the extreme point leaves the sum unchanged over a
    // closed loop and keeps the products small.
    double s = 0;
    const double ox = p[e].x;
    double x0 = double(p[n - 1].x) - ox;
    double y0 = p[n - 1].y;
    for (unsigned i = 0; i < n; i++)
        {
        double x1 = double(p[i].x) - ox;
        double y1 = p[i].y;
        s += (y1 - y0) * (x0 + x1);
        x0 = x1;
        y0 = y1;
        }
    return s > 0;
    }

// A 64-bit pair, so the offsets and their products stay exact in PrincipalDirection.
class Vector64
    {
    public:
    int64_t x;
    int64_t y;
    };

/** The integer principal direction; the sums are kept in 64 bits, which cannot overflow after the scaling. */
template<class P> Point PrincipalDirection(const P* p, unsigned n, const Point& centre)
    {
    // r is the largest offset of any point from centre on either axis; it decides how far the
    // offsets are shifted down before they are multiplied.
    int64_t r = 0;
    for (unsigned i = 0; i < n; i++)
        r = std::max({ r, std::abs(int64_t(p[i].x) - centre.x), std::abs(int64_t(p[i].y) - centre.y) });
    // floor(sqrt(n)) is exact in doubles for every 32-bit n.
    const int64_t k = int64_t(std::sqrt(double(n))) + 1;
    int shift = 0;
    // An r above the limit already puts k r r above it; below it the product fits in 64 bits.
    constexpr int64_t KLimit = 46340;
    // Example: n = 16 gives k = 5. r = 100 fails the test, since 5 × 100 × 100 = 50000, and halves
    // to 50; 5 × 50 × 50 = 12500 passes, so shift is 1.
    while (r > KLimit || k * r * r > KLimit)
        {
        r /= 2;
        shift++;
        }

    auto relative = [&](unsigned i) { return Vector64 { int64_t(p[i].x) - centre.x, int64_t(p[i].y) - centre.y }; };
    // The midpoint of the edge from point i to the next, halves truncated toward zero.
    auto midpoint = [&](unsigned i)
        {
        unsigned j = i + 1 == n ? 0 : i + 1;
        Vector64 a = relative(i);
        return Vector64 { a.x + (int64_t(p[j].x) - p[i].x) / 2, a.y + (int64_t(p[j].y) - p[i].y) / 2 };
        };
    auto scaled = [shift](const Vector64& v) { return Vector64 { v.x >> shift, v.y >> shift }; };

    int64_t sxx = 0;
    int64_t syy = 0;
    int64_t q = 0;
    // Each point is weighted by w, the cross product of its offset with the chord between the
    // midpoints of its two edges; the sums are second moments about centre, with q's sign turned.
    for (unsigned i = 0; i < n; i++)
        {
        Vector64 a = scaled(relative(i));
        Vector64 c = scaled(midpoint(i == 0 ? n - 1 : i - 1));
        Vector64 d = scaled(midpoint(i));
        int64_t w = a.x * (d.y - c.y) - a.y * (d.x - c.x);
        sxx += a.x * a.x * w;
        syy += a.y * a.y * w;
        q -= a.x * a.y * w;
        }

    constexpr int64_t KSumLimit = 16383;
    auto outside = [](int64_t v, int64_t limit) { return v < -limit || v > limit; };
    // Shifting all three sums together roughly keeps their ratios, and so the axis. With each sum
    // within ±16383, the square root's argument is at most 4 × 16383² + 4 × 16383² = 2147221512.
    while (outside(sxx, KSumLimit) || outside(syy, KSumLimit) || outside(q, KSumLimit))
        {
        sxx >>= 1;
        syy >>= 1;
        q >>= 1;
        }
    // Below 2^31, where the square root in doubles truncates to the exact integer root.
    const int64_t root = int64_t(std::sqrt(double((sxx - syy) * (sxx - syy) + 4 * q * q)));
    // lambda is the smaller eigenvalue of the matrix with sxx and syy on its diagonal and −q off
    // it; the integer division truncates toward zero.
    const int64_t lambda = (sxx + syy - root) / 2;
    const int64_t o = q + lambda;
    int64_t x = sxx - o;
    int64_t y = syy - o;
    // (x, y) is the sum of two vectors along the axis, (sxx - lambda, -q) and (-q, syy - lambda),
    // which cancel when the axis lies near the diagonal y = -x, and on it would give (0, 1): there
    // the longer of the two is taken alone. Without an axis both are (0, 0).
    const bool first = std::abs(sxx - lambda) >= std::abs(syy - lambda);
    const int64_t fx = first ? sxx - lambda : -q;
    const int64_t fy = first ? -q : syy - lambda;
    // Example: x = 1, y = 0 and f = (100, −100) give 8 < 100, so f replaces the cancelled sum.
    if (8 * std::max(std::abs(x), std::abs(y)) < std::max(std::abs(fx), std::abs(fy)))
        {
        x = fx;
        y = fy;
        }
    else if (x == 0 && y == 0)
        y = 1;
    constexpr int64_t KResultLimit = 2047;
    // Halving both components together roughly keeps the direction while bringing each within
    // ±2047.
    while (outside(x, KResultLimit) || outside(y, KResultLimit))
        {
        x >>= 1;
        y >>= 1;
        }
    return Point(int32_t(x), int32_t(y));
    }

/** The principal axis of the second moments about centre, in doubles (the minor one for a clockwise contour). */
template<class P> Point2<double> PrincipalAxis(const P* p, unsigned n, const Point2<double>& centre)
    {
    auto midpoint = [&](unsigned i)
        {
        unsigned j = i + 1 == n ? 0 : i + 1;
        return ToDouble(p[i]) - centre + (ToDouble(p[j]) - ToDouble(p[i])) * 0.5;
        };
    double sxx = 0;
    double syy = 0;
    double q = 0;
    for (unsigned i = 0; i < n; i++)
        {
        Point2<double> a = ToDouble(p[i]) - centre;
        Point2<double> c = midpoint(i == 0 ? n - 1 : i - 1);
        Point2<double> d = midpoint(i);
        double w = a.x * (d.y - c.y) - a.y * (d.x - c.x);
        sxx += a.x * a.x * w;
        syy += a.y * a.y * w;
        q -= a.x * a.y * w;
        }
    // lambda is the smaller eigenvalue, as in PrincipalDirection but in doubles with no scaling; v
    // is the sum of the two rows of the matrix less lambda.
    const double lambda = (sxx + syy - std::sqrt(4 * q * q + (sxx - syy) * (sxx - syy))) / 2;
    Point2<double> v(sxx - lambda - q, syy - lambda - q);
    // As in PrincipalDirection: near the diagonal y = -x the two halves of v cancel.
    const bool first = std::abs(sxx - lambda) >= std::abs(syy - lambda);
    const Point2<double> f = first ? Point2<double>(sxx - lambda, -q) : Point2<double>(-q, syy - lambda);
    if (8 * std::max(std::abs(v.x), std::abs(v.y)) < std::max(std::abs(f.x), std::abs(f.y)))
        v = f;
    const double length = Distance(v.x, v.y);
    // A zero, NaN or infinite length, as when every point sits at centre, gives the x axis.
    if (!(length > 0) || !std::isfinite(length))
        return Point2<double>(1, 0);
    return Point2<double>(v.x / length, v.y / length);
    }

// NearestSegmentTo's result. position is the segment index plus the fraction of its length up to
// nearest. left is the sign of a cross product against the segment's direction. distanceAlong is
// filled in only on request.
class NearestSegment
    {
    public:
    Point2<double> nearest;
    double distanceAlong = 0;
    bool left = false;
    unsigned segment = 0;
    double position = 0;
    double distance = 0;
    };

template<class P> NearestSegment NearestSegmentTo(const P* p, unsigned n, bool closed, const Point2<double>& q, bool wantAlong)
    {
    // A closed contour whose last point repeats the first has no closing segment of its own.
    const unsigned count = closed && !SamePoint(p[n - 1], p[0]) ? n : n - 1;
    NearestSegment best;
    double bestSquared = 0;
    // Needs n of two or more, which DistanceFromPoint ensures; for a closed contour, segment n − 1
    // runs from the last point back to the first. Ties keep the earlier segment, since only a
    // smaller distance replaces the best.
    for (unsigned k = 0; k < count; k++)
        {
        const P& a = p[k];
        const P& b = p[k + 1 == n ? 0 : k + 1];
        double nx;
        double ny;
        double squared = DistanceSquaredFromLineSegmentToPoint(a.x, a.y, b.x, b.y, q.x, q.y, &nx, &ny);
        if (k == 0 || squared < bestSquared)
            {
            bestSquared = squared;
            best.nearest = Point2<double>(nx, ny);
            best.segment = k;
            }
        }

    const unsigned k = best.segment;
    const P& a = p[k];
    const P& b = p[k + 1 == n ? 0 : k + 1];
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    const double length = Distance(dx, dy);
    const double along = Distance(best.nearest.x - a.x, best.nearest.y - a.y);
    // Example: nearest 4 along segment 2 of length 10 gives position 2.4; a zero-length segment
    // gives its index alone.
    best.position = length == 0 ? k : k + along / length;
    best.left = dx * (q.y - a.y) - dy * (q.x - a.x) > 0;
    best.distance = std::sqrt(bestSquared);
    // The lengths before the nearest segment are summed only once it is known.
    if (wantAlong)
        {
        double total = 0;
        // For the closing segment k is n − 1, so the sum covers every other segment and p[i + 1]
        // stays within the array.
        for (unsigned i = 0; i < k; i++)
            total += SegmentLength(p[i], p[i + 1]);
        best.distanceAlong = total + along;
        }
    return best;
    }

/**
The segments of a contour as IntersectionType visits them: the closing segment first when the
contour is closed and its last point differs from its first, then from each point to the next.
*/
template<class P> class SegmentList
    {
    public:
    // Needs n of at least one. With a closing segment, Count is n and segment s runs from p[s − 1]
    // to p[s], with segment 0 wrapping from the last point.
    SegmentList(const P* points, unsigned n, bool closed):
        m_points(points), m_n(n), m_closing(closed && !SamePoint(points[n - 1], points[0])), m_count(n - 1 + (m_closing ? 1 : 0))
        {
        }

    unsigned Count() const { return m_count; }
    void Get(unsigned s, Point2<double>& start, Point2<double>& end) const
        {
        // Example: n = 3 with a closing segment gives segments (p2, p0), (p0, p1), (p1, p2).
        if (m_closing)
            {
            start = ToDouble(m_points[s == 0 ? m_n - 1 : s - 1]);
            end = ToDouble(m_points[s == 0 ? 0 : s]);
            }
        else
            {
            start = ToDouble(m_points[s]);
            end = ToDouble(m_points[s + 1]);
            }
        }

    private:
    const P* m_points;
    unsigned m_n;
    bool m_closing;
    unsigned m_count;
    };

// Defaults to apart, at the largest distance with nearest points at DBL_MAX, which RelationBetween
// returns unchanged for an empty contour.
class Relation
    {
    public:
    PathIntersectionType type = PathIntersectionType::KApart;
    double distance = DBL_MAX;
    Point2<double> nearest { DBL_MAX, DBL_MAX };
    Point2<double> otherNearest { DBL_MAX, DBL_MAX };
    };

/** Steps 5 to 7 of the relation of two contours of two points or more. */
template<class PA, class PB> Relation RelationOf(const PA* a, unsigned na, bool closedA, const PB* b, unsigned nb, bool closedB)
    {
    Relation result;
    SegmentList<PA> segmentsA(a, na, closedA);
    SegmentList<PB> segmentsB(b, nb, closedB);
    double best = DBL_MAX;
    bool found = false;
    // Every pair of segments is measured. The first pair always sets best, so best ends as the
    // least squared distance over all pairs.
    for (unsigned i = 0; i < segmentsA.Count(); i++)
        {
        Point2<double> a1;
        Point2<double> a2;
        segmentsA.Get(i, a1, a2);
        for (unsigned j = 0; j < segmentsB.Count(); j++)
            {
            Point2<double> b1;
            Point2<double> b2;
            segmentsB.Get(j, b1, b2);
            Point2<double> nearA;
            Point2<double> nearB;
            double squared = DistanceSquaredBetweenLineSegments(a1, a2, b1, b2, &nearA, &nearB, nullptr);
            if (!found || squared < best)
                {
                found = true;
                best = squared;
                result.nearest = nearA;
                result.otherNearest = nearB;
                // A pair that touches or crosses ends the search at once, with that pair's nearest
                // points.
                if (squared == 0)
                    {
                    result.type = PathIntersectionType::KCrossing;
                    result.distance = 0;
                    return result;
                    }
                }
            }
        }

    // No segments meet here, so one contour lies wholly inside the other or they are apart;
    // testing one point of the other contour settles which.
    if (closedA && PolygonContains(a, na, b[0].x, b[0].y))
        {
        result.type = PathIntersectionType::KContainsOther;
        result.distance = 0;
        result.nearest = result.otherNearest = ToDouble(b[0]);
        return result;
        }
    if (closedB && PolygonContains(b, nb, a[0].x, a[0].y))
        {
        result.type = PathIntersectionType::KInsideOther;
        result.distance = 0;
        result.nearest = result.otherNearest = ToDouble(a[0]);
        return result;
        }
    result.type = PathIntersectionType::KApart;
    result.distance = std::sqrt(best);
    return result;
    }

/** The relation of receiver to other; apart at the largest distance when either is empty. */
Relation RelationBetween(const MContour& receiver, const MContour& other)
    {
    // Only the first contour of each MContour is compared.
    ContourView a = receiver.ContourByIndex(0);
    ContourView b = other.ContourByIndex(0);
    const unsigned na = a.Points();
    const unsigned nb = b.Points();
    Relation result;
    if (na == 0 || nb == 0)
        return result;
    auto first = [](const ContourView& view) { return WithPoints(view, [](auto* p, unsigned) { return ToDouble(p[0]); }); };
    // A contour compared with itself counts as crossing at its first point, without measuring
    // segment pairs.
    if (&receiver == &other)
        {
        result.type = PathIntersectionType::KCrossing;
        result.distance = 0;
        result.nearest = result.otherNearest = first(a);
        return result;
        }
    // A single point is measured with DistanceFromPoint, which gives 0 for a point inside a closed
    // contour, so 0 reads as inside rather than crossing. When both have one point this branch
    // runs, and the type is KInsideOther when they coincide.
    if (na == 1)
        {
        result.nearest = first(a);
        result.distance = other.DistanceFromPoint(result.nearest, &result.otherNearest, nullptr, nullptr, nullptr, nullptr, false);
        result.type = result.distance == 0 ? PathIntersectionType::KInsideOther : PathIntersectionType::KApart;
        return result;
        }
    if (nb == 1)
        {
        result.otherNearest = first(b);
        result.distance = receiver.DistanceFromPoint(result.otherNearest, &result.nearest, nullptr, nullptr, nullptr, nullptr, false);
        result.type = result.distance == 0 ? PathIntersectionType::KContainsOther : PathIntersectionType::KApart;
        return result;
        }
    const bool closedA = a.Closed();
    const bool closedB = b.Closed();
    // The nested WithPoints hands RelationOf both point arrays, whatever the point type of each.
    return WithPoints(a, [&](auto* pa, unsigned)
        {
        return WithPoints(b, [&](auto* pb, unsigned) { return RelationOf(pa, na, closedA, pb, nb, closedB); });
        });
    }

} // namespace

// The line-crossing traverser.

void TLineIntersectionTraverser::MoveTo(const Point& p) noexcept
    {
    // m_start is kept for Close, which draws the closing segment back to it.
    m_start = p;
    m_previous = p;
    m_started = true;
    }

void TLineIntersectionTraverser::LineTo(const Point& p)
    {
    Point crossing;
    // A crossing is kept only when it lies on the walked segment; m_previous is stored with it as
    // that segment's start, which GetLongestLineIntersection uses to tell the side the contour
    // came from.
    if (LineIntersection(crossing, m_a, m_b, m_previous, p, nullptr) == 0 && LineSegmentContainsPoint(m_previous, p, crossing))
        {
        // The same crossing found by two consecutive segments, as at a shared end point on the
        // line, is kept once.
        if (m_intersections.empty() || m_intersections.back().crossing != crossing)
            m_intersections.push_back(TIntersection { crossing, m_previous });
        }
    m_previous = p;
    }

void TLineIntersectionTraverser::QuadraticTo(const Point& control, const Point& end)
    {
    // Curves are followed along their control polygons, so crossings are found with the lines
    // through the control points.
    LineTo(control);
    LineTo(end);
    }

void TLineIntersectionTraverser::CubicTo(const Point& control1, const Point& control2, const Point& end)
    {
    LineTo(control1);
    LineTo(control2);
    LineTo(end);
    }

void TLineIntersectionTraverser::Close()
    {
    // Without a MoveTo there is no start to close back to.
    if (m_started)
        LineTo(m_start);
    }

void TLineIntersectionTraverser::SortIntersections()
    {
    // Sorting by x, then y, orders the crossings along the line when it is not vertical, and along
    // y when it is; stable_sort keeps equal crossings in walk order.
    std::stable_sort(m_intersections.begin(), m_intersections.end(), [](const TIntersection& a, const TIntersection& b)
        {
        return a.crossing.x < b.crossing.x || (a.crossing.x == b.crossing.x && a.crossing.y < b.crossing.y);
        });
    }

// Positions, orientation and axes.

OutlinePoint MContour::FractionalPoint(double position) const
    {
    ContourView view = ContourByIndex(0);
    const unsigned n = view.Points();
    if (n == 0)
        return OutlinePoint();
    // Positions outside the contour are held at its ends rather than read beyond the array.
    position = Limit(position, 0, double(n - 1));
    // Example: position 2.25 gives i = 2 and f = 0.25, the rounded point a quarter of the way from
    // p[2] to p[3]. Position n − 1 gives f = 0, so p[i + 1] is never read past the end.
    const unsigned i = unsigned(position);
    const double f = position - i;
    return WithPoints(view, [i, f](auto* p, unsigned)
        {
        if (f == 0)
            return ToOutlinePoint(p[i]);
        const auto& a = p[i];
        const auto& b = p[i + 1];
        return OutlinePoint(Round(a.x + f * (double(b.x) - a.x)), Round(a.y + f * (double(b.y) - a.y)));
        });
    }

bool MContour::IsGridOrientedRectangle(Rect* rect) const
    {
    ContourView view = ContourByIndex(0);
    if (!view.Closed())
        return false;
    return WithPoints(view, [rect](auto* p, unsigned n)
        {
        // Accepts four points, or five whose last repeats the first with the same type.
        if (n != 4 && !(n == 5 && SamePoint(p[4], p[0])))
            return false;
        // The edges must alternate vertical and horizontal, in either order; the rectangle is then
        // spanned by the opposite corners p[0] and p[2].
        bool firstVertical = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
        bool firstHorizontal = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
        if (!firstVertical && !firstHorizontal)
            return false;
        if (rect)
            *rect = Rect(std::min(p[0].x, p[2].x), std::min(p[0].y, p[2].y), std::max(p[0].x, p[2].x), std::max(p[0].y, p[2].y));
        return true;
        });
    }

bool MContour::Anticlockwise() const
    {
    // The closed flag is not consulted here; fewer than three points give false.
    return WithPoints(ContourByIndex(0), [](auto* p, unsigned n) { return IsAnticlockwise(p, n); });
    }

PolygonOrientation MContour::Orientation() const
    {
    ContourView view = ContourByIndex(0);
    if (!view.Closed() || view.Points() <= 2)
        return PolygonOrientation::KUnoriented;
    return Anticlockwise() ? PolygonOrientation::KAnticlockwise : PolygonOrientation::KClockwise;
    }

HalvorineCore::Point MContour::Orientation(const HalvorineCore::Point& centre) const
    {
    return WithPoints(ContourByIndex(0), [&centre](auto* p, unsigned n) { return PrincipalDirection(p, n, centre); });
    }

void MContour::GetPrincipalAxis(Point2<double>& centre, Point2<double>& axis) const
    {
    centre = CenterOfGravity();
    axis = Point2<double>(1, 0);
    ContourView view = ContourByIndex(0);
    // Two points or fewer keep the x axis.
    if (view.Points() <= 2)
        return;
    axis = WithPoints(view, [&centre](auto* p, unsigned n) { return PrincipalAxis(p, n, centre); });
    // A clockwise contour's sums change sign, which turns the major axis into the minor one.
    if (!Anticlockwise())
        axis = Point2<double>(-axis.y, axis.x);
    }

void MContour::GetLongestLineIntersection(const HalvorineCore::Point& a, const HalvorineCore::Point& b,
                                          HalvorineCore::Point& start, HalvorineCore::Point& end, const Rect& clip) const
    {
    ContourView view = ContourByIndex(0);
    TLineIntersectionTraverser traverser(a, b);
    // Rect::Largest() stands for no clip, so Traverse then gets null.
    view.Traverse(traverser, clip == Rect::Largest() ? nullptr : &clip);
    if (view.Closed())
        traverser.Close();
    traverser.SortIntersections();
    const std::vector<TLineIntersectionTraverser::TIntersection>& records = traverser.Intersections();
    const size_t count = records.size();
    // With fewer than two crossings there is no stretch, and both ends are set to a.
    if (count < 2)
        {
        start = end = a;
        return;
        }

    // With a at the origin and the line along +x, the sign of y of a crossed segment's start tells
    // from which side the contour came. Rounded to integers, a start on the line counts as on it.
    AffineTransform transform(1, 0, 0, 1, -double(a.x), -double(a.y));
    transform.Rotate(std::atan2(-(double(b.y) - a.y), double(b.x) - a.x));
    auto sideOf = [&](size_t k)
        {
        HalvorineCore::Point s = records[k].segmentStart;
        transform.Transform(s);
        return s.y > 0 ? 1 : s.y < 0 ? -1 : 0;
        };

    double best = 0;
    // The >= test lets a later stretch of equal length replace an earlier one, and lets measure(k,
    // k) record a single crossing while best is still 0.
    auto measure = [&](size_t j, size_t k)
        {
        const HalvorineCore::Point& cj = records[j].crossing;
        const HalvorineCore::Point& ck = records[k].crossing;
        double length = Distance(double(cj.x) - ck.x, double(cj.y) - ck.y);
        if (length >= best)
            {
            start = cj;
            end = ck;
            best = length;
            }
        };

    // Two crossings are taken as one stretch, whatever their sides.
    if (count == 2)
        {
        measure(0, 1);
        return;
        }

    // A two-state walk: a stretch opens at a crossing and closes at a later one from the other side.
    const int s0 = sideOf(0);
    const int s1 = sideOf(1);
    bool open;
    bool side;
    size_t openIndex = 0;
    // The first two crossings set the starting state. If the second starts on the line, the first
    // decides alone. If they come from opposite sides, they form a stretch when the first is off
    // the line, or open one at crossing 0 on the second's side when it is on the line. Otherwise a
    // stretch opens at crossing 0 unless that crossing is on the line.
    if (s1 == 0)
        {
        side = s0 > 0;
        open = s0 != 0;
        }
    else if ((s0 > 0) != (s1 > 0))
        {
        if (s0 != 0)
            {
            measure(0, 1);
            open = false;
            }
        else
            open = true;
        side = s1 > 0;
        }
    else
        {
        side = s0 > 0;
        open = s0 != 0;
        }

    for (size_t k = 2; k < count; k++)
        {
        const bool last = k + 1 == count;
        const int sk = sideOf(k);
        // Crossings whose segment starts on the line are skipped, except the last, which always
        // ends the walk.
        if (sk == 0 && !last)
            continue;
        // A crossing from the open stretch's side does not end the stretch, so the stretch keeps
        // its first crossing.
        if ((sk > 0) == side && !last)
            {
            if (!open)
                openIndex = k;
            }
        else if (open)
            {
            // A crossing from the other side, or the last crossing, closes the open stretch and is
            // measured against its opening crossing.
            measure(openIndex, k);
            open = false;
            side = sk > 0;
            }
        else
            {
            openIndex = k;
            // The last crossing with nothing open is measured against itself, which sets start and
            // end only while best is still 0.
            if (last)
                measure(k, k);
            else
                {
                open = true;
                side = sk > 0;
                }
            }
        }
    }

// Measures along the contour.

void MContour::GetAngles(double distance, double& startAngle, double& endAngle) const
    {
    startAngle = 0;
    endAngle = 0;
    ContourView view = ContourByIndex(0);
    // A distance of zero or less, a NaN distance, or fewer than two points leaves both angles 0.
    if (!(distance > 0) || view.Points() < 2)
        return;
    const OutlinePoint first = WithPoints(view, [](auto* p, unsigned) { return ToOutlinePoint(p[0]); });
    const OutlinePoint last = WithPoints(view, [](auto* p, unsigned n) { return ToOutlinePoint(p[n - 1]); });
    // atan2 of two zeros may give pi (for -0 as x); coinciding points give 0.
    auto angle = [](const Point2<double>& from, const Point2<double>& to)
        {
        return from == to ? 0.0 : std::atan2(to.y - from.y, to.x - from.x);
        };
    startAngle = angle(ToDouble(first), PointAtLength(distance, 0));
    // The end angle points from the last point back to the point distance before the end. Example:
    // length 50 and distance 10 use the points at 10 and at 40.
    endAngle = angle(ToDouble(last), PointAtLength(Length() - distance, 0));
    }

Point2<double> MContour::PointAtLength(double distance, double offset, int* segment) const
    {
    ContourView view = ContourByIndex(0);
    return WithPoints(view, [&](auto* p, unsigned n)
        {
        if (n == 0)
            {
            if (segment)
                *segment = -1;
            return Point2<double>();
            }
        if (!(distance > 0) || n == 1)
            {
            if (segment)
                *segment = n == 1 ? -1 : 0;
            // A distance of zero or less, a NaN distance, or a single point gives the first point
            // with the offset added to y alone.
            return Point2<double>(p[0].x, p[0].y + offset);
            }
        // total is the length up to p[i], over is how far p[i] lies past the wanted distance, and
        // t is the fraction of the segment to step back from p[i]. Example: segments of length 3
        // and 4 with distance 5 pass the first (over = −2) and stop in the second with over = 2
        // and t = 0.5, its midpoint, segment 1.
        double total = 0;
        for (unsigned i = 1; i < n; i++)
            {
            const double dx = double(p[i].x) - p[i - 1].x;
            const double dy = double(p[i].y) - p[i - 1].y;
            const double length = Distance(dx, dy);
            total += length;
            double over = total - distance;
            // Distances beyond the end give the end point.
            if (i + 1 == n && !(over >= 0))
                over = 0;
            if (!(over >= 0))
                continue;
            if (segment)
                *segment = int(i - 1);
            const double t = length == 0 ? 1 : over / length;
            Point2<double> point(p[i].x - t * dx, p[i].y - t * dy);
            if (offset != 0)
                {
                // The offset goes along (−dy, dx), the segment's direction turned by a right angle
                // and scaled to length offset; a zero-length segment has dx = dy = 0 and adds
                // nothing.
                const double scale = length == 0 ? 1 : offset / length;
                point += Point2<double>(-dy * scale, dx * scale);
                }
            return point;
            }
        return Point2<double>();   // not reached: the last segment always holds the point
        });
    }

bool MContour::Contains(double x, double y) const
    {
    // An even-odd test on the stored points, whether or not the contour is marked closed.
    return WithPoints(ContourByIndex(0), [x, y](auto* p, unsigned n) { return PolygonContains(p, n, x, y); });
    }

// Sub-contours.

Contour MContour::TruncatedContour(double startLength, double endLength) const
    {
    Contour result;
    WithPoints(ContourByIndex(0), [&](auto* p, unsigned n)
        {
        if (n < 2)
            return;
        unsigned i = 0;
        double a = startLength;
        // Whole segments are dropped from the start while the remaining startLength reaches their
        // length; a keeps what is left inside segment i. Example: segments of 5, 5, 5 with
        // startLength 7 stop at i = 1 with a = 2.
        while (i < n - 1 && a > 0)
            {
            double length = SegmentLength(p[i], p[i + 1]);
            if (length > a)
                break;
            a -= length;
            i++;
            }
        unsigned j = n - 1;
        double b = endLength;
        // The same walk from the end, stopping at i so that the two walks never pass each other.
        while (j > i && b > 0)
            {
            double length = SegmentLength(p[j], p[j - 1]);
            if (length > b)
                break;
            b -= length;
            j--;
            }
        // When the lengths use up the contour, both ends land on one point, which is kept twice so
        // that the result has two points.
        if (j == i)
            {
            result.AppendPoint(ToOutlinePoint(p[i]));
            result.AppendPointEvenIfSame(ToOutlinePoint(p[i]));
            return;
            }
        // A negative length extends the contour along its end segment; far enough it saturates.
        double x;
        double y;
        GetLineTangent(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, a, x, y);
        result.AppendPointEvenIfSame(RoundedOnCurve(x, y));
        // Points strictly between i and j are copied with their types.
        for (unsigned k = i + 1; k < j; k++)
            result.AppendPoint(ToOutlinePoint(p[k]));
        GetLineTangent(p[j].x, p[j].y, p[j - 1].x, p[j - 1].y, b, x, y);
        // The end point is forced in even when it rounds onto the point before it.
        result.AppendPointEvenIfSame(RoundedOnCurve(x, y));
        });
    return result;
    }

Contour MContour::SubContourBetweenFractionalPoints(double start, double end) const
    {
    ContourView view = ContourByIndex(0);
    const unsigned n = view.Points();
    // An empty contour, or a range covering the whole contour, returns a copy that keeps the
    // closed flag.
    if (n == 0 || (start <= 0 && end >= double(n - 1)))
        {
        Contour copy(view.Closed());
        copy.AppendContour(view);
        return copy;
        }

    Contour result;
    const double last = double(n - 1);
    const double s = Limit(start, 0, last);
    // The end is held within the contour as well, so that it is never read beyond its ends and the
    // walk below always reaches it.
    const double e = Limit(end, 0, last);
    result.AppendPoint(FractionalPoint(s));
    double c = s;
    // The walk steps to each whole position after s and stops at e. Example: s = 1.5 and e = 3.2
    // give the points at 1.5, 2, 3 and 3.2. When s is not below e, the first step is clamped to e,
    // so only the two ends are appended.
    do
        {
        double next = c != std::floor(c) ? std::ceil(c) : c + 1;
        next = std::min(next, e);
        result.AppendPoint(FractionalPoint(next));
        c = next;
        }
    while (c != e);
    // If the appends left a single point, a second copy built from its coordinates alone makes
    // two.
    if (result.Points() == 1)
        {
        OutlinePoint only = result.Point(0);
        result.AppendPointEvenIfSame(OutlinePoint(only.x, only.y));
        }
    return result;
    }

Contour MContour::SubContourBetweenNearestPoints(const Point2<double>* start, const Point2<double>* end) const
    {
    ContourView view = ContourByIndex(0);
    const unsigned n = view.Points();
    if ((!start && !end) || n == 0)
        {
        Contour copy(view.Closed());
        copy.AppendContour(view);
        return copy;
        }
    // A missing start or end stands for the contour's own start or end. The positions come from
    // DistanceFromPoint with toEdge false, so a point inside a closed contour gets position 0.
    double s = 0;
    double e = double(n - 1);
    if (start)
        DistanceFromPoint(*start, nullptr, nullptr, nullptr, nullptr, &s, false);
    if (end)
        DistanceFromPoint(*end, nullptr, nullptr, nullptr, nullptr, &e, false);
    return SubContourBetweenFractionalPoints(s, e);
    }

// Distances and relations.

double MContour::DistanceFromPoint(const Point2<double>& p, Point2<double>* nearest, double* distanceAlong, bool* left,
                                   unsigned* segment, double* position, bool toEdge) const
    {
    // left is cleared first, so every early return leaves it false.
    if (left)
        *left = false;
    ContourView view = ContourByIndex(0);
    const unsigned n = view.Points();
    if (n < 2)
        {
        Point2<double> q(DBL_MAX, DBL_MAX);
        double result = DBL_MAX;
        if (n == 1)
            {
            q = WithPoints(view, [](auto* points, unsigned) { return ToDouble(points[0]); });
            result = Distance(p.x - q.x, p.y - q.y);
            }
        if (nearest)
            *nearest = q;
        if (distanceAlong)
            *distanceAlong = n == 1 ? 0 : DBL_MAX;
        if (segment)
            *segment = KNoSegment;
        if (position)
            *position = 0;
        return result;
        }

    const bool closed = view.Closed();
    // With toEdge false, a point inside a closed contour of three points or more is at distance 0
    // and is its own nearest point; toEdge true measures to the edge instead.
    const bool inside = !toEdge && closed && n > 2 && Contains(p.x, p.y);
    if (inside)
        {
        if (nearest)
            *nearest = p;
        if (distanceAlong)
            *distanceAlong = 0;
        if (segment)
            *segment = 0;
        if (position)
            *position = 0;
        return 0;
        }

    NearestSegment best = WithPoints(view, [&](auto* points, unsigned count)
        {
        return NearestSegmentTo(points, count, closed, p, distanceAlong != nullptr);
        });
    if (nearest)
        *nearest = best.nearest;
    if (distanceAlong)
        *distanceAlong = best.distanceAlong;
    if (left)
        *left = best.left;
    if (segment)
        *segment = best.segment;
    if (position)
        *position = best.position;
    return best.distance;
    }

bool MContour::MayIntersect(const Rect& rect) const
    {
    ContourView view = ContourByIndex(0);
    const bool closed = view.Closed();
    return WithPoints(view, [&rect, closed](auto* p, unsigned n)
        {
        // Only bounding rectangles are compared, so this test can answer true where Intersects
        // answers false.
        if (n == 0)
            return false;
        // A single point uses rect's own Contains.
        if (n == 1)
            return rect.Contains(PlainPoint(p[0]));
        if (closed)
            {
            // The points' bounds overlap rect when these four each hold for some point.
            bool xFromMin = false;
            bool xBelowMax = false;
            bool yFromMin = false;
            bool yBelowMax = false;
            for (unsigned i = 0; i < n; i++)
                {
                xFromMin = xFromMin || p[i].x >= rect.min.x;
                xBelowMax = xBelowMax || p[i].x < rect.max.x;
                yFromMin = yFromMin || p[i].y >= rect.min.y;
                yBelowMax = yBelowMax || p[i].y < rect.max.y;
                if (xFromMin && xBelowMax && yFromMin && yBelowMax)
                    return true;
                }
            return false;
            }
        // A segment's bounding rectangle reaches one past its larger coordinates, so it meets rect
        // when its smaller coordinates lie below rect's max and rect's min is at most its larger ones.
        for (unsigned i = 1; i < n; i++)
            {
            const auto& a = p[i - 1];
            const auto& b = p[i];
            if (std::min(a.x, b.x) < rect.max.x && rect.min.x <= std::max(a.x, b.x) &&
                std::min(a.y, b.y) < rect.max.y && rect.min.y <= std::max(a.y, b.y))
                return true;
            }
        return false;
        });
    }

bool MContour::Intersects(const Rect& rect) const
    {
    ContourView view = ContourByIndex(0);
    const bool closed = view.Closed();
    return WithPoints(view, [&rect, closed](auto* p, unsigned n)
        {
        // Points are tested first with rect's Contains, then every edge, including the closing
        // edge of a closed contour.
        for (unsigned i = 0; i < n; i++)
            if (rect.Contains(PlainPoint(p[i])))
                return true;
        if (n < 2)
            return false;
        if (closed && rect.Intersects(PlainPoint(p[n - 1]), PlainPoint(p[0]), nullptr, nullptr))
            return true;
        for (unsigned i = 1; i < n; i++)
            if (rect.Intersects(PlainPoint(p[i - 1]), PlainPoint(p[i]), nullptr, nullptr))
                return true;
        // No edge meets the rectangle: it lies wholly inside a closed contour or wholly outside.
        return closed && PolygonContains(p, n, rect.min.x, rect.min.y);
        });
    }

PathIntersectionType MContour::IntersectionType(const MContour& other, double* distance, Point2<double>* nearest,
                                                Point2<double>* otherNearest) const
    {
    // The three wrappers below all read this one result of RelationBetween; null out-pointers are
    // skipped.
    const Relation result = RelationBetween(*this, other);
    if (distance)
        *distance = result.distance;
    if (nearest)
        *nearest = result.nearest;
    if (otherNearest)
        *otherNearest = result.otherNearest;
    return result.type;
    }

IntersectionResult MContour::IntersectionInfo(const MContour& other) const
    {
    IntersectionResult result;
    result.type = IntersectionType(other, &result.distance, &result.nearest, &result.otherNearest);
    return result;
    }

double MContour::DistanceFrom(const MContour& other, Point2<double>* nearest, Point2<double>* otherNearest,
                              PathIntersectionType* type) const
    {
    double distance = 0;
    PathIntersectionType relation = IntersectionType(other, &distance, nearest, otherNearest);
    if (type)
        *type = relation;
    return distance;
    }

} // namespace HalvorineCore
