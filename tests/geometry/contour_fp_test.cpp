/*
 * Checks how ContourFP::Clip clips to a RectFP, the Bounds of views, contours and polygons, and
 * the Intersects and Contains queries of ContourViewFP. Fixed case tables pin exact outputs, such
 * as how a clipped ring is closed and which rectangle edges count. Seeded random rounds compare
 * clipped areas with ReferenceClip and containment with the crossing-number test below. View wraps
 * a vector without copying, so one point list can be tested both open and closed.
 */
#include "geometry/contour_fp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/reference_clip.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using PointD = Point2<double>;

// Formats each point as "(x,y) " for failure messages; std::to_string prints six decimals, so 10
// shows as 10.000000.
std::string Describe(const ContourFP& contour)
    {
    std::string s;
    for (const PointD& p: contour)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") ";
    return s;
    }

/** Crossing-number test, counting edges that cross the ray to the right of p. */
bool ReferenceContains(const std::vector<PointD>& polygon, const PointD& p)
    {
    bool inside = false;
    // j starts at the last index and then trails i by one, so the closing edge from the last point
    // back to the first is visited too; on an empty polygon the loop never runs and the result is
    // false.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        {
        const PointD& a = polygon[j];
        const PointD& b = polygon[i];
        // An edge counts only when exactly one end lies strictly above p.y, which also ensures b.y
        // differs from a.y before the division. For the square (0,0),(10,0),(10,10),(0,10) and p
        // (5,5), only the edge at x = 10 lies right of p: one crossing, so inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
        }
    return inside;
    }

ContourViewFP View(const std::vector<PointD>& points, bool closed)
    {
    // The view points into the vector's storage, so the vector must outlive it; a braced temporary
    // lasts until the end of the full expression that uses the view.
    return ContourViewFP(points.data(), points.data() + points.size(), closed);
    }

} // namespace

TEST(ContourFP, ClipCases)
    {
    const RectFP r(0, 0, 100, 100);
    const PointD p0(10, 10), p1(90, 20), p2(40, 80);
    // An empty want means Clip must return no contour at all, not an empty one.
    struct Case { const char* name; RectFP clip; ContourFP in; ContourFP want; };
    const Case cases[] =
        {
        // Each pass closes the polygon once; only one of the two copies of p0 is dropped.
        { "triangle inside", r, { p0, p1, p2 }, { p0, p1, p2, p0 } },
        { "two points inside", r, { p0, p1 }, { p0, p1, p0 } },
        { "one point", r, { p0 }, { } },
        { "no points", r, { }, { } },
        { "surrounds the rectangle", r, { { -10, -10 }, { 110, -10 }, { 110, 110 }, { -10, 110 } },
          { { 100, 0 }, { 100, 100 }, { 0, 100 }, { 0, 0 } } },
        { "crosses the max corner", r, { { 50, 50 }, { 150, 50 }, { 150, 150 }, { 50, 150 } },
          { { 50, 50 }, { 100, 50 }, { 100, 100 }, { 50, 100 }, { 50, 50 } } },
        { "fractional bounds", RectFP(0.5, 0.25, 10.5, 10.75), { { 0, 0 }, { 20, 0 }, { 20, 20 }, { 0, 20 } },
          { { 10.5, 0.25 }, { 10.5, 10.75 }, { 0.5, 10.75 }, { 0.5, 0.25 } } },
        { "on the left edge: both bounds are inside", r, { { 0, 10 }, { 0, 90 }, { 0, 50 } },
          { { 0, 10 }, { 0, 90 }, { 0, 50 }, { 0, 10 } } },
        { "wholly outside", r, { { 200, 10 }, { 300, 10 }, { 250, 90 } }, { } },
        };
    for (const Case& c: cases)
        {
        // Every case expects either no contour or exactly one in the returned PolygonFP.
        const PolygonFP out = c.in.Clip(c.clip);
        if (c.want.empty())
            {
            EXPECT_TRUE(out.empty()) << c.name;
            continue;
            }
        // ASSERT ends the test here, so out[0] is never read from an empty result.
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0], c.want) << c.name << ": " << Describe(out[0]);
        }
    }

TEST(ContourFP, ClipMatchesAReferenceClipOverRandomInputs)
    {
    // The fixed seed repeats the same 1000 rounds. Coordinates span -50 to 150 while bounds span 0
    // to 100, so contours often lie partly outside the clip.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-50, 150);
    std::uniform_real_distribution<double> bound(0, 100);
    std::uniform_int_distribution<int> count(2, 12);
    for (int round = 0; round < 1000; round++)
        {
        ContourFP contour;
        const int n = count(random);
        for (int i = 0; i < n; i++)
            contour.AppendPoint(PointD(coordinate(random), coordinate(random)));
        double x0 = bound(random), x1 = bound(random), y0 = bound(random), y1 = bound(random);
        // Ordering each pair with min and max gives a well-formed rectangle whichever draw is
        // larger.
        const RectFP clip(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));

        const PolygonFP out = contour.Clip(clip);
        // The shoelace area does not depend on which vertex the clipped ring starts at.
        const double want = ShoelaceArea(ReferenceClip(contour, clip));
        ASSERT_LE(out.size(), 1u);
        const double got = out.empty() ? 0 : ShoelaceArea(out[0]);
        // The tolerance grows with the area: for want 2500 it is 1e-9 × 2501, about 2.5e-6.
        EXPECT_NEAR(got, want, 1e-9 * (1 + std::fabs(want))) << "round " << round;
        if (out.empty())
            continue;
        EXPECT_GT(out[0].size(), 2u);
        for (const PointD& p: out[0])
            {
            // The 1e-9 slack allows for rounding in crossing points that belong exactly on a
            // bound.
            EXPECT_GE(p.x, clip.min.x - 1e-9) << "round " << round;
            EXPECT_LE(p.x, clip.max.x + 1e-9) << "round " << round;
            EXPECT_GE(p.y, clip.min.y - 1e-9) << "round " << round;
            EXPECT_LE(p.y, clip.max.y + 1e-9) << "round " << round;
            }
        }
    }

TEST(ContourFP, BoundsOfViewsAndPolygons)
    {
    const std::vector<PointD> points = { { 3, -2 }, { -1, 5 }, { 4, 1 } };
    // Bounds take the minimum and maximum of each coordinate: x from -1 to 4, y from -2 to 5.
    EXPECT_EQ(View(points, false).Bounds(), RectFP(-1, -2, 4, 5));
    EXPECT_EQ(View({ { 3, -2 } }, true).Bounds(), RectFP(3, -2, 3, -2));
    EXPECT_EQ(ContourViewFP().Bounds(), RectFP(0, 0, 0, 0));

    PolygonFP polygon;
    EXPECT_EQ(polygon.Bounds(), RectFP(0, 0, 0, 0));
    polygon.emplace_back();
    EXPECT_EQ(polygon.Bounds(), RectFP(0, 0, 0, 0));
    // The first point sets the bounds: a polygon far from the origin does not reach back to it.
    polygon.push_back(ContourFP{ { 10, 20 }, { 12, 21 } });
    polygon.push_back(ContourFP{ { 15, 19 } });
    // The empty contour adds nothing: x runs from 10 to 15 and y from 19 to 21.
    EXPECT_EQ(polygon.Bounds(), RectFP(10, 19, 15, 21));
    }

TEST(ContourViewFP, Intersects)
    {
    const RectFP r(0, 0, 10, 10);
    struct Case { const char* name; std::vector<PointD> points; bool closed; bool want; };
    // A lone point on the max edge is outside, yet a segment touching the max corner counts. The
    // closed flag adds the segment from the last point to the first. A closed contour enclosing
    // the rectangle intersects it although none of its segments crosses.
    const Case cases[] =
        {
        { "a point inside", { { 5, 5 } }, false, true },
        { "a single point on the max edge is outside", { { 10, 5 } }, false, false },
        { "a single point on the min corner", { { 0, 0 } }, false, true },
        { "a segment across without a point inside", { { -5, 5 }, { 15, 5 } }, false, true },
        { "a segment touching the max corner: edges count", { { 10, 10 }, { 20, 20 } }, false, true },
        { "a segment passing by", { { -5, 11 }, { 15, 11 } }, false, false },
        { "only the closing segment crosses, closed", { { 20, 5 }, { 30, 30 }, { -10, 5 } }, true, true },
        { "only the closing segment crosses, open", { { 20, 5 }, { 30, 30 }, { -10, 5 } }, false, false },
        { "encloses the rectangle, closed", { { -10, -10 }, { 20, -10 }, { 20, 20 }, { -10, 20 } }, true, true },
        { "encloses the rectangle, open", { { -10, -10 }, { 20, -10 }, { 20, 20 }, { -10, 20 } }, false, false },
        { "a closed polygon beside it", { { 20, 0 }, { 30, 0 }, { 30, 10 } }, true, false },
        { "no points", { }, true, false },
        };
    for (const Case& c: cases)
        EXPECT_EQ(View(c.points, c.closed).Intersects(r), c.want) << c.name;
    }

TEST(ContourViewFP, ContainsByTheEvenOddRule)
    {
    const std::vector<PointD> square = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    EXPECT_TRUE(View(square, true).Contains(PointD(5, 5)));
    // The view is taken as closed whatever its flag says.
    EXPECT_TRUE(View(square, false).Contains(PointD(5, 5)));
    EXPECT_FALSE(View(square, true).Contains(PointD(15, 5)));
    EXPECT_FALSE(View(square, true).Contains(PointD(5, -1)));
    // Two points enclose no area, so nothing is inside.
    EXPECT_FALSE(View({ { 0, 0 }, { 10, 10 } }, true).Contains(PointD(5, 5)));

    // A pentagram's centre is wound round twice, so even-odd puts it outside; its points are inside.
    std::vector<PointD> star;
    for (int i = 0; i < 5; i++)
        {
        // Stepping by 4π/5 visits every second vertex of a regular pentagon of radius 100,
        // starting at (0, 100), so the edges trace a pentagram.
        const double angle = 3.14159265358979323846 / 2 + i * 4 * 3.14159265358979323846 / 5;
        star.emplace_back(100 * std::cos(angle), 100 * std::sin(angle));
        }
    EXPECT_FALSE(View(star, true).Contains(PointD(0, 0)));
    // A rightward ray from (0, 80) crosses a single edge of the top spike.
    EXPECT_TRUE(View(star, true).Contains(PointD(0, 80)));
    }

TEST(ContourViewFP, ContainsMatchesACrossingCountOverRandomInputs)
    {
    // Each round draws 3 to 10 vertices anywhere in the square, so most polygons cross themselves,
    // and every answer must match the crossing-number test.
    std::mt19937 random(12);
    std::uniform_real_distribution<double> coordinate(-100, 100);
    std::uniform_int_distribution<int> count(3, 10);
    for (int round = 0; round < 2000; round++)
        {
        std::vector<PointD> polygon(count(random));
        for (PointD& p: polygon)
            p = PointD(coordinate(random), coordinate(random));
        const PointD p(coordinate(random), coordinate(random));
        EXPECT_EQ(View(polygon, true).Contains(p), ReferenceContains(polygon, p)) << "round " << round;
        }
    }
