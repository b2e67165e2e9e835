/*
 * Tests that clip contours to a rectangle through ClippedContour and AppendClippedContour, and
 * that drive TClosedContourClipTraverser directly. Fixed cases check exact output points, point
 * types and piece counts for closed and open contours, including rectangles with no width, height
 * or area. Randomized rounds with fixed seeds compare the output against reference results: areas
 * for closed contours and lengths for open ones. The reference areas come from ReferenceClip
 * applied to the polygon or to a 1024-step flattening, and the output's area comes from
 * AreaTraverser, which integrates curves exactly. Tolerances scale with the output's control
 * polygon length, which bounds how much rounding to integer coordinates can move the result.
 */
#include "geometry/contour_clip.h"

#include "geometry/traverse.h"
#include "support/contours.h"
#include "support/reference_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using PointD = Point2<double>;
using PolygonD = std::vector<PointD>;

// Formats points for failure messages: an on-curve point prints plain, a quadratic control gets "
// q" and any other type gets " c".
std::string Describe(const std::vector<OutlinePoint>& points)
    {
    std::string s;
    for (const OutlinePoint& p: points)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + (p.type == KOn ? "" : p.type == KQuad ? " q" : " c") + ") ";
    return s;
    }

// Counts points on all four edges, max edges included, as inside, because clipped output puts
// points exactly on r.max.x and r.max.y.
bool WithinClosed(const Rect& r, const OutlinePoint& p)
    {
    return r.min.x <= p.x && p.x <= r.max.x && r.min.y <= p.y && p.y <= r.max.y;
    }

// The z component of the 2D cross product; summed over consecutive vertices it gives twice the
// signed polygon area (the shoelace formula).
double Cross(const PointD& a, const PointD& b)
    {
    return a.x * b.y - a.y * b.x;
    }

/**
Twice the signed area enclosed by a walked closed contour, exact for curves: the integral of
x dy - y dx along each piece, a cubic's in closed form, a quadratic raised to a cubic.
*/
class AreaTraverser
    {
    public:
    // Only moves the current point and adds no area.
    void MoveTo(const Point& p) { m_current = PointD(p); }
    void LineTo(const Point& p)
        {
        const PointD e(p);
        // The shoelace term for a straight edge from the current point to e.
        m_twiceArea += Cross(m_current, e);
        m_current = e;
        }
    void QuadraticTo(const Point& control, const Point& end)
        {
        const PointD k(control);
        const PointD e(end);
        // Degree elevation: an equivalent cubic has its controls two thirds of the way from each
        // end toward k. For example, start (0,0), k (3,3) and end (6,0) give controls (2,2) and
        // (4,2).
        CubicTo(m_current + (k - m_current) * (2.0 / 3), e + (k - e) * (2.0 / 3), e);
        }
    void CubicTo(const Point& control1, const Point& control2, const Point& end)
        {
        CubicTo(PointD(control1), PointD(control2), PointD(end));
        }
    // The sign follows the walking direction, positive when the contour turns from the x axis
    // toward the y axis.
    double Area() const { return m_twiceArea / 2; }

    private:
    void CubicTo(const PointD& p1, const PointD& p2, const PointD& p3)
        {
        const PointD p0 = m_current;
        // The closed-form integral of x dy - y dx over a cubic Bézier. For a straight cubic with
        // controls at the thirds of p0 to p3, the six terms sum to 10 * Cross(p0, p3), so the
        // result equals LineTo's Cross(p0, p3).
        m_twiceArea += (6 * Cross(p0, p1) + 3 * Cross(p0, p2) + Cross(p0, p3) + 3 * Cross(p1, p2) + 3 * Cross(p1, p3) +
                        6 * Cross(p2, p3)) / 10;
        m_current = p3;
        }

    // The end of the last piece, which is the start of the next; both CubicTo overloads read it
    // before they advance it.
    PointD m_current;
    double m_twiceArea = 0;
    };

// Sums the pieces that Traverse reports for the view's points, so implied on-curve points and
// curves are handled the same way as in the code under test.
double ExactArea(const ContourView& view)
    {
    AreaTraverser area;
    Traverse(area, view.OutlinePointData(), view.Points(), true);
    return area.Area();
    }

/** Flattens by evaluating each curve at evenly spaced parameters. */
class UniformFlattener
    {
    public:
    // m_steps is the number of points emitted per curve; a larger value gives a closer reference
    // polygon.
    explicit UniformFlattener(int steps): m_steps(steps) { }
    void MoveTo(const Point& p) { m_points.emplace_back(p); }
    void LineTo(const Point& p) { m_points.emplace_back(p); }
    void QuadraticTo(const Point& control, const Point& end)
        {
        // Starts from the last emitted point, so MoveTo must come before any curve.
        const PointD s = m_points.back();
        const PointD k(control);
        const PointD e(end);
        // Runs from t = 1/steps to t = 1, so the curve's end is emitted and its start is not
        // emitted twice.
        for (int i = 1; i <= m_steps; i++)
            {
            const double t = double(i) / m_steps;
            const double u = 1 - t;
            // The quadratic Bernstein form (1-t)^2 s + 2(1-t)t k + t^2 e.
            m_points.push_back(s * (u * u) + k * (2 * u * t) + e * (t * t));
            }
        }
    void CubicTo(const Point& control1, const Point& control2, const Point& end)
        {
        const PointD s = m_points.back();
        const PointD k1(control1);
        const PointD k2(control2);
        const PointD e(end);
        for (int i = 1; i <= m_steps; i++)
            {
            const double t = double(i) / m_steps;
            const double u = 1 - t;
            // The cubic Bernstein form with weights u^3, 3u^2t, 3ut^2 and t^3.
            m_points.push_back(s * (u * u * u) + k1 * (3 * u * u * t) + k2 * (3 * u * t * t) + e * (t * t * t));
            }
        }
    const PolygonD& Points() const { return m_points; }

    private:
    int m_steps;
    PolygonD m_points;
    };

// The perimeter of the closed polygon through every point, control points included; the modulo
// joins the last point back to the first. An empty vector gives 0 without dividing by zero.
double ControlPolygonLength(const std::vector<OutlinePoint>& points)
    {
    double length = 0;
    for (size_t i = 0; i < points.size(); i++)
        {
        const OutlinePoint& a = points[i];
        const OutlinePoint& b = points[(i + 1) % points.size()];
        length += std::hypot(double(a.x) - b.x, double(a.y) - b.y);
        }
    return length;
    }

/** A well-formed contour of lines, quadratics (some with implied on-curve points) and cubics. */
Contour RandomContour(std::mt19937& random, bool closed, bool curves)
    {
    // Ranges wider than RandomRect's 0 to 1001, so most contours cross some edge of the clip.
    std::uniform_int_distribution<int32_t> coordinate(-500, 1500);
    // Kind 0 adds a line only; with curves false, every segment is a line.
    std::uniform_int_distribution<int> kind(0, curves ? 3 : 0);
    std::uniform_int_distribution<int> segments(2, 12);
    auto point = [&](PointType type) { return OutlinePoint(coordinate(random), coordinate(random), type); };
    Contour contour(closed);
    // Every contour starts on-curve.
    contour.AppendPointEvenIfSame(point(KOn));
    const int count = segments(random);
    for (int i = 0; i < count; i++)
        {
        switch (kind(random))
            {
            case 1:
                contour.AppendPointEvenIfSame(point(KQuad));
                break;
            // Two quadratic controls in a row leave their shared on-curve point implied.
            case 2:
                contour.AppendPointEvenIfSame(point(KQuad));
                contour.AppendPointEvenIfSame(point(KQuad));
                break;
            case 3:
                {
                // Control points level with each other make bumps, which are not monotonic.
                const OutlinePoint k1 = point(KCubic);
                OutlinePoint k2 = point(KCubic);
                // The pattern depends on i % 3: 1 gives the two cubic controls the same y, 2 gives
                // them the same x, and 0 leaves them free.
                if (i % 3 == 1)
                    k2.y = k1.y;
                else if (i % 3 == 2)
                    k2.x = k1.x;
                contour.AppendPointEvenIfSame(k1);
                contour.AppendPointEvenIfSame(k2);
                break;
                }
            default:
                break;
            }
        // A closed contour may end on control points: its last curve runs back to the start.
        if (!(closed && i == count - 1 && contour.PointVector().back().type != KOn))
            contour.AppendPointEvenIfSame(point(KOn));
        }
    return contour;
    }

Rect RandomRect(std::mt19937& random)
    {
    // Picks two x and two y values and orders them, so min never exceeds max.
    std::uniform_int_distribution<int32_t> coordinate(0, 1000);
    int32_t x0 = coordinate(random), x1 = coordinate(random), y0 = coordinate(random), y1 = coordinate(random);
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    // Adds 1 to each max, so every random rectangle has a width and height of at least 1.
    return Rect(x0, y0, x1 + 1, y1 + 1);
    }

/** The length of a segment's part within the closed rectangle, by parametric clipping against each edge. */
double ReferenceClippedLength(const PointD& a, const PointD& b, const Rect& r)
    {
    // The kept part of the segment is a + t d for t in [t0, t1], narrowed edge by edge in the
    // Liang-Barsky manner.
    double t0 = 0;
    double t1 = 1;
    const PointD d = b - a;
    const double starts[2] = { a.x, a.y };
    const double deltas[2] = { d.x, d.y };
    const double lows[2] = { double(r.min.x), double(r.min.y) };
    const double highs[2] = { double(r.max.x), double(r.max.y) };
    for (int axis = 0; axis < 2; axis++)
        {
        // A segment parallel to this axis lies wholly inside or wholly outside this slab.
        if (deltas[axis] == 0)
            {
            if (starts[axis] < lows[axis] || starts[axis] > highs[axis])
                return 0;
            continue;
            }
        // The parameters where the line meets the low and high bounds; a negative delta reverses
        // their order, hence the swap.
        double ta = (lows[axis] - starts[axis]) / deltas[axis];
        double tb = (highs[axis] - starts[axis]) / deltas[axis];
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        }
    // For example, a = (-50,50), b = (150,50) and r = (0,0,100,100) give t0 = 0.25 and t1 = 0.75,
    // so the length is 0.5 * 200 = 100.
    return t1 > t0 ? (t1 - t0) * std::hypot(d.x, d.y) : 0;
    }

} // namespace

TEST(AppendClippedContour, ClosedStraightContours)
    {
    const Rect clip(0, 0, 100, 100);
    struct Case { const char* name; std::vector<OutlinePoint> in; std::vector<OutlinePoint> want; };
    // Each case lists the exact integer points expected in the single closed output contour; an
    // empty want means no contour at all.
    const Case cases[] =
        {
        { "surrounds the rectangle", { { -10, -10 }, { 110, -10 }, { 110, 110 }, { -10, 110 } },
          { { 100, 0 }, { 100, 100 }, { 0, 100 }, { 0, 0 } } },
        { "crosses the max corner", { { 50, 50 }, { 150, 50 }, { 150, 150 }, { 50, 150 } },
          { { 50, 50 }, { 100, 50 }, { 100, 100 }, { 50, 100 }, { 50, 50 } } },
        { "the same, the other way round", { { 50, 50 }, { 50, 150 }, { 150, 150 }, { 150, 50 } },
          { { 50, 50 }, { 50, 100 }, { 100, 100 }, { 100, 50 }, { 50, 50 } } },
        { "crosses the min corner", { { -50, -50 }, { 50, -50 }, { 50, 50 }, { -50, 50 } },
          { { 50, 0 }, { 50, 50 }, { 0, 50 }, { 0, 0 } } },
        { "wholly inside: the first point comes back at the end", { { 10, 10 }, { 90, 20 }, { 40, 80 } },
          { { 10, 10 }, { 90, 20 }, { 40, 80 }, { 10, 10 } } },
        { "inside and already repeating its first point", { { 10, 10 }, { 90, 20 }, { 40, 80 }, { 10, 10 } },
          { { 10, 10 }, { 90, 20 }, { 40, 80 }, { 10, 10 } } },
        { "on the left edge: both bounds are inside", { { 0, 10 }, { 0, 90 }, { -50, 50 } },
          { { 0, 10 }, { 0, 90 }, { 0, 10 } } },
        { "on the right edge", { { 100, 10 }, { 100, 90 }, { 150, 50 } },
          { { 100, 10 }, { 100, 90 }, { 100, 10 } } },
        { "a triangle whose apex is cut off", { { -50, 50 }, { 150, 50 }, { 50, 150 } },
          { { 0, 50 }, { 100, 50 }, { 100, 100 }, { 0, 100 }, { 0, 50 } } },
        { "wholly outside", { { 200, 10 }, { 300, 10 }, { 250, 90 } }, { } },
        };
    for (const Case& c: cases)
        {
        Contour contour(true);
        for (const OutlinePoint& p: c.in)
            contour.AppendPointEvenIfSame(p);
        // Builds a fresh Outline; an input contour that keeps nothing produces zero contours.
        const Outline out = contour.ClippedContour(clip);
        if (c.want.empty())
            {
            EXPECT_EQ(out.Contours(), 0u) << c.name;
            continue;
            }
        // A closed input yields at most one closed contour.
        ASSERT_EQ(out.Contours(), 1u) << c.name;
        EXPECT_TRUE(out.ContourAt(0).Closed()) << c.name;
        EXPECT_EQ(PointsOf(out.ContourAt(0)), c.want) << c.name << ": " << Describe(PointsOf(out.ContourAt(0)));
        }
    }

TEST(AppendClippedContour, AppendsToTheOutlineAndReadsPlainPointsAlike)
    {
    const Point square[] = { { -10, -10 }, { 110, -10 }, { 110, 110 }, { -10, 110 } };
    Outline outline;
    outline.AppendContour().AppendPoint(OutlinePoint(1, 2));
    // Appends after the contour already present and leaves it unchanged. The view reads plain
    // Points, and the result must match what OutlinePoints give.
    ContourView(square, 4, true).AppendClippedContour(outline, Rect(0, 0, 100, 100));
    ASSERT_EQ(outline.Contours(), 2u);
    EXPECT_EQ(PointsOf(outline.ContourAt(0)), (std::vector<OutlinePoint>{ { 1, 2 } }));
    EXPECT_EQ(PointsOf(outline.ContourAt(1)), (std::vector<OutlinePoint>{ { 100, 0 }, { 100, 100 }, { 0, 100 }, { 0, 0 } }));

    // An open view of the same points falls into pieces instead.
    const Outline open = ContourView(square, 4, false).ClippedContour(Rect(0, 0, 100, 100));
    EXPECT_EQ(open.Contours(), 0u);
    }

TEST(AppendClippedContour, ClosedCurveBulgingOutComesBackAsCurvesJoinedAlongTheEdge)
    {
    const Rect clip(0, 0, 100, 100);
    // The quadratic reaches y = -5 at its middle; the cubic, whose two control points share y, reaches y = -37.5.
    const Contour contours[] =
        {
        MakeContour({ { 20, 90 }, { 50, -100, KQuad }, { 80, 90 } }, true),
        MakeContour({ { 20, 90 }, { 20, -60, KCubic }, { 80, -60, KCubic }, { 80, 90 } }, true),
        };
    for (const Contour& contour: contours)
        {
        // Point 1 is the first control point, so it tells whether this case is quadratic or cubic.
        const PointType control = contour.Point(1).type;
        const Outline out = contour.ClippedContour(clip);
        ASSERT_EQ(out.Contours(), 1u);
        const std::vector<OutlinePoint> points = PointsOf(out.ContourAt(0));
        SCOPED_TRACE(Describe(points));
        // Start, the first piece up to the edge, a straight run along it, the second piece, the closing line.
        std::vector<PointType> types;
        for (const OutlinePoint& p: points)
            types.push_back(p.type);
        // The expected types: quadratic gives On Q On On Q On On, and cubic gives On C C On On C C
        // On On.
        std::vector<PointType> want = { KOn };
        for (int piece = 0; piece < 2; piece++)
            {
            want.push_back(control);
            if (control == KCubic)
                want.push_back(control);
            want.push_back(KOn);
            if (piece == 0)
                want.push_back(KOn);
            }
        want.push_back(KOn);
        ASSERT_EQ(types, want);
        // The index of the on-curve point that ends the first piece on y = 0; the next point
        // starts the straight run along that edge.
        const size_t firstEnd = control == KCubic ? 3 : 2;
        EXPECT_EQ(points[firstEnd].y, 0);
        EXPECT_EQ(points[firstEnd + 1].y, 0);
        EXPECT_LT(points[firstEnd].x, points[firstEnd + 1].x);
        // Both pieces start and end at the original start, (20, 90).
        EXPECT_EQ(points.front(), OutlinePoint(20, 90));
        EXPECT_EQ(points.back(), OutlinePoint(20, 90));
        for (const OutlinePoint& p: points)
            EXPECT_TRUE(WithinClosed(clip, p)) << p.x << "," << p.y;
        }
    }

TEST(AppendClippedContour, CurveTouchingAnEdgeAtZeroEndsItsHalving)
    {
    // x(t) = -4000 + 12000t - 9000t^2 peaks at exactly 0 for t = 2/3, which no halving reaches: the
    // piece round the peak stays non-monotonic until its coordinates underflow, some 550 halvings.
    const Contour contour = MakeContour({ { -4000, 0 }, { 2000, 50000, KQuad }, { -1000, 100000 } }, true);
    // y(t) = 2(1-t)t * 50000 + t^2 * 100000 simplifies to 100000t, so the touch at t = 2/3 lies at
    // y = 66666.67, which rounds to 66667.
    const Outline out = contour.ClippedContour(Rect(0, 0, 100000, 100000));
    // All that is left is the point where the curve touches the edge.
    ASSERT_LE(out.Contours(), 1u);
    for (unsigned i = 0; i < out.Contours(); i++)
        {
        for (const OutlinePoint& p: PointsOf(out.ContourAt(i)))
            EXPECT_EQ(p, OutlinePoint(0, 66667));
        }
    }

TEST(TClosedContourClipTraverser, CutsAMonotonicCurveToTheSlabWithinAQuarterUnit)
    {
    std::vector<OutlinePointFP> out;
    // The traverser writes floating-point points into out as each piece arrives, so out can be
    // read right after each call.
    TClosedContourClipTraverser traverser(out, RectFP(0, 0, 100, 100), true);
    // The control point lies midway in x between the ends, so x is linear in t. The cut at x = 0
    // falls at t = 0.25, giving y = 37.5, and the cut at x = 100 falls at t = 0.75, also giving y
    // = 37.5.
    const PointD s(-50, 0), k(50, 100), e(150, 0);
    traverser.MoveTo(s);
    traverser.QuadraticTo(k, e);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].type, KOn);
    EXPECT_EQ(out[1].type, KQuad);
    EXPECT_EQ(out[2].type, KOn);
    EXPECT_NEAR(out[0].x, 0, 0.25);
    EXPECT_NEAR(out[2].x, 100, 0.25);
    // Both cut points lie on the original curve, x = 100t - 50 and y = 200t(1 - t).
    for (const OutlinePointFP& p: { out[0], out[2] })
        {
        // Inverts the curve's linear x to recover t for each cut point.
        const double t = (p.x + 50) / 200;
        EXPECT_NEAR(p.y, 200 * t * (1 - t), 1e-9);
        }

    // The slab's bounds are exact for lines: crossings lie on them.
    out.clear();
    // The line has slope 0.1 and starts at y = 10, so it crosses x = 0 at y = 15 and x = 100 at y
    // = 25, and both compare exactly.
    traverser.MoveTo(PointD(-50, 10));
    traverser.LineTo(PointD(150, 30));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], OutlinePointFP(0, 15));
    EXPECT_EQ(out[1], OutlinePointFP(100, 25));
    }

TEST(AppendClippedContour, OpenContoursFallIntoPieces)
    {
    using Pieces = std::vector<std::vector<OutlinePoint>>;
    struct Case { const char* name; Rect clip; std::vector<OutlinePoint> in; Pieces want; };
    const Rect r(0, 0, 100, 100);
    // These cases show that lines along the left or top edges are kept, even for rectangles of no
    // width or height. A vertex touching the right or bottom edge ends one piece there and starts
    // the next, while a vertex on the left edge leaves the line whole.
    const Case cases[] =
        {
        { "a line across", r, { { -50, 50 }, { 150, 50 } }, { { { 0, 50 }, { 100, 50 } } } },
        { "along the left edge", r, { { 0, -20 }, { 0, 120 } }, { { { 0, 0 }, { 0, 100 } } } },
        { "along the top edge", r, { { -20, 0 }, { 120, 0 } }, { { { 0, 0 }, { 100, 0 } } } },
        { "along the left edge of a rectangle of no width", Rect(0, 0, 0, 100), { { 0, -20 }, { 0, 120 } },
          { { { 0, 0 }, { 0, 100 } } } },
        { "along the top edge of a rectangle of no height", Rect(0, 0, 100, 0), { { -20, 0 }, { 120, 0 } },
          { { { 0, 0 }, { 100, 0 } } } },
        { "leaves and comes back", r, { { 10, 10 }, { 50, 10 }, { 150, 50 }, { 50, 90 }, { 10, 90 } },
          { { { 10, 10 }, { 50, 10 }, { 100, 30 } }, { { 100, 70 }, { 50, 90 }, { 10, 90 } } } },
        { "a vertex on the right edge splits the line", r, { { 50, 50 }, { 100, 50 }, { 50, 60 } },
          { { { 50, 50 }, { 100, 50 } }, { { 100, 50 }, { 50, 60 } } } },
        { "a vertex on the bottom edge splits the line", r, { { 50, 50 }, { 60, 100 }, { 70, 50 } },
          { { { 50, 50 }, { 60, 100 } }, { { 60, 100 }, { 70, 50 } } } },
        { "a vertex on the left edge does not", r, { { 50, 50 }, { 0, 60 }, { 50, 70 } },
          { { { 50, 50 }, { 0, 60 }, { 50, 70 } } } },
        { "wholly outside", r, { { 150, 50 }, { 250, 50 } }, { } },
        };
    for (const Case& c: cases)
        {
        Contour contour(false);
        for (const OutlinePoint& p: c.in)
            contour.AppendPointEvenIfSame(p);
        const Outline out = contour.ClippedContour(c.clip);
        Pieces got;
        for (unsigned i = 0; i < out.Contours(); i++)
            {
            // Pieces of an open contour are themselves always open.
            EXPECT_FALSE(out.ContourAt(i).Closed()) << c.name;
            got.push_back(PointsOf(out.ContourAt(i)));
            }
        EXPECT_EQ(got, c.want) << c.name;
        }
    }

TEST(AppendClippedContour, OpenCurveBulgingOutComesBackAsTwoPiecesEndingOnTheEdge)
    {
    const Rect clip(0, 0, 100, 100);
    const Contour contours[] =
        {
        MakeContour({ { 20, 90 }, { 50, -100, KQuad }, { 80, 90 } }, false),
        MakeContour({ { 20, 90 }, { 20, -60, KCubic }, { 80, -60, KCubic }, { 80, 90 } }, false),
        };
    for (const Contour& contour: contours)
        {
        const Outline out = contour.ClippedContour(clip);
        ASSERT_EQ(out.Contours(), 2u);
        const std::vector<OutlinePoint> first = PointsOf(out.ContourAt(0));
        const std::vector<OutlinePoint> second = PointsOf(out.ContourAt(1));
        SCOPED_TRACE(Describe(first) + "/ " + Describe(second));
        // The first piece keeps the original start, and the second keeps the original end.
        EXPECT_EQ(first.front(), OutlinePoint(20, 90));
        EXPECT_EQ(first.back().y, 0);
        EXPECT_EQ(second.front().y, 0);
        EXPECT_EQ(second.back(), OutlinePoint(80, 90));
        // The curve runs left to right, so it leaves the bottom edge before it re-enters.
        EXPECT_LT(first.back().x, second.front().x);
        for (const std::vector<OutlinePoint>* piece: { &first, &second })
            for (const OutlinePoint& p: *piece)
                EXPECT_TRUE(WithinClosed(clip, p)) << p.x << "," << p.y;
        }
    }

TEST(AppendClippedContour, ClosedStraightPolygonsMatchAReferenceClipOverRandomInputs)
    {
    // Fixed seeds make every random round repeatable.
    std::mt19937 random(1);
    for (int round = 0; round < 500; round++)
        {
        const Contour contour = RandomContour(random, true, false);
        const Rect clip = RandomRect(random);
        // Half the rounds read the same points as plain Points.
        std::vector<Point> plain;
        for (const OutlinePoint& p: contour.PointVector())
            plain.push_back(p.ToPoint());
        // Odd rounds clip the Contour itself, and even rounds clip a view of the same points as
        // plain Points; both must agree with the reference.
        const Outline out = round % 2 ? contour.ClippedContour(clip) : ContourView(plain.data(), unsigned(plain.size()), true).ClippedContour(clip);

        PolygonD polygon(plain.begin(), plain.end());
        // Computes the reference area from the exact, unrounded clip of the same polygon.
        const double want = ShoelaceArea(ReferenceClip(polygon, clip));
        ASSERT_LE(out.Contours(), 1u);
        if (out.Contours() == 0)
            {
            // Dropping the whole contour is correct only when the reference keeps no area at all.
            EXPECT_EQ(want, 0) << "round " << round;
            continue;
            }
        const std::vector<OutlinePoint> points = PointsOf(out.ContourAt(0));
        EXPECT_TRUE(out.ContourAt(0).Closed());
        for (const OutlinePoint& p: points)
            ASSERT_TRUE(WithinClosed(clip, p)) << "round " << round << ": " << p.x << "," << p.y;
        // Each point moves by at most half a unit in each coordinate when it is rounded.
        EXPECT_NEAR(ExactArea(out.ContourByIndex(0)), want, 0.75 * ControlPolygonLength(points) + 1e-6) << "round " << round;
        }
    }

TEST(AppendClippedContour, ClosedCurvedContoursStayInsideAndKeepTheirAreaOverRandomInputs)
    {
    std::mt19937 random(2);
    for (int round = 0; round < 300; round++)
        {
        const Contour contour = RandomContour(random, true, true);
        const Rect clip = RandomRect(random);
        const Outline out = contour.ClippedContour(clip);
        ASSERT_LE(out.Contours(), 1u);

        // Uses 1024 evaluations per curve, so the reference polygon lies close to the true curve.
        UniformFlattener flat(1024);
        Traverse(flat, contour.PointVector().data(), contour.Points(), true);
        const double want = ShoelaceArea(ReferenceClip(flat.Points(), clip));
        if (out.Contours() == 0)
            {
            // With no output, the flattened reference may still keep up to one unit of area.
            EXPECT_NEAR(want, 0, 1) << "round " << round;
            continue;
            }
        const std::vector<OutlinePoint> points = PointsOf(out.ContourAt(0));
        for (const OutlinePoint& p: points)
            ASSERT_TRUE(WithinClosed(clip, p)) << "round " << round << ": " << p.x << "," << p.y;
        // Rounding, cuts within a quarter unit of the edges, and the reference's flattening.
        EXPECT_NEAR(ExactArea(out.ContourByIndex(0)), want, ControlPolygonLength(points) + 50) << "round " << round;
        }
    }

TEST(AppendClippedContour, OpenContoursStayInsideAndKeepTheirLengthOverRandomInputs)
    {
    std::mt19937 random(3);
    for (int round = 0; round < 500; round++)
        {
        const bool curves = round % 2 == 1;
        const Contour contour = RandomContour(random, false, curves);
        const Rect clip = RandomRect(random);
        const Outline out = contour.ClippedContour(clip);
        double length = 0;
        for (unsigned i = 0; i < out.Contours(); i++)
            {
            const std::vector<OutlinePoint> points = PointsOf(out.ContourAt(i));
            EXPECT_FALSE(out.ContourAt(i).Closed());
            // No piece may be empty.
            EXPECT_GE(points.size(), 1u) << "round " << round;
            for (size_t j = 0; j < points.size(); j++)
                {
                ASSERT_TRUE(WithinClosed(clip, points[j])) << "round " << round << ": " << points[j].x << "," << points[j].y;
                if (j > 0)
                    length += std::hypot(double(points[j].x) - points[j - 1].x, double(points[j].y) - points[j - 1].y);
                }
            }
        // Curved rounds are checked only for staying inside.
        if (curves)
            continue;
        const std::vector<OutlinePoint>& in = contour.PointVector();
        double want = 0;
        // The reference length is the sum of each input segment's exact clipped length.
        for (size_t j = 1; j < in.size(); j++)
            want += ReferenceClippedLength(PointD(in[j - 1].ToPoint()), PointD(in[j].ToPoint()), clip);
        // Allows 1.5 units of error per input point for rounding at the cuts.
        EXPECT_NEAR(length, want, 1.5 * double(in.size())) << "round " << round;
        }
    }

TEST(AppendClippedContour, RectanglesWithoutAreaKeepNothingOutsideThem)
    {
    // Lines and curves crossing x = 5 and y = 5 away from (5, 5), each also walked backwards. The
    // cubic crosses x = 5 below y = 5: cut there, it starts outside a rectangle of no width or area.
    const std::vector<OutlinePoint> shapes[] =
        {
        { { 0, 0 }, { 10, 8 } },
        { { 0, 0 }, { 6, 2, KQuad }, { 10, 8 } },
        { { 0, 0 }, { 3, 2, KCubic }, { 7, 6, KCubic }, { 10, 8 } },
        { { 0, 0 }, { 300, 200, KCubic }, { 700, 600, KCubic }, { 1000, 800 } },
        { { 0, 3 }, { 12, -4, KCubic }, { -2, 14, KCubic }, { 10, 7 } },
        };
    // The four clips are: no width, no height, a single point, and a 1 by 1 square at the same
    // corner.
    const Rect rects[] = { Rect(5, 0, 5, 10), Rect(0, 5, 10, 5), Rect(5, 5, 5, 5), Rect(5, 5, 6, 6) };
    for (const Rect& clip: rects)
        for (const std::vector<OutlinePoint>& shape: shapes)
            for (const bool backwards: { false, true })
                for (const bool closed: { false, true })
                    {
                    // Runs every shape in both directions and both open and closed, so results
                    // cannot depend on which end the walk starts from.
                    std::vector<OutlinePoint> points = shape;
                    if (backwards)
                        std::reverse(points.begin(), points.end());
                    Contour contour(closed);
                    for (const OutlinePoint& p: points)
                        contour.AppendPointEvenIfSame(p);
                    const Outline out = contour.ClippedContour(clip);
                    SCOPED_TRACE(Describe(points) + (closed ? "closed" : "open") + " in " + std::to_string(clip.min.x) + "," +
                                 std::to_string(clip.min.y) + "," + std::to_string(clip.max.x) + "," + std::to_string(clip.max.y));
                    // An open curve keeps only what reaches into the rectangle's interior, and a line
                    // only what lies in it or along its left or top edge: here nothing. A closed
                    // contour is clipped with the edges inside, down to where it crosses them.
                    EXPECT_LE(out.Contours(), closed ? 1u : 0u);
                    for (unsigned i = 0; i < out.Contours(); i++)
                        for (const OutlinePoint& p: PointsOf(out.ContourAt(i)))
                            EXPECT_TRUE(WithinClosed(clip, p)) << p.x << "," << p.y;
                    }
    }

TEST(AppendClippedContour, RectanglesWithoutAreaGiveWhatLiesOnThem)
    {
    using Pieces = std::vector<std::vector<OutlinePoint>>;
    // A closed contour of two cubics round (5, 5), reaching y = -0.25 and y = 10.25 at x = 5.
    const std::vector<OutlinePoint> around = { { 0, 5 }, { 0, -2, KCubic }, { 10, -2, KCubic }, { 10, 5 },
                                               { 10, 12, KCubic }, { 0, 12, KCubic }, { 0, 5 } };
    const std::vector<OutlinePoint> leftEdgeLine = { { 5, -5 }, { 5, 15 } };
    const std::vector<OutlinePoint> leftEdgeCubic = { { 5, -5 }, { 5, 0, KCubic }, { 5, 10, KCubic }, { 5, 15 } };
    const std::vector<OutlinePoint> topEdgeQuadratic = { { -5, 5 }, { 5, 5, KQuad }, { 15, 5 } };
    struct Case { const char* name; Rect clip; std::vector<OutlinePoint> in; bool closed; Pieces want; };
    const Case cases[] =
        {
        { "around, no width: the two crossings", Rect(5, 0, 5, 10), around, true, { { { 5, 0 }, { 5, 10 }, { 5, 0 } } } },
        { "around, no height", Rect(0, 5, 10, 5), around, true, { { { 0, 5 }, { 10, 5 }, { 0, 5 } } } },
        { "around, no area: the point itself", Rect(5, 5, 5, 5), around, true, { { { 5, 5 } } } },
        { "around, open: nothing reaches an interior", Rect(5, 0, 5, 10), around, false, { } },
        { "a line along the left edge is kept", Rect(5, 0, 5, 10), leftEdgeLine, false, { { { 5, 0 }, { 5, 10 } } } },
        { "but not on a rectangle of no area", Rect(5, 5, 5, 5), leftEdgeLine, false, { } },
        { "a curve along the left edge is not", Rect(5, 0, 5, 10), leftEdgeCubic, false, { } },
        { "nor one along the top edge", Rect(0, 5, 10, 5), topEdgeQuadratic, false, { } },
        };
    for (const Case& c: cases)
        {
        Contour contour(c.closed);
        for (const OutlinePoint& p: c.in)
            contour.AppendPointEvenIfSame(p);
        const Outline out = contour.ClippedContour(c.clip);
        Pieces got;
        for (unsigned i = 0; i < out.Contours(); i++)
            {
            // Each piece keeps the closed or open state of its input.
            EXPECT_EQ(out.ContourAt(i).Closed(), c.closed) << c.name;
            got.push_back(PointsOf(out.ContourAt(i)));
            }
        EXPECT_EQ(got, c.want) << c.name;
        }
    }
