/*
 * Exercises the queries shared by Contour, whose points carry a type, and OnCurveContour. These
 * cover fractional positions, rectangle and orientation tests, principal axes, line crossings,
 * walking by length, containment, truncation, sub-contours, point distances and the classification
 * of two contours. Fixed cases pin exact rounding and edge rules. Seeded random rounds compare
 * results with local oracles: exact 64-bit orientation tests, a signed winding count and clamped
 * point-to-segment distances. Many tests feed one point list to both contour kinds and require the
 * same answer.
 */
#include "geometry/contour_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/path.h"
#include "support/contours.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Each point becomes an OutlinePoint appended with AppendPointEvenIfSame, so repeated points
// survive; the zero-length segment and repeated-first-point cases depend on that.
Contour MakeContour(const std::vector<Point>& points, bool closed)
    {
    Contour contour(closed);
    for (const Point& p: points)
        contour.AppendPointEvenIfSame(OutlinePoint(p));
    return contour;
    }

// The OnCurveContour counterpart of MakeContour; its points carry no type.
OnCurveContour MakeOnCurve(const std::vector<Point>& points, bool closed)
    {
    OnCurveContour contour(closed);
    for (const Point& p: points)
        contour.AppendPointEvenIfSame(p);
    return contour;
    }

std::vector<Point> Reversed(std::vector<Point> points)
    {
    // Takes the vector by value and reverses the copy, which flips the winding of a closed ring
    // while keeping its shape.
    std::reverse(points.begin(), points.end());
    return points;
    }

// Its shoelace sum is +200, twice its area of 100.
const std::vector<Point> KSquare = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };   // anticlockwise

// Independent oracles, exact in 64-bit integers where they decide.

int64_t Cross(const Point& o, const Point& a, const Point& b)
    {
    // Differences and products are taken in 64 bits. The sign tells which side of the line from o
    // through a the point b lies on, positive for a left turn: o (0,0), a (10,0), b (0,5) gives 10
    // × 5 − 0 = 50.
    return (int64_t(a.x) - o.x) * (int64_t(b.y) - o.y) - (int64_t(a.y) - o.y) * (int64_t(b.x) - o.x);
    }

bool OnSegment(const Point& a, const Point& b, const Point& p)
    {
    // Collinear and within the bounding box of a and b, ends included, so a point at either end
    // counts.
    return Cross(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
    }

bool SegmentsMeet(const Point& a1, const Point& a2, const Point& b1, const Point& b2)
    {
    int64_t d1 = Cross(b1, b2, a1);
    int64_t d2 = Cross(b1, b2, a2);
    int64_t d3 = Cross(a1, a2, b1);
    int64_t d4 = Cross(a1, a2, b2);
    // A proper crossing needs each segment's ends strictly on opposite sides of the other. Any
    // zero product falls through to the OnSegment tests, which catch touching ends, T-junctions
    // and collinear overlaps.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    return OnSegment(b1, b2, a1) || OnSegment(b1, b2, a2) || OnSegment(a1, a2, b1) || OnSegment(a1, a2, b2);
    }

// The segments of a contour: consecutive points, and the closing one when closed.
std::vector<std::pair<Point, Point>> Segments(const std::vector<Point>& p, bool closed)
    {
    std::vector<std::pair<Point, Point>> segments;
    for (size_t i = 1; i < p.size(); i++)
        segments.emplace_back(p[i - 1], p[i]);
    // A single point yields no segment at all, not a zero-length one from itself to itself.
    if (closed && p.size() > 1)
        segments.emplace_back(p.back(), p.front());
    return segments;
    }

// The winding number of the closed polygon about (x, y), by signed upward and downward crossings.
int WindingNumber(const std::vector<Point>& p, double x, double y)
    {
    int winding = 0;
    for (size_t i = 0; i < p.size(); i++)
        {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        // side is the cross product of a→b with a→(x, y), positive when the point is left of the
        // edge. An upward edge with the point on its left adds 1; a downward one with it on the
        // right subtracts 1. The half-open test a.y <= y < b.y counts a vertex at exactly height y
        // once. For KSquare at (5, 5) only the right edge counts, giving 1.
        double side = (b.x - double(a.x)) * (y - a.y) - (x - a.x) * (b.y - double(a.y));
        if (a.y <= y && b.y > y && side > 0)
            winding++;
        else if (a.y > y && b.y <= y && side < 0)
            winding--;
        }
    return winding;
    }

bool OddWinding(const std::vector<Point>& p, double x, double y)
    {
    // Fewer than three points give false. A negative winding leaves a negative remainder in C++,
    // so != 0 rather than == 1 also catches −1.
    return p.size() > 2 && WindingNumber(p, x, y) % 2 != 0;
    }

double PointSegmentDistance(const Point2<double>& p, const Point& a, const Point& b)
    {
    double dx = double(b.x) - a.x;
    double dy = double(b.y) - a.y;
    double h = dx * dx + dy * dy;
    // t is the projection of p onto a→b, clamped to [0, 1] so the nearest point stays on the
    // segment; a zero-length segment takes t = 0, the distance to a. For p (5,3), a (0,0), b
    // (10,0): t = 0.5 and the distance is 3.
    double t = h == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / h, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }

double Hypot(const Point2<double>& a, const Point2<double>& b)
    {
    return std::hypot(a.x - b.x, a.y - b.y);
    }

// A random simple polygon: star-shaped about the origin, one vertex in each of n equal angle slots.
std::vector<Point> RandomStarPolygon(std::mt19937& random, unsigned n, int32_t radius)
    {
    std::uniform_real_distribution<double> within(0.1, 0.9);
    std::uniform_int_distribution<int32_t> length(radius / 10, radius);
    std::vector<Point> points;
    for (unsigned i = 0; i < n; i++)
        {
        // Each vertex falls between 10% and 90% of its own slot, so angles strictly increase round
        // the origin; the radius runs from radius/10 to radius.
        double angle = (i + within(random)) * 2 * std::numbers::pi / n;
        double r = length(random);
        points.emplace_back(int32_t(std::lround(r * std::cos(angle))), int32_t(std::lround(r * std::sin(angle))));
        }
    return points;
    }

std::vector<Point> RandomPoints(std::mt19937& random, unsigned n, int32_t low, int32_t high)
    {
    // Both ends are inclusive and repeats are allowed, so random rings can revisit points and
    // cross themselves.
    std::uniform_int_distribution<int32_t> coordinate(low, high);
    std::vector<Point> points;
    for (unsigned i = 0; i < n; i++)
        points.emplace_back(coordinate(random), coordinate(random));
    return points;
    }

// The corners of a w by h rectangle centred on c and turned by angle, anticlockwise.
std::vector<Point> TurnedRectangle(Point2<double> c, double w, double h, double angle)
    {
    const double corners[4][2] = { { -w / 2, -h / 2 }, { w / 2, -h / 2 }, { w / 2, h / 2 }, { -w / 2, h / 2 } };
    std::vector<Point> points;
    for (const auto& k: corners)
        points.emplace_back(int32_t(std::lround(c.x + k[0] * std::cos(angle) - k[1] * std::sin(angle))),
                            int32_t(std::lround(c.y + k[0] * std::sin(angle) + k[1] * std::cos(angle))));
    return points;
    }

} // namespace

TEST(ContourQueries, FractionalPoint)
    {
    const Contour contour = MakeContour({ { 0, 0 }, { 10, 0, KQuad }, { 10, 11 } });
    // A position p interpolates between the points at floor(p) and the next one, rounding each
    // coordinate half away from zero. The result is on-curve unless p is integral: 1.5 lies
    // halfway from (10, 0) to (10, 11).
    struct Case { double position; OutlinePoint want; };
    const Case cases[] = {
        { 0, { 0, 0 } },
        { 1, { 10, 0, KQuad } },           // integral: the point itself, with its type
        { 1.5, { 10, 6 } },                // 5.5 rounds away from zero, on-curve
        { 0.25, { 3, 0 } },                // 2.5 rounds to 3
        { 2, { 10, 11 } },
        // Outside 0 ... n - 1: held at the ends.
        { -3, { 0, 0 } },
        { 7.5, { 10, 11 } },
        { NAN, { 0, 0 } },
        };
    for (const auto& c: cases)
        EXPECT_EQ(contour.FractionalPoint(c.position), c.want) << c.position;
    // Halves away from zero on the negative side too.
    EXPECT_EQ(MakeContour({ { 0, 0 }, { -10, -5 } }).FractionalPoint(0.5), OutlinePoint(-5, -3));
    // Here −2.5 becomes −3 and −1.25 becomes −1, on an OnCurveContour too.
    EXPECT_EQ(MakeOnCurve({ { 0, 0 }, { -10, -5 } }, false).FractionalPoint(0.25), OutlinePoint(-3, -1));
    // An empty contour gives a default OutlinePoint.
    EXPECT_EQ(Contour().FractionalPoint(0), OutlinePoint());
    }

TEST(ContourQueries, IsGridOrientedRectangle)
    {
    struct Case { const char* name; std::vector<OutlinePoint> points; bool closed; bool want; Rect bounds; };
    const Case cases[] = {
        { "first edge vertical", { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 } }, true, true, { 0, 0, 10, 10 } },
        { "first edge horizontal", { { 0, 0 }, { 10, 0 }, { 10, 5 }, { 0, 5 } }, true, true, { 0, 0, 10, 5 } },
        { "corners in any order", { { 10, 10 }, { 10, -4 }, { -2, -4 }, { -2, 10 } }, true, true, { -2, -4, 10, 10 } },
        { "first point repeated", { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0 } }, true, true, { 0, 0, 10, 10 } },
        { "types are not examined", { { 0, 0, KQuad }, { 0, 10 }, { 10, 10, KQuad }, { 10, 0 } }, true, true, { 0, 0, 10, 10 } },
        { "open", { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 } }, false, false, {} },
        { "fifth point differs", { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 1 } }, true, false, {} },
        { "fifth point of another type", { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0, KQuad } }, true, false, {} },
        { "slanted edge", { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 11, 0 } }, true, false, {} },
        { "three points", { { 0, 0 }, { 0, 10 }, { 10, 10 } }, true, false, {} },
        };
    for (const auto& c: cases)
        {
        Contour contour(c.closed);
        for (const OutlinePoint& p: c.points)
            contour.AppendPointEvenIfSame(p);
        // The −1 sentinel shows that the bounds are written only when the answer is true.
        Rect bounds(-1, -1, -1, -1);
        EXPECT_EQ(contour.IsGridOrientedRectangle(&bounds), c.want) << c.name;
        // A null bounds pointer must be accepted and give the same answer.
        EXPECT_EQ(contour.IsGridOrientedRectangle(nullptr), c.want) << c.name;
        if (c.want)
            {
            EXPECT_EQ(bounds, c.bounds) << c.name;
            }
        else
            EXPECT_EQ(bounds, Rect(-1, -1, -1, -1)) << c.name;
        }
    }

TEST(ContourQueries, AnticlockwiseAndOrientation)
    {
    struct Case { const char* name; std::vector<Point> points; bool closed; bool anticlockwise; PolygonOrientation orientation; };
    // Anticlockwise looks only at the points, so the open square still reports true, while
    // Orientation gives KUnoriented for it. Two points are also KUnoriented, yet three equal
    // points come out KClockwise.
    const Case cases[] = {
        { "square", KSquare, true, true, PolygonOrientation::KAnticlockwise },
        { "square reversed", Reversed(KSquare), true, false, PolygonOrientation::KClockwise },
        { "open square", KSquare, false, true, PolygonOrientation::KUnoriented },
        { "two points", { { 0, 0 }, { 5, 5 } }, true, false, PolygonOrientation::KUnoriented },
        // Repeats of the extreme point are stepped over.
        { "extreme point repeated", { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 }, { 0, 0 } }, true, true,
          PolygonOrientation::KAnticlockwise },
        // prev, extreme point and next in a line: the signed area decides.
        { "collinear at the extreme point", { { 0, 0 }, { 0, 5 }, { 5, 8 }, { 0, 10 } }, true, true,
          PolygonOrientation::KAnticlockwise },
        { "collinear, reversed", Reversed({ { 0, 0 }, { 0, 5 }, { 5, 8 }, { 0, 10 } }), true, false,
          PolygonOrientation::KClockwise },
        { "all points equal", { { 3, 3 }, { 3, 3 }, { 3, 3 } }, true, false, PolygonOrientation::KClockwise },
        };
    for (const auto& c: cases)
        {
        Contour contour = MakeContour(c.points, c.closed);
        EXPECT_EQ(contour.Anticlockwise(), c.anticlockwise) << c.name;
        EXPECT_EQ(contour.Orientation(), c.orientation) << c.name;
        }
    }

TEST(ContourQueries, AnticlockwiseAgreesWithTheSignOfTheArea)
    {
    std::mt19937 random(3);
    std::uniform_int_distribution<unsigned> count(3, 40);
    std::uniform_int_distribution<int32_t> shift(-1000000, 1000000);
    for (int round = 0; round < 500; round++)
        {
        // Radii grow by 1000 with each round up to about 500000, and every vertex is then shifted
        // by up to a million on each axis.
        std::vector<Point> points = RandomStarPolygon(random, count(random), 1000 + round * 1000);
        const Point offset(shift(random), shift(random));
        for (Point& p: points)
            p = Point(p.x + offset.x, p.y + offset.y);
        // The rotation of the starting point must not matter.
        std::rotate(points.begin(), points.begin() + round % points.size(), points.end());
        for (bool reverse: { false, true })
            {
            std::vector<Point> ring = reverse ? Reversed(points) : points;
            double twiceArea = 0;
            for (size_t i = 0; i < ring.size(); i++)
                {
                const Point& a = ring[i];
                const Point& b = ring[(i + 1) % ring.size()];
                // Coordinates stay within about 1.5 million, so each product is below 2.3e12. A
                // sum of at most 40 terms stays far under 2^53, so the double sum is exact.
                twiceArea += double(a.x) * b.y - double(b.x) * a.y;
                }
            // A ring of zero area has no sign to agree with and is skipped.
            if (twiceArea == 0)
                continue;
            EXPECT_EQ(MakeContour(ring, true).Anticlockwise(), twiceArea > 0) << "round " << round;
            // The OnCurveContour's Orientation must agree with the Contour's Anticlockwise.
            EXPECT_EQ(MakeOnCurve(ring, true).Orientation(),
                      twiceArea > 0 ? PolygonOrientation::KAnticlockwise : PolygonOrientation::KClockwise) << "round " << round;
            }
        }
    }

TEST(ContourQueries, OrientationAtACentreFollowsThePrincipalAxes)
    {
    // A 5:1 rectangle turned in steps: anticlockwise it gives the long axis, clockwise the short one.
    // Steps 3, 9, 15 and 21 put an axis on the diagonal y = -x.
    for (int step = 0; step < 24; step++)
        {
        const double angle = step * std::numbers::pi / 12;
        const Point2<double> centre(12345, -6789);
        // A 50000 by 10000 rectangle, centred off the origin and turned in 15° steps through a
        // full turn.
        std::vector<Point> points = TurnedRectangle(centre, 50000, 10000, angle);
        for (bool clockwise: { false, true })
            {
            OnCurveContour contour = MakeOnCurve(clockwise ? Reversed(points) : points, true);
            Point d = contour.Orientation(Point(12345, -6789));
            // Components are held within ±2047, and the next line requires them not both zero.
            EXPECT_LE(std::max(std::abs(d.x), std::abs(d.y)), 2047);
            ASSERT_FALSE(d.x == 0 && d.y == 0);
            double axis = clockwise ? angle + std::numbers::pi / 2 : angle;
            // The angle between d and the expected axis, ignoring the direction along it.
            double off = std::abs(std::sin(std::atan2(d.y, d.x) - axis));
            EXPECT_LT(off, 0.03) << "step " << step << (clockwise ? " clockwise" : "") << " d " << d.x << "," << d.y;
            }
        }
    }

TEST(ContourQueries, OrientationAtACentreWorkedExample)
    {
    // A 4 by 2 rectangle about the origin: no scaling; the sums are Sxx 64, Syy 16, Q 0, so the
    // root is 48 and o is 16. Clockwise every sum changes sign and the minor axis comes out.
    const std::vector<Point> rectangle = { { -2, -1 }, { 2, -1 }, { 2, 1 }, { -2, 1 } };
    EXPECT_EQ(MakeOnCurve(rectangle, true).Orientation(Point(0, 0)), Point(48, 0));
    EXPECT_EQ(MakeOnCurve(Reversed(rectangle), true).Orientation(Point(0, 0)), Point(0, 48));
    // A square has equal sums and Q 0: (0, 1).
    EXPECT_EQ(MakeOnCurve({ { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } }, true).Orientation(Point(0, 0)), Point(0, 1));
    }

TEST(ContourQueries, OrientationAtACentreStaysInRange)
    {
    // The spread of the full 32-bit range and many points must not overflow the sums.
    std::mt19937 random(5);
    // With 5000 points anywhere in the 32-bit range and the centre at an extreme corner,
    // coordinate differences come close to 2^32.
    std::vector<Point> huge = RandomPoints(random, 5000, INT32_MIN, INT32_MAX);
    Point d = MakeOnCurve(huge, true).Orientation(Point(INT32_MAX, INT32_MIN));
    EXPECT_LE(std::max(std::abs(d.x), std::abs(d.y)), 2047);
    // The corners of a 4e9 by 1e9 rectangle turned by 0.3 lie about 2.06e9 from the origin, just
    // inside the 32-bit limit of about 2.147e9. The result must still follow the long axis.
    d = MakeContour(TurnedRectangle({ 0, 0 }, 4e9, 1e9, 0.3), true).Orientation(Point(0, 0));
    EXPECT_LT(std::abs(std::sin(std::atan2(d.y, d.x) - 0.3)), 0.03);
    // No points: all sums are 0, which gives (0, 1).
    EXPECT_EQ(Contour().Orientation(Point(7, 7)), Point(0, 1));
    // All points at the centre: the same.
    EXPECT_EQ(MakeOnCurve({ { 7, 7 }, { 7, 7 }, { 7, 7 } }, true).Orientation(Point(7, 7)), Point(0, 1));
    }

TEST(ContourQueries, GetPrincipalAxis)
    {
    for (int step = 0; step < 24; step++)
        {
        const double angle = step * std::numbers::pi / 12;
        std::vector<Point> points = TurnedRectangle({ -500000, 300000 }, 60000, 20000, angle);
        for (bool clockwise: { false, true })
            {
            Contour contour = MakeContour(clockwise ? Reversed(points) : points, true);
            Point2<double> centre;
            Point2<double> axis;
            // Unlike Orientation at a centre, the winding does not pick the axis here: both
            // directions must give the major one.
            contour.GetPrincipalAxis(centre, axis);
            EXPECT_NEAR(centre.x, -500000, 1) << step;
            EXPECT_NEAR(centre.y, 300000, 1) << step;
            // The axis comes back as a unit vector.
            EXPECT_NEAR(std::hypot(axis.x, axis.y), 1, 1e-12);
            // The major axis whatever the winding (the corners are rounded, hence the tolerance).
            EXPECT_LT(std::abs(axis.x * std::sin(angle) - axis.y * std::cos(angle)), 1e-3) << "step " << step << " " << clockwise;
            }
        }
    Point2<double> centre;
    Point2<double> axis;
    MakeContour({ { 4, 4 }, { 8, 8 } }, true).GetPrincipalAxis(centre, axis);
    // Two points enclose no area; the result is exactly (1, 0), not the diagonal through them.
    EXPECT_EQ(axis, Point2<double>(1, 0));
    // A square has no principal axis: any unit vector will do.
    MakeContour(KSquare, true).GetPrincipalAxis(centre, axis);
    EXPECT_EQ(centre, Point2<double>(5, 5));
    EXPECT_NEAR(std::hypot(axis.x, axis.y), 1, 1e-12);
    }

TEST(ContourQueries, GetLongestLineIntersection)
    {
    // Rect::Largest() serves as no clip.
    const Rect none = Rect::Largest();
    // A U: a left arm 10 wide and a right arm 40 wide.
    const std::vector<Point> u = { { 0, 0 }, { 60, 0 }, { 60, 100 }, { 20, 100 }, { 20, 10 }, { 10, 10 }, { 10, 100 }, { 0, 100 } };
    struct Case { const char* name; std::vector<Point> points; Point a; Point b; Rect clip; Point start; Point end; };
    // The line through a and b is taken as infinite. start and end receive the longest stretch of
    // it inside the closed contour and the clip; both become a when there is none. In the U, y =
    // 50 crosses the left arm from 0 to 10 and the right arm from 20 to 60. Clipped at x = 40, the
    // right arm still wins with 20 against 10; clipped at x = 15, it shrinks to nothing. The
    // slanted line y = x + 10 enters the square at (0, 10) and leaves at (90, 100).
    const Case cases[] = {
        { "chord of a square", { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, { -50, 50 }, { 150, 50 }, none, { 0, 50 }, { 100, 50 } },
        { "slanted chord", { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, { 0, 10 }, { 10, 20 }, none, { 0, 10 }, { 90, 100 } },
        { "line missing it", { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, { -50, 150 }, { 150, 150 }, none, { -50, 150 }, { -50, 150 } },
        { "wider arm of a U", u, { -100, 50 }, { 200, 50 }, none, { 20, 50 }, { 60, 50 } },
        { "reversed U", Reversed(u), { -100, 50 }, { 200, 50 }, none, { 20, 50 }, { 60, 50 } },
        { "U clipped", u, { -100, 50 }, { 200, 50 }, { -10, -10, 40, 200 }, { 20, 50 }, { 40, 50 } },
        { "U clipped to its left arm", u, { -100, 50 }, { 200, 50 }, { -10, -10, 15, 200 }, { 0, 50 }, { 10, 50 } },
        };
    for (const auto& c: cases)
        for (bool plain: { false, true })
            {
            // The (−1, −1) start shows whether the outputs were written.
            Point start(-1, -1);
            Point end(-1, -1);
            if (plain)
                MakeOnCurve(c.points, true).GetLongestLineIntersection(c.a, c.b, start, end, c.clip);
            else
                MakeContour(c.points, true).GetLongestLineIntersection(c.a, c.b, start, end, c.clip);
            EXPECT_EQ(start, c.start) << c.name;
            EXPECT_EQ(end, c.end) << c.name;
            }
    // A control point counts as a vertex; the line through it is recorded there once.
    Point start;
    Point end;
    MakeContour({ { 0, 0 }, { 100, 0 }, { 150, 50, KQuad }, { 100, 100 }, { 0, 100 } }, true).GetLongestLineIntersection({ 0, 50 }, { 1, 50 }, start, end, none);
    EXPECT_EQ(start, Point(0, 50));
    // The quad control point at (150, 50) lies on the line, so the stretch reaches it.
    EXPECT_EQ(end, Point(150, 50));
    // An open contour gets no closing segment: the square's left edge is missing.
    MakeContour({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, false).GetLongestLineIntersection({ -50, 50 }, { 150, 50 }, start, end, none);
    EXPECT_EQ(start, Point(-50, 50));
    EXPECT_EQ(end, Point(-50, 50));
    }

TEST(ContourQueries, LineIntersectionTraverserRecordsEachCrossingOnce)
    {
    // The line is y = 0, infinite in both directions.
    TLineIntersectionTraverser traverser({ 0, 0 }, { 10, 0 });
    traverser.Close();   // nothing before the first MoveTo
    traverser.MoveTo({ 50, -10 });
    traverser.LineTo({ 40, 0 });      // ends on the line
    traverser.LineTo({ 30, 10 });     // starts on it: the same crossing is not repeated
    traverser.LineTo({ 30, 20 });     // misses
    traverser.LineTo({ 35, 20 });     // parallel
    // The quadratic becomes (35,20)→(20,−20), crossing at x = 27.5, then (20,−20)→(10,5), crossing
    // at 20 − 10 × 0.8 = 12.
    traverser.QuadraticTo({ 20, -20 }, { 10, 5 });   // fed as two lines through the control point
    // Close adds the segment (10,5)→(50,−10), back to the MoveTo point.
    traverser.Close();
    // Sorting orders the records by their crossing along the line, from 12 up to the on-line
    // vertex at 40.
    traverser.SortIntersections();
    std::vector<Point> crossings;
    std::vector<Point> starts;
    for (const auto& record: traverser.Intersections())
        {
        crossings.push_back(record.crossing);
        starts.push_back(record.segmentStart);
        }
    // 27.5 and 23.33 rounded; the closing line crosses at 23.
    EXPECT_EQ(crossings, (std::vector<Point> { { 12, 0 }, { 23, 0 }, { 28, 0 }, { 40, 0 } }));
    // Each record keeps the start of the segment that crossed. 12 comes from (20,−20) and 23 from
    // the closing segment at (10,5). 28 comes from (35,20) and 40 from the first segment at
    // (50,−10).
    EXPECT_EQ(starts, (std::vector<Point> { { 20, -20 }, { 10, 5 }, { 35, 20 }, { 50, -10 } }));
    }

TEST(ContourQueries, PointAtLength)
    {
    const Contour path = MakeContour({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    // Distance is walked along the segments and clamped to the path. offset moves the point
    // perpendicular to the segment it lands on, positive to the left of travel, and segment
    // reports that segment. At 12 the point is 2 up the second segment, (10, 2), and offset 2
    // takes it to (8, 2).
    struct Case { double distance; double offset; Point2<double> want; int segment; };
    const Case cases[] = {
        { 15, 0, { 10, 5 }, 1 },
        { 100, 0, { 10, 10 }, 1 },      // beyond the end: the end point
        { 5, 2, { 5, 2 }, 0 },          // a positive offset is to the left of travel
        { 0, 3, { 0, 3 }, 0 },          // at the start the offset is added to y
        { -4, 3, { 0, 3 }, 0 },
        { 10, 0, { 10, 0 }, 0 },
        { 12, 2, { 8, 2 }, 1 },         // travelling up, left is -x
        { 100, -1, { 11, 10 }, 1 },
        };
    for (const auto& c: cases)
        {
        int segment = -7;
        Point2<double> p = path.PointAtLength(c.distance, c.offset, &segment);
        EXPECT_NEAR(p.x, c.want.x, 1e-12) << c.distance << " " << c.offset;
        EXPECT_NEAR(p.y, c.want.y, 1e-12) << c.distance << " " << c.offset;
        EXPECT_EQ(segment, c.segment) << c.distance << " " << c.offset;
        }
    int segment = 0;
    // No points: the origin and segment −1.
    EXPECT_EQ(Contour().PointAtLength(5, 1, &segment), Point2<double>());
    EXPECT_EQ(segment, -1);
    // A single point has no direction, so the offset goes to y as at the start: (4,6) becomes
    // (4,7), still segment −1.
    EXPECT_EQ(MakeContour({ { 4, 6 } }).PointAtLength(5, 1, &segment), Point2<double>(4, 7));
    EXPECT_EQ(segment, -1);
    // A zero-length segment is passed over; one at the end holds the end point and takes no offset.
    const Contour repeats = MakeContour({ { 0, 0 }, { 0, 0 }, { 4, 0 }, { 4, 0 } });
    // Distance 1 passes the zero-length segment 0 and lands at (1, 0) on segment 1.
    EXPECT_EQ(repeats.PointAtLength(1, 0, &segment), Point2<double>(1, 0));
    EXPECT_EQ(segment, 1);
    // At 9, beyond the length of 4, the result is (4, 0) on the final zero-length segment 2, and
    // the offset of 2 is not applied.
    EXPECT_EQ(repeats.PointAtLength(9, 2, &segment), Point2<double>(4, 0));
    EXPECT_EQ(segment, 2);
    // The path's own one-argument form stays reachable and agrees.
    EXPECT_EQ(path.PointAtLength(15), path.PointAtLength(15, 0));
    // A closed contour is measured without its closing segment.
    EXPECT_EQ(MakeContour(KSquare, true).PointAtLength(35, 0), Point2<double>(0, 10));
    }

TEST(ContourQueries, GetAngles)
    {
    const double pi = std::numbers::pi;
    // start gets the angle from the first point to the point at distance along the path; end gets
    // the angle from the last point to the point at distance back from the end. Across the corner
    // at 15, the forward point is (10, 5) and the point 15 back from (10, 10) is (5, 0). Distances
    // of zero or less, and a single point, give 0 for both.
    struct Case { const char* name; std::vector<Point> points; bool closed; double distance; double start; double end; };
    const Case cases[] = {
        { "corner", { { 0, 0 }, { 10, 0 }, { 10, 10 } }, false, 5, 0, -pi / 2 },
        { "across the corner", { { 0, 0 }, { 10, 0 }, { 10, 10 } }, false, 15, std::atan2(5, 10), std::atan2(-10, -5) },
        { "beyond the length", { { 0, 0 }, { 10, 0 }, { 10, 10 } }, false, 40, std::atan2(10, 10), std::atan2(-10, -10) },
        { "zero distance", { { 0, 0 }, { 10, 0 } }, false, 0, 0, 0 },
        { "negative distance", { { 0, 0 }, { 10, 0 } }, false, -1, 0, 0 },
        { "one point", { { 3, 3 } }, false, 5, 0, 0 },
        { "closed: no closing segment", KSquare, true, 5, 0, 0 },
        { "leftward", { { 0, 0 }, { -10, 0 } }, false, 4, pi, 0 },
        };
    for (const auto& c: cases)
        {
        double start = -9;
        double end = -9;
        // For the closed KSquare, the point 5 back from (0, 10) is (5, 10) on the top edge, angle
        // 0, because the closing segment is not walked.
        MakeContour(c.points, c.closed).GetAngles(c.distance, start, end);
        EXPECT_NEAR(start, c.start, 1e-12) << c.name;
        EXPECT_NEAR(end, c.end, 1e-12) << c.name;
        }
    // The point at the distance coincides with the start: angle 0, not atan2 of two zeros.
    double start = -9;
    double end = -9;
    // Every point coincides, so both target points sit on the start and end points.
    MakeContour({ { 0, 0 }, { 0, 0 }, { 0, 0 } }).GetAngles(3, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    }

TEST(ContourQueries, Contains)
    {
    struct Case { double x; double y; bool want; };
    // (0.5, 9.5) is just inside a corner, (5, −0.1) just below the bottom edge.
    const Case cases[] = {
        { 5, 5, true }, { 0.5, 9.5, true }, { -1, 5, false }, { 11, 5, false }, { 5, 10.5, false }, { 5, -0.1, false },
        };
    for (bool closed: { true, false })
        for (const auto& c: cases)
            {
            // The closing segment counts even when the contour is open.
            EXPECT_EQ(MakeContour(KSquare, closed).Contains(c.x, c.y), c.want) << c.x << "," << c.y;
            // Under the even-odd rule, reversing the ring does not change the answer.
            EXPECT_EQ(MakeOnCurve(Reversed(KSquare), closed).Contains(c.x, c.y), c.want) << c.x << "," << c.y;
            }
    // Two points enclose nothing even when closed.
    EXPECT_FALSE(MakeContour({ { 0, 0 }, { 10, 10 } }, true).Contains(5, 5));
    EXPECT_FALSE(Contour().Contains(0, 0));
    // Even-odd: the doubly wound middle of a self-overlapping star is outside.
    const std::vector<Point> star = { { 0, 30 }, { 18, -24 }, { -28, 10 }, { 28, 10 }, { -18, -24 } };
    EXPECT_FALSE(MakeContour(star, true).Contains(0, 0));
    // (0, 25) lies between the two edges from (0, 30), above the edge at y = 10.
    EXPECT_TRUE(MakeContour(star, true).Contains(0, 25));
    }

TEST(ContourQueries, ContainsAgreesWithTheWindingNumberParity)
    {
    std::mt19937 random(7);
    std::uniform_int_distribution<unsigned> count(3, 12);
    int inside = 0;
    for (int round = 0; round < 400; round++)
        {
        // Rings of 3 to 12 points in [−50, 50] meet queries in [−60, 60], so some queries fall
        // outside every ring.
        std::vector<Point> points = RandomPoints(random, count(random), -50, 50);
        Contour contour = MakeContour(points, true);
        // Built open, yet expected to match the closed parity, since Contains adds the closing
        // segment either way.
        OnCurveContour plain = MakeOnCurve(points, false);
        for (const Point& q: RandomPoints(random, 30, -60, 60))
            {
            bool onEdge = false;
            for (const auto& [a, b]: Segments(points, true))
                onEdge = onEdge || OnSegment(a, b, q);
            // Queries exactly on an edge, found by the exact integer test, are skipped; only
            // points strictly inside or outside are compared.
            if (onEdge)
                continue;
            bool want = OddWinding(points, q.x, q.y);
            inside += want;
            EXPECT_EQ(contour.Contains(q.x, q.y), want) << "round " << round;
            EXPECT_EQ(plain.Contains(q.x, q.y), want) << "round " << round;
            }
        }
    // More than 1000 compared points must be inside, so both answers are well exercised.
    EXPECT_GT(inside, 1000);
    }

TEST(ContourQueries, TruncatedContour)
    {
    const std::vector<Point> path = { { 0, 0 }, { 10, 0 }, { 10, 10 } };
    // TruncatedContour(start, end) cuts start length off the front and end length off the back,
    // along the open segments. New end points are rounded half away from zero and on-curve, and
    // negative lengths extend the first or last segment. With −5 and −2.5, the front moves back to
    // (−5, 0) and the back forward to 12.5, which becomes 13. A cut longer than the path leaves
    // its far end point twice.
    struct Case { const char* name; std::vector<Point> points; double start; double end; std::vector<Point> want; };
    const Case cases[] = {
        { "nothing cut", path, 0, 0, path },
        { "both ends", path, 5, 5, { { 5, 0 }, { 10, 0 }, { 10, 5 } } },
        { "a whole segment from the start", path, 10, 0, { { 10, 0 }, { 10, 10 } } },
        { "past the corner", path, 12.5, 0, { { 10, 3 }, { 10, 10 } } },    // 2.5 rounds away from zero
        { "everything from the start", path, 100, 0, { { 10, 10 }, { 10, 10 } } },
        { "everything from the end", path, 0, 100, { { 0, 0 }, { 0, 0 } } },
        { "negative lengths extend", { { 0, 0 }, { 10, 0 } }, -5, -2.5, { { -5, 0 }, { 13, 0 } } },
        { "leftward halves", { { 0, 0 }, { -10, 0 } }, 2.5, 0, { { -3, 0 }, { -10, 0 } } },
        { "one point", { { 1, 1 } }, 0, 0, {} },
        { "repeated middle points kept once", { { 0, 0 }, { 5, 0 }, { 5, 0 }, { 10, 0 } }, 1, 1, { { 1, 0 }, { 5, 0 }, { 9, 0 } } },
        };
    for (const auto& c: cases)
        for (bool closed: { false, true })
            {
            // Closed input gives the same points, so the closing segment is not used, and the
            // result is always open.
            Contour result = MakeContour(c.points, closed).TruncatedContour(c.start, c.end);
            EXPECT_EQ(IntegerPointsOf(result), c.want) << c.name;
            EXPECT_FALSE(result.Closed()) << c.name;
            for (unsigned i = 0; i < result.Points(); i++)
                EXPECT_EQ(result.Point(i).type, KOn) << c.name;
            }
    // Cut points are on-curve; kept points keep their types; a single remaining point keeps its type.
    Contour curved = MakeContour({ { 0, 0 }, { 10, 0, KQuad }, { 20, 0, KQuad }, { 30, 0 } });
    // Cutting 5 off each end of the 30-long line gives (5, 0) and (25, 0), with both quad points
    // kept between them.
    Contour cut = curved.TruncatedContour(5, 5);
    EXPECT_EQ(cut.PointVector(), (std::vector<OutlinePoint> { { 5, 0 }, { 10, 0, KQuad }, { 20, 0, KQuad }, { 25, 0 } }));
    // 10 from the front and 20 from the back both land on the quad point at (10, 0), which keeps
    // its type and appears twice.
    cut = curved.TruncatedContour(10, 20);
    EXPECT_EQ(cut.PointVector(), (std::vector<OutlinePoint> { { 10, 0, KQuad }, { 10, 0, KQuad } }));
    // Far beyond the 32-bit range the cut point saturates rather than overflowing.
    cut = MakeContour({ { 0, 0 }, { 10, 0 } }).TruncatedContour(-1e12, 0);
    EXPECT_EQ(IntegerPointsOf(cut), (std::vector<Point> { { INT32_MIN, 0 }, { 10, 0 } }));
    // NaN lengths still leave a contour of two points.
    EXPECT_EQ(MakeContour({ { 0, 0 }, { 10, 0 } }).TruncatedContour(NAN, NAN).Points(), 2u);
    }

TEST(ContourQueries, SubContourBetweenFractionalPoints)
    {
    const std::vector<Point> path = { { 0, 0 }, { 10, 0 }, { 10, 10 } };
    // Positions follow FractionalPoint: clamped to 0 … n − 1, rounded half away from zero, with
    // NaN taken as 0. Going forward, the result includes the whole points between the two
    // positions. When end is before start, only the two end points come back: (10, 5) then (5, 0)
    // for 1.5 and 0.5. Within one segment, 1.25 gives (10, 2.5) and 1.75 gives (10, 7.5), rounded
    // to 3 and 8.
    struct Case { const char* name; double start; double end; std::vector<Point> want; };
    const Case cases[] = {
        { "from a fraction", 0.5, 2, { { 5, 0 }, { 10, 0 }, { 10, 10 } } },
        { "between fractions", 0.25, 1.5, { { 3, 0 }, { 10, 0 }, { 10, 5 } } },
        { "within one segment", 1.25, 1.75, { { 10, 3 }, { 10, 8 } } },
        { "integral ends", 1, 2, { { 10, 0 }, { 10, 10 } } },
        { "end before start", 1.5, 0.5, { { 10, 5 }, { 5, 0 } } },
        { "one position", 1.5, 1.5, { { 10, 5 }, { 10, 5 } } },
        { "start beyond the end", 9, 9, { { 10, 10 }, { 10, 10 } } },
        { "end before the contour", 1, -3, { { 10, 0 }, { 0, 0 } } },
        { "NaN start", NAN, 1, { { 0, 0 }, { 10, 0 } } },
        { "NaN end", 1, NAN, { { 10, 0 }, { 0, 0 } } },
        };
    for (const auto& c: cases)
        for (bool closed: { false, true })
            {
            // Open or closed input, the result is open and the closing segment is not walked.
            Contour result = MakeOnCurve(path, closed).SubContourBetweenFractionalPoints(c.start, c.end);
            EXPECT_EQ(IntegerPointsOf(result), c.want) << c.name;
            EXPECT_FALSE(result.Closed()) << c.name;
            }
    // Covering the whole contour: a copy with the closed flag and the types.
    for (bool closed: { false, true })
        {
        Contour curved = MakeContour({ { 0, 0 }, { 10, 0, KQuad }, { 10, 10 } }, closed);
        // Covering the whole contour, even with positions past both ends, returns a copy that
        // keeps the closed flag and the types.
        Contour copy = curved.SubContourBetweenFractionalPoints(0, 2);
        EXPECT_EQ(copy.PointVector(), curved.PointVector());
        EXPECT_EQ(copy.Closed(), closed);
        EXPECT_EQ(curved.SubContourBetweenFractionalPoints(-1, 99).PointVector(), curved.PointVector());
        }
    Contour empty(true);
    // An empty contour gives an empty copy that keeps its closed flag.
    Contour copy = empty.SubContourBetweenFractionalPoints(0.5, 0.5);
    EXPECT_EQ(copy.Points(), 0u);
    EXPECT_TRUE(copy.Closed());
    // A single point is given twice.
    EXPECT_EQ(IntegerPointsOf(MakeContour({ { 4, 4 } }, false).SubContourBetweenFractionalPoints(0.5, 0.5)),
              (std::vector<Point> { { 4, 4 }, { 4, 4 } }));
    }

TEST(ContourQueries, SubContourBetweenNearestPoints)
    {
    const OnCurveContour path = MakeOnCurve({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, false);
    const Point2<double> a(5, 3);
    const Point2<double> b(13, 6);
    // Each point is replaced by its nearest point on the path: a (5,3) by (5,0) at position 0.5, b
    // (13,6) by (10,6) at 1.6. Swapped, only those two points come back, with no vertex between.
    EXPECT_EQ(IntegerPointsOf(path.SubContourBetweenNearestPoints(&a, &b)), (std::vector<Point> { { 5, 0 }, { 10, 0 }, { 10, 6 } }));
    EXPECT_EQ(IntegerPointsOf(path.SubContourBetweenNearestPoints(&b, &a)), (std::vector<Point> { { 10, 6 }, { 5, 0 } }));
    // A null pointer stands for the start or the end of the contour.
    EXPECT_EQ(IntegerPointsOf(path.SubContourBetweenNearestPoints(&a, nullptr)), (std::vector<Point> { { 5, 0 }, { 10, 0 }, { 10, 10 } }));
    EXPECT_EQ(IntegerPointsOf(path.SubContourBetweenNearestPoints(nullptr, &b)), (std::vector<Point> { { 0, 0 }, { 10, 0 }, { 10, 6 } }));
    Contour ring = MakeContour(KSquare, true);
    // With both null, the result is a copy that keeps the closed flag.
    Contour copy = ring.SubContourBetweenNearestPoints(nullptr, nullptr);
    EXPECT_EQ(copy.PointVector(), ring.PointVector());
    EXPECT_TRUE(copy.Closed());
    // A point inside a closed contour is at position 0.
    const Point2<double> inside(5, 5);
    const Point2<double> right(12, 5);
    // right (12,5) maps to (10,5) at position 1.5, so the result runs from position 0 to there.
    EXPECT_EQ(IntegerPointsOf(ring.SubContourBetweenNearestPoints(&inside, &right)), (std::vector<Point> { { 0, 0 }, { 10, 0 }, { 10, 5 } }));
    // An empty contour gives an empty result.
    EXPECT_EQ(Contour().SubContourBetweenNearestPoints(&a, &b).Points(), 0u);
    }

TEST(ContourQueries, DistanceFromPoint)
    {
    // Every output pointer may be null; the last argument, toEdge, measures to the edge even from
    // inside a closed contour.
    Point2<double> nearest;
    double along = -1;
    bool left = false;
    unsigned segment = 7;
    double position = -1;

    // An open line and a point left of it.
    const Contour line = MakeContour({ { 0, 0 }, { 10, 0 } });
    // position is the segment index plus the fraction along it, and along is the length walked to
    // nearest. left means the query lies left of the direction of travel.
    EXPECT_DOUBLE_EQ(line.DistanceFromPoint({ 5, 3 }, &nearest, &along, &left, &segment, &position, false), 3);
    EXPECT_EQ(nearest, Point2<double>(5, 0));
    EXPECT_EQ(position, 0.5);
    EXPECT_EQ(along, 5);
    EXPECT_TRUE(left);
    EXPECT_EQ(segment, 0u);
    EXPECT_DOUBLE_EQ(line.DistanceFromPoint({ 5, -3 }, nullptr, nullptr, &left, nullptr, nullptr, false), 3);
    EXPECT_FALSE(left);

    // Inside a closed square: 0 and the point itself, or the nearest edge with toEdge.
    const Contour square = MakeContour(KSquare, true);
    left = true;
    EXPECT_EQ(square.DistanceFromPoint({ 5, 4 }, &nearest, &along, &left, &segment, &position, false), 0);
    EXPECT_EQ(nearest, Point2<double>(5, 4));
    EXPECT_EQ(along, 0);
    // Inside, left is false and the other outputs are zero or the point itself.
    EXPECT_FALSE(left);
    EXPECT_EQ(segment, 0u);
    EXPECT_EQ(position, 0);
    // The nearest edge is the bottom, 4 below. KSquare runs anticlockwise, so its inside is left
    // of travel.
    EXPECT_DOUBLE_EQ(square.DistanceFromPoint({ 5, 4 }, &nearest, &along, &left, &segment, &position, true), 4);
    EXPECT_EQ(nearest, Point2<double>(5, 0));
    EXPECT_TRUE(left);
    // The open square has no closing segment and contains nothing.
    EXPECT_DOUBLE_EQ(MakeContour(KSquare, false).DistanceFromPoint({ 1, 4 }, nullptr, nullptr, nullptr, nullptr, nullptr, false), 4);

    // The closing segment, with or without the first point repeated at the end.
    for (bool repeated: { false, true })
        {
        std::vector<Point> points = KSquare;
        if (repeated)
            points.push_back(points.front());
        // (−3, 5) is nearest (0, 5) on segment 3, from (0, 10) to (0, 0). That gives position 3 +
        // 0.5 and along 30 + 5, whether or not the first point is repeated.
        EXPECT_DOUBLE_EQ(MakeOnCurve(points, true).DistanceFromPoint({ -3, 5 }, &nearest, &along, &left, &segment, &position, false), 3);
        EXPECT_EQ(nearest, Point2<double>(0, 5));
        EXPECT_EQ(segment, 3u);
        EXPECT_EQ(position, 3.5);
        EXPECT_EQ(along, 35);
        EXPECT_FALSE(left);
        }
    // Ties go to the first segment; a zero-length segment has position k.
    EXPECT_DOUBLE_EQ(MakeContour({ { 0, 0 }, { 10, 0 }, { 10, 0 }, { 20, 0 } }).DistanceFromPoint({ 10, 5 }, &nearest, &along, &left, &segment, &position, false), 5);
    EXPECT_EQ(segment, 0u);
    EXPECT_EQ(position, 1);
    // (3, 7) is 4 above the repeated point.
    EXPECT_EQ(MakeContour({ { 3, 3 }, { 3, 3 } }).DistanceFromPoint({ 3, 7 }, nullptr, nullptr, nullptr, nullptr, &position, false), 4);
    EXPECT_EQ(position, 0);

    // Fewer than two points.
    left = true;
    // With no points every output takes a sentinel: DBL_MAX, segment 0xFFFFFFFF, left false and
    // position 0.
    EXPECT_EQ(Contour().DistanceFromPoint({ 1, 1 }, &nearest, &along, &left, &segment, &position, false), DBL_MAX);
    EXPECT_EQ(nearest, Point2<double>(DBL_MAX, DBL_MAX));
    EXPECT_EQ(along, DBL_MAX);
    EXPECT_FALSE(left);
    EXPECT_EQ(segment, 0xFFFFFFFFu);
    EXPECT_EQ(position, 0);
    // A single point gives the distance to it, 5 by the 3-4-5 triangle, with along 0 and still no
    // segment.
    EXPECT_EQ(MakeContour({ { 1, 1 } }).DistanceFromPoint({ 4, 5 }, &nearest, &along, &left, &segment, &position, false), 5);
    EXPECT_EQ(nearest, Point2<double>(1, 1));
    EXPECT_EQ(along, 0);
    EXPECT_EQ(segment, 0xFFFFFFFFu);
    }

TEST(ContourQueries, DistanceFromPointAgreesWithBruteForce)
    {
    std::mt19937 random(9);
    std::uniform_int_distribution<unsigned> count(2, 20);
    std::uniform_real_distribution<double> coordinate(-1200, 1200);
    for (int round = 0; round < 300; round++)
        {
        // Odd rounds are closed. Every seventh round repeats the first point at the end, which
        // makes a zero-length closing segment when closed.
        const bool closed = round % 2 != 0;
        std::vector<Point> points = RandomPoints(random, count(random), -1000, 1000);
        if (round % 7 == 0)
            points.push_back(points.front());
        Contour contour = MakeContour(points, closed);
        OnCurveContour plain = MakeOnCurve(points, closed);
        std::vector<double> lengths;
        for (size_t i = 0; i + 1 < points.size(); i++)
            lengths.push_back(std::hypot(double(points[i + 1].x) - points[i].x, double(points[i + 1].y) - points[i].y));
        for (int query = 0; query < 20; query++)
            {
            const Point2<double> q(coordinate(random), coordinate(random));
            double edge = DBL_MAX;
            for (const auto& [a, b]: Segments(points, closed))
                edge = std::min(edge, PointSegmentDistance(q, a, b));
            for (bool toEdge: { false, true })
                {
                // Only a query inside a closed contour by even-odd, with toEdge off, expects 0.
                const double want = !toEdge && closed && OddWinding(points, q.x, q.y) ? 0 : edge;
                Point2<double> nearest;
                double along;
                bool left;
                unsigned segment;
                double position;
                double got = contour.DistanceFromPoint(q, &nearest, &along, &left, &segment, &position, toEdge);
                // Squared distances lose about 1e-16 of the squared coordinates to cancellation.
                EXPECT_NEAR(got, want, 1e-6) << "round " << round;
                // The OnCurveContour must return exactly the same double, not merely a close one.
                EXPECT_EQ(plain.DistanceFromPoint(q, nullptr, nullptr, nullptr, nullptr, nullptr, toEdge), got);
                if (want == 0)
                    continue;
                // The outputs describe one segment consistently.
                const Point& a = points[segment];
                // The modulo wraps the closing segment back to the first point.
                const Point& b = points[(segment + 1) % points.size()];
                EXPECT_NEAR(Hypot(nearest, q), got, 1e-6);
                EXPECT_NEAR(PointSegmentDistance(q, a, b), got, 1e-6);
                // position minus the segment index is the fraction along that segment; it must lie
                // in [0, 1] and rebuild nearest.
                const double f = position - segment;
                EXPECT_TRUE(f >= 0 && f <= 1);
                EXPECT_NEAR(nearest.x, a.x + f * (double(b.x) - a.x), 1e-6);
                EXPECT_NEAR(nearest.y, a.y + f * (double(b.y) - a.y), 1e-6);
                double before = 0;
                for (unsigned i = 0; i < segment; i++)
                    before += lengths[i];
                // along is the full lengths of the earlier segments plus the walk from this
                // segment's start to nearest.
                EXPECT_NEAR(along, before + Hypot(nearest, Point2<double>(a)), 1e-6);
                // left must match the sign of the cross product of the segment direction with the
                // query; a point on the line is not left.
                EXPECT_EQ(left, (double(b.x) - a.x) * (q.y - a.y) - (double(b.y) - a.y) * (q.x - a.x) > 0);
                }
            }
        }
    }

TEST(ContourQueries, MayIntersectAndIntersects)
    {
    const Rect r(0, 0, 10, 10);
    // MayIntersect answers from boxes, not the segments themselves. An L whose segments pass round
    // r fails, while a diagonal whose box overlaps r passes. Intersects follows the segments and,
    // when closed, counts enclosing r. A segment along x = 10 fails MayIntersect yet passes
    // Intersects, and one along x = 11 fails both.
    struct Case { const char* name; std::vector<Point> points; bool closed; bool may; bool intersects; };
    const Case cases[] = {
        { "empty", {}, true, false, false },
        { "point inside", { { 5, 5 } }, false, true, true },
        { "point on the max edge", { { 10, 5 } }, false, false, false },
        { "point on the min edge", { { 0, 5 } }, false, true, true },
        { "segment through", { { -5, 5 }, { 15, 5 } }, false, true, true },
        { "segment on the max edge", { { 10, -5 }, { 10, 15 } }, false, false, true },
        { "segment just beyond", { { 11, -5 }, { 11, 15 } }, false, false, false },
        { "segment one before min", { { -1, -5 }, { -1, 15 } }, false, false, false },  // its box ends at x = 0
        { "vertical segment inside", { { 5, -5 }, { 5, 15 } }, false, true, true },      // its box is one wide
        // An L round the rectangle: its bounds overlap, none of its segments' boxes does.
        { "open L around", { { -5, 20 }, { -5, -5 }, { 20, -5 } }, false, false, false },
        { "closed L around", { { -5, 20 }, { -5, -5 }, { 20, -5 } }, true, true, true },   // the closing segment crosses
        { "diagonal missing the corner", { { 12, 30 }, { 30, 12 } }, false, false, false },
        { "box overlaps, segment misses", { { -10, 35 }, { 35, -10 } }, false, true, false },
        { "segment through the max corner", { { -10, 30 }, { 30, -10 } }, false, true, true },
        { "surrounding", { { -20, -20 }, { 30, -20 }, { 30, 30 }, { -20, 30 } }, true, true, true },
        { "surrounding, open", { { -20, -20 }, { 30, -20 }, { 30, 30 }, { -20, 30 } }, false, false, false },
        { "far away", { { 100, 100 }, { 200, 100 }, { 200, 200 } }, true, false, false },
        };
    for (const auto& c: cases)
        {
        EXPECT_EQ(MakeContour(c.points, c.closed).MayIntersect(r), c.may) << c.name;
        EXPECT_EQ(MakeOnCurve(c.points, c.closed).MayIntersect(r), c.may) << c.name;
        EXPECT_EQ(MakeContour(c.points, c.closed).Intersects(r), c.intersects) << c.name;
        // Both contour kinds must agree on both queries.
        EXPECT_EQ(MakeOnCurve(c.points, c.closed).Intersects(r), c.intersects) << c.name;
        }
    // Boxes at the ends of the 32-bit range do not overflow.
    const OnCurveContour extreme = MakeOnCurve({ { INT32_MAX, INT32_MAX - 1 }, { INT32_MAX - 5, INT32_MAX - 1 } }, false);
    // The extreme segment's box meets r at the top of the range.
    EXPECT_TRUE(extreme.MayIntersect(Rect(INT32_MAX - 2, INT32_MAX - 2, INT32_MAX, INT32_MAX)));
    EXPECT_FALSE(extreme.MayIntersect(Rect(INT32_MIN, INT32_MIN, 0, 0)));
    }

TEST(ContourQueries, IntersectionType)
    {
    const std::vector<Point> big = { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    const std::vector<Point> small = { { 40, 40 }, { 60, 40 }, { 60, 60 }, { 40, 60 } };
    const std::vector<Point> neighbour = { { 100, 0 }, { 200, 0 }, { 200, 100 }, { 100, 100 } };
    using enum PathIntersectionType;
    struct Case
        {
        const char* name;
        std::vector<Point> a; bool closedA;
        std::vector<Point> b; bool closedB;
        PathIntersectionType type; double distance; Point2<double> nearest; Point2<double> otherNearest;
        };
    // type classifies the receiver against the other, and distance is 0 unless they are apart.
    // nearest lies on the receiver and otherNearest on the other. A point on the edge of big
    // counts as inside it. Shared edges give KCrossing at the first shared point, (100, 0). The
    // distant segments are 5 apart, from (10, 0) to (13, 4).
    const Case cases[] = {
        { "contains", big, true, small, true, KContainsOther, 0, { 40, 40 }, { 40, 40 } },
        { "inside", small, true, big, true, KInsideOther, 0, { 40, 40 }, { 40, 40 } },
        // Every side is 40 away; the first pair measured wins: the bottom against the closing segment.
        { "open contains nothing", big, false, small, true, KApart, 40, { 40, 0 }, { 40, 40 } },
        { "shared edge", big, true, neighbour, true, KCrossing, 0, { 100, 0 }, { 100, 0 } },
        { "distant segments", { { 0, 0 }, { 10, 0 } }, false, { { 13, 4 }, { 20, 4 } }, false, KApart, 5, { 10, 0 }, { 13, 4 } },
        { "crossing segments", { { 0, 0 }, { 10, 10 } }, false, { { 0, 10 }, { 10, 0 } }, false, KCrossing, 0, { 5, 5 }, { 5, 5 } },
        { "point inside", { { 50, 50 } }, false, big, true, KInsideOther, 0, { 50, 50 }, { 50, 50 } },
        { "point on the edge", { { 50, 0 } }, false, big, true, KInsideOther, 0, { 50, 0 }, { 50, 0 } },
        { "contains a point", big, true, { { 50, 50 } }, false, KContainsOther, 0, { 50, 50 }, { 50, 50 } },
        { "point apart", { { 50, 150 } }, false, big, true, KApart, 50, { 50, 150 }, { 50, 100 } },
        { "apart from a point", big, true, { { 150, 50 } }, false, KApart, 50, { 100, 50 }, { 150, 50 } },
        { "two points", { { 0, 0 } }, false, { { 3, 4 } }, false, KApart, 5, { 0, 0 }, { 3, 4 } },
        { "empty", {}, false, big, true, KApart, DBL_MAX, { DBL_MAX, DBL_MAX }, { DBL_MAX, DBL_MAX } },
        { "empty other", big, true, {}, true, KApart, DBL_MAX, { DBL_MAX, DBL_MAX }, { DBL_MAX, DBL_MAX } },
        };
    for (const auto& c: cases)
        {
        Contour a = MakeContour(c.a, c.closedA);
        OnCurveContour b = MakeOnCurve(c.b, c.closedB);
        double distance = -1;
        Point2<double> nearest(-1, -1);
        Point2<double> otherNearest(-1, -1);
        EXPECT_EQ(a.IntersectionType(b, &distance, &nearest, &otherNearest), c.type) << c.name;
        EXPECT_DOUBLE_EQ(distance, c.distance) << c.name;
        EXPECT_EQ(nearest, c.nearest) << c.name;
        EXPECT_EQ(otherNearest, c.otherNearest) << c.name;
        // Null outputs must not change the classification.
        EXPECT_EQ(a.IntersectionType(b, nullptr, nullptr, nullptr), c.type) << c.name;

        IntersectionResult info = a.IntersectionInfo(b);
        EXPECT_EQ(info.type, c.type) << c.name;
        // IntersectionInfo must carry the same answers in one result.
        EXPECT_EQ(info.distance, distance) << c.name;
        EXPECT_EQ(info.nearest, nearest) << c.name;
        EXPECT_EQ(info.otherNearest, otherNearest) << c.name;
        PathIntersectionType type = KNotComputed;
        // DistanceFrom returns the distance and reports the type through its last pointer.
        EXPECT_EQ(a.DistanceFrom(b, nullptr, nullptr, &type), distance) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        }
    // The same object crosses itself at its first point.
    Contour ring = MakeContour(small, true);
    double distance = -1;
    Point2<double> nearest;
    Point2<double> otherNearest;
    EXPECT_EQ(ring.IntersectionType(ring, &distance, &nearest, &otherNearest), KCrossing);
    EXPECT_EQ(distance, 0);
    EXPECT_EQ(nearest, Point2<double>(40, 40));
    EXPECT_EQ(otherNearest, Point2<double>(40, 40));
    // A fresh result is all zeros.
    IntersectionResult fresh;
    EXPECT_EQ(fresh.type, KNotComputed);
    EXPECT_EQ(fresh.distance, 0);
    EXPECT_EQ(fresh.nearest, Point2<double>());
    }

TEST(ContourQueries, IntersectionTypeAgreesWithBruteForce)
    {
    using enum PathIntersectionType;
    std::mt19937 random(13);
    std::uniform_int_distribution<unsigned> count(1, 8);
    std::uniform_int_distribution<int32_t> centre(-30, 30);
    std::uniform_int_distribution<int32_t> size(1, 40);
    // seen counts each expected type, indexed by its integer value.
    int seen[5] = {};
    for (int round = 0; round < 4000; round++)
        {
        // In two rounds of three one contour is small and near the other's centre, so that it often
        // lies inside it.
        auto make = [&](std::vector<Point>& points, bool& closed, Point at, int32_t maxSize)
            {
            // size draws 1 … 40, so s runs from 1 to maxSize: 1 … 5 for a small contour, 1 … 40
            // otherwise.
            const int32_t s = 1 + size(random) % maxSize;
            points = RandomPoints(random, count(random), -s, s);
            for (Point& p: points)
                p = Point(p.x + at.x, p.y + at.y);
            // About two contours in three are closed.
            closed = random() % 3 != 0;
            };
        const Point at(centre(random), centre(random));
        // near lies within 5 of at on each axis, since dividing −30 … 30 by 6 truncates to −5 … 5.
        const Point near(at.x + centre(random) / 6, at.y + centre(random) / 6);
        std::vector<Point> pa;
        std::vector<Point> pb;
        bool closedA;
        bool closedB;
        const Point elsewhere(centre(random), centre(random));
        // When round % 3 is 1, a is small near b's centre; when 0, b is small near a's; when 2, b
        // sits at an independent place.
        make(pa, closedA, round % 3 == 1 ? near : at, round % 3 == 1 ? 5 : 40);
        make(pb, closedB, round % 3 == 0 ? near : round % 3 == 1 ? at : elsewhere, round % 3 == 0 ? 5 : 40);

        PathIntersectionType want;
        double wantDistance = 0;
        if (pa.size() == 1 || pb.size() == 1)
            {
            // A point against a contour: on it or inside a closed one, else apart.
            const bool aIsPoint = pa.size() == 1;
            const Point q = aIsPoint ? pa[0] : pb[0];
            const std::vector<Point>& other = aIsPoint ? pb : pa;
            const bool otherClosed = aIsPoint ? closedB : closedA;
            wantDistance = DBL_MAX;
            for (const auto& [a, b]: Segments(other, otherClosed))
                wantDistance = std::min(wantDistance, PointSegmentDistance(Point2<double>(q), a, b));
            // Two single points have no segments, so the distance is taken between the points
            // directly.
            if (other.size() == 1)
                wantDistance = Hypot(Point2<double>(q), Point2<double>(other[0]));
            if (otherClosed && OddWinding(other, q.x, q.y))
                wantDistance = 0;
            // A zero distance means the point touches or lies inside the other. The point's side
            // reports that as inside, the contour's side as contains.
            want = wantDistance != 0 ? KApart : aIsPoint ? KInsideOther : KContainsOther;
            }
        else
            {
            bool meet = false;
            wantDistance = DBL_MAX;
            for (const auto& [a1, a2]: Segments(pa, closedA))
                for (const auto& [b1, b2]: Segments(pb, closedB))
                    {
                    meet = meet || SegmentsMeet(a1, a2, b1, b2);
                    wantDistance = std::min({ wantDistance, PointSegmentDistance(Point2<double>(a1), b1, b2),
                                              PointSegmentDistance(Point2<double>(a2), b1, b2),
                                              PointSegmentDistance(Point2<double>(b1), a1, a2),
                                              PointSegmentDistance(Point2<double>(b2), a1, a2) });
                    }
            // With no meeting edges the other contour crosses no edge, so the even-odd test at one
            // of its vertices decides containment.
            if (meet)
                want = KCrossing;
            else if (closedA && OddWinding(pa, pb[0].x, pb[0].y))
                want = KContainsOther;
            else if (closedB && OddWinding(pb, pa[0].x, pa[0].y))
                want = KInsideOther;
            else
                want = KApart;
            if (want != KApart)
                wantDistance = 0;
            }
        seen[int(want)]++;

        Contour a = MakeContour(pa, closedA);
        OnCurveContour b = MakeOnCurve(pb, closedB);
        double distance;
        Point2<double> nearest;
        Point2<double> otherNearest;
        ASSERT_EQ(a.IntersectionType(b, &distance, &nearest, &otherNearest), want) << "round " << round;
        // The tolerance is 1e-9 relative to the distance, with a floor of 1e-9.
        EXPECT_NEAR(distance, wantDistance, 1e-9 * std::max(1.0, wantDistance)) << "round " << round;
        // nearest and otherNearest must lie that distance apart.
        EXPECT_NEAR(Hypot(nearest, otherNearest), distance, 1e-9 * std::max(1.0, distance)) << "round " << round;
        // Seen from the other side, containment turns round and the distance stays.
        // (Two single points are always taken from the receiver's side.)
        PathIntersectionType mirrored = want == KContainsOther ? KInsideOther : want == KInsideOther ? KContainsOther : want;
        if (pa.size() == 1 && pb.size() == 1)
            mirrored = want;
        // Asked from b's side, the classification mirrors and the distance is unchanged.
        EXPECT_EQ(b.IntersectionType(a, &distance, nullptr, nullptr), mirrored) << "round " << round;
        EXPECT_NEAR(distance, wantDistance, 1e-9 * std::max(1.0, wantDistance)) << "round " << round;
        }
    // Each of the types numbered 1 to 4 must occur more than 50 times, so every classification is
    // exercised.
    for (int type = 1; type <= 4; type++)
        EXPECT_GT(seen[type], 50) << "type " << type;
    }
