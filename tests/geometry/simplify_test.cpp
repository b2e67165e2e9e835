#include "geometry/simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/contour_queries.h"
#include "geometry/path.h"
#include "support/contours.h"
#include "support/random_polygons.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::vector<Point> Simplified(std::vector<Point> points, bool closed, double areaLimit)
    {
    points.resize(SimplifyContour(points.data(), unsigned(points.size()), closed, areaLimit));
    return points;
    }

/** Whether a is b with some elements left out, order kept. */
template<class T> bool IsSubsequence(const std::vector<T>& a, const std::vector<T>& b)
    {
    size_t j = 0;
    for (const T& x: a)
        {
        while (j < b.size() && !(b[j] == x))
            j++;
        if (j == b.size())
            return false;
        j++;
        }
    return true;
    }

Contour ClosedOf(const std::vector<Point>& points)
    {
    Contour contour(true);
    for (const Point& p: points)
        contour.AppendPointEvenIfSame(OutlinePoint(p));
    return contour;
    }

} // namespace

TEST(SimplifyContour, OpenContours)
    {
    std::vector<Point> line;
    for (int32_t x = 0; x <= 100; x += 10)
        line.emplace_back(x, 2 * x);
    // Every triangle on a straight line has area 0: a positive limit keeps only the ends, 0 keeps all.
    EXPECT_EQ(Simplified(line, false, 0.001), std::vector<Point>({ { 0, 0 }, { 100, 200 } }));
    EXPECT_EQ(Simplified(line, false, 0), line);

    // The areas 10, 10, 10 accumulate; the sum reaching the limit exactly keeps the point.
    const std::vector<Point> zigzag = { { 0, 0 }, { 10, 1 }, { 20, 0 }, { 30, 1 }, { 40, 0 } };
    EXPECT_EQ(Simplified(zigzag, false, 20), std::vector<Point>({ { 0, 0 }, { 20, 0 }, { 40, 0 } }));
    EXPECT_EQ(Simplified(zigzag, false, 10), zigzag);
    EXPECT_EQ(Simplified(zigzag, false, 1000), std::vector<Point>({ { 0, 0 }, { 40, 0 } }));

    // Fewer than 3 points come back unchanged, whatever the limit.
    std::vector<Point> two = { { 1, 1 }, { 1, 1 } };
    EXPECT_EQ(SimplifyContour(two.data(), 2, false, 1e9), 2u);
    EXPECT_EQ(SimplifyContour(two.data(), 2, true, 1e9), 2u);
    EXPECT_EQ(SimplifyContour<Point>(nullptr, 0, true, 1), 0u);
    }

TEST(SimplifyContour, ClosedContours)
    {
    const std::vector<Point> square = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    EXPECT_EQ(Simplified(square, true, 1000), std::vector<Point>());
    EXPECT_EQ(Simplified(square, true, 49.9), square);
    // The sum must exceed the limit. The last candidate's next point is the first one kept, (10, 0),
    // which makes its triangle empty.
    EXPECT_EQ(Simplified(square, true, 50), std::vector<Point>({ { 10, 0 } }));

    // With limit 0 a closed contour keeps the points where the running sum is positive: the
    // collinear (5, 0) goes.
    const std::vector<Point> withMidpoint = { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    EXPECT_EQ(Simplified(withMidpoint, true, 0), square);
    }

TEST(SimplifyContour, TypesTravelWithTheirPoints)
    {
    std::vector<OutlinePoint> points = { { 0, 0, KOn }, { 10, 1, KQuad }, { 20, 0, KCubic }, { 30, 1, KCubic }, { 40, 0, KOn } };
    points.resize(SimplifyContour(points.data(), unsigned(points.size()), false, 20));
    EXPECT_EQ(points, std::vector<OutlinePoint>({ { 0, 0, KOn }, { 20, 0, KCubic }, { 40, 0, KOn } }));
    }

TEST(SimplifyContour, RandomContoursKeepASubsequence)
    {
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> coordinate(-1000, 1000);
    std::uniform_int_distribution<unsigned> size(0, 40);
    std::uniform_real_distribution<double> limit(0, 20000);
    std::uniform_int_distribution<int> type(0, 2);
    for (int i = 0; i < 400; i++)
        {
        const bool closed = i % 2 == 0;
        const double areaLimit = limit(random);
        std::vector<OutlinePoint> input(size(random));
        for (OutlinePoint& p: input)
            p = OutlinePoint(coordinate(random), coordinate(random), PointType(type(random)));
        std::vector<OutlinePoint> output = input;
        output.resize(SimplifyContour(output.data(), unsigned(output.size()), closed, areaLimit));
        EXPECT_TRUE(IsSubsequence(output, input)) << i;
        if (!closed && input.size() >= 2)
            {
            ASSERT_GE(output.size(), 2u);
            EXPECT_EQ(output.front(), input.front());
            EXPECT_EQ(output.back(), input.back());
            }

        // The Point form keeps the same coordinates.
        std::vector<Point> plain;
        for (const OutlinePoint& p: input)
            plain.push_back(p.ToPoint());
        plain = Simplified(plain, closed, areaLimit);
        ASSERT_EQ(plain.size(), output.size());
        for (size_t j = 0; j < plain.size(); j++)
            EXPECT_EQ(plain[j], output[j].ToPoint());
        }
    }

TEST(Smooth, CopiesAndSimplifies)
    {
    const Contour open = MakeContour({ { 0, 0 }, { 10, 1, KQuad }, { 20, 0 }, { 30, 1 }, { 40, 0 } }, false);
    const Contour all = open.Smooth(0);
    EXPECT_EQ(PointsOf(all), PointsOf(open));
    EXPECT_FALSE(all.Closed());
    // The limit is the tolerance squared: sqrt(20).
    EXPECT_EQ(PointsOf(open.Smooth(std::sqrt(20.0) - 1e-9)), std::vector<OutlinePoint>({ { 0, 0 }, { 20, 0 }, { 40, 0 } }));

    const Contour square = MakeContour({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    const Contour kept = square.Smooth(7);
    EXPECT_TRUE(kept.Closed());
    EXPECT_EQ(PointsOf(kept), PointsOf(square));
    EXPECT_EQ(square.Smooth(40).Points(), 0u);

    // A view of Points works the same way.
    const Point points[] = { { 0, 0 }, { 10, 1 }, { 20, 0 }, { 30, 1 }, { 40, 0 } };
    EXPECT_EQ(ContourView(points, 5, false).Smooth(4).Points(), 3u);
    }

TEST(ConcaveHull, ConvexPolygonsComeBackRotated)
    {
    const Contour anticlockwise = MakeContour({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    const std::vector<OutlinePoint> rotated = { { 10, 10 }, { 0, 10 }, { 0, 0 }, { 10, 0 } };
    for (PolygonOrientation orientation: { PolygonOrientation::KUnoriented, PolygonOrientation::KAnticlockwise })
        {
        const Contour hull = anticlockwise.ConcaveHull(100, orientation);
        EXPECT_EQ(PointsOf(hull), rotated);
        EXPECT_TRUE(hull.Closed());
        }

    const Contour clockwise = MakeContour({ { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 } }, true);
    const std::vector<OutlinePoint> clockwiseRotated = { { 10, 10 }, { 10, 0 }, { 0, 0 }, { 0, 10 } };
    EXPECT_EQ(PointsOf(clockwise.ConcaveHull(100, PolygonOrientation::KUnoriented)), clockwiseRotated);
    EXPECT_EQ(PointsOf(clockwise.ConcaveHull(100, PolygonOrientation::KClockwise)), clockwiseRotated);

    // Repeated points go (types count, the first is compared with the last) and control points
    // become on-curve.
    const Contour repeated = MakeContour({ { 0, 0 }, { 10, 0 }, { 10, 0 }, { 10, 10, KCubic }, { 0, 10 }, { 0, 10 }, { 0, 0 } }, true);
    EXPECT_EQ(PointsOf(repeated.ConcaveHull(100, PolygonOrientation::KUnoriented)),
              std::vector<OutlinePoint>({ { 0, 10 }, { 0, 0 }, { 10, 0 }, { 10, 10 } }));
    }

TEST(ConcaveHull, CopiesWhatItCannotWorkOn)
    {
    const Contour triangle = MakeContour({ { 0, 0 }, { 10, 0, KQuad }, { 5, 10 } }, true);
    const Contour open = MakeContour({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 5, 5 } }, false);
    const Contour square = MakeContour({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    for (const Contour* contour: { &triangle, &open })
        {
        const Contour copy = contour->ConcaveHull(100, PolygonOrientation::KUnoriented);
        EXPECT_EQ(PointsOf(copy), PointsOf(*contour));
        EXPECT_EQ(copy.Closed(), contour->Closed());
        }
    EXPECT_EQ(PointsOf(square.ConcaveHull(0, PolygonOrientation::KUnoriented)), PointsOf(square));
    EXPECT_EQ(PointsOf(square.ConcaveHullHelper(-1, true)), PointsOf(square));
    EXPECT_EQ(PointsOf(open.ConcaveHullHelper(100, true)), PointsOf(open));
    }

TEST(ConcaveHull, FewerThanFourPointsComeBackEmpty)
    {
    // The straight vertex (10, 0) goes, leaving a triangle.
    const Contour flatSide = MakeContour({ { 0, 0 }, { 10, 0 }, { 20, 0 }, { 10, 10 } }, true);
    EXPECT_EQ(flatSide.ConcaveHull(100, PolygonOrientation::KUnoriented).Points(), 0u);
    // All points equal: nothing survives the removal of repeats.
    const Contour dot = MakeContour({ { 3, 3 }, { 3, 3 }, { 3, 3 }, { 3, 3 } }, true);
    EXPECT_EQ(dot.ConcaveHull(100, PolygonOrientation::KUnoriented).Points(), 0u);
    // Every vertex on one line: all straight, so one run covers the whole round and ends where it
    // started, at vertex 1.
    const Contour collinear = MakeContour({ { 0, 0 }, { 10, 0 }, { 20, 0 }, { 30, 0 }, { 20, 0 }, { 10, 0 } }, true);
    EXPECT_EQ(collinear.ConcaveHull(100, PolygonOrientation::KAnticlockwise).Points(), 0u);
    EXPECT_EQ(PointsOf(collinear.ConcaveHullHelper(100, true)), std::vector<OutlinePoint>({ { 10, 0 } }));
    }

TEST(ConcaveHull, FillsInletsNarrowerThanTheLimit)
    {
    // A U open at the top: the gap between x = 10 and x = 20 reaches down to y = 10.
    //   (0,30)  (10,30)  (20,30)  (30,30)
    //            (10,10)  (20,10)
    //   (0,0)                      (30,0)
    const Contour u = MakeContour({ { 0, 0 }, { 30, 0 }, { 30, 30 }, { 20, 30 }, { 20, 10 }, { 10, 10 }, { 10, 30 }, { 0, 30 } }, true);
    // Both reflex corners can be cut when the edge from (20, 30) to (10, 10) is allowed (22.4).
    EXPECT_EQ(PointsOf(u.ConcaveHull(25, PolygonOrientation::KUnoriented)),
              std::vector<OutlinePoint>({ { 30, 30 }, { 0, 30 }, { 0, 0 }, { 30, 0 } }));
    // One pass fills the gap and leaves the mouth's corners as straight vertices for the next.
    EXPECT_EQ(PointsOf(u.ConcaveHullHelper(25, true)),
              std::vector<OutlinePoint>({ { 30, 30 }, { 20, 30 }, { 10, 30 }, { 0, 30 }, { 0, 0 }, { 30, 0 } }));
    // Too short an edge leaves the U as it is, starting at its third point.
    EXPECT_EQ(PointsOf(u.ConcaveHull(15, PolygonOrientation::KUnoriented)),
              std::vector<OutlinePoint>({ { 30, 30 }, { 20, 30 }, { 20, 10 }, { 10, 10 }, { 10, 30 }, { 0, 30 }, { 0, 0 }, { 30, 0 } }));

    // A V notch: one reflex vertex, cut when the mouth (10 wide) is within the limit.
    const Contour v = MakeContour({ { 0, 0 }, { 30, 0 }, { 30, 30 }, { 20, 30 }, { 15, 10 }, { 10, 30 }, { 0, 30 } }, true);
    EXPECT_EQ(PointsOf(v.ConcaveHull(10, PolygonOrientation::KUnoriented)),
              std::vector<OutlinePoint>({ { 30, 30 }, { 0, 30 }, { 0, 0 }, { 30, 0 } }));
    EXPECT_EQ(v.ConcaveHull(9.9, PolygonOrientation::KUnoriented).Points(), 7u);
    // Given the wrong winding the hull works on the other side: the notch stays.
    EXPECT_EQ(v.ConcaveHull(10, PolygonOrientation::KClockwise).Points(), 7u);
    }

TEST(ConcaveHull, RandomPolygons)
    {
    // On star-shaped polygons the hull keeps a cyclic subsequence of the input's vertices, covers at
    // least the input's area and holds every input vertex inside or on its edge.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> edge(0, 400);
    int changed = 0;
    for (int i = 0; i < 300; i++)
        {
        const std::vector<Point> polygon = RandomStarPolygon(random, 4 + i % 40, 0, 0, 1000, 250);
        const Contour contour = ClosedOf(polygon);
        const Contour hull = contour.ConcaveHull(edge(random), PolygonOrientation::KUnoriented);
        const unsigned n = hull.Points();
        if (n == 0)
            continue;
        ASSERT_GE(n, 4u);
        ASSERT_LE(n, polygon.size());
        std::vector<Point> hullPoints;
        for (unsigned j = 0; j < n; j++)
            hullPoints.push_back(hull.Point(j).ToPoint());
        const auto first = std::find(polygon.begin(), polygon.end(), hullPoints[0]);
        ASSERT_NE(first, polygon.end());
        std::vector<Point> cycled(first, polygon.end());
        cycled.insert(cycled.end(), polygon.begin(), first);
        EXPECT_TRUE(IsSubsequence(hullPoints, cycled)) << i;
        EXPECT_GE(std::fabs(hull.Area()), std::fabs(contour.Area())) << i;
        for (const Point& p: polygon)
            EXPECT_LT(hull.DistanceFromPoint(Point2<double>(p), nullptr, nullptr, nullptr, nullptr, nullptr, false), 1e-9) << i;
        changed += n < polygon.size();
        }
    EXPECT_GT(changed, 100);
    }

TEST(AppendSplitContour, SquareByALineThroughItsCentre)
    {
    const Contour square = MakeContour({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, true);
    Outline outline;
    EXPECT_EQ(square.AppendSplitContour(outline, Point2<double>(50, 50), Point2<double>(1, 0)), 1);
    ASSERT_EQ(outline.Contours(), 2u);
    // The left of +x is +y.
    EXPECT_EQ(outline.ContourAt(0).CBox(), Rect(0, 50, 100, 100));
    EXPECT_EQ(outline.ContourAt(1).CBox(), Rect(0, 0, 100, 50));
    EXPECT_TRUE(outline.ContourAt(0).Closed());
    EXPECT_DOUBLE_EQ(outline.ContourAt(0).Area(), 5000);
    EXPECT_DOUBLE_EQ(outline.ContourAt(1).Area(), 5000);

    // Along the diagonal: two triangles; appended after what the outline held.
    Outline diagonal;
    diagonal.AppendContour();
    EXPECT_EQ(square.AppendSplitContour(diagonal, Point2<double>(0, 0), Point2<double>(1, 1)), 1);
    ASSERT_EQ(diagonal.Contours(), 3u);
    EXPECT_EQ(diagonal.ContourAt(0).Points(), 0u);
    EXPECT_NEAR(diagonal.ContourAt(1).Area(), 5000, 1);
    EXPECT_NEAR(diagonal.ContourAt(2).Area(), 5000, 1);
    EXPECT_TRUE(diagonal.ContourAt(1).Contains(10, 90));
    EXPECT_TRUE(diagonal.ContourAt(2).Contains(90, 10));
    }

TEST(AppendSplitContour, LinesThatMiss)
    {
    const Contour square = MakeContour({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, true);
    // Below the square, heading +x: the square is on the left.
    Outline left;
    EXPECT_EQ(square.AppendSplitContour(left, Point2<double>(50, -100), Point2<double>(1, 0)), 1);
    ASSERT_EQ(left.Contours(), 1u);
    EXPECT_EQ(left.ContourAt(0).CBox(), Rect(0, 0, 100, 100));
    // Heading -x, the same line has the square on its right.
    Outline right;
    EXPECT_EQ(square.AppendSplitContour(right, Point2<double>(50, -100), Point2<double>(-1, 0)), 0);
    ASSERT_EQ(right.Contours(), 1u);
    EXPECT_EQ(right.ContourAt(0).CBox(), Rect(0, 0, 100, 100));

    Outline none;
    EXPECT_EQ(Contour(true).AppendSplitContour(none, Point2<double>(0, 0), Point2<double>(1, 0)), 0);
    EXPECT_EQ(none.Contours(), 0u);
    // A zero direction is taken as +x.
    EXPECT_EQ(square.AppendSplitContour(none, Point2<double>(50, 50), Point2<double>(0, 0)), 1);
    EXPECT_EQ(none.Contours(), 2u);
    }

TEST(AppendSplitContour, OpenContoursFallIntoPieces)
    {
    // A zigzag across y = 50: two pieces above, three below.
    const Contour zigzag = MakeContour({ { 0, 0 }, { 10, 100 }, { 20, 0 }, { 30, 100 }, { 40, 0 } }, false);
    Outline outline;
    EXPECT_EQ(zigzag.AppendSplitContour(outline, Point2<double>(0, 50), Point2<double>(1, 0)), 2);
    ASSERT_EQ(outline.Contours(), 5u);
    for (unsigned c = 0; c < 5; c++)
        {
        EXPECT_FALSE(outline.ContourAt(c).Closed());
        for (const OutlinePoint& p: PointsOf(outline.ContourAt(c)))
            EXPECT_TRUE(c < 2 ? p.y >= 50 : p.y <= 50) << c;
        }
    EXPECT_EQ(PointsOf(outline.ContourAt(0)), std::vector<OutlinePoint>({ { 5, 50 }, { 10, 100 }, { 15, 50 } }));
    }

TEST(AppendSplitContour, PiecesReassembleTheInput)
    {
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> coordinate(-10000, 10000);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 300; i++)
        {
        Contour polygon;
        polygon.MakePolygon(coordinate(random), coordinate(random), 1000 + (coordinate(random) + 10000) / 4, 3 + i % 20);
        const Point2<double> point(coordinate(random) / 2.0, coordinate(random) / 2.0);
        const Point2<double> direction(unit(random), unit(random));
        Outline outline;
        const int left = polygon.AppendSplitContour(outline, point, direction);
        ASSERT_GE(left, 0);
        ASSERT_LE(unsigned(left), outline.Contours());
        ASSERT_LE(outline.Contours(), 2u);
        double area = 0;
        double perimeter = 0;
        for (unsigned c = 0; c < outline.Contours(); c++)
            {
            const Contour& piece = outline.ContourAt(c);
            area += piece.Area();
            perimeter += piece.Length();
            // Each piece lies on its side of the line, within the rounding of two transforms.
            const double norm = std::hypot(direction.x, direction.y);
            for (const OutlinePoint& p: PointsOf(piece))
                {
                const double side = (direction.x * (p.y - point.y) - direction.y * (p.x - point.x)) / norm;
                EXPECT_TRUE(unsigned(c) < unsigned(left) ? side > -2 : side < 2) << i << " " << c << " " << side;
                }
            }
        EXPECT_NEAR(area, polygon.Area(), perimeter + 4) << i;
        }
    }
