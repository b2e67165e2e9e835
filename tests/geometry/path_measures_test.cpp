/*
 * Tests the measuring methods shared by paths and their contours: control boxes and extent checks,
 * clip classification, point counts and end points, equality, copying contours into other storage,
 * centre of gravity, length, points at a distance and signed area. Cases are built as Outline,
 * Contour and OnCurveContour objects, or as ContourView objects over caller arrays. The random
 * tests check results against sums computed independently here. ViewPath shows plain views as the
 * contours of one multi-contour path, so that Point-storage contours and curve contours can sit
 * side by side in a single path.
 */
#include "geometry/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "support/contours.h"
#include "support/random_polygons.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// A path whose contours are plain views of caller arrays, to reach the Point-storage branches
// through a multi-contour path.
class ViewPath: public MPath
    {
    public:
    // The contour count is the number of stored views, so adding or removing views changes the
    // path at once.
    unsigned Contours() const override { return unsigned(m_views.size()); }
    // Returns a copy of the stored view; the index must be below Contours(), since the vector is
    // indexed without a check.
    ContourView ContourByIndex(unsigned index) const override { return m_views[index]; }
    // Reports the flag as it stands, whatever the views hold; a false flag lets the ClipType test
    // show that the curve search is skipped.
    bool MayHaveCurves() const override { return m_mayHaveCurves; }

    // Each view points into an array owned by the test, which must outlive every call made through
    // this path.
    std::vector<ContourView> m_views;
    bool m_mayHaveCurves = true;
    };

// A closed 10 x 10 square run anticlockwise from the origin; later tests expect its area to be
// 100, its length 30 and its centre (5, 5).
const OnCurveContour KSquare = MakeOnCurve({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);

} // namespace

TEST(PathMeasures, CBox)
    {
    // A path with no contours gives the zero rectangle. A path whose contours are all empty gives
    // the inverted rectangle below, the start of a running min/max, so the two empty cases differ.
    EXPECT_EQ(Outline().CBox(), Rect(0, 0, 0, 0));
    Outline empties;
    empties.AppendContour();
    EXPECT_EQ(empties.CBox(), Rect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN));
    empties.AppendContour();
    EXPECT_EQ(empties.CBox(), Rect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN));

    // Control points count; empty contours do not; max is the coordinate itself.
    Outline outline;
    outline.AppendContour();
    AddContour(outline, { { 3, -4 }, { 20, 5, KQuad }, { 7, 9 } });
    outline.AppendContour();
    AddContour(outline, { { -6, 2, KCubic } });
    // Minimum x -6 comes from the cubic control in the second contour and maximum x 20 from the
    // quadratic control in the first. The empty contours before each one add nothing.
    EXPECT_EQ(outline.CBox(), Rect(-6, -4, 20, 9));
    EXPECT_EQ(MakeOnCurve({ { 5, 5 } }).CBox(), Rect(5, 5, 5, 5));
    // The extreme coordinates give exactly Rect::Largest, so the maximum is the coordinate itself,
    // with no one added.
    EXPECT_EQ(MakeOnCurve({ { INT32_MIN, INT32_MAX }, { INT32_MAX, INT32_MIN } }).CBox(), Rect::Largest());
    }

TEST(PathMeasures, CBoxMatchesMinAndMaxOfRandomPoints)
    {
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> coordinate(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<unsigned> count(0, 12);
    for (int round = 0; round < 200; round++)
        {
        Outline outline;
        std::vector<Point> all;
        // One to four contours of 0 to 12 points each, so some contours are empty and some
        // outlines have no points at all.
        unsigned contours = 1 + count(random) % 4;
        for (unsigned c = 0; c < contours; c++)
            {
            Contour& contour = outline.AppendContour();
            for (unsigned n = count(random); n > 0; n--)
                {
                Point p(coordinate(random), coordinate(random));
                // AppendPointEvenIfSame keeps repeats, so every drawn point is stored, whatever
                // its type.
                contour.AppendPointEvenIfSame(OutlinePoint(p, PointType(random() % 3)));
                all.push_back(p);
                }
            }
        // Starts inverted so that an outline holding only empty contours expects the same box as
        // in the CBox test.
        Rect want(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
        for (const Point& p: all)
            {
            want.min.x = std::min(want.min.x, p.x);
            want.min.y = std::min(want.min.y, p.y);
            want.max.x = std::max(want.max.x, p.x);
            want.max.y = std::max(want.max.y, p.y);
            }
        EXPECT_EQ(outline.CBox(), want) << "round " << round;
        // The running extent exceeds size exactly when the final one does.
        int64_t extent = all.empty() ? -1 : std::max(want.Width(), want.Height());
        // The extent is -1 when there are no points, so every size tested must give false.
        // Otherwise size = extent - 1 must give true and size = extent false. The range check
        // skips sizes an int cannot hold, such as INT32_MIN - 2 or extents near 2^32 - 1.
        for (int64_t size: { extent - 1, extent })
            if (size >= INT32_MIN && size <= INT32_MAX)
                {
                EXPECT_EQ(outline.CBoxBiggerThan(int(size)), !all.empty() && size < extent) << "round " << round;
                }
        }
    }

TEST(PathMeasures, CBoxBiggerThan)
    {
    EXPECT_FALSE(Outline().CBoxBiggerThan(-1));
    Outline empty;
    empty.AppendContour();
    EXPECT_FALSE(empty.CBoxBiggerThan(-1));
    // A single point has extent 0.
    EXPECT_TRUE(MakeOnCurve({ { 4, 4 } }).CBoxBiggerThan(-1));
    // The extent of a single point is 0, so it is bigger only than negative sizes.
    EXPECT_FALSE(MakeOnCurve({ { 4, 4 } }).CBoxBiggerThan(0));
    // Height alone suffices, and the extent runs across contours.
    Outline outline;
    AddContour(outline, { { 0, 0 }, { 1, 10 } });
    AddContour(outline, { { 2, -5 } });
    // The box runs from y -5 to 10, a height of 15 against a width of 2, so 14 is exceeded and 15
    // is not.
    EXPECT_TRUE(outline.CBoxBiggerThan(14));
    EXPECT_FALSE(outline.CBoxBiggerThan(15));
    // The full 32-bit extent does not overflow.
    OnCurveContour wide = MakeOnCurve({ { INT32_MIN, 0 }, { INT32_MAX, 0 } });
    // The width is 2^32 - 1, above any int size, so the extent must be measured without wrapping.
    EXPECT_TRUE(wide.CBoxBiggerThan(INT32_MAX));
    }

TEST(PathMeasures, IsContainedInAndClipType)
    {
    const Rect r(0, 0, 10, 10);
    // clipType is 0 when every point, control points included, lies in r with its edges inclusive.
    // It is 1 when a point lies outside and the path has no curve points. It is 2 when a point
    // lies outside and a curve point sits anywhere in the path, inside or outside r, before or
    // after the outside point.
    struct Case { const char* name; std::vector<OutlinePoint> points; bool contained; int clipType; };
    const Case cases[] = {
        { "inside", { { 1, 1 }, { 5, 5 } }, true, 0 },
        { "on the min edges", { { 0, 0 }, { 0, 5 } }, true, 0 },
        { "on the max edges", { { 10, 10 }, { 10, 0 } }, true, 0 },
        { "inside with a control point", { { 1, 1 }, { 5, 5, KQuad }, { 9, 9 } }, true, 0 },
        { "one past max x", { { 1, 1 }, { 11, 5 } }, false, 1 },
        { "one before min y", { { 1, -1 } }, false, 1 },
        { "control point inside, on-curve outside", { { 1, 1 }, { 5, 5, KQuad }, { 20, 5 } }, false, 2 },
        { "control point after the outside point", { { 20, 5 }, { 1, 1 }, { 5, 5, KCubic }, { 6, 6, KCubic }, { 2, 2 } }, false, 2 },
        { "control point outside", { { 1, 1 }, { 50, 5, KQuad }, { 2, 2 } }, false, 2 },
        };
    for (const auto& c: cases)
        {
        Contour contour;
        for (const OutlinePoint& p: c.points)
            contour.AppendPointEvenIfSame(p);
        EXPECT_EQ(contour.IsContainedIn(r), c.contained) << c.name;
        EXPECT_EQ(contour.ClipType(r), c.clipType) << c.name;
        // IsClippingNeeded is expected to be true exactly when ClipType is not 0.
        EXPECT_EQ(contour.IsClippingNeeded(r), c.clipType != 0) << c.name;
        EXPECT_TRUE(contour.IsContainedIn(Rect::Largest())) << c.name;
        EXPECT_EQ(contour.ClipType(Rect::Largest()), 0) << c.name;
        }
    EXPECT_TRUE(Outline().IsContainedIn(r));
    EXPECT_EQ(Outline().ClipType(r), 0);
    // An inverted rectangle still gives 0 for a path with no points, since no point is there to
    // fall outside it.
    EXPECT_EQ(Outline().ClipType(Rect(5, 5, 0, 0)), 0);
    Outline empties;
    empties.AppendContour();
    EXPECT_EQ(empties.ClipType(r), 0);
    // The extreme points are inside only the largest rectangle.
    OnCurveContour extremes = MakeOnCurve({ { INT32_MIN, INT32_MIN }, { INT32_MAX, INT32_MAX } });
    EXPECT_EQ(extremes.ClipType(Rect::Largest()), 0);
    // Lowering the top edge by one leaves (INT32_MAX, INT32_MAX) outside, and with no curves the
    // answer is 1.
    EXPECT_EQ(extremes.ClipType(Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX - 1)), 1);
    }

TEST(PathMeasures, ClipTypeLooksForCurvesAcrossTheWholePath)
    {
    const Rect r(0, 0, 10, 10);
    // The curve point lies in an earlier contour than the outside point, or in a later one.
    Outline before;
    AddContour(before, { { 1, 1 }, { 2, 2, KQuad }, { 3, 3 } });
    AddContour(before, { { 1, 1 }, { 30, 3 } });
    EXPECT_EQ(before.ClipType(r), 2);
    Outline after;
    AddContour(after, { { 1, 1 }, { 30, 3 } });
    // An empty contour between the two does not stop the search for curves.
    after.AppendContour();
    AddContour(after, { { 1, 1 }, { 2, 2, KQuad }, { 3, 3 } });
    EXPECT_EQ(after.ClipType(r), 2);
    Outline none;
    AddContour(none, { { 1, 1 }, { 30, 3 } });
    AddContour(none, { { 1, 1 }, { 2, 2 } });
    EXPECT_EQ(none.ClipType(r), 1);

    // Point storage has no curves; a path that says it has none is never 2.
    const Point outside[] = { { 1, 1 }, { 30, 3 } };
    const OutlinePoint curved[] = { { 1, 1 }, { 2, 2, KQuad }, { 3, 3 } };
    ViewPath mixed;
    // ContourView is built from an array, a point count and a closed flag. The Point array has no
    // point types, while the OutlinePoint array holds a quadratic control.
    mixed.m_views = { ContourView(outside, 2, false), ContourView(curved, 3, false) };
    EXPECT_EQ(mixed.ClipType(r), 2);
    EXPECT_TRUE(mixed.HasCurves());
    mixed.m_mayHaveCurves = false;
    // With MayHaveCurves false the search is not made, so the quadratic control in the second view
    // is ignored and the answer drops to 1.
    EXPECT_EQ(mixed.ClipType(r), 1);
    mixed.m_views = { ContourView(outside, 2, false) };
    mixed.m_mayHaveCurves = true;
    // With only the Point view left, the search finds no curve, so the answer is 1 even though the
    // path says it may have curves.
    EXPECT_EQ(mixed.ClipType(r), 1);
    EXPECT_FALSE(mixed.HasCurves());
    }

TEST(PathMeasures, CountsAndEnd)
    {
    Outline none;
    EXPECT_FALSE(none.HasCurves());
    EXPECT_EQ(none.PointCount(), 0u);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(none.IsPoint());
    // With no points at all, End gives an empty optional rather than a point.
    EXPECT_FALSE(none.End().has_value());

    Outline empties;
    empties.AppendContour();
    empties.AppendContour();
    EXPECT_TRUE(empties.IsEmpty());
    EXPECT_FALSE(empties.IsPoint());
    EXPECT_FALSE(empties.End().has_value());

    Outline outline;
    AddContour(outline, { { 1, 2 }, { 3, 4 } });
    AddContour(outline, { { 5, 6 }, { 7, 8, KCubic }, { 9, 9, KCubic }, { 1, 1 } });
    outline.AppendContour();
    EXPECT_TRUE(outline.HasCurves());
    // PointCount sums over the contours, 2 + 4, with the empty third contour adding nothing.
    EXPECT_EQ(outline.PointCount(), 6u);
    EXPECT_FALSE(outline.IsEmpty());
    EXPECT_FALSE(outline.IsPoint());
    EXPECT_EQ(outline.End(), Point(1, 1));     // the trailing empty contour is skipped

    Contour straight = MakeContour({ { 1, 1 } });
    EXPECT_FALSE(straight.HasCurves());
    EXPECT_TRUE(straight.IsPoint());
    EXPECT_EQ(straight.End(), Point(1, 1));
    Outline twoSingles;
    AddContour(twoSingles, { { 1, 1 } });
    AddContour(twoSingles, { { 2, 2 } });
    // IsPoint needs a single point in the whole path; two one-point contours make two points.
    EXPECT_FALSE(twoSingles.IsPoint());
    }

TEST(PathMeasures, MaxDistanceFromOrigin)
    {
    // Each expected value is 1.42 times the largest absolute coordinate over all points, rounded
    // up and held at INT32_MAX. For example, 15123124 x 1.42 = 21474836.08 gives 21474837, and 7 x
    // 1.42 = 9.94 gives 10.
    struct Case { std::vector<Point> points; int want; };
    const Case cases[] = {
        { { { -100, 30 } }, 142 },
        { { { 3, -7 }, { 1, 2 } }, 10 },            // 7 x 1.42 = 9.94, rounded up
        { { { 50, 0 } }, 71 },                      // exactly 71
        { { { 0, 0 } }, 0 },
        { { { 0, 15123123 } }, 21474835 },          // the largest m whose sum fits in 32 bits
        { { { 0, -15123124 } }, 21474837 },
        { { { INT32_MIN, 0 } }, 2147483647 },       // saturated: 1.42 x 2^31 does not fit
        };
    for (const auto& c: cases)
        {
        OnCurveContour contour;
        for (const Point& p: c.points)
            contour.AppendPointEvenIfSame(p);
        // The first point of the case identifies a failure in the message.
        EXPECT_EQ(contour.MaxDistanceFromOrigin(), c.want) << c.points[0].x << "," << c.points[0].y;
        }
    // A path with no points is at distance 0.
    EXPECT_EQ(Outline().MaxDistanceFromOrigin(), 0);
    }

TEST(PathMeasures, Equality)
    {
    Contour a = MakeContour({ { 1, 2 }, { 3, 4 } }, true);
    OnCurveContour b = MakeOnCurve({ { 1, 2 }, { 3, 4 } }, true);
    Outline outline;
    outline.AppendContour() = a;
    // Equality holds across storage kinds: a Contour equals an OnCurveContour with the same points
    // and closed flag, and a one-contour outline equals that contour in either order.
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(b == a);
    EXPECT_TRUE(outline == a);
    EXPECT_TRUE(a == outline);

    // Each of these differs in one respect only: the closed flag, a point type, a coordinate, or
    // one repeated extra point. Each difference breaks equality.
    EXPECT_FALSE(a == MakeContour({ { 1, 2 }, { 3, 4 } }, false));
    EXPECT_FALSE(a == MakeContour({ { 1, 2 }, { 3, 4, KQuad } }, true));
    EXPECT_FALSE(b == MakeContour({ { 1, 2 }, { 3, 4, KQuad } }, true));
    EXPECT_FALSE(a == MakeContour({ { 1, 2 }, { 3, 5 } }, true));
    EXPECT_FALSE(a == MakeContour({ { 1, 2 }, { 3, 4 }, { 3, 4 } }, true));
    outline.AppendContour();
    // A trailing empty contour adds no points but still makes the outline unequal, so the contour
    // count matters.
    EXPECT_FALSE(outline == a);
    EXPECT_TRUE(Outline() == Outline());
    Outline other;
    other.AppendContour();
    // An outline with no contours is not equal to one that has a single empty contour.
    EXPECT_FALSE(Outline() == other);
    }

TEST(PathMeasures, AppendContourCopiesIntoEitherStorage)
    {
    const OutlinePoint curved[] = { { 1, 1 }, { 2, 2, KQuad }, { 2, 2 } };
    const Point plain[] = { { 7, 7 }, { 7, 7 } };
    const ContourView curvedView(curved, 3, true);
    const ContourView plainView(plain, 2, true);

    Contour contour = MakeContour({ { 0, 0, KCubic } });
    contour.AppendContour(curvedView);
    contour.AppendContour(plainView);               // no drop rule: repeats are copied too
    // A default view has no points and appends nothing.
    contour.AppendContour(ContourView());
    EXPECT_EQ(contour, MakeContour({ { 0, 0, KCubic }, { 1, 1 }, { 2, 2, KQuad }, { 2, 2 }, { 7, 7 }, { 7, 7 } }));
    // Appending closed views leaves the receiving contour's own closed flag (open) as it was.
    EXPECT_FALSE(contour.Closed());

    OnCurveContour onCurve(true);
    onCurve.AppendContour(curvedView);
    onCurve.AppendContour(plainView);
    // OnCurveContour stores only positions, so the quadratic control at (2, 2) is kept as a plain
    // point and the repeated (2, 2) stays too.
    EXPECT_EQ(onCurve, MakeOnCurve({ { 1, 1 }, { 2, 2 }, { 2, 2 }, { 7, 7 }, { 7, 7 } }, true));

    // Into a caller's array, through a forwarding view.
    Point array[5] = { { 9, 9 } };
    // The data wraps a five-point array of which one point is in use, so the appended points land
    // in the array itself.
    SimpleContourData data(array, 1, false);
    WritableContourView view(&data);
    view.AppendContour(curvedView);
    // One point already present plus the three from the view gives 4.
    EXPECT_EQ(data.Points(), 4u);
    EXPECT_EQ(array[3], Point(2, 2));
    EXPECT_EQ(array[4], Point(0, 0));               // untouched
    }

TEST(PathMeasures, AppendContourOfItself)
    {
    // SetSize may move the array that the view points into; the copy must still read the old points.
    Contour contour = MakeContour({ { 1, 1 }, { 2, 2, KQuad }, { 3, 3 } });
    // Each pass appends the whole contour to itself, doubling it: 3, 6, 12, 24, 48 points.
    for (int i = 0; i < 4; i++)
        contour.AppendContour(contour.ContourByIndex(0));
    EXPECT_EQ(contour.Points(), 48u);
    for (unsigned i = 0; i < 48; i++)
        EXPECT_EQ(contour.Point(i), contour.Point(i % 3)) << i;

    OnCurveContour onCurve = MakeOnCurve({ { 1, 1 }, { 2, 2 }, { 3, 3 } });
    // The view starts at the second stored point of the contour it is appended to, so the source
    // shares the storage that grows.
    ContourView tail(onCurve.PointData() + 1, 2, false);
    onCurve.AppendContour(tail);
    EXPECT_EQ(onCurve, MakeOnCurve({ { 1, 1 }, { 2, 2 }, { 3, 3 }, { 2, 2 }, { 3, 3 } }));
    }

TEST(PathMeasures, CenterOfGravity)
    {
    EXPECT_EQ(KSquare.CenterOfGravity(), Point2<double>(5, 5));
    // Either orientation, open or closed: every contour counts as closed.
    EXPECT_EQ(MakeOnCurve({ { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0 } }).CenterOfGravity(), Point2<double>(5, 5));
    // Three collinear points enclose no area, and the expected centre is then the first point, (2,
    // 3).
    EXPECT_EQ(MakeOnCurve({ { 2, 3 }, { 4, 5 }, { 6, 7 } }).CenterOfGravity(), Point2<double>(2, 3));
    EXPECT_EQ(MakeOnCurve({ { 2, 3 }, { 4, 5 } }).CenterOfGravity(), Point2<double>(2, 3));
    // A path with no contours balances at the origin.
    EXPECT_EQ(Outline().CenterOfGravity(), Point2<double>(0, 0));

    // A hole winding against its outer contour takes its area away: a 20 x 10 rectangle without
    // its right half balances at the left half's centre.
    Outline holed;
    // The leading empty contour is skipped. The outer rectangle has area 200 and the clockwise
    // right half -100, leaving 100 centred on (5, 5).
    holed.AppendContour();
    AddContour(holed, { { 0, 0 }, { 20, 0 }, { 20, 10 }, { 0, 10 } }, true);
    AddContour(holed, { { 10, 0 }, { 10, 10 }, { 20, 10 }, { 20, 0 } }, true);
    Point2<double> centre = holed.CenterOfGravity();
    EXPECT_DOUBLE_EQ(centre.x, 5);
    EXPECT_DOUBLE_EQ(centre.y, 5);

    // The origin is the first point of the first non-empty contour, even of fewer than 3 points.
    Outline shortFirst;
    // The single point (100, 100) adds no area of its own; the expected centre (2, 2) is the mean
    // of the triangle's corners.
    AddContour(shortFirst, { { 100, 100 } });
    AddContour(shortFirst, { { 0, 0 }, { 6, 0 }, { 0, 6 } });
    centre = shortFirst.CenterOfGravity();
    EXPECT_DOUBLE_EQ(centre.x, 2);
    EXPECT_DOUBLE_EQ(centre.y, 2);
    }

TEST(PathMeasures, CenterOfGravityOfRandomTrianglesIsTheMeanOfTheCorners)
    {
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> coordinate(-1000000, 1000000);
    for (int round = 0; round < 200; round++)
        {
        Point p[3];
        for (Point& q: p)
            q = Point(coordinate(random), coordinate(random));
        // Skips collinear triangles, whose centre is their first point rather than the mean.
        // Coordinates within ±10^6 keep these products below 2^63, so the test is exact.
        if (int64_t(p[1].x - p[0].x) * (p[2].y - p[0].y) == int64_t(p[2].x - p[0].x) * (p[1].y - p[0].y))
            continue;
        // The view is open, but the area-weighted centre treats every contour as closed.
        Point2<double> centre = ContourView(p, 3, false).CenterOfGravity();
        EXPECT_NEAR(centre.x, (double(p[0].x) + p[1].x + p[2].x) / 3, 1e-6) << round;
        EXPECT_NEAR(centre.y, (double(p[0].y) + p[1].y + p[2].y) / 3, 1e-6) << round;
        }
    }

TEST(PathMeasures, Length)
    {
    // The closed square measures 30, three edges: Length does not add the closing edge, even for a
    // closed contour.
    EXPECT_EQ(KSquare.Length(), 30);
    EXPECT_EQ(Outline().Length(), 0);
    Outline outline;
    AddContour(outline, { { 0, 0 }, { 3, 4, KQuad }, { 3, 4 } });
    AddContour(outline, { { 100, 100 } });
    AddContour(outline, { { 0, 0 }, { -5, -12 } }, true);
    // The first contour measures 5 through its control point plus 0 for the repeated end, the
    // single point adds 0, and the closed pair adds 13 with no closing edge, giving 18.
    EXPECT_EQ(outline.Length(), 18);
    // Extreme coordinates: the difference is taken in doubles.
    EXPECT_EQ(MakeOnCurve({ { INT32_MIN, 0 }, { INT32_MAX, 0 } }).Length(), 4294967295.0);
    }

TEST(PathMeasures, PointAtLength)
    {
    Outline outline;
    AddContour(outline, { { 0, 0 }, { 10, 0 } });
    AddContour(outline, { { 50, 50 } });
    AddContour(outline, { { 100, 0 }, { 100, 0 }, { 100, 20 } });
    outline.AppendContour();
    struct Case { double distance; Point2<double> want; };
    // The total length is 10 + 0 + 20 = 30. Distances below 0 give the first point, and distances
    // past 30 give the last point.
    const Case cases[] = {
        { -5, { 0, 0 } },
        { 0, { 0, 0 } },
        { 2.5, { 2.5, 0 } },
        { 10, { 10, 0 } },
        // The next contour carries on from 10 without a gap.
        { 15, { 100, 5 } },
        { 30, { 100, 20 } },
        { 31, { 100, 20 } },
        { 1e300, { 100, 20 } },
        };
    for (const auto& c: cases)
        {
        Point2<double> p = outline.PointAtLength(c.distance);
        EXPECT_DOUBLE_EQ(p.x, c.want.x) << c.distance;
        EXPECT_DOUBLE_EQ(p.y, c.want.y) << c.distance;
        }
    EXPECT_EQ(Outline().PointAtLength(3), Point2<double>(0, 0));
    // Beyond the end: the last point of the last contour that has points, even a single point.
    AddContour(outline, { { 7, 8 } });
    // The appended single point adds no length, yet it becomes the answer for any distance past
    // the end.
    EXPECT_EQ(outline.PointAtLength(100), Point2<double>(7, 8));

    // A zero-length segment reached exactly gives its start.
    Contour repeated = MakeContour({ { 4, 4 }, { 4, 4 }, { 9, 4 } });
    // Distance 0 reaches the repeated point first, and the expected result is (4, 4) with no
    // division by the zero segment length.
    EXPECT_EQ(repeated.PointAtLength(0), Point2<double>(4, 4));

    // LengthHelper returns the distance walked to the point, or the whole length.
    Point2<double> p;
    // For distance 5 the expected return value is 10, the walked length at the end of the first
    // segment, while p gets the exact point (5, 0). A null pointer gives the whole length, 30, and
    // so does a distance past the end.
    EXPECT_EQ(outline.LengthHelper(5, &p), 10);
    EXPECT_EQ(p, Point2<double>(5, 0));
    EXPECT_EQ(outline.LengthHelper(5, nullptr), 30);
    EXPECT_EQ(outline.LengthHelper(500, &p), 30);
    }

TEST(PathMeasures, Area)
    {
    EXPECT_EQ(KSquare.Area(), 100);
    // The same square run clockwise has negative area, so Area keeps the sign of the winding.
    EXPECT_EQ(MakeOnCurve({ { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0 } }, true).Area(), -100);
    // Open contours count as closed; a repeated first point changes nothing.
    EXPECT_EQ(MakeOnCurve({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } }).Area(), 100);
    // Two points enclose nothing.
    EXPECT_EQ(MakeOnCurve({ { 0, 0 }, { 10, 0 } }).Area(), 0);
    EXPECT_EQ(Outline().Area(), 0);

    Outline holed;
    AddContour(holed, { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    AddContour(holed, { { 2, 2 }, { 2, 4 }, { 4, 4 }, { 4, 2 } }, true);
    AddContour(holed, { { 50, 50 }, { 60, 60 } });
    // The clockwise 2 x 2 hole subtracts 4 from 100, and the open two-point contour adds 0.
    EXPECT_EQ(holed.Area(), 96);

    // Far from the origin the points are taken relative to the last one, so nothing is lost.
    OnCurveContour far = MakeOnCurve({ { 2000000000, 2000000000 }, { 2000000003, 2000000000 }, { 2000000003, 2000000001 } });
    // The triangle has base 3 and height 1, so its area is 1.5. Products of raw coordinates near 4
    // x 10^18 in doubles would lose the half.
    EXPECT_EQ(far.Area(), 1.5);
    }

TEST(PathMeasures, AreaAndLengthOfRandomPolygonsMatchIndependentSums)
    {
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> centre(-1000000000, 1000000000);
    std::uniform_int_distribution<unsigned> corners(3, 40);
    for (int round = 0; round < 300; round++)
        {
        std::vector<Point> points = RandomStarPolygon(random, corners(random), centre(random), centre(random), 1000000, 1);
        // The shoelace formula, exact in 64-bit integers relative to the first point.
        int64_t twice = 0;
        // Length sums only consecutive edges, matching Length, which leaves out the closing edge.
        double length = 0;
        for (size_t i = 0; i < points.size(); i++)
            {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % points.size()];
            int64_t ax = int64_t(a.x) - points[0].x, ay = int64_t(a.y) - points[0].y;
            int64_t bx = int64_t(b.x) - points[0].x, by = int64_t(b.y) - points[0].y;
            twice += ax * by - bx * ay;
            if (i + 1 < points.size())
                length += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
            }
        ContourView view(points.data(), unsigned(points.size()), true);
        // The tolerance is relative to the area, plus a small absolute term for areas near zero.
        EXPECT_NEAR(view.Area(), double(twice) / 2, 1e-9 * std::abs(double(twice)) + 1e-9) << round;
        EXPECT_NEAR(view.Length(), length, 1e-9 * length) << round;

        // Reversed, the area changes sign.
        std::vector<Point> reversed(points.rbegin(), points.rend());
        // Reversing the points flips the sign of every cross term, so the area changes sign.
        EXPECT_NEAR(ContourView(reversed.data(), unsigned(reversed.size()), true).Area(), -double(twice) / 2,
                    1e-9 * std::abs(double(twice)) + 1e-9) << round;
        }
    }
