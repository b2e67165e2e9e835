/*
 * Tests operations on whole paths: quick rectangle checks, even-odd containment, intersection and
 * the relation of two paths with their nearest points and distances, distance from a point, copies
 * and conversions, lat-long projection, boolean clipping, envelopes and offsets. Exact 64-bit
 * integer helpers (Cross, OnSegment, SegmentsMeet), a ray-crossing RingContains and the
 * brute-force RelateContours serve as oracles for the random tests. The boolean and envelope
 * checks write their cases to temporary files, run python3 with Shapely through RunPython and read
 * back one line of areas and lengths per case. That output is compared within tolerances derived
 * from the rounding of crossings to whole units.
 */
#include "geometry/path_operations.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/clip_region.h"
#include "geometry/contour_queries.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "support/contours.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using P = Point2<double>;
using Ring = std::vector<Point>;
constexpr double KPi = std::numbers::pi;

// AppendPointEvenIfSame keeps repeated points, so the contour holds exactly the ring's points in
// order, each an on-curve point.
Contour MakeContour(const Ring& points, bool closed)
    {
    Contour contour(closed);
    for (const Point& p: points)
        contour.AppendPointEvenIfSame(OutlinePoint(p));
    return contour;
    }

/** An outline of closed contours, or open ones when closed is false. */
Outline MakeOutline(std::initializer_list<Ring> rings, bool closed = true)
    {
    // Every ring gets the same closed flag, so open and closed contours cannot be mixed through
    // this helper.
    Outline outline;
    for (const Ring& ring: rings)
        outline.AppendContour() = MakeContour(ring, closed);
    return outline;
    }

Ring Square(int x0, int y0, int x1, int y1)
    {
    // The corners run anticlockwise from the minimum corner, giving positive signed area. Reversed
    // gives the clockwise form.
    return { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
    }

Ring Reversed(Ring ring)
    {
    std::reverse(ring.begin(), ring.end());
    return ring;
    }

/** Twice the signed area of one contour, by the shoelace formula. */
double SignedArea(const ContourView& view)
    {
    // The modulo adds the closing edge from the last point to the first, whatever the contour's
    // flag. With no points the loop does not run.
    double sum = 0;
    const unsigned n = view.Points();
    for (unsigned i = 0; i < n; i++)
        {
        const OutlinePoint a = view.Point(i);
        const OutlinePoint b = view.Point((i + 1) % n);
        sum += double(a.x) * b.y - double(b.x) * a.y;
        }
    return sum / 2;
    }

/** The area of a result of the polygon clipper: holes run against their outer contours. */
double ClosedArea(const MPath& path)
    {
    // Open contours are skipped. Signed areas are summed so that holes wound against their outer
    // contour subtract. The absolute value makes either outer winding count as positive.
    double sum = 0;
    for (unsigned c = 0; c < path.Contours(); c++)
        if (path.ContourByIndex(c).Closed())
            sum += SignedArea(path.ContourByIndex(c));
    return std::fabs(sum);
    }

double OpenLength(const MPath& path)
    {
    // Closed contours are skipped, and only consecutive points are joined.
    double sum = 0;
    for (unsigned c = 0; c < path.Contours(); c++)
        {
        const ContourView view = path.ContourByIndex(c);
        if (view.Closed())
            continue;
        for (unsigned i = 1; i < view.Points(); i++)
            sum += std::hypot(double(view.Point(i).x) - view.Point(i - 1).x, double(view.Point(i).y) - view.Point(i - 1).y);
        }
    return sum;
    }

// Exact integer oracles.

int64_t Cross(const Point& o, const Point& a, const Point& b)
    {
    // Positive when o, a, b turn anticlockwise and zero when they are collinear. The differences
    // are taken in 64 bits, so they cannot wrap for 32-bit coordinates.
    return (int64_t(a.x) - o.x) * (int64_t(b.y) - o.y) - (int64_t(a.y) - o.y) * (int64_t(b.x) - o.x);
    }

bool OnSegment(const Point& a, const Point& b, const Point& p)
    {
    // Collinear and inside the segment's bounding box; the endpoints count.
    return Cross(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
    }

int Sign(int64_t v) { return (v > 0) - (v < 0); }

bool SegmentsMeet(const Point& a1, const Point& a2, const Point& b1, const Point& b2)
    {
    // Two segments cross properly when each one's ends lie strictly on opposite sides of the
    // other's line. Otherwise they meet only by touching or overlapping, which the OnSegment
    // checks catch. For example, (0, 0)-(10, 0) and (10, 0)-(10, 10) have zero signs, and
    // OnSegment finds (10, 0).
    const int d1 = Sign(Cross(b1, b2, a1));
    const int d2 = Sign(Cross(b1, b2, a2));
    const int d3 = Sign(Cross(a1, a2, b1));
    const int d4 = Sign(Cross(a1, a2, b2));
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    return OnSegment(b1, b2, a1) || OnSegment(b1, b2, a2) || OnSegment(a1, a2, b1) || OnSegment(a1, a2, b2);
    }

/** Even-odd containment of a point in a ring; the point must not lie on it. */
bool RingContains(const Ring& ring, double x, double y)
    {
    // Casts a ray toward +x and flips on each edge that straddles y. The half-open test (yi > y)
    // != (yj > y) counts a vertex shared by two edges once and skips horizontal edges. It also
    // guarantees that yi != yj before the division.
    bool inside = false;
    const size_t n = ring.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        {
        const double xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
        if ((yi > y) != (yj > y) && x < xj + (y - yj) * (xi - xj) / (yi - yj))
            inside = !inside;
        }
    return inside;
    }

double PointSegmentDistance(const P& p, const Point& a, const Point& b)
    {
    // Projects p onto the segment's line and clamps the parameter to the segment. A zero-length
    // segment gives the distance to a. For example, p = (5, 3) against (0, 0)-(10, 0) gives t =
    // 0.5 and distance 3.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }

/** The segments of a contour: consecutive points, and the closing one when closed. */
std::vector<std::pair<Point, Point>> Segments(const Ring& ring, bool closed)
    {
    // A single point gives no segments. The closing segment is added only past two points, so a
    // closed two-point contour is not walked there and back.
    std::vector<std::pair<Point, Point>> segments;
    for (size_t i = 1; i < ring.size(); i++)
        segments.emplace_back(ring[i - 1], ring[i]);
    if (closed && ring.size() > 2)
        segments.emplace_back(ring.back(), ring.front());
    return segments;
    }

/** Runs python3 with the script on the data, both written to temporary files, and returns its output. */
std::string RunPython(const std::string& script, const std::string& data)
    {
    // Both files must stay alive until the command has run.
    const TemporaryFile scriptFile(script);
    const TemporaryFile dataFile(data);
    if (!scriptFile.Ok() || !dataFile.Ok())
        return std::string();
    int status = 0;
    std::string output = RunCommand("/usr/bin/python3 " + scriptFile.Path() + " " + dataFile.Path(), &status);
    // A non-zero exit status fails the test, but the output is still returned; an empty output
    // makes the callers' read loops fail.
    EXPECT_EQ(status, 0);
    return output;
    }

/** A ring whose vertices lie at increasing angles around a centre: simple, whatever the radii. */
Ring StarRing(std::mt19937& rng, double cx, double cy, double minRadius, double maxRadius)
    {
    // 3 to 12 vertices. Each vertex sits in its own slice of 2π/n, 10% to 90% of the way in, so
    // angles strictly increase and every vertex is visible from the centre.
    const int n = std::uniform_int_distribution<int>(3, 12)(rng);
    std::uniform_real_distribution<double> slot(0.1, 0.9);
    std::uniform_real_distribution<double> radius(minRadius, maxRadius);
    Ring ring;
    for (int i = 0; i < n; i++)
        {
        const double angle = (i + slot(rng)) * 2 * KPi / n;
        const double r = radius(rng);
        ring.emplace_back(Round(cx + r * std::cos(angle)), Round(cy + r * std::sin(angle)));
        }
    // Half the rings are reversed, so both windings are tested.
    if (rng() & 1)
        std::reverse(ring.begin(), ring.end());
    return ring;
    }

// Quick tests against rectangles.

TEST(PathOperations, QuickRectangleTests)
    {
    // The point (15, 25) lies 5 units left of r, so a margin of 4 misses and a margin of 5
    // touches. The grown edges are inclusive.
    const Outline point = MakeOutline({ { { 15, 25 } } });
    const Rect r(20, 20, 30, 30);
    EXPECT_FALSE(point.MayIntersect(r));
    EXPECT_FALSE(point.MayIntersect(r, 4));
    EXPECT_TRUE(point.MayIntersect(r, 5));
    // Sides at the ends of the range stay there; the others saturate instead of wrapping.
    EXPECT_FALSE(point.MayIntersect(Rect(INT32_MIN, 26, 10, INT32_MAX), 0));
    // The point lies 5 to the right of this rectangle and 1 below it, so a margin of 6 reaches it
    // in both directions and 0 does not.
    EXPECT_TRUE(point.MayIntersect(Rect(INT32_MIN, 26, 10, INT32_MAX), 6));
    EXPECT_TRUE(point.MayIntersect(Rect(INT32_MIN + 1, 30, 10, 40), INT32_MAX));
    EXPECT_FALSE(point.MayIntersect(Rect(INT32_MIN + 1, 30, 10, 40), 4));
    EXPECT_TRUE(point.MayIntersect(Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), INT32_MAX));

    // The second contour settles the answer.
    const Outline two = MakeOutline({ Square(100, 100, 110, 110), Square(0, 0, 100, 100) });
    // The first contour lies apart from the rectangle, and only the second, which encloses it,
    // gives true.
    EXPECT_TRUE(two.MayIntersect(Rect(40, 40, 50, 50)));
    EXPECT_TRUE(two.Intersects(Rect(40, 40, 50, 50)));
    EXPECT_FALSE(two.Intersects(Rect(200, 200, 210, 210)));
    EXPECT_FALSE(Outline().Intersects(Rect(0, 0, 10, 10)));
    EXPECT_FALSE(Outline().MayIntersect(Rect(0, 0, 10, 10)));

    Rect bounds;
    // Two contours are not one rectangle, whatever their shapes.
    EXPECT_FALSE(two.IsGridOrientedRectangle(&bounds));
    const Outline one = MakeOutline({ Square(5, 6, 15, 26) });
    EXPECT_TRUE(one.IsGridOrientedRectangle(&bounds));
    EXPECT_EQ(bounds, Rect(5, 6, 15, 26));
    EXPECT_TRUE(one.IsGridOrientedRectangle(nullptr));
    // The same corners as an open contour do not count as a rectangle.
    EXPECT_FALSE(MakeOutline({ Square(5, 6, 15, 26) }, false).IsGridOrientedRectangle(nullptr));
    }

// Containment.

TEST(PathOperations, ContainsNestedSquaresWhateverTheWindings)
    {
    // Under even-odd counting the inner square is a hole whichever way either square winds.
    for (bool reverseOuter: { false, true })
        for (bool reverseInner: { false, true })
            {
            Ring outer = Square(0, 0, 100, 100);
            Ring inner = Square(25, 25, 75, 75);
            if (reverseOuter)
                outer = Reversed(outer);
            if (reverseInner)
                inner = Reversed(inner);
            const Outline path = MakeOutline({ outer, inner });
            EXPECT_FALSE(path.Contains(50, 50)) << reverseOuter << reverseInner;
            EXPECT_TRUE(path.Contains(10, 50)) << reverseOuter << reverseInner;
            EXPECT_TRUE(path.Contains(90, 90)) << reverseOuter << reverseInner;
            EXPECT_FALSE(path.Contains(150, 50)) << reverseOuter << reverseInner;
            }
    EXPECT_FALSE(Outline().Contains(0, 0));
    // One contour: MContour::Contains, which takes an open contour as closed.
    EXPECT_TRUE(MakeOutline({ Square(0, 0, 10, 10) }, false).Contains(5, 5));
    // Empty contours add no edges, and the first contour with points gives the bridges' start.
    Outline withEmpty;
    // The empty contours add no edges. The open square still encloses its region, as in the
    // one-contour case above.
    withEmpty.AppendContour();
    withEmpty.AppendContour() = MakeContour(Square(0, 0, 100, 100), true);
    withEmpty.AppendContour();
    withEmpty.AppendContour() = MakeContour(Square(200, 0, 300, 100), false);
    EXPECT_TRUE(withEmpty.Contains(50, 50));
    EXPECT_TRUE(withEmpty.Contains(250, 50));
    EXPECT_FALSE(withEmpty.Contains(150, 50));
    }

// Compares Contains with an even-odd count over the rings, for random rings that may cross each
// other or themselves.
TEST(PathOperations, ContainsMatchesAnEvenOddCountOverSeparateRings)
    {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coordinate(-20, 20);
    std::uniform_int_distribution<int> ringCount(1, 4);
    // Rings of 0 to 7 points. Only rings of three or more enter the oracle, and the random closed
    // flag is ignored because open contours are expected to count as closed.
    std::uniform_int_distribution<int> pointCount(0, 7);
    int insideSeen = 0;
    for (int trial = 0; trial < 400; trial++)
        {
        std::vector<Ring> rings(ringCount(rng));
        Outline path;
        for (Ring& ring: rings)
            {
            ring.resize(pointCount(rng));
            for (Point& p: ring)
                p = Point(coordinate(rng), coordinate(rng));
            path.AppendContour() = MakeContour(ring, rng() & 1);
            }
        for (int probe = 0; probe < 20; probe++)
            {
            // Offsets no line through two integer points of this size passes through.
            const double x = coordinate(rng) + 0.318309886183;
            // Both offsets keep the probe off every edge, which RingContains requires.
            const double y = coordinate(rng) + 0.707106781187;
            bool expected = false;
            for (const Ring& ring: rings)
                if (ring.size() >= 3 && RingContains(ring, x, y))
                    expected = !expected;
            EXPECT_EQ(path.Contains(x, y), expected) << "trial " << trial << " at " << x << ", " << y;
            insideSeen += expected;
            }
        }
    // Checks that the random cases are not almost all outside: at least 200 of the 8000 probes
    // must fall inside.
    EXPECT_GT(insideSeen, 200);
    }

// Intersection of two paths.

TEST(PathOperations, IntersectsPaths)
    {
    const Outline triangle = MakeOutline({ { { 0, 0 }, { 100, 0 }, { 50, 80 } } });
    const Outline rectangle = MakeOutline({ Square(40, 10, 60, 30) });
    const Outline farRectangle = MakeOutline({ Square(400, 10, 600, 30) });
    const Outline twoRings = MakeOutline({ { { 0, 0 }, { 100, 0 }, { 50, 80 } }, Square(500, 500, 510, 510) });
    const Outline point = MakeOutline({ { { 50, 20 } } });
    const Outline crossingLine = MakeOutline({ { { -10, 40 }, { 200, 40 } } }, false);
    const Outline lineA = MakeOutline({ { { 0, 0 }, { 100, 100 } } }, false);
    const Outline lineB = MakeOutline({ { { 0, 100 }, { 100, 0 } } }, false);
    const Outline lineC = MakeOutline({ { { 0, 100 }, { 40, 60 }, { 40, 50 } } }, false);
    const Outline insideTriangle = MakeOutline({ { { 45, 10 }, { 55, 10 }, { 50, 20 } } });
    const Outline closedPointAndRing = MakeOutline({ { { 50, 20 } }, Square(1000, 1000, 1010, 1010) });
    const Outline lJointA = MakeOutline({ { { 0, 0 }, { 10, 0 } } }, false);
    const Outline lJointB = MakeOutline({ { { 10, 0 }, { 10, 10 } } }, false);

    // The two paths are referenced by pointer; a null b stands for the empty outline.
    struct Case
        {
        const char* name;
        const Outline* a;
        const Outline* b;
        bool expected;
        };
    // closedPointAndRing has the point (50, 20) inside the triangle. lineC ends at (40, 50), above
    // lineA's y = x, so those lines miss each other.
    const Case cases[] = {
        { "triangle, rectangle inside", &triangle, &rectangle, true },
        { "rectangle inside, triangle", &rectangle, &triangle, true },
        { "boxes apart", &triangle, &farRectangle, false },
        { "point inside a two-ring path", &point, &twoRings, true },
        { "two-ring path, point inside", &twoRings, &point, true },
        { "one-point contour beside a ring", &closedPointAndRing, &triangle, true },
        { "line across the triangle", &crossingLine, &triangle, true },
        { "triangle, line across", &triangle, &crossingLine, true },
        { "crossing open lines", &lineA, &lineB, true },
        { "open lines that miss", &lineA, &lineC, false },
        { "open lines meeting at an end", &lJointA, &lJointB, true },     // their boxes only touch
        { "triangle inside triangle", &twoRings, &insideTriangle, true },
        { "inside triangle, triangle", &insideTriangle, &twoRings, true },
        { "empty path", &triangle, nullptr, false },
        };
    const Outline empty;
    for (const Case& c: cases)
        EXPECT_EQ(c.a->Intersects(c.b ? *c.b : empty, nullptr), c.expected) << c.name;

    // The caller's box is used as it stands.
    const Rect box = triangle.CBox();
    EXPECT_TRUE(triangle.Intersects(rectangle, &box));
    const Rect elsewhere(1000, 1000, 2000, 2000);
    // The paths overlap, but a box that does not hold them gives false, so the box is not checked
    // against the paths.
    EXPECT_FALSE(triangle.Intersects(rectangle, &elsewhere));
    }

TEST(PathOperations, IntersectsMatchesAnEdgeAndContainmentOracle)
    {
    std::mt19937 rng(777);
    // Centres within 30000 and radii of 500 to 6000 make overlaps common.
    std::uniform_real_distribution<double> centre(0, 30000);
    int meeting = 0;
    for (int trial = 0; trial < 300; trial++)
        {
        std::vector<Ring> ringsA;
        std::vector<Ring> ringsB;
        for (int i = 0, n = 1 + int(rng() % 2); i < n; i++)
            ringsA.push_back(StarRing(rng, centre(rng), centre(rng), 500, 6000));
        for (int i = 0, n = 1 + int(rng() % 2); i < n; i++)
            ringsB.push_back(StarRing(rng, centre(rng), centre(rng), 500, 6000));
        Outline a, b;
        for (const Ring& ring: ringsA)
            a.AppendContour() = MakeContour(ring, true);
        for (const Ring& ring: ringsB)
            b.AppendContour() = MakeContour(ring, true);
        // Simple rings meet when edges meet or one holds a vertex of the other; with even-odd over
        // several rings, a region of B inside A also counts when it is not cancelled by another ring.
        // Keep to pairs where every ring stands apart from the others of its own path.
        bool separate = true;
        // Rejects pairs where two rings of the same path have edges that meet.
        for (const std::vector<Ring>* rings: { &ringsA, &ringsB })
            for (size_t i = 0; i < rings->size(); i++)
                for (size_t j = i + 1; j < rings->size(); j++)
                    for (const auto& [p1, p2]: Segments((*rings)[i], true))
                        for (const auto& [q1, q2]: Segments((*rings)[j], true))
                            separate = separate && !SegmentsMeet(p1, p2, q1, q2);
        // Also rejects nesting. Since the rings' edges do not meet, containing one vertex means
        // containing the whole ring.
        for (const std::vector<Ring>* rings: { &ringsA, &ringsB })
            for (size_t i = 0; i < rings->size(); i++)
                for (size_t j = 0; j < rings->size(); j++)
                    if (i != j && RingContains((*rings)[i], (*rings)[j][0].x, (*rings)[j][0].y))
                        separate = false;
        if (!separate)
            continue;
        // Rings of the two paths meet when any of their edges meet or one holds the other's first
        // vertex. Without meeting edges, that vertex settles whether one ring lies inside the
        // other.
        bool expected = false;
        for (const Ring& ra: ringsA)
            for (const Ring& rb: ringsB)
                {
                for (const auto& [p1, p2]: Segments(ra, true))
                    for (const auto& [q1, q2]: Segments(rb, true))
                        expected = expected || SegmentsMeet(p1, p2, q1, q2);
                expected = expected || RingContains(ra, rb[0].x, rb[0].y) || RingContains(rb, ra[0].x, ra[0].y);
                }
        EXPECT_EQ(a.Intersects(b, nullptr), expected) << "trial " << trial;
        // The relation is symmetric, so both orders must agree.
        EXPECT_EQ(b.Intersects(a, nullptr), expected) << "trial " << trial;
        meeting += expected;
        }
    // Checks that enough random pairs actually meet for the test to mean something.
    EXPECT_GT(meeting, 20);
    }

// Relations and distances.

TEST(PathOperations, IntersectionTypeEdgeCases)
    {
    // An empty path is apart from everything, and every output is set to DBL_MAX.
    const Outline empty;
    const Outline square = MakeOutline({ Square(0, 0, 10, 10) });
    double distance = 0;
    P nearest, otherNearest;
    EXPECT_EQ(empty.IntersectionType(square, &distance, &nearest, &otherNearest), PathIntersectionType::KApart);
    EXPECT_EQ(distance, DBL_MAX);
    EXPECT_EQ(nearest, P(DBL_MAX, DBL_MAX));
    EXPECT_EQ(otherNearest, P(DBL_MAX, DBL_MAX));
    EXPECT_EQ(square.IntersectionType(empty, &distance, nullptr, nullptr), PathIntersectionType::KApart);
    EXPECT_EQ(distance, DBL_MAX);

    // Each contour of the small path inside some contour of the big one.
    const Outline big = MakeOutline({ Square(0, 0, 100, 100), Square(200, 0, 300, 100) });
    const Outline small = MakeOutline({ Square(210, 10, 220, 20), Square(10, 10, 20, 20) });
    // Every contour of small lies inside some contour of big, so the relation is KInsideOther and
    // the distance is 0.
    EXPECT_EQ(small.IntersectionType(big, &distance, nullptr, nullptr), PathIntersectionType::KInsideOther);
    EXPECT_EQ(distance, 0);
    EXPECT_EQ(big.IntersectionType(small, nullptr, nullptr, nullptr), PathIntersectionType::KContainsOther);
    // One small contour outside: neither holds the other.
    const Outline partly = MakeOutline({ Square(10, 10, 20, 20), Square(500, 10, 520, 20) });
    EXPECT_EQ(partly.IntersectionType(big, &distance, nullptr, nullptr), PathIntersectionType::KApart);
    EXPECT_EQ(distance, 0);
    EXPECT_EQ(big.IntersectionType(partly, nullptr, nullptr, nullptr), PathIntersectionType::KApart);

    // Apart: the nearest pair of points and their distance.
    const Outline right = MakeOutline({ Square(1000, 0, 1010, 10), Square(330, 40, 340, 50) });
    const IntersectionResult info = big.IntersectionInfo(right);
    EXPECT_EQ(info.type, PathIntersectionType::KApart);
    EXPECT_DOUBLE_EQ(info.distance, 30);
    EXPECT_EQ(info.nearest.x, 300);
    EXPECT_EQ(info.otherNearest.x, 330);
    PathIntersectionType type = PathIntersectionType::KNotComputed;
    EXPECT_DOUBLE_EQ(big.DistanceFrom(right, nullptr, nullptr, &type), 30);
    EXPECT_EQ(type, PathIntersectionType::KApart);

    // A path meets itself; so does one contour through the contour form on a contour.
    EXPECT_EQ(big.IntersectionType(big, &distance, nullptr, nullptr), PathIntersectionType::KCrossing);
    EXPECT_EQ(distance, 0);
    const Outline dot = MakeOutline({ { { 5, 5 } } });
    EXPECT_EQ(dot.IntersectionType(dot, nullptr, nullptr, nullptr), PathIntersectionType::KCrossing);
    const Contour contour = MakeContour(Square(0, 0, 10, 10), true);
    // The cast picks the path overload on a single contour.
    EXPECT_EQ(contour.IntersectionType(static_cast<const MPath&>(big), nullptr, nullptr, nullptr), PathIntersectionType::KCrossing);
    EXPECT_EQ(MakeContour(Square(0, 0, 300, 300), true).IntersectionInfo(small).type, PathIntersectionType::KContainsOther);
    }

// The relation one oracle pair finds, with the distance between the pair, or DBL_MAX when either
// contour is empty.
struct PairOracle
    {
    PathIntersectionType type;
    double distance;
    };

/** The relation of contour a to contour b by brute force, exact where it decides. */
PairOracle RelateContours(const Ring& a, bool closedA, const Ring& b, bool closedB)
    {
    // An empty contour relates to nothing and adds no distance.
    if (a.empty() || b.empty())
        return { PathIntersectionType::KApart, DBL_MAX };
    // A single point is measured directly. Inside a closed ring of three or more points the
    // distance is 0. Otherwise it is the distance to the nearest segment.
    auto pointToContour = [](const P& p, const Ring& ring, bool closed)
        {
        if (ring.size() == 1)
            return std::hypot(p.x - ring[0].x, p.y - ring[0].y);
        if (closed && ring.size() > 2 && RingContains(ring, p.x, p.y))
            return 0.0;
        double best = DBL_MAX;
        for (const auto& [s1, s2]: Segments(ring, closed))
            best = std::min(best, PointSegmentDistance(p, s1, s2));
        return best;
        };
    // A single-point a lying on or inside b counts as inside b.
    if (a.size() == 1)
        {
        const double d = pointToContour(P(a[0]), b, closedB);
        return { d == 0 ? PathIntersectionType::KInsideOther : PathIntersectionType::KApart, d };
        }
    // Likewise, a single-point b lying on or inside a counts as contained by a.
    if (b.size() == 1)
        {
        const double d = pointToContour(P(b[0]), a, closedA);
        return { d == 0 ? PathIntersectionType::KContainsOther : PathIntersectionType::KApart, d };
        }
    // The loop returns at the first meeting pair, touching included, so best is the distance only
    // between contours whose edges never meet.
    double best = DBL_MAX;
    for (const auto& [p1, p2]: Segments(a, closedA))
        for (const auto& [q1, q2]: Segments(b, closedB))
            {
            if (SegmentsMeet(p1, p2, q1, q2))
                return { PathIntersectionType::KCrossing, 0 };
            // Segments that do not meet are nearest at an endpoint of one of them, so these four
            // endpoint distances give the segment distance.
            best = std::min({ best, PointSegmentDistance(P(p1), q1, q2), PointSegmentDistance(P(p2), q1, q2),
                              PointSegmentDistance(P(q1), p1, p2), PointSegmentDistance(P(q2), p1, p2) });
            }
    // No edges meet, so one vertex of b inside a places all of b inside a.
    if (closedA && a.size() > 2 && RingContains(a, b[0].x, b[0].y))
        return { PathIntersectionType::KContainsOther, 0 };
    if (closedB && b.size() > 2 && RingContains(b, a[0].x, a[0].y))
        return { PathIntersectionType::KInsideOther, 0 };
    return { PathIntersectionType::KApart, best };
    }

TEST(PathOperations, IntersectionTypeMatchesABruteForceOracle)
    {
    std::mt19937 rng(2024);
    std::map<PathIntersectionType, int> seen;
    for (int trial = 0; trial < 3000; trial++)
        {
        struct Side
            {
            std::vector<Ring> rings;
            std::vector<bool> closed;
            Outline outline;
            };
        Side sides[2];
        for (Side& side: sides)
            {
            const int contours = 1 + int(rng() % 3);
            for (int c = 0; c < contours; c++)
                {
                // Nested squares of random sizes make containment common; a few random polygons,
                // lines and single points make everything else.
                Ring ring;
                // Kinds 0 to 2 make squares of half-size 1 to 30, kind 5 a single point, and kinds
                // 3 and 4 polylines of 2 to 6 random points, all within 0 to 59.
                const int kind = int(rng() % 6);
                const int cx = int(rng() % 60), cy = int(rng() % 60);
                if (kind < 3)
                    {
                    const int h = 1 + int(rng() % 30);
                    ring = Square(cx - h, cy - h, cx + h, cy + h);
                    }
                else if (kind == 5)
                    ring = { { cx, cy } };
                else
                    for (int i = 0, n = 2 + int(rng() % 5); i < n; i++)
                        ring.emplace_back(int(rng() % 60), int(rng() % 60));
                // Squares are always closed. A kind 3 polyline is closed when it has three points
                // or more, and anything else is closed once in four.
                const bool closed = kind < 3 || (kind == 3 && ring.size() > 2) || (rng() % 4 == 0);
                side.rings.push_back(ring);
                side.closed.push_back(closed);
                side.outline.AppendContour() = MakeContour(ring, closed);
                }
            }
        const Side& a = sides[0];
        const Side& b = sides[1];
        bool crossing = false;
        double best = DBL_MAX;
        std::vector<bool> aInside(a.rings.size());
        std::vector<bool> bContained(b.rings.size());
        // The search stops at the first crossing, since nothing else can change the answer then.
        for (size_t i = 0; i < a.rings.size() && !crossing; i++)
            for (size_t j = 0; j < b.rings.size(); j++)
                {
                const PairOracle pair = RelateContours(a.rings[i], a.closed[i], b.rings[j], b.closed[j]);
                best = std::min(best, pair.distance);
                if (pair.type == PathIntersectionType::KCrossing)
                    {
                    crossing = true;
                    break;
                    }
                if (pair.type == PathIntersectionType::KContainsOther)
                    bContained[j] = true;
                if (pair.type == PathIntersectionType::KInsideOther)
                    aInside[i] = true;
                }
        // KInsideOther needs every contour of a inside some contour of b, and KContainsOther the
        // reverse. It is tested first, so it wins when both hold. Anything else is KApart.
        PathIntersectionType expected = PathIntersectionType::KApart;
        if (crossing)
            expected = PathIntersectionType::KCrossing;
        else if (std::all_of(aInside.begin(), aInside.end(), [](bool v) { return v; }))
            expected = PathIntersectionType::KInsideOther;
        else if (std::all_of(bContained.begin(), bContained.end(), [](bool v) { return v; }))
            expected = PathIntersectionType::KContainsOther;

        // The output starts at -1, so a call that failed to write it would show.
        double distance = -1;
        P nearest, otherNearest;
        const PathIntersectionType type = a.outline.IntersectionType(b.outline, &distance, &nearest, &otherNearest);
        ASSERT_EQ(type, expected) << "trial " << trial;
        seen[type]++;
        // When apart, the distance must match the oracle's minimum, and the two nearest points
        // must lie exactly that far apart.
        if (type == PathIntersectionType::KApart)
            {
            EXPECT_NEAR(distance, best, 1e-9) << "trial " << trial;
            EXPECT_NEAR(std::hypot(nearest.x - otherNearest.x, nearest.y - otherNearest.y), distance, 1e-9) << "trial " << trial;
            }
        else
            EXPECT_EQ(distance, 0) << "trial " << trial;
        }
    // Each relation must turn up more than 30 times, showing that the generator reaches all four.
    for (PathIntersectionType t: { PathIntersectionType::KApart, PathIntersectionType::KCrossing,
                                   PathIntersectionType::KContainsOther, PathIntersectionType::KInsideOther })
        EXPECT_GT(seen[t], 30) << int(t);
    }

TEST(PathOperations, DistanceFromPoint)
    {
    // Three horizontal open segments at y 0, 20 and 100.
    const Outline path = MakeOutline({ { { 0, 0 }, { 10, 0 } }, { { 0, 20 }, { 10, 20 } }, { { 100, 100 }, { 110, 100 } } }, false);
    P nearest;
    unsigned contour = 99, segment = 99;
    double fraction = -1;
    // Equally near the first two contours: the first wins.
    EXPECT_DOUBLE_EQ(path.DistanceFromPoint(P(4, 10), &nearest, &contour, &segment, &fraction, false), 10);
    // (4, 10) lies 10 from both of the first two segments, and the tie goes to contour 0, at
    // fraction 0.4 of segment 0.
    EXPECT_EQ(contour, 0u);
    EXPECT_EQ(nearest, P(4, 0));
    EXPECT_DOUBLE_EQ(fraction, 0.4);
    EXPECT_EQ(segment, 0u);
    // A null segment pointer is allowed; (7, 17) is 3 from the second segment, at fraction 0.7.
    EXPECT_DOUBLE_EQ(path.DistanceFromPoint(P(7, 17), &nearest, &contour, nullptr, &fraction, false), 3);
    EXPECT_EQ(contour, 1u);
    EXPECT_EQ(nearest, P(7, 20));
    EXPECT_DOUBLE_EQ(fraction, 0.7);

    // Inside a closed contour the distance is 0 unless measured to the edge.
    const Outline squares = MakeOutline({ Square(100, 0, 110, 10), Square(0, 0, 100, 100) });
    // (30, 50) lies inside the second square, so the distance is 0 and the nearest point is the
    // probe itself.
    EXPECT_EQ(squares.DistanceFromPoint(P(30, 50), &nearest, &contour, nullptr, nullptr, false), 0);
    EXPECT_EQ(contour, 1u);
    EXPECT_EQ(nearest, P(30, 50));
    // The final true measures to the edge instead, and the nearest edge is x = 0, 30 away.
    EXPECT_DOUBLE_EQ(squares.DistanceFromPoint(P(30, 50), &nearest, &contour, nullptr, nullptr, true), 30);
    EXPECT_EQ(nearest, P(0, 50));

    // No contours: the largest double, outputs untouched.
    contour = 77;
    // Set to known values so that the empty case can show they are left unchanged.
    nearest = P(1, 2);
    EXPECT_EQ(Outline().DistanceFromPoint(P(0, 0), &nearest, &contour, &segment, &fraction, false), DBL_MAX);
    EXPECT_EQ(contour, 77u);
    EXPECT_EQ(nearest, P(1, 2));

    // The path form on a contour.
    const Contour line = MakeContour({ { 0, 0 }, { 10, 0 } }, false);
    // The contour form reports contour 0 for its single contour.
    EXPECT_DOUBLE_EQ(line.DistanceFromPoint(P(5, 3), nullptr, &contour, nullptr, nullptr, false), 3);
    EXPECT_EQ(contour, 0u);
    }

// Copies and conversions.

TEST(PathOperations, CopiesKeepPointsAndTypes)
    {
    Outline source;
    source.AppendContour() = MakeContour(Square(0, 0, 10, 10), true);
    source.AppendContour();
    // The third contour has a quadratic control and a repeated end point, to show that types and
    // repeats survive the copy.
    Contour& curve = source.AppendContour();
    curve.AppendPointEvenIfSame(OutlinePoint(0, 0));
    curve.AppendPointEvenIfSame(OutlinePoint(5, 9, PointType::KQuadraticControl));
    curve.AppendPointEvenIfSame(OutlinePoint(10, 0));
    curve.AppendPointEvenIfSame(OutlinePoint(10, 0));
    curve.SetClosed(true);

    // Copy keeps every point and type, but the test expects every copied contour to be open.
    const Outline copy = source.Copy();
    ASSERT_EQ(copy.Contours(), 3u);
    // The copy constructor keeps the closed flags as well, so the result equals the source.
    const Outline withFlags(source);
    // Building from an MPath reference keeps both the flags and the points.
    const Outline fromMPath(static_cast<const MPath&>(source));
    for (unsigned c = 0; c < 3; c++)
        {
        EXPECT_FALSE(copy.ContourAt(c).Closed());
        EXPECT_EQ(copy.ContourAt(c).PointVector(), source.ContourAt(c).PointVector());
        EXPECT_EQ(fromMPath.ContourAt(c).Closed(), source.ContourAt(c).Closed());
        EXPECT_EQ(fromMPath.ContourAt(c).PointVector(), source.ContourAt(c).PointVector());
        }
    EXPECT_EQ(withFlags, source);

    // From a contour of plain points; then from itself and from one of its own contours.
    OnCurveContour plain(true);
    plain.AppendPointEvenIfSame(Point(1, 2));
    plain.AppendPointEvenIfSame(Point(3, 4));
    // A single OnCurveContour becomes a one-contour outline that keeps its closed flag.
    Outline outline(plain);
    ASSERT_EQ(outline.Contours(), 1u);
    EXPECT_TRUE(outline.ContourAt(0).Closed());
    EXPECT_EQ(IntegerPointsOf(outline.ContourByIndex(0)), Ring({ { 1, 2 }, { 3, 4 } }));
    outline = source;
    const MPath& self = outline;
    // Assigning a path to itself through an MPath reference must leave it unchanged.
    outline = self;
    EXPECT_EQ(outline, source);
    // Assigns from one of the outline's own contours, which the assignment replaces; the points
    // and flag must still come through.
    outline = static_cast<const MPath&>(outline.ContourAt(2));
    ASSERT_EQ(outline.Contours(), 1u);
    EXPECT_EQ(outline.ContourAt(0).PointVector(), source.ContourAt(2).PointVector());
    EXPECT_TRUE(outline.ContourAt(0).Closed());

    // A rectangle becomes one closed contour that runs anticlockwise from its minimum corner.
    const Outline rect(Rect(1, 2, 30, 40));
    ASSERT_EQ(rect.Contours(), 1u);
    EXPECT_TRUE(rect.ContourAt(0).Closed());
    EXPECT_EQ(IntegerPointsOf(rect.ContourByIndex(0)), Ring({ { 1, 2 }, { 30, 2 }, { 30, 40 }, { 1, 40 } }));
    // An empty rectangle still gives four points.
    outline = Rect(5, 5, 5, 5);
    ASSERT_EQ(outline.Contours(), 1u);
    EXPECT_EQ(outline.ContourAt(0).Points(), 4u);
    }

TEST(PathOperations, LatLongConversionsRoundTrip)
    {
    // The projection is built from its proj4 text.
    const Projection web{ String(KWebMercatorProj4Text) };
    std::mt19937 rng(99);
    // About ±150 degrees of longitude and ±80 of latitude in map coordinates.
    std::uniform_int_distribution<int32_t> mapX(-500000000, 500000000);
    std::uniform_int_distribution<int32_t> mapY(-400000000, 400000000);
    Outline outline;
    for (int c = 0; c < 3; c++)
        {
        Contour& contour = outline.AppendContour();
        contour.SetClosed(c == 1);
        // Contour 1 is closed and the others open. Point types cycle through three values to show
        // that the conversion keeps them.
        for (int i = 0; i < 50; i++)
            contour.AppendPointEvenIfSame(OutlinePoint(mapX(rng), mapY(rng), PointType(i % 3)));
        }
    const Outline original = outline;

    // 21 fractional bits are the scaled degrees of the projection itself.
    outline.MapCoordinatesToLatLong(web, 21);
    for (unsigned c = 0; c < 3; c++)
        {
        EXPECT_EQ(outline.ContourAt(c).Closed(), original.ContourAt(c).Closed());
        for (unsigned i = 0; i < 50; i++)
            {
            const OutlinePoint o = original.ContourAt(c).Point(i);
            const OutlinePoint d = outline.ContourAt(c).Point(i);
            // Each converted point equals the projection's own inverse of the original, so the
            // conversion works point by point.
            EXPECT_EQ(d.ToPoint(), web.InverseToScaledDegrees(P(o.x, o.y)));
            EXPECT_EQ(d.type, o.type);
            }
        }
    // Converting back must land within a few map units of the start, though not exactly, since the
    // degrees were rounded.
    outline.LatLongToMapCoordinates(web, 21);
    for (unsigned c = 0; c < 3; c++)
        for (unsigned i = 0; i < 50; i++)
            {
            const OutlinePoint o = original.ContourAt(c).Point(i);
            const OutlinePoint m = outline.ContourAt(c).Point(i);
            // Half a unit of 2^-21 degrees is about 0.85 map units along x at the equator, more
            // along y toward the poles.
            EXPECT_LE(std::abs(m.x - o.x), 1) << c << ' ' << i;
            // The type survives both conversions.
            EXPECT_LE(std::abs(m.y - o.y), 6) << c << ' ' << i;
            EXPECT_EQ(m.type, o.type);
            }

    // Whole degrees, and back.
    Outline degrees;
    // Whole degrees, given as longitude then latitude.
    degrees.AppendContour() = MakeContour({ { 13, 52 }, { -74, 41 }, { 0, 0 } }, false);
    Outline converted = degrees;
    // Zero fractional bits take the coordinates as whole degrees.
    converted.LatLongToMapCoordinates(web, 0);
    // The third point, (0, 0), projects to the map origin.
    EXPECT_EQ(converted.ContourAt(0).Point(2).ToPoint(), Point(0, 0));
    const P m = web.Project(P(13, 52));
    // Other points are the projection rounded to whole units.
    EXPECT_EQ(converted.ContourAt(0).Point(0).ToPoint(), Point(Round(m.x), Round(m.y)));
    converted.MapCoordinatesToLatLong(web, 0);
    // Whole degrees survive the round trip exactly.
    EXPECT_EQ(converted, degrees);

    // 10 degrees at 30 bits leave the 32-bit range: 13, and the outline stays as it was.
    Outline tooFine = original;
    // Stays 0 if nothing is thrown, so the check below would fail.
    uint32_t code = 0;
    // The overflow is reported by throwing a Result, whose code is compared below.
    try
        {
        tooFine.MapCoordinatesToLatLong(web, 30);
        }
    catch (const Result& r)
        {
        code = r;
        }
    EXPECT_EQ(code, KErrorProjectionOverflow);
    // The failed conversion leaves every point as it was, with nothing half converted.
    EXPECT_EQ(tooFine, original);
    }

// Clipping and boolean operations.

TEST(PathOperations, ClipEmptyCases)
    {
    // A closed square and an open line, to show that open contours pass through unchanged when the
    // other side is empty.
    Outline mixed;
    mixed.AppendContour() = MakeContour(Square(0, 0, 10, 10), true);
    mixed.AppendContour() = MakeContour({ { 20, 20 }, { 30, 30 } }, false);
    Outline emptyContours;
    emptyContours.AppendContour();
    const Outline none;

    // A path with no contours and a path with only an empty contour must behave alike.
    for (const Outline* empty: { &none, static_cast<const Outline*>(&emptyContours) })
        {
        // Against an empty clip, intersection gives nothing, and difference, union and exclusive
        // or return the subject unchanged. With an empty subject, union and exclusive or return
        // the clip, and intersection and difference give nothing.
        EXPECT_EQ(mixed.Clip(ClipOperation::KIntersection, *empty).Contours(), 0u);
        EXPECT_EQ(mixed.Clip(ClipOperation::KDifference, *empty), mixed);
        EXPECT_EQ(mixed.Clip(ClipOperation::KUnion, *empty), mixed);
        EXPECT_EQ(mixed.Clip(ClipOperation::KExclusiveOr, *empty), mixed);
        EXPECT_EQ(empty->Clip(ClipOperation::KUnion, mixed), mixed);
        EXPECT_EQ(empty->Clip(ClipOperation::KExclusiveOr, mixed), mixed);
        EXPECT_EQ(empty->Clip(ClipOperation::KIntersection, mixed).Contours(), 0u);
        EXPECT_EQ(empty->Clip(ClipOperation::KDifference, mixed).Contours(), 0u);
        EXPECT_EQ(empty->Clip(ClipOperation::KUnion, none).Contours(), 0u);
        }
    // An operation the clipper does not have gives nothing.
    EXPECT_EQ(mixed.Clip(ClipOperation(4), mixed).Contours(), 0u);
    // Values outside the enumeration give an empty result even with an empty clip.
    EXPECT_EQ(mixed.Clip(ClipOperation(-1), none).Contours(), 0u);
    }

TEST(PathOperations, ClipOverlappingRectangles)
    {
    const Outline left = MakeOutline({ Square(0, 0, 10, 10) });
    const Outline right = MakeOutline({ Square(5, 0, 15, 10) });
    auto boundsOf = [](const ContourView& view) { return view.CBox(); };

    const Outline united = left.Clip(ClipOperation::KUnion, right);
    ASSERT_EQ(united.Contours(), 1u);
    EXPECT_TRUE(united.ContourAt(0).Closed());
    EXPECT_EQ(boundsOf(united.ContourByIndex(0)), Rect(0, 0, 15, 10));
    // The merged rectangle keeps only its four corners, with no points left at the old joins.
    EXPECT_EQ(united.ContourAt(0).Points(), 4u);
    // 10 x 10 plus 10 x 10 less the 5 x 10 overlap gives 150.
    EXPECT_EQ(ClosedArea(united), 150);

    Outline exclusive = left.Clip(ClipOperation::KExclusiveOr, right);
    ASSERT_EQ(exclusive.Contours(), 2u);
    // The two pieces can come in either order, so they are sorted by left edge before checking.
    std::vector<Rect> boxes = { boundsOf(exclusive.ContourByIndex(0)), boundsOf(exclusive.ContourByIndex(1)) };
    std::sort(boxes.begin(), boxes.end(), [](const Rect& a, const Rect& b) { return a.min.x < b.min.x; });
    EXPECT_EQ(boxes[0], Rect(0, 0, 5, 10));
    EXPECT_EQ(boxes[1], Rect(10, 0, 15, 10));
    EXPECT_TRUE(exclusive.ContourAt(0).Closed() && exclusive.ContourAt(1).Closed());

    const Outline common = left.Clip(ClipOperation::KIntersection, right);
    ASSERT_EQ(common.Contours(), 1u);
    EXPECT_EQ(boundsOf(common.ContourByIndex(0)), Rect(5, 0, 10, 10));
    // ClippedPath by a path is the same as intersection.
    EXPECT_EQ(left.ClippedPath(right), common);
    const Outline rest = left.Clip(ClipOperation::KDifference, right);
    ASSERT_EQ(rest.Contours(), 1u);
    EXPECT_EQ(boundsOf(rest.ContourByIndex(0)), Rect(0, 0, 5, 10));

    // A hole comes after its outer contour.
    const Outline frame = MakeOutline({ Square(0, 0, 100, 100) }).Clip(ClipOperation::KDifference, MakeOutline({ Square(25, 25, 75, 75) }));
    // The outer contour comes first and the hole second.
    ASSERT_EQ(frame.Contours(), 2u);
    EXPECT_EQ(boundsOf(frame.ContourByIndex(0)), Rect(0, 0, 100, 100));
    EXPECT_EQ(boundsOf(frame.ContourByIndex(1)), Rect(25, 25, 75, 75));
    // 100 x 100 less 50 x 50 gives 7500.
    EXPECT_EQ(ClosedArea(frame), 7500);
    }

TEST(PathOperations, ClippedPathByRectangleAndRegion)
    {
    Outline path;
    path.AppendContour() = MakeContour(Square(-10, -10, 10, 10), true);
    path.AppendContour() = MakeContour({ { -20, 5 }, { 20, 5 } }, false);
    const Rect r(0, 0, 100, 100);
    Outline expected;
    // The expected result is built contour by contour through the rectangle clipper, in path
    // order.
    path.ContourAt(0).AppendClippedContour(expected, r);
    path.ContourAt(1).AppendClippedContour(expected, r);
    const Outline byRect = path.ClippedPath(r);
    EXPECT_EQ(byRect, expected);
    // A region made from a rectangle gives the same result as the rectangle itself.
    EXPECT_EQ(path.ClippedPath(ClipRegion(r)), byRect);

    // A region that is no rectangle goes through the polygon clipper; open contours stay open.
    const Outline triangle = MakeOutline({ { { 0, 0 }, { 100, 0 }, { 0, 100 } } });
    // Clipping by a region built from the triangle must match clipping by the triangle path.
    const Outline byRegion = path.ClippedPath(ClipRegion(triangle));
    EXPECT_EQ(byRegion, path.ClippedPath(triangle));
    ASSERT_EQ(byRegion.Contours(), 2u);
    // The part of the square inside the triangle is the 10 x 10 square between 0 and 10, all of
    // which lies below x + y = 100.
    EXPECT_EQ(ClosedArea(byRegion), 100);
    // The line at y = 5 keeps its stretch from x 0 to 20.
    EXPECT_DOUBLE_EQ(OpenLength(byRegion), 20);
    }

/*
Areas of boolean operations between even-odd paths, and lengths of open lines clipped by them,
compared with Shapely. The region of a path of simple rings under the even-odd rule is the
symmetric difference of its rings.
*/
const char KShapelyScript[] = R"(
import sys
from shapely.geometry import Polygon, LineString
cases = {}
for line in open(sys.argv[1]):
    f = line.split()
    c = cases.setdefault(int(f[0]), {'A': [], 'B': [], 'L': []})
    v = [int(t) for t in f[2:]]
    c[f[1]].append(list(zip(v[0::2], v[1::2])))
def region(rings):
    r = Polygon()
    for ring in rings:
        r = r.symmetric_difference(Polygon(ring))
    return r
for k in sorted(cases):
    c = cases[k]
    a = region(c['A'])
    b = region(c['B'])
    inside = sum(LineString(l).intersection(b).length for l in c['L'])
    outside = sum(LineString(l).difference(b).length for l in c['L'])
    print(k, a.intersection(b).area, a.union(b).area, a.difference(b).area, a.symmetric_difference(b).area,
          inside, outside, a.area + b.area)
)";

// Includes the closing edge, unlike OpenLength.
double Perimeter(const Ring& ring)
    {
    double sum = 0;
    for (size_t i = 0; i < ring.size(); i++)
        sum += std::hypot(double(ring[i].x) - ring[(i + 1) % ring.size()].x, double(ring[i].y) - ring[(i + 1) % ring.size()].y);
    return sum;
    }

// Builds 60 random cases, each with subject rings, clip rings and open lines, and sends them to
// the Shapely script in one run. It then checks each printed line against the four boolean
// operations and against clipped line lengths.
void CheckBooleanOperationsAgainstShapely(double minCentre, double maxCentre, double minRadius, double maxRadius, unsigned seed)
    {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> centre(minCentre, maxCentre);
    // Line points are drawn over the same range as the ring centres.
    std::uniform_int_distribution<int32_t> lineCoordinate { int32_t(minCentre), int32_t(maxCentre) };
    const int cases = 60;
    std::vector<Outline> subjects(cases), clips(cases);
    std::vector<double> perimeters(cases);
    std::ostringstream data;
    // One text line per ring: the case number, a letter (A for a subject ring, B for a clip ring,
    // L for an open line of the subject), then x y pairs.
    for (int k = 0; k < cases; k++)
        {
        for (int i = 0, n = 1 + int(rng() % 3); i < n; i++)
            {
            const Ring ring = StarRing(rng, centre(rng), centre(rng), minRadius, maxRadius);
            // The tolerance grows with the summed perimeters of both paths.
            perimeters[k] += Perimeter(ring);
            subjects[k].AppendContour() = MakeContour(ring, true);
            data << k << " A";
            for (const Point& p: ring)
                data << ' ' << p.x << ' ' << p.y;
            data << '\n';
            }
        for (int i = 0, n = 1 + int(rng() % 3); i < n; i++)
            {
            const Ring ring = StarRing(rng, centre(rng), centre(rng), minRadius, maxRadius);
            perimeters[k] += Perimeter(ring);
            clips[k].AppendContour() = MakeContour(ring, true);
            data << k << " B";
            for (const Point& p: ring)
                data << ' ' << p.x << ' ' << p.y;
            data << '\n';
            }
        for (int i = 0, n = int(rng() % 3); i < n; i++)
            {
            Ring line;
            for (int j = 0, m = 2 + int(rng() % 4); j < m; j++)
                line.emplace_back(lineCoordinate(rng), lineCoordinate(rng));
            // Lines go into the subject only, as open contours, so they affect line lengths and
            // not areas.
            subjects[k].AppendContour() = MakeContour(line, false);
            data << k << " L";
            for (const Point& p: line)
                data << ' ' << p.x << ' ' << p.y;
            data << '\n';
            }
        }
    std::istringstream output(RunPython(KShapelyScript, data.str()));
    int checked = 0;
    int k;
    double intersection, united, difference, exclusive, inside, outside, scale;
    // Reads one line of eight fields per case, stopping at the first that will not parse.
    while (output >> k >> intersection >> united >> difference >> exclusive >> inside >> outside >> scale)
        {
        // A case number out of range would index past the vectors.
        ASSERT_LT(k, cases);
        const Outline& a = subjects[k];
        const Outline& b = clips[k];
        // Crossings are rounded to whole units: moving a vertex by at most 0.71 changes the area by at
        // most that times half its two edges, and the edges at crossings are pieces of the rings.
        const double tolerance = 0.75 * perimeters[k] + 1e-12 * scale;
        // Each boolean result is compared with Shapely's area for the same operation.
        EXPECT_NEAR(ClosedArea(a.Clip(ClipOperation::KIntersection, b)), intersection, tolerance) << "case " << k;
        EXPECT_NEAR(ClosedArea(a.Clip(ClipOperation::KUnion, b)), united, tolerance) << "case " << k;
        EXPECT_NEAR(ClosedArea(a.Clip(ClipOperation::KDifference, b)), difference, tolerance) << "case " << k;
        EXPECT_NEAR(ClosedArea(a.Clip(ClipOperation::KExclusiveOr, b)), exclusive, tolerance) << "case " << k;
        const Outline clipped = a.ClippedPath(b);
        EXPECT_NEAR(ClosedArea(clipped), intersection, tolerance) << "case " << k;
        // The subject's lines clipped by b keep the length inside b; the tolerance covers rounding
        // at the crossings.
        EXPECT_NEAR(OpenLength(clipped), inside, 1e-6 * maxCentre + 2) << "case " << k;
        // Difference keeps the lines' length outside b.
        EXPECT_NEAR(OpenLength(a.Clip(ClipOperation::KDifference, b)), outside, 1e-6 * maxCentre + 2) << "case " << k;
        checked++;
        }
    // Every case must have been answered, which also fails the test when python3 produced no
    // output.
    EXPECT_EQ(checked, cases);
    }

TEST(PathOperations, BooleanOperationsMatchShapely)
    {
    // Centres up to 30000 and radii of 1000 to 12000.
    CheckBooleanOperationsAgainstShapely(0, 30000, 1000, 12000, 31);
    }

// Centres up to ±10^9 and radii up to 1.1 x 10^9 put coordinates near the edges of the 32-bit
// range.
TEST(PathOperations, BooleanOperationsMatchShapelyNearTheEndsOfTheRange)
    {
    // Coordinates beyond 2^30 take the clipper's 128-bit arithmetic.
    CheckBooleanOperationsAgainstShapely(-1000000000, 1000000000, 100000000, 1100000000, 32);
    }

// Envelopes and offsets.

TEST(PathOperations, EnvelopeOfASegment)
    {
    // A horizontal segment 10000 long, widened by 1000 on each side.
    const Outline segment = MakeOutline({ { { 0, 0 }, { 10000, 0 } } }, false);
    const double d = 1000;
    const double circle = KPi * d * d;

    // Butt caps give a 10000 x 2000 rectangle of four points, with area 2e7.
    const Outline butt = segment.Envelope(d, LineCap::KButt, false);
    ASSERT_EQ(butt.Contours(), 1u);
    EXPECT_TRUE(butt.ContourAt(0).Closed());
    EXPECT_EQ(butt.CBox(), Rect(0, -1000, 10000, 1000));
    EXPECT_EQ(butt.ContourAt(0).Points(), 4u);
    EXPECT_EQ(ClosedArea(butt), 2e7);

    // Square caps extend each end by d, giving 12000 x 2000 = 2.4e7.
    const Outline square = segment.Envelope(d, LineCap::KSquare, false);
    EXPECT_EQ(square.CBox(), Rect(-1000, -1000, 11000, 1000));
    EXPECT_EQ(ClosedArea(square), 2.4e7);

    // Half circles at the ends, within the arc tolerance of a quarter unit.
    const Outline round = segment.Envelope(d, LineCap::KRound, false);
    ASSERT_EQ(round.Contours(), 1u);
    EXPECT_EQ(round.CBox(), Rect(-1000, -1000, 11000, 1000));
    // Two half circles add one circle. The tolerance is the circumference times a quarter unit.
    EXPECT_NEAR(ClosedArea(round), 2e7 + circle, 2 * KPi * d * 0.25);
    EXPECT_GT(round.ContourAt(0).Points(), 100u);

    // Closing the open contour: the segment there and back, whose ends are round joins.
    const Outline closedLine = segment.Envelope(d, LineCap::KButt, true);
    ASSERT_EQ(closedLine.Contours(), 1u);
    EXPECT_NEAR(ClosedArea(closedLine), 2e7 + circle, 2 * KPi * d * 0.25);

    // A cap value the enumeration does not have treats the contour as a closed polygon: a flat
    // one, which has no inside to widen around.
    EXPECT_EQ(segment.Envelope(d, LineCap(7), false).Contours(), 0u);
    // An empty path or a NaN distance gives nothing.
    EXPECT_EQ(Outline().Envelope(d, LineCap::KRound, false).Contours(), 0u);
    EXPECT_EQ(segment.Envelope(NAN, LineCap::KRound, false).Contours(), 0u);
    }

TEST(PathOperations, EnvelopeMatchesShapelyBuffers)
    {
    const Outline l = MakeOutline({ { { 0, 0 }, { 10000, 0 }, { 10000, 10000 } } }, false);
    const Outline square = MakeOutline({ Square(0, 0, 10000, 10000) });
    const Outline clockwise = MakeOutline({ Reversed(Square(0, 0, 10000, 10000)) });
    // Shapely's buffers at high resolution serve as the reference. The script ignores its data
    // file, so empty data is passed.
    const double d = 1500;
    const char script[] = R"(
import sys
from shapely.geometry import LineString, LinearRing, Polygon
d = 1500
line = [(0, 0), (10000, 0), (10000, 10000)]
square = [(0, 0), (10000, 0), (10000, 10000), (0, 10000)]
print(LineString(line).buffer(d, resolution=256, cap_style=1, join_style=1).area)
print(LineString(line).buffer(d, resolution=256, cap_style=2, join_style=1).area)
print(LinearRing(line).buffer(d, resolution=256, join_style=1).area)
print(Polygon(square).buffer(d, resolution=256, join_style=1).area)
print(Polygon(square).buffer(-d, resolution=256, join_style=1).area)
)";
    std::istringstream output(RunPython(script, ""));
    double roundArea, buttArea, ringArea, grownArea, shrunkArea;
    // Areas in the script's print order: round caps, flat caps, the closed ring, the square grown,
    // and the square shrunk.
    ASSERT_TRUE(output >> roundArea >> buttArea >> ringArea >> grownArea >> shrunkArea);
    // The clipper steps round each join by a fixed angle and may pass its end by part of a step.
    const double tolerance = 0.01 * KPi * d * d;
    // The tolerance is 1% of a circle of radius d.
    EXPECT_NEAR(ClosedArea(l.Envelope(d, LineCap::KRound, false)), roundArea, tolerance);
    EXPECT_NEAR(ClosedArea(l.Envelope(d, LineCap::KButt, false)), buttArea, tolerance);
    // The L closed into a triangle and ringed: an outer contour and a hole.
    const Outline ring = l.Envelope(d, LineCap::KRound, true);
    // Closing the L gives a triangle, and its ring has an outer contour and a hole.
    EXPECT_EQ(ring.Contours(), 2u);
    EXPECT_NEAR(ClosedArea(ring), ringArea, tolerance);
    // Growing and shrinking must not depend on which way the square winds.
    for (const Outline* polygon: { &square, &clockwise })
        {
        EXPECT_NEAR(ClosedArea(polygon->Envelope(d, LineCap::KRound, false)), grownArea, tolerance);
        EXPECT_NEAR(ClosedArea(polygon->Envelope(-d, LineCap::KRound, false)), shrunkArea, tolerance);
        }
    }

TEST(PathOperations, EnvelopeStaysInTheRange)
    {
    // Distances beyond the plane's extent give the whole plane, held to the 32-bit range.
    const Outline segment = MakeOutline({ { { 0, 0 }, { 100, 0 } } }, false);
    // Huge and infinite distances must both be held to the range rather than wrap or fail.
    for (double distance: { 1e300, double(INFINITY) })
        {
        const Outline huge = segment.Envelope(distance, LineCap::KSquare, false);
        ASSERT_EQ(huge.Contours(), 1u);
        // The envelope covers the whole 32-bit plane.
        EXPECT_EQ(huge.CBox(), Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
        }
    // Shrinking by more than the square's size leaves nothing.
    EXPECT_EQ(MakeOutline({ Square(0, 0, 10, 10) }).Envelope(-1e300, LineCap::KButt, false).Contours(), 0u);
    }

TEST(PathOperations, OffsetPathTakesOneSideOfTheStroke)
    {
    Outline path;
    path.AppendContour() = MakeContour({ { 0, 0 }, { 640, 0 } }, false);
    path.AppendContour() = MakeContour({ { 5, 5 } }, false);
    path.AppendContour() = MakeContour(Square(0, 0, 640, 640), true);

    // The single-point contour gives no offset, so three contours become two. The segment's right
    // side lies at y = -64, and the expected points run from (640, -64) back to (0, -64).
    const Outline right = path.OffsetPath(64);
    ASSERT_EQ(right.Contours(), 2u);
    EXPECT_EQ(IntegerPointsOf(right.ContourByIndex(0)), Ring({ { 640, -64 }, { 0, -64 } }));
    EXPECT_FALSE(right.ContourAt(0).Closed());
    EXPECT_TRUE(right.ContourAt(1).Closed());
    // The square runs anticlockwise: its right side is the outside.
    EXPECT_EQ(right.ContourByIndex(1).CBox(), Rect(-64, -64, 704, 704));

    // A negative distance takes the left side: the segment moves to y = 64 and the square shrinks
    // to 64..576.
    const Outline left = path.OffsetPath(-64);
    ASSERT_EQ(left.Contours(), 2u);
    EXPECT_EQ(IntegerPointsOf(left.ContourByIndex(0)), Ring({ { 0, 64 }, { 640, 64 } }));
    EXPECT_EQ(left.ContourByIndex(1).CBox(), Rect(64, 64, 576, 576));

    // A zero offset gives the same result as Copy, so every contour comes back open, the square
    // included.
    const Outline same = path.OffsetPath(0);
    EXPECT_EQ(same, path.Copy());
    for (unsigned c = 0; c < same.Contours(); c++)
        EXPECT_FALSE(same.ContourAt(c).Closed());
    }

} // namespace
