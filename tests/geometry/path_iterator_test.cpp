/*
 * Tests PathIterator, which walks a path's segments by distance and keeps its state in public
 * fields that the tests read directly. Each fixed test builds an Outline with Add, makes an
 * iterator and checks those fields after Forward, NextContour, MoveToNearestPoint or
 * CalculatePosition. The random tests check the iterator against oracles computed apart from it:
 * each segment's length, a flat list of segments with their running start distances, and a search
 * of every segment for the nearest point. Direction is checked against atan2(-dx, dy), so a
 * segment along +x gives -pi/2, along +y gives 0 and along -y gives pi.
 */
#include "geometry/path_iterator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

#include "geometry/path.h"

using namespace HalvorineCore;

namespace {

using PointD = Point2<double>;

// acos(-1) gives pi to double precision, so the direction checks can compare against -pi/2 and pi.
const double KPi = std::acos(-1.0);

// AppendPointEvenIfSame keeps repeated points, so a contour can hold a segment of length 0; the
// walking tests depend on that.
void Add(Outline& outline, std::initializer_list<Point> points, bool closed = false)
    {
    Contour& c = outline.AppendContour();
    c.SetClosed(closed);
    for (const Point& p : points)
        c.AppendPointEvenIfSame(OutlinePoint(p));
    }

/** The open line (0, 0), (100, 0), (100, 100). */
Outline Corner()
    {
    Outline outline;
    Add(outline, { { 0, 0 }, { 100, 0 }, { 100, 100 } });
    return outline;
    }

// Compares every field that Forward may change. The path and contour are left out because copies
// of one iterator share them.
void ExpectSameState(const PathIterator& a, const PathIterator& b)
    {
    EXPECT_EQ(a.contourIndex, b.contourIndex);
    EXPECT_EQ(a.segmentIndex, b.segmentIndex);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.segmentLength, b.segmentLength);
    EXPECT_EQ(a.direction, b.direction);
    EXPECT_EQ(a.dx, b.dx);
    EXPECT_EQ(a.dy, b.dy);
    }

} // namespace

// A new iterator already describes segment 0: (0,0) to (100,0) gives dx 100, dy 0, length 100 and
// direction atan2(-100, 0) = -pi/2.
TEST(PathIterator, StartsAtTheFirstPoint)
    {
    const Outline path = Corner();
    const PathIterator it(path);
    EXPECT_EQ(it.path, &path);
    EXPECT_EQ(it.contourIndex, 0);
    EXPECT_EQ(it.contour.Points(), 3u);
    EXPECT_EQ(it.segmentIndex, 0);
    EXPECT_EQ(it.position, Point(0, 0));
    EXPECT_EQ(it.offset, 0);
    EXPECT_EQ(it.segmentLength, 100);
    EXPECT_DOUBLE_EQ(it.direction, -KPi / 2);
    EXPECT_EQ(it.dx, 100);
    EXPECT_EQ(it.dy, 0);
    }

// 150 uses all 100 of segment 0 and 50 of segment 1, so the iterator rests at (100,50) with offset
// 50. Only 50 then remains, so a further 60 runs off the end and Forward returns false.
TEST(PathIterator, ForwardAlongACorner)
    {
    const Outline path = Corner();
    PathIterator it(path);
    EXPECT_TRUE(it.Forward(150));
    EXPECT_EQ(it.position, Point(100, 50));
    EXPECT_EQ(it.segmentIndex, 1);
    EXPECT_EQ(it.offset, 50);
    EXPECT_EQ(it.direction, 0);
    EXPECT_EQ(it.dx, 0);
    EXPECT_EQ(it.dy, 100);
    EXPECT_FALSE(it.Forward(60));
    // Where it rests after running off the end is our choice: the end of the path.
    EXPECT_EQ(it.position, Point(100, 100));

    // A distance used up exactly at a segment's end stays on that segment.
    PathIterator exact(path);
    // Landing exactly on (100,0) leaves segmentIndex 0 and offset 100; the next step then crosses
    // into segment 1.
    EXPECT_TRUE(exact.Forward(100));
    EXPECT_EQ(exact.position, Point(100, 0));
    EXPECT_EQ(exact.segmentIndex, 0);
    EXPECT_EQ(exact.offset, 100);
    EXPECT_TRUE(exact.Forward(100));
    EXPECT_EQ(exact.position, Point(100, 100));
    EXPECT_EQ(exact.segmentIndex, 1);
    }

// Zero and negative distances return true and leave every field as it was, even a position that no
// longer matches the segment and offset.
TEST(PathIterator, ForwardByNothingChangesNothing)
    {
    const Outline path = Corner();
    PathIterator moved(path);
    ASSERT_TRUE(moved.Forward(30));
    for (double d : { 0.0, -1.0, -1e300 })
        {
        PathIterator it = moved;
        EXPECT_TRUE(it.Forward(d)) << d;
        ExpectSameState(it, moved);
        }
    // Not even the position is recomputed.
    PathIterator it = moved;
    it.position = Point(7, 7);
    EXPECT_TRUE(it.Forward(0));
    EXPECT_EQ(it.position, Point(7, 7));
    }

// Each position is rounded per coordinate, halves away from zero. For the end (3,4) at distance
// 2.5, t is 0.5, giving (1.5, 2.0), which rounds to (2,2). For the end (-10,0), -2.5 rounds to -3.
TEST(PathIterator, PositionsRoundHalvesAwayFromZero)
    {
    struct Case { Point end; double distance; Point want; };
    const Case cases[] =
        {
        { { 10, 0 }, 2.5, { 3, 0 } }, { { 10, 0 }, 2.4, { 2, 0 } }, { { -10, 0 }, 2.5, { -3, 0 } },
        { { 0, -10 }, 2.5, { 0, -3 } }, { { 0, -10 }, 2.49, { 0, -2 } }, { { 3, 4 }, 2.5, { 2, 2 } },
        };
    for (const Case& c : cases)
        {
        Outline path;
        Add(path, { { 0, 0 }, c.end });
        PathIterator it(path);
        EXPECT_TRUE(it.Forward(c.distance));
        EXPECT_EQ(it.position, c.want) << c.end.x << "," << c.end.y << " " << c.distance;
        }
    }

// Trace of 130: segment 0 uses 100, contours 1 and 2 have no segment, and segment 0 of contour 3
// has length 0 and is skipped. The last 30 fall on segment 1 at (1000,30). The gap between
// contours is never counted.
TEST(PathIterator, ForwardSkipsGapsShortContoursAndZeroSegments)
    {
    Outline path;
    Add(path, { { 0, 0 }, { 100, 0 } });
    Add(path, { { 500, 500 } });
    Add(path, {});
    Add(path, { { 1000, 0 }, { 1000, 0 }, { 1000, 100 } });
    PathIterator it(path);
    EXPECT_TRUE(it.Forward(130));
    EXPECT_EQ(it.contourIndex, 3);
    EXPECT_EQ(it.segmentIndex, 1);
    EXPECT_EQ(it.position, Point(1000, 30));
    EXPECT_EQ(it.offset, 30);

    // Stopping at the end of the first contour keeps the iterator there; the next move goes on
    // from the start of the fourth.
    PathIterator step(path);
    EXPECT_TRUE(step.Forward(100));
    EXPECT_EQ(step.contourIndex, 0);
    EXPECT_EQ(step.position, Point(100, 0));
    EXPECT_TRUE(step.Forward(1));
    EXPECT_EQ(step.contourIndex, 3);
    EXPECT_EQ(step.position, Point(1000, 1));
    EXPECT_FALSE(step.Forward(100));
    }

// With no points anywhere, every field keeps its default, and no call moves the iterator.
TEST(PathIterator, EmptyPaths)
    {
    const Outline none;
    PathIterator it(none);
    EXPECT_EQ(it.contourIndex, 0);
    EXPECT_EQ(it.segmentIndex, 0);
    EXPECT_EQ(it.contour.Points(), 0u);
    EXPECT_EQ(it.position, Point());
    EXPECT_EQ(it.segmentLength, 0);
    EXPECT_EQ(it.direction, 0);
    EXPECT_FALSE(it.Forward(1));
    EXPECT_FALSE(it.NextContour());
    it.MoveToNearestPoint(PointD(5, 5));
    EXPECT_EQ(it.position, Point());

    // Contours without points: nothing to walk and nothing to be near.
    Outline empty;
    Add(empty, {});
    Add(empty, {});
    PathIterator e(empty);
    EXPECT_EQ(e.position, Point());
    EXPECT_FALSE(e.Forward(1));
    e.MoveToNearestPoint(PointD(5, 5));
    EXPECT_EQ(e.position, Point());
    EXPECT_EQ(e.segmentLength, 0);

    // A single point: a new iterator stands on it with a segment of length 0.
    Outline single;
    Add(single, { { 7, -3 } });
    PathIterator s(single);
    EXPECT_EQ(s.position, Point(7, -3));
    EXPECT_EQ(s.segmentLength, 0);
    EXPECT_EQ(s.direction, 0);
    EXPECT_FALSE(s.Forward(1));
    }

// NextContour loads the next contour's first segment (dx, dy, length, direction) but keeps offset
// and position. CalculatePosition then places offset 30 on the new segment: (0,500) plus 30 upward
// gives (0,530).
TEST(PathIterator, NextContour)
    {
    Outline path;
    Add(path, { { 0, 0 }, { 100, 0 } });
    Add(path, { { 0, 500 }, { 0, 600 }, { 50, 600 }, { 50, 700 } });
    PathIterator it(path);
    ASSERT_TRUE(it.Forward(30));
    EXPECT_TRUE(it.NextContour());
    EXPECT_EQ(it.contourIndex, 1);
    EXPECT_EQ(it.segmentIndex, 0);
    EXPECT_EQ(it.dx, 0);
    EXPECT_EQ(it.dy, 100);
    EXPECT_EQ(it.segmentLength, 100);
    EXPECT_EQ(it.direction, 0);
    // Neither offset nor position is touched until asked for.
    EXPECT_EQ(it.offset, 30);
    EXPECT_EQ(it.position, Point(30, 0));
    it.CalculatePosition();
    EXPECT_EQ(it.position, Point(0, 530));

    // On the last contour: to its last segment once, then no further.
    EXPECT_TRUE(it.NextContour());
    // With no contour after it, NextContour moves to the last segment of the current contour, here
    // segment 2 of 3, and returns true. A second call returns false and stays there.
    EXPECT_EQ(it.contourIndex, 1);
    EXPECT_EQ(it.segmentIndex, 2);
    EXPECT_EQ(it.dx, 0);
    EXPECT_EQ(it.dy, 100);
    EXPECT_FALSE(it.NextContour());
    EXPECT_EQ(it.segmentIndex, 2);

    // Into a contour of one point: its segment is cleared.
    Outline shortPath;
    Add(shortPath, { { 0, 0 }, { 100, 0 } });
    Add(shortPath, { { 9, 9 } });
    PathIterator s(shortPath);
    EXPECT_TRUE(s.NextContour());
    EXPECT_EQ(s.contourIndex, 1);
    EXPECT_EQ(s.segmentLength, 0);
    EXPECT_EQ(s.dx, 0);
    EXPECT_FALSE(s.NextContour());
    }

// From (50,10) the nearest point on the corner is (50,0), 50 along segment 0. The following
// Forward(75) then uses the remaining 50 and 25 more of segment 1, ending at (100,25).
TEST(PathIterator, MoveToNearestPoint)
    {
    const Outline corner = Corner();
    PathIterator it(corner);
    it.Forward(170);
    it.MoveToNearestPoint(PointD(50, 10));
    EXPECT_EQ(it.position, Point(50, 0));
    EXPECT_EQ(it.contourIndex, 0);
    EXPECT_EQ(it.segmentIndex, 0);
    EXPECT_EQ(it.offset, 50);
    EXPECT_EQ(it.dx, 100);
    EXPECT_DOUBLE_EQ(it.direction, -KPi / 2);
    // The state carries on as if the iterator had walked there.
    EXPECT_TRUE(it.Forward(75));
    EXPECT_EQ(it.position, Point(100, 25));

    // The nearer second contour.
    Outline two;
    Add(two, { { 0, 0 }, { 100, 0 } });
    Add(two, { { 0, 300 }, { 100, 300 }, { 100, 400 } });
    PathIterator t(two);
    // The nearest point (100,350.6) on segment 1 rounds to (100,351). The offset of 51, not 50.6,
    // is measured to that rounded position.
    t.MoveToNearestPoint(PointD(130.4, 350.6));
    EXPECT_EQ(t.contourIndex, 1);
    EXPECT_EQ(t.segmentIndex, 1);
    EXPECT_EQ(t.position, Point(100, 351));
    EXPECT_EQ(t.offset, 51);
    EXPECT_EQ(t.contour.Points(), 3u);

    // The closing segment of a closed contour runs back to point 0.
    Outline square;
    Add(square, { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, true);
    PathIterator q(square);
    // The closing segment runs from (0,100) to (0,0), so (0,40) lies 60 along it. Its dx 0 and dy
    // -100 give a direction of pi.
    q.MoveToNearestPoint(PointD(-10, 40));
    EXPECT_EQ(q.segmentIndex, 3);
    EXPECT_EQ(q.position, Point(0, 40));
    EXPECT_EQ(q.offset, 60);
    EXPECT_EQ(q.dx, 0);
    EXPECT_EQ(q.dy, -100);
    EXPECT_DOUBLE_EQ(std::fabs(q.direction), KPi);
    q.CalculatePosition();
    EXPECT_EQ(q.position, Point(0, 40));

    // Inside a closed contour the point itself is nearest, on segment 0.
    q.MoveToNearestPoint(PointD(30.4, 60.5));
    // The returned position is the point itself, rounded: 60.5 becomes 61. Its offset is the
    // straight distance from (0,0), the start of segment 0, to that position.
    EXPECT_EQ(q.position, Point(30, 61));
    EXPECT_EQ(q.segmentIndex, 0);
    EXPECT_DOUBLE_EQ(q.offset, std::hypot(30, 61));

    // A contour of one point: the iterator stands on it with no segment.
    Outline dot;
    Add(dot, { { 0, 0 }, { 100, 0 } });
    Add(dot, { { 50, 500 } });
    PathIterator d(dot);
    // A contour of one point is a candidate on its own. The iterator then stands on that point
    // with offset 0 and segment length 0, and CalculatePosition keeps it there.
    d.MoveToNearestPoint(PointD(50, 490));
    EXPECT_EQ(d.contourIndex, 1);
    EXPECT_EQ(d.segmentIndex, 0);
    EXPECT_EQ(d.position, Point(50, 500));
    EXPECT_EQ(d.segmentLength, 0);
    EXPECT_EQ(d.offset, 0);
    d.CalculatePosition();
    EXPECT_EQ(d.position, Point(50, 500));
    }

namespace {

/** Random open contours, some of them of one point or none, without closing segments to walk. */
Outline RandomPath(std::mt19937& random)
    {
    // With 0 to 8 points per contour, some contours have no segment at all. The closed flag is set
    // at random, yet the walking tests expect Forward never to use a closing segment.
    std::uniform_int_distribution<int> coordinate(-100000, 100000);
    std::uniform_int_distribution<int> contours(1, 5);
    std::uniform_int_distribution<int> points(0, 8);
    std::bernoulli_distribution closed(0.3);
    Outline path;
    const int n = contours(random);
    for (int c = 0; c < n; c++)
        {
        Contour& contour = path.AppendContour();
        contour.SetClosed(closed(random));
        const int m = points(random);
        for (int i = 0; i < m; i++)
            contour.AppendPointEvenIfSame(OutlinePoint(coordinate(random), coordinate(random)));
        }
    return path;
    }

} // namespace

// Each step is one segment's length, skipping segments of length 0 as Forward does. After the last
// step, any further distance must run off the end.
TEST(PathIterator, StepsOfSegmentLengthVisitEveryPointInOrder)
    {
    std::mt19937 random(17);
    for (int round = 0; round < 300; round++)
        {
        const Outline path = RandomPath(random);
        PathIterator it(path);
        for (unsigned c = 0; c < path.Contours(); c++)
            {
            const ContourView v = path.ContourByIndex(c);
            for (unsigned i = 1; i < v.Points(); i++)
                {
                const Point a = v.Point(i - 1).ToPoint();
                const Point b = v.Point(i).ToPoint();
                const double dx = double(b.x) - a.x;
                const double dy = double(b.y) - a.y;
                // The iterator's own formula, so that each step ends exactly at the point.
                const double length = std::sqrt(dx * dx + dy * dy);
                if (length == 0)
                    continue;
                ASSERT_TRUE(it.Forward(length)) << round;
                EXPECT_EQ(it.position, b) << round << " contour " << c << " point " << i;
                EXPECT_EQ(it.contourIndex, int32_t(c));
                EXPECT_EQ(it.segmentIndex, int32_t(i - 1));
                EXPECT_DOUBLE_EQ(it.direction, std::atan2(-dx, dy));
                }
            }
        EXPECT_FALSE(it.Forward(1)) << round;
        }
    }

// Random step lengths are added up and compared with linear interpolation on a flat list of
// segments.
TEST(PathIterator, RandomStepsFollowThePathLength)
    {
    std::mt19937 random(29);
    std::uniform_real_distribution<double> stepLength(0.1, 30000);
    for (int round = 0; round < 200; round++)
        {
        const Outline path = RandomPath(random);
        // The oracle: every segment in order, the gaps between contours left out.
        struct Segment { PointD a, b; double start, length; };
        std::vector<Segment> segments;
        double total = 0;
        for (unsigned c = 0; c < path.Contours(); c++)
            {
            const ContourView v = path.ContourByIndex(c);
            for (unsigned i = 1; i < v.Points(); i++)
                {
                const PointD a(v.Point(i - 1).ToPoint());
                const PointD b(v.Point(i).ToPoint());
                const double length = std::hypot(b.x - a.x, b.y - a.y);
                segments.push_back({ a, b, total, length });
                total += length;
                }
            }

        PathIterator it(path);
        double walked = 0;
        for (;;)
            {
            const double step = stepLength(random);
            walked += step;
            const bool inside = it.Forward(step);
            // Past the total, allowing a relative 1e-6 for accumulated error, Forward must report
            // the end. Within that margin of the end either answer is accepted, so the round
            // stops.
            if (walked > total + 1e-6 * total)
                {
                EXPECT_FALSE(inside) << round;
                break;
                }
            if (walked > total - 1e-6 * total)
                break;
            ASSERT_TRUE(inside) << round;
            // Rounding errors in the accumulated steps may move a point near a contour's end to
            // the next one; such points are not compared.
            bool nearJoin = false;
            for (const Segment& s : segments)
                nearJoin |= s.length > 0 && std::fabs(walked - s.start) < 1e-3;
            if (nearJoin)
                continue;
            const Segment* on = nullptr;
            // The first segment of positive length whose end reaches the walked distance. Segments
            // of length 0 are skipped, as Forward skips them.
            for (const Segment& s : segments)
                if (s.length > 0 && walked <= s.start + s.length)
                    {
                    on = &s;
                    break;
                    }
            ASSERT_NE(on, nullptr);
            const double t = (walked - on->start) / on->length;
            const PointD want(on->a.x + (on->b.x - on->a.x) * t, on->a.y + (on->b.y - on->a.y) * t);
            // 0.51 allows the half unit of rounding plus a little floating-point error.
            EXPECT_NEAR(it.position.x, want.x, 0.51) << round << " at " << walked;
            EXPECT_NEAR(it.position.y, want.y, 0.51) << round << " at " << walked;
            // dx and dy are exact integer differences, so they must match the oracle segment
            // exactly.
            EXPECT_EQ(it.dx, on->b.x - on->a.x);
            EXPECT_EQ(it.dy, on->b.y - on->a.y);
            }
        }
    }

TEST(PathIterator, NearestPointMatchesASearchOfEverySegment)
    {
    std::mt19937 random(41);
    std::uniform_real_distribution<double> coordinate(-120000, 120000);
    for (int round = 0; round < 300; round++)
        {
        Outline path = RandomPath(random);
        for (unsigned c = 0; c < path.Contours(); c++)
            path.ContourAt(c).SetClosed(false);
        const PointD p(coordinate(random), coordinate(random));
        double best = DBL_MAX;
        for (unsigned c = 0; c < path.Contours(); c++)
            {
            const ContourView v = path.ContourByIndex(c);
            for (unsigned i = 0; i < v.Points(); i++)
                {
                const PointD a(v.Point(i).ToPoint());
                // The last point pairs with itself, a segment of length 0. This also covers
                // contours of a single point, which MoveToNearestPoint can choose.
                const PointD b(v.Point(i + 1 < v.Points() ? i + 1 : i).ToPoint());
                best = std::min(best, std::sqrt(DistanceSquaredFromLineSegmentToPoint(a.x, a.y, b.x, b.y, p.x, p.y)));
                }
            }
        PathIterator it(path);
        it.MoveToNearestPoint(p);
        // best stays DBL_MAX only when no contour has a point; the position then keeps its
        // default.
        if (best == DBL_MAX)
            {
            EXPECT_EQ(it.position, Point());
            continue;
            }
        // Rounding each coordinate by up to 0.5 can move the position about 0.707 away, hence
        // 0.75.
        EXPECT_NEAR(std::hypot(it.position.x - p.x, it.position.y - p.y), best, 0.75) << round;
        // The iterator's own segment and offset lead back to the same position.
        const Point found = it.position;
        it.CalculatePosition();
        EXPECT_NEAR(it.position.x, found.x, 1) << round;
        EXPECT_NEAR(it.position.y, found.y, 1) << round;
        }
    }
