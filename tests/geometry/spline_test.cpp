/*
 * Tests the Spline routines that split, cut and clip Bézier pieces, on both integer Points and
 * double PointD. The helpers in the anonymous namespace serve as independent oracles: Cubic and
 * Quadratic evaluate a curve in Bernstein form, Distance measures how far two points are apart,
 * and FloorMid gives the exact rounded-down midpoint. The tests check fixed tables and
 * reproducible random rounds from seeded mt19937 generators against these oracles. For the integer
 * forms they also check the rounding rules: floor for SplitCubic, and halves away from zero for
 * CutCubicAt and the clips.
 */
#include "geometry/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using namespace HalvorineCore;

namespace {

using PointD = Point2<double>;

// Bernstein weights of a cubic, which always sum to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
PointD Cubic(const PointD& p0, const PointD& p1, const PointD& p2, const PointD& p3, double t)
    {
    const double u = 1 - t;
    const double a = u * u * u;
    const double b = 3 * u * u * t;
    const double c = 3 * u * t * t;
    const double d = t * t * t;
    return PointD(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y);
    }

// Quadratic Bernstein form; at t = 0.5 the weights are 1/4, 1/2 and 1/4.
PointD Quadratic(const PointD& p0, const PointD& p1, const PointD& p2, double t)
    {
    const double u = 1 - t;
    return PointD(u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y);
    }

// std::hypot avoids overflowing the squared differences, which matters for the 1e300-sized
// coordinates used below.
double Distance(const PointD& a, const PointD& b)
    {
    return std::hypot(a.x - b.x, a.y - b.y);
    }

/** floor((a + b) / 2) computed another way: exact in doubles for 32-bit values. */
int32_t FloorMid(int32_t a, int32_t b)
    {
    // For example, FloorMid(-1, -2) computes -3 / 2 = -1.5, and floor gives -2.
    // FloorMid(INT32_MIN, INT32_MAX) computes -0.5, which floors to -1 with no 32-bit overflow.
    return int32_t(std::floor((double(a) + double(b)) / 2));
    }

} // namespace

// SplitCubic takes seven points, of which the first four are the control points; it writes the two
// halves so that they share index 3.
TEST(Spline, SplitCubicRoundsEveryMidpointDown)
    {
    struct Case { std::array<Point, 4> in; std::array<Point, 7> want; };
    // In the second case the midpoints are floor(0.5) = 0, floor(1.5) = 1 and floor(2.5) = 2, then
    // 0 and 1, then 0, giving 0, 0, 0, 0, 1, 2, 3. The last case has extreme opposite coordinates,
    // whose midpoints must come out as -1 without overflowing.
    const Case cases[] =
        {
        { { { { 0, 0 }, { 2, 2 }, { 4, 4 }, { 6, 6 } } }, { { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 } } } },
        // The roundings toward minus infinity accumulate.
        { { { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } } }, { { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } } } },
        // The midpoint of -1 and -2 is -2, not -1.
        { { { { -1, 0 }, { -2, 0 }, { -2, 0 }, { -1, 0 } } }, { { { -1, 0 }, { -2, 0 }, { -2, 0 }, { -2, 0 }, { -2, 0 }, { -2, 0 }, { -1, 0 } } } },
        { { { { INT32_MAX, INT32_MIN }, { INT32_MAX, INT32_MIN }, { INT32_MAX, INT32_MIN }, { INT32_MAX, INT32_MIN } } },
          { { { INT32_MAX, INT32_MIN }, { INT32_MAX, INT32_MIN }, { INT32_MAX, INT32_MIN }, { INT32_MAX, INT32_MIN },
              { INT32_MAX, INT32_MIN }, { INT32_MAX, INT32_MIN }, { INT32_MAX, INT32_MIN } } } },
        { { { { INT32_MIN, INT32_MAX }, { INT32_MAX, INT32_MIN }, { INT32_MIN, INT32_MAX }, { INT32_MAX, INT32_MIN } } },
          { { { INT32_MIN, INT32_MAX }, { -1, -1 }, { -1, -1 }, { -1, -1 }, { -1, -1 }, { -1, -1 }, { INT32_MAX, INT32_MIN } } } },
        };
    for (const Case& c : cases)
        {
        // Only slots 0 to 3 come from the input, yet all seven slots are compared, so SplitCubic
        // must write slots 4 to 6.
        Point points[7];
        std::copy(c.in.begin(), c.in.end(), points);
        Spline::SplitCubic(points);
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(points[i], c.want[i]) << "case starting " << c.in[0].x << ", place " << i;
        }
    }

// Odd rounds use the full int32 range to exercise overflow. Even rounds use -5 to 5, where ties
// and negative halves are common.
TEST(Spline, SplitCubicMatchesFloorOfExactMidpoints)
    {
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int32_t> small(-5, 5);
    for (int round = 0; round < 2000; round++)
        {
        Point p[7];
        for (int i = 0; i < 4; i++)
            p[i] = round % 2 ? Point(any(random), any(random)) : Point(small(random), small(random));
        // The inputs are kept apart because SplitCubic overwrites p in place.
        const Point in[4] = { p[0], p[1], p[2], p[3] };
        Spline::SplitCubic(p);
        // The de Casteljau midpoint tree is rebuilt with flooring at every level, so errors add up
        // the same way they do in SplitCubic.
        auto mid = [](const Point& a, const Point& b) { return Point(FloorMid(a.x, b.x), FloorMid(a.y, b.y)); };
        const Point m01 = mid(in[0], in[1]), m12 = mid(in[1], in[2]), m23 = mid(in[2], in[3]);
        const Point m012 = mid(m01, m12), m123 = mid(m12, m23);
        const Point want[7] = { in[0], m01, m012, mid(m012, m123), m123, m23, in[3] };
        for (int i = 0; i < 7; i++)
            ASSERT_EQ(p[i], want[i]) << "round " << round << ", place " << i;
        }
    }

// The control point is the midpoint of the ends, so x(t) = 100t and x = 30 falls at t = 0.3.
TEST(Spline, CutStraightQuadraticAtX)
    {
    Point a(0, 0), b(50, 50), c(100, 100);
    // Keeping the start gives b = lerp(a, b, 0.3) = (15, 15), with the cut point as the new end.
    ASSERT_TRUE(Spline::CutMonotonicQuadraticAtX(a, b, c, 30, true));
    EXPECT_EQ(a, Point(0, 0));
    EXPECT_EQ(b, Point(15, 15));
    EXPECT_EQ(c, Point(30, 30));

    a = Point(0, 0), b = Point(50, 50), c = Point(100, 100);
    // Keeping the end gives the cut point as the new start, with b = lerp(b, c, 0.3) = 50 + 0.3 *
    // 50 = 65.
    ASSERT_TRUE(Spline::CutMonotonicQuadraticAtX(a, b, c, 30, false));
    EXPECT_EQ(a, Point(30, 30));
    EXPECT_EQ(b, Point(65, 65));
    EXPECT_EQ(c, Point(100, 100));

    // The same in y, running the other way; the cut point is the curve point found, not snapped.
    PointD d(0, 100), e(50, 50), f(100, 0);
    // y falls from 100 to 0 here, so keeping the start keeps the part above y = 30, and f becomes
    // the cut point.
    ASSERT_TRUE(Spline::CutMonotonicQuadraticAtY(d, e, f, 30.0, true));
    EXPECT_EQ(d, PointD(0, 100));
    EXPECT_NEAR(f.y, 30, 0.25);
    EXPECT_NE(f.y, 30);
    // The curve lies on the line x + y = 100, so any point truly on it must satisfy this.
    EXPECT_DOUBLE_EQ(f.x, 100 - f.y);
    }

// Each case must return false and leave every argument exactly as it was.
TEST(Spline, CutsOutsideTheOpenRangeChangeNothing)
    {
    // Values at or beyond either end, and pieces whose ends share the coordinate.
    struct Case { Point p0, p1, p2, p3; double value; };
    // The ends sit at 0 and 30, so 0 and 30 hit an end and -1 and 31 fall outside. The fifth case
    // reverses the direction. The two cases with ends at x = 5 leave no open range at all. NaN
    // must also be rejected.
    const Case cases[] =
        {
        { { 0, 0 }, { 10, 5 }, { 20, 7 }, { 30, 9 }, 0 },
        { { 0, 0 }, { 10, 5 }, { 20, 7 }, { 30, 9 }, 30 },
        { { 0, 0 }, { 10, 5 }, { 20, 7 }, { 30, 9 }, -1 },
        { { 0, 0 }, { 10, 5 }, { 20, 7 }, { 30, 9 }, 31 },
        { { 30, 9 }, { 20, 7 }, { 10, 5 }, { 0, 0 }, 30 },
        { { 5, 0 }, { 0, 5 }, { 10, 7 }, { 5, 9 }, 5 },
        { { 5, 0 }, { 0, 5 }, { 10, 7 }, { 5, 9 }, 7 },
        { { 0, 0 }, { 10, 5 }, { 20, 7 }, { 30, 9 }, std::numeric_limits<double>::quiet_NaN() },
        };
    for (const Case& c : cases)
        for (bool keepStart : { true, false })
            {
            // Fresh copies are made for each keepStart value. The quadratic calls use q[0], q[1]
            // and q[3], skipping q[2].
            Point q[4] = { c.p0, c.p1, c.p2, c.p3 };
            EXPECT_FALSE(Spline::CutMonotonicCubicAtX(q[0], q[1], q[2], q[3], c.value, keepStart)) << c.value;
            EXPECT_FALSE(Spline::CutMonotonicQuadraticAtX(q[0], q[1], q[3], c.value, keepStart)) << c.value;
            // Swapping the axes tests the y forms on the same numbers.
            Point s[4] = { { c.p0.y, c.p0.x }, { c.p1.y, c.p1.x }, { c.p2.y, c.p2.x }, { c.p3.y, c.p3.x } };
            EXPECT_FALSE(Spline::CutMonotonicCubicAtY(s[0], s[1], s[2], s[3], c.value, keepStart)) << c.value;
            EXPECT_FALSE(Spline::CutMonotonicQuadraticAtY(s[0], s[1], s[3], c.value, keepStart)) << c.value;
            // The double forms are run on the same integer values, converted to PointD.
            PointD d[4] = { PointD(c.p0), PointD(c.p1), PointD(c.p2), PointD(c.p3) };
            EXPECT_FALSE(Spline::CutMonotonicCubicAtX(d[0], d[1], d[2], d[3], c.value, keepStart)) << c.value;
            EXPECT_FALSE(Spline::CutMonotonicQuadraticAtX(d[0], d[1], d[3], c.value, keepStart)) << c.value;
            // A failed call must not touch any of the three copies, including the axis-swapped
            // one.
            const Point unchanged[4] = { c.p0, c.p1, c.p2, c.p3 };
            for (int i = 0; i < 4; i++)
                {
                EXPECT_EQ(q[i], unchanged[i]);
                EXPECT_EQ(s[i], Point(unchanged[i].y, unchanged[i].x));
                EXPECT_EQ(d[i], PointD(unchanged[i]));
                }
            }
    }

// The parameter stays within 0.01 to 0.99, so both pieces always keep some of the curve.
TEST(Spline, CutCubicAtKeepsTheExactDeCasteljauPieces)
    {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-1000, 1000);
    std::uniform_real_distribution<double> parameter(0.01, 0.99);
    for (int round = 0; round < 200; round++)
        {
        const PointD p[4] = { { coordinate(random), coordinate(random) }, { coordinate(random), coordinate(random) },
                              { coordinate(random), coordinate(random) }, { coordinate(random), coordinate(random) } };
        const double t = parameter(random);
        PointD a[4] = { p[0], p[1], p[2], p[3] };
        PointD b[4] = { p[0], p[1], p[2], p[3] };
        Spline::CutCubicAt(a[0], a[1], a[2], a[3], t, true);
        Spline::CutCubicAt(b[0], b[1], b[2], b[3], t, false);
        // The kept start, the kept end and the shared cut point must match exactly, not just
        // nearly.
        EXPECT_EQ(a[0], p[0]);
        EXPECT_EQ(b[3], p[3]);
        EXPECT_EQ(a[3], b[0]);
        // Joined at the cut the two pieces trace the original curve.
        for (double u = 0; u <= 1; u += 0.125)
            {
            // Piece a at u traces the original at t * u, and piece b traces it at t + (1 - t) * u.
            // The step 0.125 is exact in binary, so the loop reaches u = 1 exactly.
            EXPECT_LT(Distance(Cubic(a[0], a[1], a[2], a[3], u), Cubic(p[0], p[1], p[2], p[3], t * u)), 1e-9);
            EXPECT_LT(Distance(Cubic(b[0], b[1], b[2], b[3], u), Cubic(p[0], p[1], p[2], p[3], t + (1 - t) * u)), 1e-9);
            }

        // The integer form writes the same points rounded half away from zero.
        Point q[4] = { Rounded(p[0]), Rounded(p[1]), Rounded(p[2]), Rounded(p[3]) };
        // r holds the same integer inputs as doubles, so Rounded(r[i]) is the rounded double
        // answer.
        PointD r[4] = { PointD(q[0]), PointD(q[1]), PointD(q[2]), PointD(q[3]) };
        // The parity of the round alternates which piece is kept.
        Spline::CutCubicAt(q[0], q[1], q[2], q[3], t, round % 2 == 0);
        Spline::CutCubicAt(r[0], r[1], r[2], r[3], t, round % 2 == 0);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(q[i], Rounded(r[i]));
        }
    }

TEST(Spline, CutCubicAtRoundsHalvesAwayFromZero)
    {
    // At t = 1/2 on a straight cubic along x from -3 to 0 the points fall on halves.
    Point a(-3, 0), b(-2, 0), c(-1, 0), d(0, 0);
    Spline::CutCubicAt(a, b, c, d, 0.5, true);
    // q01 = -2.5, q012 = -2, m = -1.5
    EXPECT_EQ(b, Point(-3, 0));
    EXPECT_EQ(c, Point(-2, 0));
    EXPECT_EQ(d, Point(-2, 0));
    a = Point(3, 0), b = Point(2, 0), c = Point(1, 0), d = Point(0, 0);
    Spline::CutCubicAt(a, b, c, d, 0.5, false);
    // m = 1.5, q123 = 1, q23 = 0.5
    EXPECT_EQ(a, Point(2, 0));
    EXPECT_EQ(b, Point(1, 0));
    EXPECT_EQ(c, Point(1, 0));
    }

TEST(Spline, MonotonicCutsEndWithinAQuarterUnit)
    {
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> coordinate(-100000, 100000);
    for (int round = 0; round < 500; round++)
        {
        // Sorting the x values makes the control polygon monotonic in x, and odd rounds reverse
        // it.
        int32_t xs[4] = { coordinate(random), coordinate(random), coordinate(random), coordinate(random) };
        std::sort(xs, xs + 4);
        if (xs[0] == xs[3])
            continue;
        if (round % 2)
            std::reverse(xs, xs + 4);
        // The cut value is drawn strictly between the ends, so at least one integer must lie in
        // between.
        if (std::abs(xs[3] - xs[0]) < 2)
            continue;
        const Point p[4] = { { xs[0], coordinate(random) }, { xs[1], coordinate(random) }, { xs[2], coordinate(random) }, { xs[3], coordinate(random) } };
        std::uniform_int_distribution<int32_t> inside(std::min(xs[0], xs[3]) + 1, std::max(xs[0], xs[3]) - 1);
        const int32_t v = inside(random);
        // An offset of 0.375 makes the double cuts land between integers.
        const double fractional = v + 0.375;

        // Integer cubic, both pieces; the cut point lands on the value and the pieces meet there.
        Point a[4] = { p[0], p[1], p[2], p[3] };
        Point b[4] = { p[0], p[1], p[2], p[3] };
        // Cutting the integer form at an integer value puts the new end exactly on v, and both
        // pieces share that point.
        ASSERT_TRUE(Spline::CutMonotonicCubicAtX(a[0], a[1], a[2], a[3], v, true));
        ASSERT_TRUE(Spline::CutMonotonicCubicAtX(b[0], b[1], b[2], b[3], v, false));
        EXPECT_EQ(a[3].x, v);
        EXPECT_EQ(a[3], b[0]);
        EXPECT_EQ(a[0], p[0]);
        EXPECT_EQ(b[3], p[3]);

        // Double cubic and quadratic: the new end lies on the curve within 0.25 of the value.
        PointD d[4] = { PointD(p[0]), PointD(p[1]), PointD(p[2]), PointD(p[3]) };
        ASSERT_TRUE(Spline::CutMonotonicCubicAtX(d[0], d[1], d[2], d[3], fractional, true));
        EXPECT_LE(std::fabs(d[3].x - fractional), 0.25);
        PointD e[3] = { PointD(p[0]), PointD(p[1]), PointD(p[3]) };
        // Keeping the end makes e[0] the cut point. The quadratic uses p[0], p[1] and p[3], whose
        // x values are still ordered.
        ASSERT_TRUE(Spline::CutMonotonicQuadraticAtX(e[0], e[1], e[2], fractional, false));
        EXPECT_LE(std::fabs(e[0].x - fractional), 0.25);
        // It is the curve point with that x: find its parameter by bisection on the monotonic x.
        const PointD q0(p[0]), q1(p[1]), q2(p[3]);
        double lo = 0, hi = 1;
        // After 100 halvings the interval is below double resolution. The comparison is flipped
        // when x decreases, so lo always stays on the start side.
        for (int i = 0; i < 100; i++)
            {
            const double t = (lo + hi) / 2;
            ((Quadratic(q0, q1, q2, t).x < e[0].x) == (q0.x < q2.x) ? lo : hi) = t;
            }
        // Matching y shows that the returned point lies on the curve, rather than merely having a
        // nearby x.
        EXPECT_NEAR(Quadratic(q0, q1, q2, lo).y, e[0].y, 1e-6);

        Point q[3] = { p[0], p[1], p[3] };
        ASSERT_TRUE(Spline::CutMonotonicQuadraticAtX(q[0], q[1], q[2], v, true));
        EXPECT_EQ(q[2].x, v);
        }
    }

TEST(Spline, CutsTerminateOnHugeDoubleCoordinates)
    {
    // A quarter unit is far below the resolution of doubles this large; the cut still ends.
    PointD a(0, 0), b(1e299, 1), c(2e299, 2), d(3e299, 3);
    // The x values are evenly spaced, so x is linear in t and 1e299 falls at t = 1/3.
    ASSERT_TRUE(Spline::CutMonotonicCubicAtX(a, b, c, d, 1e299, true));
    EXPECT_NEAR(d.x / 1e299, 1, 1e-12);
    PointD e(-1e300, 0), f(0, 0), g(1e300, 0);
    // This is again linear in x, from -1e300 to 1e300, so 3e299 falls at t = 0.65.
    ASSERT_TRUE(Spline::CutMonotonicQuadraticAtX(e, f, g, 3e299, false));
    EXPECT_NEAR(e.x / 3e299, 1, 1e-12);
    }

TEST(Spline, ClipMonotonicPieces)
    {
    const Rect clip(0, 0, 100, 100);
    // got is only checked when want is true.
    struct Case { const char* name; Point p[4]; bool want; Point got[4]; };
    const Case cases[] =
        {
        { "inside", { { 10, 10 }, { 20, 30 }, { 40, 50 }, { 90, 60 } }, true, { { 10, 10 }, { 20, 30 }, { 40, 50 }, { 90, 60 } } },
        { "along the left edge", { { 0, 10 }, { 0, 20 }, { 0, 30 }, { 0, 40 } }, false, {} },
        { "touching the left edge from outside", { { -40, 10 }, { -30, 20 }, { -10, 30 }, { 0, 40 } }, false, {} },
        { "touching the bottom edge from outside", { { 10, 140 }, { 20, 130 }, { 30, 120 }, { 40, 100 } }, false, {} },
        { "above", { { -50, -50 }, { 0, -40 }, { 50, -30 }, { 150, -10 } }, false, {} },
        };
    for (const Case& c : cases)
        {
        Point p[4] = { c.p[0], c.p[1], c.p[2], c.p[3] };
        ASSERT_EQ(Spline::ClipMonotonicCubic(p[0], p[1], p[2], p[3], clip), c.want) << c.name;
        // Curves that only touch the rectangle, or run along an edge, enclose no area inside it
        // and are rejected.
        for (int i = 0; i < 4 && c.want; i++)
            EXPECT_EQ(p[i], c.got[i]) << c.name << " " << i;
        }

    // Straight and cut twice in x, either way round: the ends land on the corners and the control
    // points stay on the diagonal, in order.
    for (bool backwards : { false, true })
        {
        // x = y = -50 + 225t, so the clip at 0 and 100 keeps t from 2/9 to 5/9. The new control
        // points fall at 100/3 and 200/3, which rounding to integers moves by up to 1.
        Point p[4] = { { -50, -50 }, { 25, 25 }, { 100, 100 }, { 175, 175 } };
        if (backwards)
            std::reverse(p, p + 4);
        ASSERT_TRUE(Spline::ClipMonotonicCubic(p[0], p[1], p[2], p[3], clip));
        EXPECT_EQ(p[backwards ? 3 : 0], Point(0, 0));
        EXPECT_EQ(p[backwards ? 0 : 3], Point(100, 100));
        for (int i = 1; i < 3; i++)
            {
            EXPECT_EQ(p[i].x, p[i].y);
            // When reversed, index i counts from the other end.
            EXPECT_NEAR(p[backwards ? 3 - i : i].x, 100.0 * i / 3, 1.0);
            }
        }

    // Cut once in x at t = 1/2, then in y at 1/2 of what is left: the control point's y of 87.5
    // rounds away from zero.
    Point a(-100, 25), b(0, 75), c(100, 125);
    // The first cut at x = 0 (t = 1/2) keeps (0, 75), (50, 100) and (100, 125). In that remainder
    // y = 100 at t = 1/2, so the control point becomes (25, 87.5).
    ASSERT_TRUE(Spline::ClipMonotonicQuadratic(a, b, c, clip));
    EXPECT_EQ(a, Point(0, 75));
    EXPECT_EQ(b, Point(25, 88));
    EXPECT_EQ(c, Point(50, 100));
    }

TEST(Spline, ClipMonotonicAgreesWithSampledCurve)
    {
    // Oracle: samples well inside mean something is kept; samples all well outside mean nothing is.
    // A kept piece lies inside the closed rectangle with its ends on the curve.
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> coordinate(-200, 300);
    const Rect clip(0, 0, 100, 100);
    int kept = 0;
    for (int round = 0; round < 3000; round++)
        {
        int32_t xs[4], ys[4];
        for (int i = 0; i < 4; i++)
            xs[i] = coordinate(random), ys[i] = coordinate(random);
        // Sorting x and y on their own makes the piece monotonic in both axes. Bits 0 and 1 of
        // round choose the two directions, and bit 2 chooses cubic or quadratic.
        std::sort(xs, xs + 4);
        std::sort(ys, ys + 4);
        if (round & 1)
            std::reverse(xs, xs + 4);
        if (round & 2)
            std::reverse(ys, ys + 4);
        const bool cubic = round & 4;
        const PointD original[4] = { PointD(xs[0], ys[0]), PointD(xs[1], ys[1]), PointD(xs[2], ys[2]), PointD(xs[3], ys[3]) };
        auto curve = [&](double t)
            {
            return cubic ? Cubic(original[0], original[1], original[2], original[3], t) : Quadratic(original[0], original[1], original[3], t);
            };
        bool wellInside = false;
        bool nearInside = false;
        for (int i = 0; i <= 1024; i++)
            {
            const PointD s = curve(i / 1024.0);
            // The two-unit margins allow for integer rounding at the edges. A curve whose samples
            // fall only inside the band between them is not asserted either way.
            wellInside |= s.x > 2 && s.x < 98 && s.y > 2 && s.y < 98;
            nearInside |= s.x > -2 && s.x < 102 && s.y > -2 && s.y < 102;
            }
        Point p[4] = { { xs[0], ys[0] }, { xs[1], ys[1] }, { xs[2], ys[2] }, { xs[3], ys[3] } };
        const bool result = cubic ? Spline::ClipMonotonicCubic(p[0], p[1], p[2], p[3], clip)
                                  : Spline::ClipMonotonicQuadratic(p[0], p[1], p[3], clip);
        if (wellInside)
            {
            ASSERT_TRUE(result) << round;
            }
        if (!nearInside)
            {
            ASSERT_FALSE(result) << round;
            }
        if (!result)
            continue;
        kept++;
        for (const Point& end : { p[0], p[3] })
            {
            EXPECT_TRUE(end.x >= 0 && end.x <= 100 && end.y >= 0 && end.y <= 100) << round;
            double nearest = 1e300;
            for (int i = 0; i <= 4096; i++)
                nearest = std::min(nearest, Distance(PointD(end), curve(i / 4096.0)));
            // Sampling 4097 points is dense enough that a kept end should lie within 2 of some
            // sample.
            EXPECT_LT(nearest, 2.0) << round;
            }
        }
    // This guards against the random curves rarely being kept, which would leave the checks above
    // with little to test.
    EXPECT_GT(kept, 300);
    }
