/*
 * Tests the walk over an outline: arrays of typed or plain points are turned into move, line,
 * quadratic and cubic calls, curves are flattened into lines within a squared tolerance, and
 * contour views are clipped to a rectangle. Recorder writes each call it receives as short text,
 * so each expected result is a single string. FlatRecorder derives from TFlattenTraverser and
 * keeps the points passed to its flat callbacks. Bezier and DistanceToSegment are independent
 * references, used to check that flattened polylines stay within the tolerance and that their
 * vertices lie on the curve in order.
 */
#include "geometry/traverse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace HalvorineCore;

namespace {

using PointD = Point2<double>;

// These operators let Recorder print either kind of point as "x,y".
std::ostream& operator<<(std::ostream& out, const Point& p) { return out << p.x << ',' << p.y; }
std::ostream& operator<<(std::ostream& out, const PointD& p) { return out << p.x << ',' << p.y; }

/** Writes the calls it receives as text: "M0,0 L1,1 Q2,2 3,3 C4,4 5,5 6,6". */
template<class P> class Recorder
    {
    public:
    void MoveTo(const P& p) { Add('M') << p; }
    void LineTo(const P& p) { Add('L') << p; }
    void QuadraticTo(const P& c, const P& e) { Add('Q') << c << ' ' << e; }
    void CubicTo(const P& c1, const P& c2, const P& e) { Add('C') << c1 << ' ' << c2 << ' ' << e; }
    std::string Text() const { return m_text.str(); }

    private:
    // A nonzero stream position means something has already been written, so a space separates
    // each operation from the one before it.
    std::ostream& Add(char op)
        {
        if (m_text.tellp() > 0)
            m_text << ' ';
        return m_text << op;
        }
    std::ostringstream m_text;
    };

// P, Q and K build on-curve points, quadratic control points and cubic control points.
OutlinePoint P(int32_t x, int32_t y) { return OutlinePoint(x, y, PointType::KOnCurve); }
OutlinePoint Q(int32_t x, int32_t y) { return OutlinePoint(x, y, PointType::KQuadraticControl); }
OutlinePoint K(int32_t x, int32_t y) { return OutlinePoint(x, y, PointType::KCubicControl); }

std::string Walk(const std::vector<OutlinePoint>& points, bool closed)
    {
    Recorder<Point> recorder;
    // Traverse drives the recorder through its MoveTo, LineTo, QuadraticTo and CubicTo methods.
    Traverse(recorder, points.data(), unsigned(points.size()), closed);
    return recorder.Text();
    }

/** Collects what a flattening produces. */
class FlatRecorder: public TFlattenTraverser
    {
    public:
    // The tolerance is passed squared, so a tolerance of d is given as d · d.
    explicit FlatRecorder(double squaredTolerance): TFlattenTraverser(squaredTolerance) { }
    void FlatMoveTo(const PointD& p) override { moves.push_back(p); }
    void FlatLineTo(const PointD& p) override { lines.push_back(p); }

    std::vector<PointD> moves;
    std::vector<PointD> lines;
    };

// De Casteljau's method: each level replaces row[i] by the point a fraction t of the way to row[i
// + 1], and after order levels row[0] is the curve point. row has room for four points, so order
// is at most 3.
PointD Bezier(const PointD* p, int order, double t)
    {
    PointD row[4];
    std::copy(p, p + order + 1, row);
    for (int level = 1; level <= order; level++)
        for (int i = 0; i <= order - level; i++)
            row[i] = row[i] + (row[i + 1] - row[i]) * t;
    return row[0];
    }

double DistanceToSegment(const PointD& p, const PointD& a, const PointD& b)
    {
    const PointD ab = b - a;
    const double lengthSquared = ab.x * ab.x + ab.y * ab.y;
    // The projection parameter is clamped to [0, 1], so points beyond either end are measured to
    // the nearer endpoint; a zero-length segment uses t = 0, which is the distance to a.
    double t = lengthSquared > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSquared : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - a.x - ab.x * t, p.y - a.y - ab.y * t);
    }

} // namespace

TEST(Traverse, TypedPointArrays)
    {
    struct Case { const char* name; std::vector<OutlinePoint> points; bool closed; const char* want; };
    // For example, in "C0 P1 C2 C3" the last control point (0, 20) and the first (0, 0) imply the
    // start (0, 10), and the run (20, 10), (0, 20) implies (10, 15). A closed contour whose last
    // point repeats the first gets no extra closing line.
    const Case cases[] =
        {
        { "one point", { P(5, 5) }, true, "" },
        { "closed triangle", { P(0, 0), P(10, 0), P(0, 10) }, true, "M0,0 L10,0 L0,10 L0,0" },
        { "closed triangle repeating its first point", { P(0, 0), P(10, 0), P(0, 10), P(0, 0) }, true, "M0,0 L10,0 L0,10 L0,0" },
        { "open triangle", { P(0, 0), P(10, 0), P(0, 10) }, false, "M0,0 L10,0 L0,10" },
        // Starts at the point implied between the last and the first control point.
        { "C0 P1 C2 C3", { Q(0, 0), P(10, 0), Q(20, 10), Q(0, 20) }, true, "M0,10 Q0,0 10,0 Q20,10 10,15 Q0,20 0,10" },
        { "C0 P1 C2 P3", { Q(0, 0), P(10, 0), Q(20, 10), P(0, 20) }, true, "M0,20 Q0,0 10,0 Q20,10 0,20" },
        { "C0 P1 P2, open", { Q(0, 0), P(10, 0), P(0, 20) }, false, "M0,20 Q0,0 10,0 L0,20" },
        { "P0 C1 P2 C3", { P(0, 0), Q(10, 0), P(20, 20), Q(0, 20) }, false, "M0,0 Q10,0 20,20 Q0,20 0,0" },
        { "P0 C1 P2 C3, closed", { P(0, 0), Q(10, 0), P(20, 20), Q(0, 20) }, true, "M0,0 Q10,0 20,20 Q0,20 0,0" },
        { "P0 K1 K2 P3", { P(0, 0), K(10, 0), K(20, 10), P(30, 30) }, false, "M0,0 C10,0 20,10 30,30" },
        { "P0 K1 K2 P3, closed", { P(0, 0), K(10, 0), K(20, 10), P(30, 30) }, true, "M0,0 C10,0 20,10 30,30 L0,0" },
        { "P0 K1 K2", { P(0, 0), K(10, 0), K(20, 10) }, false, "M0,0 C10,0 20,10 0,0" },
        // The point after a cubic's first control point is its second, whatever its type.
        { "P0 K1 P2 P3", { P(0, 0), K(10, 0), P(20, 10), P(30, 30) }, false, "M0,0 C10,0 20,10 30,30" },
        // Malformed sequences end the walk where they are found, with no closing line.
        { "unpaired cubic control point at the end", { P(0, 0), P(10, 0), K(20, 0) }, true, "M0,0 L10,0" },
        { "cubic control point in a quadratic run", { P(0, 0), Q(10, 0), Q(20, 0), K(30, 0), P(40, 0) }, true, "M0,0 Q10,0 15,0" },
        { "unknown type", { P(0, 0), P(10, 0), OutlinePoint(20, 0, PointType(3)), P(30, 0) }, true, "M0,0 L10,0" },
        // Implied points truncate toward zero: the midpoint of -3 and 0 is -1, of -4 and -1 is -2.
        { "implied point below zero", { P(-10, -10), Q(-3, -3), Q(0, 0), P(5, 5) }, false, "M-10,-10 Q-3,-3 -1,-1 Q0,0 5,5" },
        { "implied start below zero", { Q(-1, -1), P(10, 10), Q(-4, -4) }, true, "M-2,-2 Q-1,-1 10,10 Q-4,-4 -2,-2" },
        { "implied point near the 32-bit limit", { P(0, 0), Q(INT32_MAX, INT32_MIN), Q(INT32_MAX - 1, INT32_MIN + 1), P(0, 0) }, false,
          "M0,0 Q2147483647,-2147483648 2147483646,-2147483647 Q2147483646,-2147483647 0,0" },
        };
    for (const Case& c : cases)
        EXPECT_EQ(Walk(c.points, c.closed), c.want) << c.name;
    }

TEST(Traverse, FloatingPointArraysHalveExactly)
    {
    // With doubles the implied start is the exact midpoint of -1 and -4, which is -2.5, while the
    // integer walk truncates it to -2.
    const OutlinePointFP points[] = { { -1, -1, PointType::KQuadraticControl }, { 10.5, 10 }, { -4, -4, PointType::KQuadraticControl } };
    Recorder<PointD> recorder;
    Traverse(recorder, points, 3, true);
    EXPECT_EQ(recorder.Text(), "M-2.5,-2.5 Q-1,-1 10.5,10 Q-4,-4 -2.5,-2.5");
    }

TEST(Traverse, PlainPointArrays)
    {
    struct Case { std::vector<Point> points; bool closed; const char* want; };
    // Plain points all act as on-curve points. A single point produces no calls, and a closed
    // contour that ends on its first point still gets exactly one closing line.
    const Case cases[] =
        {
        { { { 1, 1 } }, true, "" },
        { { { 0, 0 }, { 10, 0 }, { 0, 10 } }, true, "M0,0 L10,0 L0,10 L0,0" },
        { { { 0, 0 }, { 10, 0 }, { 0, 10 } }, false, "M0,0 L10,0 L0,10" },
        { { { 0, 0 }, { 10, 0 }, { 0, 0 } }, true, "M0,0 L10,0 L0,0" },
        };
    for (const Case& c : cases)
        {
        Recorder<Point> recorder;
        Traverse(recorder, c.points.data(), unsigned(c.points.size()), c.closed);
        EXPECT_EQ(recorder.Text(), c.want);
        }
    }

TEST(TFlattenTraverser, StraightQuadraticsGiveOneLine)
    {
    // Eight directions 45° apart. The control point is three tenths of the way to the rounded end,
    // with integer division, so it lies on or close to the chord and one line is enough.
    for (int direction = 0; direction < 8; direction++)
        {
        const double angle = direction * M_PI / 4;
        const Point end(Round(1000 * std::cos(angle)), Round(1000 * std::sin(angle)));
        const Point control(end.x * 3 / 10, end.y * 3 / 10);
        FlatRecorder flat(0.25);
        flat.MoveTo(Point(0, 0));
        flat.QuadraticTo(control, end);
        ASSERT_EQ(flat.lines.size(), 1u) << direction;
        EXPECT_EQ(flat.lines[0], PointD(end));
        }

    // A control point on the chord's line but beyond its end is far from the chord segment.
    FlatRecorder flat(0.25);
    flat.MoveTo(Point(0, 0));
    // The curve's x peaks at t = 2/3, where x = 4000·(2/9) + 1000·(4/9) ≈ 1333, before it comes
    // back to 1000, so one chord cannot stay within 0.5.
    flat.QuadraticTo(Point(2000, 0), Point(1000, 0));
    EXPECT_GT(flat.lines.size(), 1u);
    }

TEST(TFlattenTraverser, ProtocolCalls)
    {
    FlatRecorder flat(1);
    flat.MoveTo(Point(1, 2));
    flat.LineTo(Point(3, 4));
    // This cubic's controls coincide with its ends, so it is a straight line and gives one line to
    // (5, 6).
    flat.CubicTo(Point(3, 4), Point(5, 6), Point(5, 6));
    const PointD line[4] = { { 5, 6 }, { 7, 8 }, { 100, 0 }, { 0, 100 } };
    // A first argument of 0 or -1 produces nothing. A first argument of 1 gives a single line to
    // the array's second point, (7, 8), and ignores the two entries after it.
    flat.FlattenBezier(0, line);
    flat.FlattenBezier(-1, line);
    flat.FlattenBezier(1, line);
    ASSERT_EQ(flat.moves.size(), 1u);
    EXPECT_EQ(flat.moves[0], PointD(1, 2));
    ASSERT_EQ(flat.lines.size(), 3u);
    EXPECT_EQ(flat.lines[0], PointD(3, 4));
    EXPECT_EQ(flat.lines[1], PointD(5, 6));
    EXPECT_EQ(flat.lines[2], PointD(7, 8));
    }

TEST(TFlattenTraverser, QuarterPixelQuadratic)
    {
    // In 64ths, a quarter pixel is 16 units. On this curve x(t) = 100 t and y(t) = 200 t (1 - t).
    FlatRecorder flat(16.0 * 16.0);
    flat.MoveTo(Point(0, 0));
    flat.QuadraticTo(Point(50, 100), Point(100, 0));
    ASSERT_GT(flat.lines.size(), 2u);
    EXPECT_EQ(flat.lines.back(), PointD(100, 0));
    PointD previous(0, 0);
    for (const PointD& p : flat.lines)
        {
        const double t = p.x / 100;
        // x is linear in t, so t comes from x alone, and each vertex must lie exactly on the
        // curve.
        EXPECT_DOUBLE_EQ(p.y, 200 * t * (1 - t));
        EXPECT_GT(p.x, previous.x);
        // Each stretch of the curve is sampled in steps of 1/4096 in t and must stay within 16
        // units of the chord drawn for it.
        for (double s = previous.x / 100; s <= t; s += 1.0 / 4096)
            EXPECT_LE(DistanceToSegment(PointD(100 * s, 200 * s * (1 - s)), previous, p), 16.0);
        previous = p;
        }
    }

TEST(TFlattenTraverser, StaysWithinTheToleranceOfTheCurve)
    {
    std::mt19937 random(1);
    std::uniform_int_distribution<int32_t> coordinate(-20000, 20000);
    std::uniform_real_distribution<double> tolerance(0.5, 40);
    for (int round = 0; round < 120; round++)
        {
        // The rounds alternate between quadratic and cubic curves.
        const int order = 2 + round % 2;
        Point in[4];
        int32_t xs[4];
        for (int i = 0; i <= order; i++)
            xs[i] = coordinate(random);
        // Half the curves are monotonic in x, so that each vertex's parameter can be found from its x.
        const bool monotonic = round % 4 < 2;
        if (monotonic)
            std::sort(xs, xs + order + 1);
        for (int i = 0; i <= order; i++)
            in[i] = Point(xs[i], coordinate(random));
        PointD curve[4];
        for (int i = 0; i <= order; i++)
            curve[i] = PointD(in[i]);

        const double limit = tolerance(random);
        FlatRecorder flat(limit * limit);
        flat.MoveTo(in[0]);
        if (order == 2)
            flat.QuadraticTo(in[1], in[2]);
        else
            flat.CubicTo(in[1], in[2], in[3]);
        ASSERT_FALSE(flat.lines.empty());
        // The last vertex must be exactly the curve's end point, not one close to it.
        ASSERT_EQ(flat.lines.back(), curve[order]) << round;

        std::vector<PointD> polyline = { curve[0] };
        polyline.insert(polyline.end(), flat.lines.begin(), flat.lines.end());
        const int samples = 3000;
        for (int i = 0; i <= samples; i++)
            {
            const PointD s = Bezier(curve, order, double(i) / samples);
            double nearest = 1e300;
            // The search stops as soon as one segment lies within the limit, because that is all
            // the test needs.
            for (size_t j = 1; j < polyline.size() && nearest > limit; j++)
                nearest = std::min(nearest, DistanceToSegment(s, polyline[j - 1], polyline[j]));
            // The relative slack of 1e-9 allows for rounding in the distance computation.
            ASSERT_LE(nearest, limit * (1 + 1e-9)) << "round " << round << ", sample " << i;
            }

        // xs is sorted, so xs[0] == xs[order] means every x is equal and x cannot identify the
        // parameter.
        if (!monotonic || xs[0] == xs[order])
            continue;
        // Every vertex is a point of the curve, in curve order.
        double previous = 0;
        for (const PointD& p : flat.lines)
            {
            double lo = 0, hi = 1;
            // Control x values in increasing order make x(t) nondecreasing, so 80 halvings find
            // the t whose x matches the vertex.
            for (int i = 0; i < 80; i++)
                {
                const double t = (lo + hi) / 2;
                (Bezier(curve, order, t).x < p.x ? lo : hi) = t;
                }
            EXPECT_NEAR(Bezier(curve, order, lo).y, p.y, 1e-6) << round;
            // The parameters found must not decrease, which shows the vertices follow the curve's
            // direction.
            EXPECT_GE(lo, previous - 1e-12);
            previous = lo;
            }
        }
    }

TEST(ContourViewTraverse, WalksUnclippedWhenNothingIsOutside)
    {
    // The repeated point shows the view's own points being walked: clipping would drop it.
    const OutlinePoint points[] = { P(10, 10), P(20, 10), P(20, 10), P(20, 20) };
    // The arguments are the points, their count, and whether the contour is closed.
    const ContourView view(points, 4, true);
    const Rect inside(0, 0, 20, 20);   // max edges count as inside here
    const Rect largest = Rect::Largest();
    // No clip, a rectangle holding every point, and the largest rectangle must all give the
    // unclipped walk.
    for (const Rect* clip : { static_cast<const Rect*>(nullptr), &inside, &largest })
        {
        Recorder<Point> recorder;
        view.Traverse(recorder, clip);
        EXPECT_EQ(recorder.Text(), "M10,10 L20,10 L20,10 L20,20 L10,10");
        }

    // Points at the extremes of the 32-bit range still count as inside the largest rectangle.
    const Point far[] = { { INT32_MIN, 0 }, { INT32_MAX, 0 } };
    Recorder<Point> recorder;
    ContourView(far, 2, false).Traverse(recorder, &largest);
    EXPECT_EQ(recorder.Text(), "M-2147483648,0 L2147483647,0");
    }

TEST(ContourViewTraverse, ClipsWhatCrossesTheRectangle)
    {
    const Rect clip(0, 0, 100, 100);
    const OutlinePoint square[] = { P(-10, -10), P(110, -10), P(110, 110), P(-10, 110) };
    Recorder<Point> closed;
    // The square lies wholly outside the clip, so what is walked is the clip's own outline,
    // starting at (100, 0).
    ContourView(square, 4, true).Traverse(closed, &clip);
    EXPECT_EQ(closed.Text(), "M100,0 L100,100 L0,100 L0,0 L100,0");

    const Point line[] = { { -50, 50 }, { 150, 50 } };
    Recorder<Point> open;
    // The open line is cut where it crosses x = 0 and x = 100.
    ContourView(line, 2, false).Traverse(open, &clip);
    EXPECT_EQ(open.Text(), "M0,50 L100,50");

    const Point lone[] = { { 500, 500 } };
    Recorder<Point> none;
    // A single point outside the clip produces no calls.
    ContourView(lone, 1, true).Traverse(none, &clip);
    EXPECT_EQ(none.Text(), "");
    }
