/*
 * Checks the helpers from the geometry point header. These cover rounding and saturation to 32
 * bits, half-open integer rectangles and closed floating-point rectangles, and segment clipping.
 * They also cover stream forms, line intersection, tangents, distances and polygon containment
 * over coordinate sets. Hand-built cases pin exact values, and seeded random tests compare results
 * with independent oracles written here: a projection-based endpoint distance and a winding-number
 * containment test. Stream tests write through Written and read back through MemoryInputStream,
 * and ResultOf turns a failing read into the error code being compared. The fixed seeds keep each
 * random run the same.
 */
#include "geometry/point.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "support/coord_sets.h"
#include "support/result_of.h"
#include "support/written.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using HalvorineTest::ResultOf;

namespace {

using Bytes = std::vector<uint8_t>;
using P = Point2<double>;

} // namespace

// Rounding and rectangles.

TEST(Round, HalvesGoAwayFromZero)
    {
    // Round and SaturatedRound agree inside the 32-bit range. Halves move away from zero, so
    // 2147483646.5 and -2147483647.5 land exactly on INT32_MAX and INT32_MIN.
    struct Case { double in; int32_t want; };
    const Case cases[] = {
        { 2.5, 3 }, { -2.5, -3 }, { 0.5, 1 }, { -0.5, -1 }, { 0.49, 0 }, { -0.49, 0 }, { 1.5, 2 }, { -1.5, -2 },
        { 2147483646.5, 2147483647 }, { -2147483647.5, -2147483648 },
    };
    for (const auto& c: cases)
        {
        EXPECT_EQ(Round(c.in), c.want) << c.in;
        EXPECT_EQ(SaturatedRound(c.in), c.want) << c.in;
        }
    // Rounded applies the same rule to each coordinate.
    EXPECT_EQ(Rounded(P(2.5, -2.5)), Point(3, -3));
    }

TEST(Round, SaturatesOutsideThe32BitRange)
    {
    // Half a step past either end clamps: 2147483647.5 would round to 2^31, which saturates to
    // INT32_MAX. Huge values and infinities clamp the same way, and NaN, which has no place in the
    // range, gives 0.
    EXPECT_EQ(SaturatedRound(2147483647.5), INT32_MAX);
    EXPECT_EQ(SaturatedRound(3e9), INT32_MAX);
    EXPECT_EQ(SaturatedRound(-2147483648.5), INT32_MIN);
    EXPECT_EQ(SaturatedRound(-1e300), INT32_MIN);
    EXPECT_EQ(SaturatedRound(std::numeric_limits<double>::infinity()), INT32_MAX);
    EXPECT_EQ(SaturatedRound(std::numeric_limits<double>::quiet_NaN()), 0);
    }

TEST(Rect, HalfOpenContainmentAndIntersection)
    {
    // Containment is half-open: the min edges are inside and the max edges outside, so 10 on
    // either axis is excluded.
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(Point(0, 0)));
    EXPECT_TRUE(r.Contains(Point(9, 9)));
    EXPECT_FALSE(r.Contains(Point(10, 5)));
    EXPECT_FALSE(r.Contains(Point(5, 10)));

    struct Case { Rect other; bool want; };
    // Intersects needs a shared area of positive size. Rectangles that only share an edge or a
    // corner do not intersect.
    const Case cases[] = {
        { Rect(10, 0, 20, 10), false },     // shares the right edge
        { Rect(0, -10, 10, 0), false },     // shares the top edge
        { Rect(10, 10, 20, 20), false },    // shares a corner
        { Rect(9, 9, 20, 20), true },
        { Rect(0, 0, 10, 10), true },
        { Rect(2, 2, 3, 3), true },
    };
    for (const auto& c: cases)
        {
        EXPECT_EQ(r.Intersects(c.other), c.want) << c.other.min.x << "," << c.other.min.y;
        // Checked both ways round, since the answer must not depend on which rectangle is asked.
        EXPECT_EQ(c.other.Intersects(r), c.want);
        }
    // A zero-width rectangle does not intersect even itself.
    EXPECT_FALSE(Rect(3, 3, 3, 9).Intersects(Rect(3, 3, 3, 9)));
    }

TEST(Rect, IsOnEdgeTestsEachCoordinateAlone)
    {
    // IsOnEdge compares x with the two x edges and y with the two y edges separately, without
    // checking the other coordinate's range. So (100, 100) counts, because its y equals max.y even
    // though its x is far outside.
    const Rect r(0, 0, 10, 100);
    EXPECT_TRUE(r.IsOnEdge(Point(100, 100)));   // on the extension of the max y edge
    EXPECT_TRUE(r.IsOnEdge(Point(10, -50)));
    EXPECT_TRUE(r.IsOnEdge(Point(0, 0)));
    EXPECT_FALSE(r.IsOnEdge(Point(5, 50)));
    }

TEST(Rect, IntersectionAndCombine)
    {
    Rect r(0, 0, 10, 10);
    // Intersection takes the larger min and the smaller max on each axis without swapping them.
    // Here min.x becomes 20 and max.x stays 10, and IsEmpty detects this.
    r.Intersection(Rect(20, 5, 30, 6));
    EXPECT_EQ(r, Rect(20, 5, 10, 6));      // not normalised
    EXPECT_TRUE(r.IsEmpty());

    Rect a(1, 1, 4, 4);
    // (8, 8, 8, 20) has zero width, so it counts as empty and is ignored.
    a.Combine(Rect(8, 8, 8, 20));           // an empty argument changes nothing
    EXPECT_EQ(a, Rect(1, 1, 4, 4));
    // Combining takes the smaller min and the larger max on each axis: x now starts at -2 and y
    // reaches 9.
    a.Combine(Rect(-2, 2, 3, 9));
    EXPECT_EQ(a, Rect(-2, 1, 4, 9));

    Rect empty;
    // An empty receiver takes the argument whole instead of stretching from its own origin.
    empty.Combine(Rect(1, 1, 4, 4));
    EXPECT_EQ(empty, Rect(1, 1, 4, 4));

    Rect e2;
    // Combining with a point gives an empty receiver no special treatment: the default rectangle
    // at the origin grows to reach (5, 5).
    e2.Combine(Point(5, 5));                // the max edge becomes the point itself
    EXPECT_EQ(e2, Rect(0, 0, 5, 5));
    e2.Combine(Point(-3, 7));
    EXPECT_EQ(e2, Rect(-3, 0, 5, 7));
    }

TEST(Rect, FromRectFPClampsThenRounds)
    {
    // Each coordinate is clamped to the 32-bit range first and then rounded, halves away from
    // zero. Min and max are not reordered, as the y values show.
    EXPECT_EQ(Rect(RectFP(-3e9, 2.5, 3e9, -2.5)), Rect(INT32_MIN, 3, INT32_MAX, -3));
    EXPECT_EQ(Rect(RectFP(-0.5, 0.49, 1.5, 9.5)), Rect(-1, 0, 2, 10));
    // NaN has no place in the range; it becomes 0 rather than an undefined conversion.
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Rect(RectFP(nan, 1, 2, nan)), Rect(0, 1, 2, 0));
    // Rounded on a RectFP follows the same rule: 7.4 becomes 7 and 7.5 becomes 8.
    EXPECT_EQ(RectFP(-2.5, 2.5, 7.4, 7.5).Rounded(), Rect(-3, 3, 7, 8));
    }

// Segment clipping.

TEST(RectFP, IntersectsClipsToTheClosedRectangle)
    {
    // Clipping treats the rectangle as closed, so a segment running along the max x edge, or
    // touching only the max corner, still counts as a hit.
    const RectFP r(0, 0, 10, 10);
    // Each case gives the segment ends, whether they meet the rectangle and, on a hit, the clipped
    // ends. The clipped ends keep the order of a and b.
    struct Case { P a, b; bool want; P wantA, wantB; };
    const Case cases[] = {
        { P(2, 3), P(7, 8), true, P(2, 3), P(7, 8) },               // inside: unchanged
        { P(-5, 5), P(15, 5), true, P(0, 5), P(10, 5) },            // through both x edges
        { P(5, 15), P(5, -5), true, P(5, 10), P(5, 0) },            // through both y edges, downwards
        { P(5, 15), P(15, 5), true, P(10, 10), P(10, 10) },         // touches only the max corner
        { P(10, -5), P(10, 20), true, P(10, 0), P(10, 10) },        // along the max x edge
        { P(-5, 0), P(3, 0), true, P(0, 0), P(3, 0) },              // along the min y edge
        { P(4, 4), P(4, 4), true, P(4, 4), P(4, 4) },               // a point inside
        { P(-5, -5), P(20, 20), true, P(0, 0), P(10, 10) },         // the diagonal, corner to corner
        { P(-1, 11), P(11, -1), true, P(0, 10), P(10, 0) },
        { P(15, 5), P(25, 5), false, P(), P() },
        { P(-5, 15), P(15, 35), false, P(), P() },                  // wholly above
        { P(-3, 8), P(2, 13), false, P(), P() },                    // passes outside the min-x, max-y corner
        { P(10.0001, 0), P(10.0001, 10), false, P(), P() },
    };
    for (const auto& c: cases)
        {
        // The outputs start at a sentinel so that a miss can be shown to write nothing.
        P ca(-99, -99);
        P cb(-99, -99);
        ASSERT_EQ(r.Intersects(c.a, c.b, &ca, &cb), c.want) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
        if (c.want)
            {
            EXPECT_NEAR(ca.x, c.wantA.x, 1e-12) << c.a.x << "," << c.a.y;
            EXPECT_NEAR(ca.y, c.wantA.y, 1e-12) << c.a.x << "," << c.a.y;
            EXPECT_NEAR(cb.x, c.wantB.x, 1e-12) << c.a.x << "," << c.a.y;
            EXPECT_NEAR(cb.y, c.wantB.y, 1e-12) << c.a.x << "," << c.a.y;
            }
        else
            {
            EXPECT_EQ(ca, P(-99, -99));     // outputs untouched
            EXPECT_EQ(cb, P(-99, -99));
            }
        // Without output pointers the answer must be the same.
        EXPECT_EQ(r.Intersects(c.a, c.b, nullptr, nullptr), c.want);
        }
    // A zero-width RectFP meets nothing, not even a segment lying along its only x.
    EXPECT_FALSE(RectFP(0, 0, 0, 10).Intersects(P(0, 0), P(0, 5), nullptr, nullptr));

    // A segment wholly inside comes back bit for bit.
    const P a(0.1, 9.7);
    const P b(3.3, 0.3);
    P ca, cb;
    EXPECT_TRUE(r.Intersects(a, b, &ca, &cb));
    EXPECT_EQ(ca, a);
    EXPECT_EQ(cb, b);
    }

TEST(RectFP, IntersectsWithOnePointerWritesNothing)
    {
    P ca(-99, -99);
    // With only one output pointer the call still reports the hit but writes neither output.
    EXPECT_TRUE(RectFP(0, 0, 10, 10).Intersects(P(-5, 5), P(15, 5), &ca, nullptr));
    EXPECT_EQ(ca, P(-99, -99));
    }

TEST(Rect, IntersectsSegmentRoundsTheClippedEnds)
    {
    const Rect r(0, 0, 10, 10);
    Point ca;
    Point cb;
    EXPECT_TRUE(r.Intersects(Point(10, -5), Point(10, 20), &ca, &cb));  // the max edge belongs to the closed rectangle
    EXPECT_EQ(ca, Point(10, 0));
    EXPECT_EQ(cb, Point(10, 10));
    // y = 1 + x / 4 meets x = 0 at y = 1 and x = 10 at y = 3.5, which rounds to 4.
    EXPECT_TRUE(r.Intersects(Point(-4, 0), Point(12, 4), &ca, &cb));
    EXPECT_EQ(ca, Point(0, 1));
    EXPECT_EQ(cb, Point(10, 4));
    // The segment from (11, 0) to (30, 30) stays right of x = 10 throughout, so there is nothing
    // to clip and the call returns false.
    EXPECT_FALSE(r.Intersects(Point(11, 0), Point(30, 30), &ca, &cb));
    }

TEST(RectFP, ClippedSegmentLiesInsideAndOnTheLineOverRandomInputs)
    {
    // The fixed seed makes the 20000 random rectangles and segments the same on every run.
    std::mt19937_64 rng(101);
    std::uniform_real_distribution<double> coord(-100, 100);
    int intersecting = 0;
    for (int i = 0; i < 20000; i++)
        {
        double x0 = coord(rng), x1 = coord(rng), y0 = coord(rng), y1 = coord(rng);
        // Sorting the random corners keeps min from ever exceeding max.
        RectFP r(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
        P a(coord(rng), coord(rng));
        P b(coord(rng), coord(rng));
        P ca, cb;
        bool hit = r.Intersects(a, b, &ca, &cb);
        P d = b - a;
        // Used below to normalise both the distance from the line and the parameter t.
        double length = std::sqrt(d.x * d.x + d.y * d.y);
        const double eps = 1e-9;
        if (hit)
            {
            intersecting++;
            for (const P& c: { ca, cb })
                {
                EXPECT_GE(c.x, r.min.x - eps);
                EXPECT_LE(c.x, r.max.x + eps);
                EXPECT_GE(c.y, r.min.y - eps);
                EXPECT_LE(c.y, r.max.y + eps);
                // On the segment: distance from the line and the parameter along it.
                double cross = (c.x - a.x) * d.y - (c.y - a.y) * d.x;
                // |cross| / length is the distance of the clipped end from the line through a and
                // b.
                EXPECT_LE(std::fabs(cross) / length, eps * 100);
                // t is the position of the clipped end from a (0) to b (1), so it must stay within
                // [0, 1].
                double t = ((c.x - a.x) * d.x + (c.y - a.y) * d.y) / (length * length);
                EXPECT_GE(t, -eps);
                EXPECT_LE(t, 1 + eps);
                }
            // The clipped piece keeps the segment's direction.
            EXPECT_GE((cb.x - ca.x) * d.x + (cb.y - ca.y) * d.y, -eps);
            }
        else
            {
            // No sample of the segment may lie inside the rectangle shrunk a little.
            for (int k = 0; k <= 200; k++)
                {
                // 201 evenly spaced samples from a to b. A miss reported for a segment that really
                // passes through the rectangle would be caught here.
                P s = a + d * (k / 200.0);
                // Shrinking the rectangle by 1e-6 keeps samples that only graze an edge from
                // failing the test.
                bool inside = s.x > r.min.x + 1e-6 && s.x < r.max.x - 1e-6 && s.y > r.min.y + 1e-6 && s.y < r.max.y - 1e-6;
                ASSERT_FALSE(inside) << i << " " << k;
                }
            }
        }
    // Makes sure enough random cases hit for the checks on clipped ends to carry weight.
    EXPECT_GT(intersecting, 1000);
    }

// Stream forms.

TEST(Point, StreamFormIsTwoZigzagVarints)
    {
    // Each coordinate is written as a zigzag varint. This maps numbers of small magnitude, of
    // either sign, to small unsigned values, while the 32-bit extremes take five bytes each.
    struct Case { Point p; Bytes want; };
    const Case cases[] = {
        { Point(0, 0), { 0x00, 0x00 } },
        { Point(1, -1), { 0x02, 0x01 } },
        { Point(64, -65), { 0x80, 0x01, 0x81, 0x01 } },
        { Point(INT32_MAX, INT32_MIN), { 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F } },
    };
    for (const auto& c: cases)
        {
        Bytes bytes = Written([&](OutputStream& s) { c.p.Write(s); });
        EXPECT_EQ(bytes, c.want) << c.p.x << "," << c.p.y;
        MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
        // Reading the written bytes back must give the same point.
        EXPECT_EQ(Point(in), c.p);
        }
    }

TEST(Point, ReadingAValueBeyond32BitsFailsWith10)
    {
    // Each value lies outside the 32-bit range. It is written as either the first or the second
    // coordinate, with 5 as the other, and both orders must fail as corrupt.
    for (int64_t bad: { int64_t(INT32_MAX) + 1, int64_t(INT32_MIN) - 1, int64_t(1) << 40 })
        {
        for (bool badFirst: { true, false })
            {
            Bytes bytes = Written([&](OutputStream& s) { s.WriteInt(badFirst ? bad : 5); s.WriteInt(badFirst ? 5 : bad); });
            MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
            EXPECT_EQ(ResultOf([&] { Point p(in); }), KErrorCorrupt) << bad << " " << badFirst;
            }
        }
    // A stream that ends before the second coordinate is complete fails with end of data, not as
    // corrupt.
    Bytes truncated = { 0x02, 0x80 };
    MemoryInputStream in(truncated.data(), int64_t(truncated.size()));
    EXPECT_EQ(ResultOf([&] { Point p(in); }), KErrorEndOfData);
    }

TEST(RectFP, StreamFormIs32BigEndianBytes)
    {
    // The stream form is the four doubles in order, eight bytes each, most significant byte first:
    // 32 bytes in all.
    const RectFP r(1, -2, 0.5, 3);
    Bytes bytes = Written([&](OutputStream& s) { r.Write(s); });
    const Bytes want = {
        0x3F, 0xF0, 0, 0, 0, 0, 0, 0,
        0xC0, 0x00, 0, 0, 0, 0, 0, 0,
        0x3F, 0xE0, 0, 0, 0, 0, 0, 0,
        0x40, 0x08, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(bytes, want);
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    EXPECT_EQ(RectFP(in), r);
    // One byte short of 32 leaves the last double incomplete.
    MemoryInputStream shortStream(bytes.data(), 31);
    EXPECT_EQ(ResultOf([&] { RectFP x(shortStream); }), KErrorEndOfData);
    }

// Lines.

TEST(LineIntersection, PositionsAndCrossings)
    {
    using LP = LinePosition;
    // Each case gives two lines by their end points, then the expected return code, the
    // intersection point, and where that point falls along each line.
    struct Case { double x1, y1, x2, y2, x3, y3, x4, y4; uint32_t result; double x, y; LP first, second; };
    // A crossing at an end counts as on the segment. Parallel and collinear lines return
    // KErrorParallelLines and put the point at the first line's end.
    const Case cases[] = {
        { 0, 0, 10, 0, 5, 5, 5, 1, KErrorNone, 5, 0, LP::KOnSegment, LP::KAfterEnd },
        { 0, 0, 10, 0, 5, -5, 5, 5, KErrorNone, 5, 0, LP::KOnSegment, LP::KOnSegment },
        { 0, 0, 10, 0, -5, 5, -5, -5, KErrorNone, -5, 0, LP::KBeforeStart, LP::KOnSegment },
        { 0, 0, 10, 0, 20, -1, 20, -5, KErrorNone, 20, 0, LP::KAfterEnd, LP::KBeforeStart },
        { 0, 0, 10, 10, 10, 0, 0, 10, KErrorNone, 5, 5, LP::KOnSegment, LP::KOnSegment },
        { 0, 0, 10, 0, 10, 5, 10, 0, KErrorNone, 10, 0, LP::KOnSegment, LP::KOnSegment },     // meeting at the ends
        { 0, 0, 10, 0, 2, 0, 20, 0, KErrorParallelLines, 10, 0, LP::KParallel, LP::KParallel },       // collinear
        { 0, 0, 10, 0, 0, 1, 10, 1, KErrorParallelLines, 10, 0, LP::KParallel, LP::KParallel },
    };
    for (const auto& c: cases)
        {
        // x and y start at -1, so every case must set them.
        double x = -1, y = -1;
        IntersectionType type;
        EXPECT_EQ(LineIntersection(x, y, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, &type), c.result) << c.x3 << "," << c.y3;
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        EXPECT_EQ(type.firstLine, c.first) << c.x3 << "," << c.y3;
        EXPECT_EQ(type.secondLine, c.second) << c.x3 << "," << c.y3;
        // Leaving out the type pointer must not change the result.
        EXPECT_EQ(LineIntersection(x, y, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, nullptr), c.result);
        }
    }

TEST(LineIntersection, IntegerFormRoundsTheOffsetFromTheFirstStart)
    {
    Point p;
    IntersectionType type;
    // The crossing lies at x = 2.5 and x = -2.5: the offsets round away from zero.
    EXPECT_EQ(LineIntersection(p, Point(0, 0), Point(10, 0), Point(3, -1), Point(2, 1), &type), 0u);
    EXPECT_EQ(p, Point(3, 0));
    EXPECT_EQ(LineIntersection(p, Point(0, 0), Point(-10, 0), Point(-3, -1), Point(-2, 1), &type), 0u);
    EXPECT_EQ(p, Point(-3, 0));
    EXPECT_EQ(type.firstLine, LinePosition::KOnSegment);
    // Parallel: the start of the first line, where the double form gives its end.
    EXPECT_EQ(LineIntersection(p, Point(1, 2), Point(11, 2), Point(4, 2), Point(40, 2), &type), 19u);
    EXPECT_EQ(p, Point(1, 2));
    EXPECT_EQ(type.firstLine, LinePosition::KParallel);
    EXPECT_EQ(type.secondLine, LinePosition::KParallel);
    // A crossing beyond the 32-bit range saturates.
    EXPECT_EQ(LineIntersection(p, Point(0, 0), Point(2000000000, 0), Point(0, 2), Point(2000000000, 1), &type), 0u);
    EXPECT_EQ(p, Point(INT32_MAX, 0));
    // The second line drops by 1 every 2e9, so it reaches y = 0 at x = 4e9. That is past the first
    // line's end, and past INT32_MAX.
    EXPECT_EQ(type.firstLine, LinePosition::KAfterEnd);
    }

TEST(LineSegmentContainsPoint, TestsTheBoxOnly)
    {
    // Only the bounding box of the two ends is tested, in either end order and with its edges
    // included. Whether the point lies on the line is not checked.
    EXPECT_TRUE(LineSegmentContainsPoint(Point(0, 0), Point(10, 10), Point(10, 0)));    // off the line, in the box
    EXPECT_TRUE(LineSegmentContainsPoint(Point(10, 10), Point(0, 0), Point(0, 10)));
    EXPECT_TRUE(LineSegmentContainsPoint(Point(10, 10), Point(0, 0), Point(10, 10)));
    EXPECT_FALSE(LineSegmentContainsPoint(Point(0, 0), Point(10, 10), Point(11, 5)));
    EXPECT_FALSE(LineSegmentContainsPoint(Point(0, 0), Point(10, 10), Point(5, -1)));
    }

TEST(GetVertexTangent, BisectsTheTurn)
    {
    // The expected points are the vertex plus 512 times the sum of the unit incoming and outgoing
    // directions, with a zero-length direction taken as +x. A straight run gives +1024 along the
    // line, a right-angle turn gives (512, 512), and an exact reversal gives the vertex itself.
    struct Case { P prev, vertex, next, want; };
    const Case cases[] = {
        { P(7, 7), P(7, 7), P(7, 7), P(7 + 1024, 7) },         // every vector degenerate
        { P(0, 0), P(10, 0), P(20, 0), P(1034, 0) },
        { P(0, 0), P(10, 0), P(10, 10), P(522, 512) },
        { P(0, 0), P(10, 0), P(0, 0), P(10, 0) },               // exact reversal
        { P(10, 0), P(10, 0), P(10, -5), P(522, -512) },        // zero-length incoming segment
    };
    for (const auto& c: cases)
        {
        P out;
        GetVertexTangent(out, c.prev, c.vertex, c.next);
        EXPECT_NEAR(out.x, c.want.x, 1e-9) << c.next.x << "," << c.next.y;
        EXPECT_NEAR(out.y, c.want.y, 1e-9) << c.next.x << "," << c.next.y;
        Point outInt;
        GetVertexTangent(outInt, Rounded(c.prev), Rounded(c.vertex), Rounded(c.next));
        // The integer form must equal the rounded double result in these cases.
        EXPECT_EQ(outInt, Rounded(c.want));
        }
    // 45 degrees: 512 / sqrt(2) = 362.04 rounds to 362.
    Point out;
    GetVertexTangent(out, Point(0, 0), Point(100, 100), Point(200, 200));
    // At 45 degrees each unit direction is about (0.707, 0.707), so their sum times 512 is about
    // 724 on each axis.
    EXPECT_EQ(out, Point(100 + 724, 100 + 724));
    GetVertexTangent(out, Point(0, 0), Point(0, 0), Point(-1, 1));
    // The zero-length incoming direction counts as (1, 0), and the normalised (-1, 1) adds about
    // (-362, 362), giving (150, 362).
    EXPECT_EQ(out, Point(512 - 362, 362));
    }

TEST(GetLineTangent, PointAtADistanceTowardsTheEnd)
    {
    double x, y;
    // Returns the point at the given distance from the start, in the direction of the end. The
    // 3-4-5 direction scaled to 10 gives (6, 8), a negative distance goes backwards, and a
    // zero-length line uses the +x direction.
    GetLineTangent(0, 0, 3, 4, 10, x, y);
    EXPECT_DOUBLE_EQ(x, 6);
    EXPECT_DOUBLE_EQ(y, 8);
    GetLineTangent(1, 1, 4, 5, -5, x, y);
    EXPECT_DOUBLE_EQ(x, -2);
    EXPECT_DOUBLE_EQ(y, -3);
    GetLineTangent(2, 3, 2, 3, 7, x, y);
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 3);
    }

TEST(LineFP, PointAtLengthCachesTheLength)
    {
    const LineFP line(P(1, 1), P(4, 5));
    // length stays -1 until PointAtLength computes it, then holds the cached 5 even on a const
    // line. A zero-length line leaves it at -1.
    EXPECT_EQ(line.length, -1);
    EXPECT_EQ(line.PointAtLength(10), P(7, 9));
    EXPECT_EQ(line.length, 5);
    EXPECT_EQ(line.PointAtLength(-5), P(-2, -3));
    const LineFP point(P(2, 3), P(2, 3));
    EXPECT_EQ(point.PointAtLength(4), P(6, 3));
    EXPECT_EQ(point.length, -1);
    }

TEST(Distance, PointToSegmentAndLine)
    {
    struct Case { double x1, y1, x2, y2, px, py, want, nx, ny; };
    // Each case gives a segment, a point, the squared distance and the nearest point on the
    // segment. A point past either end is nearest that end; one beside the segment is nearest its
    // foot.
    const Case cases[] = {
        { 0, 0, 10, 0, -3, 4, 25, 0, 0 },       // before the start
        { 0, 0, 10, 0, 13, -4, 25, 10, 0 },     // beyond the end
        { 0, 0, 10, 0, 4, 3, 9, 4, 0 },         // beside the middle
        { 0, 0, 10, 0, 0, 3, 9, 0, 0 },         // level with the start
        { 2, 2, 2, 2, 5, 6, 25, 2, 2 },         // zero-length segment
        { 0, 0, 10, 10, 10, 0, 50, 5, 5 },
    };
    for (const auto& c: cases)
        {
        // nx and ny start at -1, so each case must set them.
        double nx = -1, ny = -1;
        EXPECT_DOUBLE_EQ(DistanceSquaredFromLineSegmentToPoint(c.x1, c.y1, c.x2, c.y2, c.px, c.py, &nx, &ny), c.want);
        EXPECT_DOUBLE_EQ(nx, c.nx);
        EXPECT_DOUBLE_EQ(ny, c.ny);
        EXPECT_DOUBLE_EQ(DistanceSquaredFromLineSegmentToPoint(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.want);
        }
    // The line form measures to the infinite line: (50, -3) is 3 from the x axis though far past
    // the segment's end, and (-3, -3) lies on y = x.
    EXPECT_DOUBLE_EQ(DistanceSquaredFromLineToPoint(0, 0, 10, 0, 50, -3), 9);
    EXPECT_DOUBLE_EQ(DistanceSquaredFromLineToPoint(0, 0, 10, 10, 10, 0), 50);
    EXPECT_DOUBLE_EQ(DistanceSquaredFromLineToPoint(0, 0, 10, 10, -3, -3), 0);
    }

TEST(DistanceSquaredBetweenLineSegments, Cases)
    {
    using LP = LinePosition;
    // Each case gives two segments, the squared distance between them, the nearest point on each,
    // and where the lines' crossing falls along each.
    struct Case { P a1, a2, b1, b2; double want; P na, nb; LP first, second; };
    const Case cases[] = {
        // Crossing: both nearest points at the crossing.
        { P(0, 0), P(10, 10), P(0, 10), P(10, 0), 0, P(5, 5), P(5, 5), LP::KOnSegment, LP::KOnSegment },
        // The crossing is on a, before b: b1 and its nearest point on a.
        { P(0, 0), P(10, 0), P(3, 2), P(3, 8), 4, P(3, 0), P(3, 2), LP::KOnSegment, LP::KBeforeStart },
        { P(0, 0), P(10, 0), P(3, 8), P(3, 2), 4, P(3, 0), P(3, 2), LP::KOnSegment, LP::KAfterEnd },
        // The crossing is on b, beyond a.
        { P(0, 0), P(4, 0), P(6, -5), P(6, 5), 4, P(4, 0), P(6, 0), LP::KAfterEnd, LP::KOnSegment },
        // Parallel: the first strictly smallest of b1, b2, a1, a2 against the other segment.
        { P(0, 0), P(10, 0), P(4, 3), P(20, 3), 9, P(4, 0), P(4, 3), LP::KParallel, LP::KParallel },
        { P(0, 0), P(10, 0), P(12, 0), P(20, 0), 4, P(10, 0), P(12, 0), LP::KParallel, LP::KParallel },
        // The crossing is off both segments and the two ends nearer it are not the nearest pair:
        // a2 and b1 are only sqrt(5) apart, while a2 and b2 are more than 10 apart.
        { P(0, 0), P(10, 0), P(12, -1), P(20, -0.5), 5, P(10, 0), P(12, -1), LP::KAfterEnd, LP::KAfterEnd },
        { P(0, 0), P(10, 0), P(11, -5), P(12, -1), 5, P(10, 0), P(12, -1), LP::KAfterEnd, LP::KAfterEnd },
    };
    for (const auto& c: cases)
        {
        P na(-99, -99), nb(-99, -99);
        IntersectionType type;
        EXPECT_DOUBLE_EQ(DistanceSquaredBetweenLineSegments(c.a1, c.a2, c.b1, c.b2, &na, &nb, &type), c.want) << c.b1.x << "," << c.b1.y;
        EXPECT_EQ(na, c.na) << c.b1.x << "," << c.b1.y;
        EXPECT_EQ(nb, c.nb) << c.b1.x << "," << c.b1.y;
        EXPECT_EQ(type.firstLine, c.first) << c.b1.x << "," << c.b1.y;
        EXPECT_EQ(type.secondLine, c.second) << c.b1.x << "," << c.b1.y;
        EXPECT_DOUBLE_EQ(DistanceSquaredBetweenLineSegments(c.a1, c.a2, c.b1, c.b2, nullptr, nullptr, nullptr), c.want);
        }
    }

TEST(DistanceSquaredBetweenLineSegments, MatchesTheEndpointOracleOverRandomInputs)
    {
    // Segments that do not cross are nearest at an end of one of them.
    auto orient = [](P a, P b, P c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> coord(-50, 50);
    for (int i = 0; i < 20000; i++)
        {
        P a1(coord(rng), coord(rng)), a2(coord(rng), coord(rng)), b1(coord(rng), coord(rng)), b2(coord(rng), coord(rng));
        // orient gives twice the signed area of a triangle, positive on one side of a line and
        // negative on the other. o1 and o2 place b's ends against line a, and o3 and o4 place a's
        // ends against line b.
        double o1 = orient(a1, a2, b1), o2 = orient(a1, a2, b2), o3 = orient(b1, b2, a1), o4 = orient(b1, b2, a2);
        double want;
        // Strictly opposite signs on both lines means a proper crossing at distance 0. Touching or
        // collinear pairs fall to the endpoint formula, which also gives 0 when an end lies on the
        // other segment.
        if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0)))
            want = 0;
        else
            {
            auto toSegment = [](P p, P s1, P s2)
                {
                P d = s2 - s1;
                // Projects p onto the line through s1 and s2, then clamps the parameter so the
                // foot stays on the segment.
                double t = std::clamp(((p.x - s1.x) * d.x + (p.y - s1.y) * d.y) / (d.x * d.x + d.y * d.y), 0.0, 1.0);
                P q = s1 + d * t;
                return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
                };
            want = std::min({ toSegment(b1, a1, a2), toSegment(b2, a1, a2), toSegment(a1, b1, b2), toSegment(a2, b1, b2) });
            }
        P na, nb;
        double got = DistanceSquaredBetweenLineSegments(a1, a2, b1, b2, &na, &nb, nullptr);
        // The tolerance grows with the expected value, making it relative for large distances.
        ASSERT_NEAR(got, want, 1e-7 * (1 + want)) << i;
        // The returned nearest points must lie that same distance apart.
        double between = (na.x - nb.x) * (na.x - nb.x) + (na.y - nb.y) * (na.y - nb.y);
        ASSERT_NEAR(between, got, 1e-7 * (1 + got)) << i;
        // Each nearest point lies on its own segment.
        ASSERT_LE(std::fabs(orient(a1, a2, na)), 1e-8 * 1e4) << i;
        ASSERT_LE(std::fabs(orient(b1, b2, nb)), 1e-8 * 1e4) << i;
        }
    }

// Coordinate sets.

namespace {

// Even-odd containment from the winding number, which has the parity of the crossing count.
bool WindingOracle(const std::vector<P>& polygon, P p)
    {
    // Adds up the signed angle each edge subtends at p, from atan2 of the cross and dot products.
    // For a closed polygon the total is a multiple of 2π.
    double total = 0;
    for (size_t i = 0; i < polygon.size(); i++)
        {
        P a = polygon[i] - p;
        P b = polygon[(i + 1) % polygon.size()] - p;
        total += std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
        }
    // Rounding to the nearest whole turn absorbs floating-point error in the summed angles.
    long winding = std::lround(total / (2 * std::numbers::pi));
    return winding % 2 != 0;
    }

} // namespace

TEST(CoordSet, PolygonContainsMatchesTheWindingOracleOnRandomPolygons)
    {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coord(-10, 10);
    std::uniform_int_distribution<int> size(3, 12);
    int insideCount = 0;
    int checked = 0;
    for (int i = 0; i < 3000; i++)
        {
        // Between 3 and 12 random vertices, so a polygon may cross itself, where even-odd parity
        // is what counts.
        std::vector<P> polygon(size_t(size(rng)));
        for (P& v: polygon)
            v = P(coord(rng), coord(rng));
        const CoordSet set = CoordSetOf(polygon);
        // The same points as separate x and y arrays, stride 8.
        std::vector<double> xs, ys;
        for (const P& v: polygon)
            {
            xs.push_back(v.x);
            ys.push_back(v.y);
            }
        // A second CoordSet over separate x and y arrays, with stride sizeof(double), must give
        // the same answers as the interleaved one.
        CoordSet split;
        split.x = xs.data();
        split.y = ys.data();
        split.stride = sizeof(double);
        split.count = unsigned(xs.size());
        for (int k = 0; k < 20; k++)
            {
            P p(coord(rng), coord(rng));
            // Points within a hair of an edge are left out: there the two methods may differ by rounding.
            double nearest = DBL_MAX;
            for (size_t e = 0; e < polygon.size(); e++)
                {
                const P& a = polygon[e];
                const P& b = polygon[(e + 1) % polygon.size()];
                nearest = std::min(nearest, DistanceSquaredFromLineSegmentToPoint(a.x, a.y, b.x, b.y, p.x, p.y));
                }
            // A squared distance under 1e-12 means within 1e-6 of an edge.
            if (nearest < 1e-12)
                continue;
            bool want = WindingOracle(polygon, p);
            ASSERT_EQ(set.PolygonContains(p.x, p.y), want) << i << " " << k;
            ASSERT_EQ(split.PolygonContains(p.x, p.y), want) << i << " " << k;
            insideCount += want;
            checked++;
            }
        }
    // Between a tenth and nine tenths of the checked points should be inside, so one answer
    // everywhere cannot pass.
    EXPECT_GT(insideCount, checked / 10);
    EXPECT_LT(insideCount, checked - checked / 10);
    }

TEST(CoordSet, PolygonContainsOnSharedVerticesAndTooFewPoints)
    {
    // A horizontal ray through a vertex counts the two edges that meet there once.
    const std::vector<P> diamond = { P(0, -2), P(2, 0), P(0, 2), P(-2, 0) };
    const CoordSet set = CoordSetOf(diamond);
    // Points at y = 0 are level with the left and right vertices. The centre and (-1.5, 0) are
    // inside, while points beyond any vertex are outside.
    EXPECT_TRUE(set.PolygonContains(0, 0));
    EXPECT_TRUE(set.PolygonContains(-1.5, 0));
    EXPECT_FALSE(set.PolygonContains(-3, 0));
    EXPECT_FALSE(set.PolygonContains(0, -2.5));
    EXPECT_FALSE(set.PolygonContains(3, 0));
    const std::vector<P> two = { P(0, 0), P(10, 10) };
    // Two points enclose no area, so nothing is inside.
    EXPECT_FALSE(CoordSetOf(two).PolygonContains(5, 5));
    }

TEST(CoordSet, DistanceFromPoint)
    {
    double nx, ny;
    // With no points, the distance and both nearest coordinates are all DBL_MAX.
    EXPECT_EQ(CoordSetOf({}).DistanceFromPoint(true, 1, 2, nx, ny), DBL_MAX);
    EXPECT_EQ(nx, DBL_MAX);
    EXPECT_EQ(ny, DBL_MAX);

    // For a single point the result is the plain distance, not its square: (4, 5) is 5 from (1,
    // 1), a 3-4-5 triangle.
    EXPECT_DOUBLE_EQ(CoordSetOf({ P(1, 1) }).DistanceFromPoint(false, 4, 5, nx, ny), 5);
    EXPECT_EQ(P(nx, ny), P(1, 1));

    const std::vector<P> square = { P(0, 0), P(10, 0), P(10, 10), P(0, 10) };
    // Closed, a point inside the polygon is at distance 0 and is its own nearest point.
    EXPECT_EQ(CoordSetOf(square).DistanceFromPoint(true, 3, 4, nx, ny), 0);
    EXPECT_EQ(P(nx, ny), P(3, 4));
    // Open, the same square is a line of three segments; the closing one does not count.
    EXPECT_DOUBLE_EQ(CoordSetOf(square).DistanceFromPoint(false, -1, 4, nx, ny), std::sqrt(17.0));
    // Open, (-1, 4) is nearest the start (0, 0), giving sqrt(1 + 16). Closed, it is 1 from the
    // closing edge at x = 0.
    EXPECT_EQ(P(nx, ny), P(0, 0));
    EXPECT_DOUBLE_EQ(CoordSetOf(square).DistanceFromPoint(true, -1, 4, nx, ny), 1);
    EXPECT_EQ(P(nx, ny), P(0, 4));

    const std::vector<P> line = { P(0, 0), P(10, 0), P(10, 10) };
    // (13, 6) is 3 to the right of the vertical segment at x = 10, with its foot at (10, 6).
    EXPECT_DOUBLE_EQ(CoordSetOf(line).DistanceFromPoint(false, 13, 6, nx, ny), 3);
    EXPECT_EQ(P(nx, ny), P(10, 6));
    EXPECT_DOUBLE_EQ(CoordSetOf(line).DistanceFromPoint(false, 4, -2, nx, ny), 2);
    EXPECT_EQ(P(nx, ny), P(4, 0));
    // Equally near two segments: the earlier one wins.
    EXPECT_DOUBLE_EQ(CoordSetOf(line).DistanceFromPoint(false, 12, -2, nx, ny), std::sqrt(8.0));
    EXPECT_EQ(P(nx, ny), P(10, 0));
    }
