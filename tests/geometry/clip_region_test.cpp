#include "geometry/clip_region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <tuple>
#include <vector>

#include "geometry/path.h"
#include "support/contours.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** The closed contour min, (max.x, min.y), max, (min.x, max.y). */
Outline RectangleOutline(const Rect& r)
    {
    Outline outline;
    outline.AppendContour() = MakeContour({ { r.min.x, r.min.y }, { r.max.x, r.min.y }, { r.max.x, r.max.y }, { r.min.x, r.max.y } }, true);
    return outline;
    }

/** A regular polygon of n points round (cx, cy). */
Contour RegularPolygon(unsigned n, double radius, int32_t cx = 0, int32_t cy = 0)
    {
    Contour contour(true);
    for (unsigned i = 0; i < n; i++)
        {
        const double a = 2 * std::numbers::pi * i / n;
        contour.AppendPointEvenIfSame(OutlinePoint(cx + Round(radius * std::cos(a)), cy + Round(radius * std::sin(a))));
        }
    return contour;
    }

/** A closed right triangle at (x, y) with legs of the given lengths: area legX * legY / 2. */
Contour Triangle(int32_t x, int32_t y, int32_t legX, int32_t legY)
    {
    return MakeContour({ { x, y }, { x + legX, y }, { x, y + legY } }, true);
    }

void ExpectEmptyRegion(const ClipRegion& region)
    {
    EXPECT_TRUE(region.IsRectangle());
    EXPECT_EQ(region.Bounds(), Rect());
    EXPECT_EQ(region.Outline().Contours(), 0u);
    }

} // namespace

TEST(ClipRegion, FromRect)
    {
    const Rect cases[][2] = {
        { Rect(10, 20, 0, 5), Rect(0, 5, 10, 20) },
        { Rect(0, 20, 10, 5), Rect(0, 5, 10, 20) },
        { Rect(10, 5, 0, 20), Rect(0, 5, 10, 20) },
        { Rect(-3, -4, 7, 8), Rect(-3, -4, 7, 8) },
        { Rect::Largest(), Rect::Largest() },
        };
    for (const auto& c: cases)
        {
        ClipRegion region(c[0]);
        EXPECT_TRUE(region.IsRectangle());
        EXPECT_EQ(region.Bounds(), c[1]);
        EXPECT_EQ(region.Outline(), RectangleOutline(c[1]));
        }
    }

TEST(ClipRegion, RectangularPaths)
    {
    // One closed axis-parallel rectangle, from any corner, either way round, with or without the
    // first point repeated, becomes the canonical rectangle.
    const Rect r(-10, 5, 30, 45);
    const Contour contours[] = {
        MakeContour({ { -10, 5 }, { 30, 5 }, { 30, 45 }, { -10, 45 } }, true),
        MakeContour({ { 30, 45 }, { 30, 5 }, { -10, 5 }, { -10, 45 } }, true),
        MakeContour({ { -10, 45 }, { 30, 45 }, { 30, 5 }, { -10, 5 }, { -10, 45 } }, true),
        };
    for (const Contour& contour: contours)
        {
        Outline path;
        path.AppendContour() = contour;
        ClipRegion region(path);
        EXPECT_TRUE(region.IsRectangle());
        EXPECT_EQ(region.Bounds(), r);
        EXPECT_EQ(region.Outline(), RectangleOutline(r));
        // A contour is a path too.
        ClipRegion fromContour(contour);
        EXPECT_TRUE(fromContour.IsRectangle());
        EXPECT_EQ(fromContour.Bounds(), r);
        }

    // Not rectangles: open, or two of them, or a fifth point that is not the first.
    Outline open;
    open.AppendContour() = MakeContour({ { -10, 5 }, { 30, 5 }, { 30, 45 }, { -10, 45 } }, false);
    Outline two = RectangleOutline(r);
    two.AppendContour() = RectangleOutline(Rect(100, 100, 110, 120)).ContourAt(0);
    Outline five;
    five.AppendContour() = MakeContour({ { -10, 5 }, { 30, 5 }, { 30, 45 }, { -10, 45 }, { -10, 20 } }, true);
    for (const Outline* path: { &open, &two, &five })
        {
        ClipRegion region(*path);
        EXPECT_FALSE(region.IsRectangle());
        EXPECT_EQ(region.Outline(), *path);
        EXPECT_EQ(region.Bounds(), path->CBox());
        }
    }

TEST(ClipRegion, SmallPathsAreCopied)
    {
    Outline triangle;
    triangle.AppendContour() = MakeContour({ { 0, 0 }, { 100, 0, PointType::KQuadraticControl }, { 40, 70 } }, true);
    ClipRegion region(triangle);
    EXPECT_FALSE(region.IsRectangle());
    EXPECT_EQ(region.Outline(), triangle);
    EXPECT_EQ(region.Bounds(), Rect(0, 0, 100, 70));

    // Exactly 256 points, empty and short contours included, are copied as they are, though a
    // thinning pass would remove most of them.
    Outline full;
    full.AppendContour() = RegularPolygon(250, 100000);
    full.AppendContour();
    full.AppendContour() = MakeContour({ { 1, 1 }, { 2, 2 } }, false);
    full.AppendContour() = MakeContour({ { 5, 5 }, { 6, 6 }, { 7, 5 }, { 8, 6 } }, true);
    ASSERT_EQ(full.PointCount(), 256u);
    ClipRegion copied(full);
    EXPECT_FALSE(copied.IsRectangle());
    EXPECT_EQ(copied.Outline(), full);
    EXPECT_EQ(copied.Bounds(), full.CBox());

    // A region is a value.
    ClipRegion copy = copied;
    EXPECT_EQ(copy.Outline(), full);
    copy = ClipRegion(Rect(1, 2, 3, 4));
    EXPECT_TRUE(copy.IsRectangle());
    EXPECT_EQ(copied.Outline(), full);
    }

TEST(ClipRegion, LargePathsAreThinned)
    {
    Outline path;
    path.AppendContour() = RegularPolygon(257, 100000);
    ClipRegion region(path);
    EXPECT_FALSE(region.IsRectangle());
    ASSERT_EQ(region.Outline().Contours(), 1u);
    const ContourView kept = region.Outline().ContourByIndex(0);
    EXPECT_TRUE(kept.Closed());
    EXPECT_GE(kept.Points(), 3u);
    EXPECT_LT(kept.Points(), 257u);
    // Thinning keeps a subset of the points, in order.
    const ContourView all = path.ContourByIndex(0);
    unsigned j = 0;
    for (unsigned i = 0; i < kept.Points(); i++)
        {
        while (j < all.Points() && !(all.Point(j) == kept.Point(i)))
            j++;
        EXPECT_LT(j, all.Points()) << "point " << i << " is not one of the path's, in order";
        }
    EXPECT_EQ(region.Bounds(), path.CBox());
    }

TEST(ClipRegion, ThinningPassesStopOnceSmallEnough)
    {
    // A triangle survives a pass exactly when its area exceeds the pass's tolerance, which is
    // 921600 and then ten times the one before: 9216000, 92160000, 921600000.
    // 11 triangles that the second pass removes, 6 that the third removes, 5 that only a fourth
    // would remove, 75 beyond every pass and a two-point contour that no pass changes: 293
    // points. 260 are left after the second pass and 242 after the third, so no fourth runs.
    Outline path;
    std::vector<Contour> expected;
    int32_t x = 0;
    auto add = [&](unsigned count, int32_t legX, int32_t legY, bool survives)
        {
        for (unsigned i = 0; i < count; i++, x += 1000000)
            {
            path.AppendContour() = Triangle(x, 0, legX, legY);
            if (survives)
                expected.push_back(Triangle(x, 0, legX, legY));
            }
        };
    add(10, 2000, 3000, false);          // area 3e6
    add(75, 20000, 200000, true);        // 2e9
    add(6, 6000, 10000, false);          // 3e7
    add(5, 20000, 30000, true);          // 3e8
    path.AppendContour() = MakeContour({ { 0, -5000000 }, { 1, -5000000 } }, false);
    // A far point that thinning removes still counts for the bounds.
    path.AppendContour() = Triangle(-90000000, 0, 2000, 3000);
    ASSERT_EQ(path.PointCount(), 293u);

    ClipRegion region(path);
    EXPECT_FALSE(region.IsRectangle());
    ASSERT_EQ(region.Outline().Contours(), expected.size());
    for (unsigned c = 0; c < expected.size(); c++)
        EXPECT_EQ(region.Outline().ContourAt(c), expected[c]) << "contour " << c;
    EXPECT_EQ(region.Bounds(), path.CBox());
    EXPECT_EQ(region.Bounds().min.x, -90000000);
    EXPECT_EQ(region.Bounds().min.y, -5000000);
    }

TEST(ClipRegion, DetailBeyondTheFourthPassIsKept)
    {
    // 100 triangles larger than every tolerance: 300 points stay after the fourth pass. The
    // triangles that only the fourth pass removes are gone.
    Outline path;
    Outline expected;
    for (int32_t i = 0; i < 100; i++)
        {
        path.AppendContour() = Triangle(i * 1000000, 0, 100000, 100000);     // area 5e9
        expected.AppendContour() = path.ContourAt(unsigned(path.Contours() - 1));
        path.AppendContour() = Triangle(i * 1000000, 500000, 20000, 30000);  // area 3e8
        }
    ClipRegion region(path);
    EXPECT_FALSE(region.IsRectangle());
    EXPECT_EQ(region.Outline(), expected);
    EXPECT_EQ(region.Outline().PointCount(), 300u);
    EXPECT_EQ(region.Bounds(), path.CBox());
    }

TEST(ClipRegion, EmptyRegions)
    {
    Outline none;
    ExpectEmptyRegion(ClipRegion(none));

    Outline emptyContours;
    emptyContours.AppendContour();
    emptyContours.AppendContour().SetClosed(true);
    ExpectEmptyRegion(ClipRegion(emptyContours));

    // Points on one horizontal or one vertical line, or a single point, have no area.
    Outline horizontal;
    horizontal.AppendContour() = MakeContour({ { 0, 7 }, { 50, 7 }, { 20, 7 } }, true);
    horizontal.AppendContour() = MakeContour({ { -40, 7 } }, false);
    ExpectEmptyRegion(ClipRegion(horizontal));
    Outline vertical;
    vertical.AppendContour() = MakeContour({ { 3, 0 }, { 3, 50 }, { 3, -20 } }, false);
    ExpectEmptyRegion(ClipRegion(vertical));
    Outline point;
    point.AppendContour() = MakeContour({ { 3, 3 } }, true);
    ExpectEmptyRegion(ClipRegion(point));

    // A long line of many points is thinned first and still ends empty.
    Outline longLine;
    Contour& line = longLine.AppendContour();
    for (int32_t i = 0; i < 1000; i++)
        line.AppendPointEvenIfSame(OutlinePoint(i * 10, -4));
    ExpectEmptyRegion(ClipRegion(longLine));
    }
