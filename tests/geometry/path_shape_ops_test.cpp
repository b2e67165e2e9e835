#include "geometry/path_shape_ops.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/contour_queries.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "geometry/simplify.h"
#include "support/run_tool.h"
#include "support/contours.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

void Add(Outline& outline, const Contour& contour)
    {
    outline.AppendContour() = contour;
    }

/** n points on a circle, anticlockwise from angle 0. */
std::vector<OutlinePoint> RegularPolygon(int n, double radius, double cx = 0, double cy = 0)
    {
    std::vector<OutlinePoint> points;
    for (int i = 0; i < n; i++)
        {
        const double angle = 2 * std::numbers::pi * i / n;
        points.emplace_back(Round(cx + radius * std::cos(angle)), Round(cy + radius * std::sin(angle)));
        }
    return points;
    }

Contour ContourOf(const std::vector<OutlinePoint>& points, bool closed)
    {
    Contour contour(closed);
    for (const OutlinePoint& p: points)
        contour.AppendPointEvenIfSame(p);
    return contour;
    }

double Distance(const Point2<double>& a, const Point2<double>& b)
    {
    return std::hypot(a.x - b.x, a.y - b.y);
    }

/** The distance from p to the polyline through points. */
double DistanceToPolyline(const Point2<double>& p, const std::vector<Point2<double>>& points)
    {
    if (points.size() == 1)
        return Distance(p, points[0]);
    double best = INFINITY;
    for (size_t i = 0; i + 1 < points.size(); i++)
        best = std::min(best, std::sqrt(DistanceSquaredFromLineSegmentToPoint(points[i].x, points[i].y, points[i + 1].x,
                                                                               points[i + 1].y, p.x, p.y)));
    return best;
    }

// ---------------------------------------------------------------------------------------------
// Interpolation onto a grid

TEST(PathShapeOps, InterpolateTable)
    {
    struct Case
        {
        const char* name;
        std::vector<OutlinePoint> in;
        bool closed;
        int grid;
        std::vector<OutlinePoint> want;
        };
    const Case cases[] = {
        // The start lies on a grid line and is met again.
        { "sloping", { { 0, 0 }, { 35, 7 } }, false, 10,
          { { 0, 0 }, { 0, 0 }, { 10, 2 }, { 20, 4 }, { 30, 6 }, { 35, 7 } } },
        { "backwards", { { 3, 0 }, { -25, 0 } }, false, 10,
          { { 3, 0 }, { 0, 0 }, { -10, 0 }, { -20, 0 }, { -25, 0 } } },
        // Steeper than 45 degrees: grid lines of y; the x of each crossing is rounded.
        { "steep", { { 1, -15 }, { 6, 12 } }, false, 10,
          { { 1, -15 }, { 2, -10 }, { 4, 0 }, { 6, 10 }, { 6, 12 } } },
        { "steep down from negative", { { 0, -3 }, { 0, -31 } }, false, 10,
          { { 0, -3 }, { 0, -10 }, { 0, -20 }, { 0, -30 }, { 0, -31 } } },
        // Exactly one grid step, or |dx| = |dy|, adds nothing along x; the diagonal goes by y.
        { "one step", { { 0, 0 }, { 10, 0 } }, false, 10, { { 0, 0 }, { 10, 0 } } },
        { "diagonal", { { 0, 0 }, { 25, 25 } }, false, 10,
          { { 0, 0 }, { 0, 0 }, { 10, 10 }, { 20, 20 }, { 25, 25 } } },
        // The closing segment's crossings come before the first point.
        { "closed", { { 5, 0 }, { 25, 0 }, { 25, 5 } }, true, 10,
          { { 20, 4 }, { 10, 1 }, { 5, 0 }, { 10, 0 }, { 20, 0 }, { 25, 0 }, { 25, 5 } } },
        // Types stay with the points; added points are on-curve.
        { "types", { { 0, 0 }, { 25, 0, KQuad }, { 25, 1 } }, false, 10,
          { { 0, 0 }, { 0, 0 }, { 10, 0 }, { 20, 0 }, { 25, 0, KQuad }, { 25, 1 } } },
        // Repeats are kept.
        { "repeats", { { 7, 7 }, { 7, 7 } }, false, 10, { { 7, 7 }, { 7, 7 } } },
        };
    for (const Case& c: cases)
        {
        Outline path;
        Add(path, ContourOf(c.in, c.closed));
        Outline out = path.Interpolate(c.grid);
        ASSERT_EQ(out.Contours(), 1u) << c.name;
        EXPECT_EQ(out.ContourAt(0).Closed(), c.closed) << c.name;
        EXPECT_EQ(PointsOf(out, 0), c.want) << c.name;
        }
    }

TEST(PathShapeOps, InterpolateDropsShortContoursAndCopiesBelowGridOne)
    {
    Outline path;
    Add(path, MakeContour({ { 0, 0 }, { 100, 0 } }, true));
    Add(path, MakeContour({ { 5, 5 } }, false));
    Add(path, Contour());
    Outline out = path.Interpolate(50);
    ASSERT_EQ(out.Contours(), 1u);
    EXPECT_EQ(PointsOf(out, 0), (std::vector<OutlinePoint> { { 100, 0 }, { 50, 0 }, { 0, 0 }, { 0, 0 }, { 50, 0 }, { 100, 0 } }));

    for (int grid: { 0, -5 })
        {
        Outline copy = path.Interpolate(grid);
        ASSERT_EQ(copy.Contours(), 3u);
        EXPECT_TRUE(copy.ContourAt(0).Closed());
        EXPECT_EQ(PointsOf(copy, 0), PointsOf(path, 0));
        EXPECT_EQ(PointsOf(copy, 1), PointsOf(path, 1));
        EXPECT_EQ(copy.ContourAt(2).Points(), 0u);
        }
    }

// Every grid line strictly between the ends of a segment (and the start's own, when it lies on one)
// gets one point, on the segment within rounding, along the axis the segment runs further.
TEST(PathShapeOps, InterpolateCrossesEveryGridLine)
    {
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> coordinate(-2000000000, 2000000000);
    std::uniform_int_distribution<int32_t> small(-400, 400);
    for (int trial = 0; trial < 300; trial++)
        {
        const bool huge = trial % 3 == 0;
        const Point p = huge ? Point(coordinate(random), coordinate(random)) : Point(small(random), small(random));
        const Point q = huge ? Point(coordinate(random), coordinate(random)) : Point(small(random), small(random));
        const int grid = huge ? 400000000 : 1 + trial % 37;
        Outline path;
        Add(path, MakeContour({ p, q }, false));
        std::vector<OutlinePoint> out = PointsOf(path.Interpolate(grid), 0);

        const int64_t dx = int64_t(q.x) - p.x;
        const int64_t dy = int64_t(q.y) - p.y;
        const bool alongX = std::llabs(dx) > std::llabs(dy);
        const int64_t from = alongX ? p.x : p.y;
        const int64_t extent = alongX ? dx : dy;
        std::vector<int64_t> want;
        if (std::llabs(extent) > grid)
            for (int64_t g = std::min(from, from + extent) / grid - 1; g * grid <= std::max(from, from + extent) + grid; g++)
                {
                const int64_t line = g * grid;
                if (extent > 0 ? line >= from && line < from + extent : line <= from && line > from + extent)
                    want.push_back(line);
                }
        if (extent < 0)
            std::reverse(want.begin(), want.end());

        ASSERT_EQ(out.size(), want.size() + 2) << trial;
        EXPECT_EQ(out.front(), OutlinePoint(p));
        EXPECT_EQ(out.back(), OutlinePoint(q));
        for (size_t i = 0; i < want.size(); i++)
            {
            const OutlinePoint& r = out[i + 1];
            EXPECT_EQ(alongX ? r.x : r.y, want[i]) << trial;
            const double t = double(want[i] - from) / double(extent);
            const double other = alongX ? p.y + t * double(dy) : p.x + t * double(dx);
            EXPECT_LE(std::fabs((alongX ? r.y : r.x) - other), 0.5 + 1e-6 * std::fabs(other)) << trial;
            }
        }
    }

// ---------------------------------------------------------------------------------------------
// Smoothing

TEST(PathShapeOps, VertexRecords)
    {
    const Contour open = MakeContour({ { 0, 0 }, { 100, 0 }, { 200, -100 }, { 200, 0, KQuad } }, false);
    const ContourView view = open.ContourByIndex(0);

    TVertex start(view, 0, 4);
    EXPECT_EQ(start.previous, OutlinePoint());
    EXPECT_EQ(start.current, OutlinePoint(0, 0));
    EXPECT_EQ(start.next, OutlinePoint(100, 0));
    EXPECT_TRUE(start.gentle);
    EXPECT_FALSE(start.turnsRight);
    EXPECT_EQ(start.dx, 0);

    // East, then south-east: 45 degrees to the right (y up), just gentle.
    TVertex turn(view, 1, 4);
    EXPECT_EQ(turn.previous, OutlinePoint(0, 0));
    EXPECT_EQ(turn.next, OutlinePoint(200, -100));
    EXPECT_EQ(turn.dx, 100);
    EXPECT_EQ(turn.dy, -100);
    EXPECT_TRUE(turn.gentle);
    EXPECT_TRUE(turn.turnsRight);

    // South-east, then north: 135 degrees to the left.
    TVertex sharp(view, 2, 4);
    EXPECT_FALSE(sharp.gentle);
    EXPECT_FALSE(sharp.turnsRight);
    EXPECT_EQ(sharp.next, OutlinePoint(200, 0, KQuad));

    TVertex end(view, 3, 4);
    EXPECT_EQ(end.current, OutlinePoint(200, 0, KQuad));
    EXPECT_EQ(end.next, OutlinePoint());
    EXPECT_TRUE(end.gentle);

    for (int index: { -1, 4, 7 })
        {
        TVertex outside(view, index, 4);
        EXPECT_EQ(outside.current, OutlinePoint()) << index;
        EXPECT_FALSE(outside.gentle) << index;
        }

    // Closed: indexes wrap once; a turn just over 45 degrees is not gentle.
    const Contour closed = MakeContour({ { 0, 0 }, { 1000, 0 }, { 2000, 1036 } }, true);
    TVertex wrapped(closed.ContourByIndex(0), -1, 3);
    EXPECT_EQ(wrapped.current, OutlinePoint(2000, 1036));
    EXPECT_EQ(wrapped.previous, OutlinePoint(1000, 0));
    EXPECT_EQ(wrapped.next, OutlinePoint(0, 0));
    TVertex after(closed.ContourByIndex(0), 4, 3);
    EXPECT_EQ(after.current, OutlinePoint(1000, 0));
    EXPECT_FALSE(after.gentle);
    EXPECT_EQ(TVertex(closed.ContourByIndex(0), 7, 3).current, OutlinePoint());

    // Coordinates at both ends of the 32-bit range: no overflow, the vector held in range.
    const Contour wide = MakeContour({ { INT32_MIN, 0 }, { INT32_MAX, 0 }, { INT32_MIN, 1 } }, true);
    TVertex far(wide.ContourByIndex(0), 1, 3);
    EXPECT_EQ(far.dx, INT32_MIN);
    EXPECT_FALSE(far.gentle);
    }

TEST(PathShapeOps, SmoothConvexPolygonWithGentleTurns)
    {
    // Twelve points: every turn is 30 degrees to the left.
    const double radius = 10000;
    const std::vector<OutlinePoint> polygon = RegularPolygon(12, radius);
    Outline path;
    Add(path, ContourOf(polygon, true));
    EXPECT_TRUE(path.IsSmoothingNeeded());

    Outline smooth = path.SmoothPath();
    ASSERT_EQ(smooth.Contours(), 1u);
    EXPECT_FALSE(smooth.ContourAt(0).Closed());
    const std::vector<OutlinePoint> out = PointsOf(smooth, 0);
    ASSERT_EQ(out.size(), 25u);
    for (int i = 0; i < 12; i++)
        {
        EXPECT_EQ(out[2 * i], polygon[i]) << i;
        // The control point is where the tangents at both ends meet: on the bisector of the side,
        // radius / cos(15 degrees) from the centre.
        const OutlinePoint& control = out[2 * i + 1];
        EXPECT_EQ(control.type, KQuad) << i;
        const double angle = 2 * std::numbers::pi * (i + 0.5) / 12;
        const double distance = radius / std::cos(std::numbers::pi / 12);
        EXPECT_LE(Distance(Point2<double>(control.x, control.y), Point2<double>(distance * std::cos(angle), distance * std::sin(angle))), 4) << i;
        }
    EXPECT_EQ(out[24], polygon[0]);

    // The same polygon with its first point repeated at the end, or turning the other way.
    Outline repeated;
    std::vector<OutlinePoint> withRepeat = polygon;
    withRepeat.push_back(polygon[0]);
    Add(repeated, ContourOf(withRepeat, true));
    EXPECT_EQ(PointsOf(repeated.SmoothPath(), 0), out);

    Outline clockwise;
    Add(clockwise, ContourOf(std::vector<OutlinePoint>(polygon.rbegin(), polygon.rend()), true));
    EXPECT_TRUE(clockwise.IsSmoothingNeeded());
    EXPECT_EQ(PointsOf(clockwise.SmoothPath(), 0).size(), 25u);
    }

TEST(PathShapeOps, SmoothLeavesSharpAndAlternatingTurns)
    {
    // A square turns by 90 degrees: no curves.
    Outline square;
    Add(square, MakeContour({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, true));
    EXPECT_FALSE(square.IsSmoothingNeeded());
    Outline smooth = square.SmoothPath();
    ASSERT_EQ(smooth.Contours(), 1u);
    EXPECT_FALSE(smooth.ContourAt(0).Closed());
    EXPECT_EQ(PointsOf(smooth, 0),
              (std::vector<OutlinePoint> { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 }, { 0, 0 } }));

    // A zigzag of gentle turns alternating left and right: neighbours never agree.
    Outline zigzag;
    // (The start of an open contour counts as a left turn, so the first real turn is to the right.)
    Add(zigzag, MakeContour({ { 0, 0 }, { 100, 0 }, { 200, -30 }, { 300, -30 }, { 400, -60 } }, false));
    EXPECT_FALSE(zigzag.IsSmoothingNeeded());
    EXPECT_EQ(PointsOf(zigzag.SmoothPath(), 0), PointsOf(zigzag, 0));

    // Contours of one or two points are copied as open contours, with their types.
    Outline small;
    Add(small, MakeContour({ { 1, 2 }, { 3, 4, KCubic } }, true));
    Add(small, MakeContour({ { 5, 6 } }, false));
    Add(small, Contour());
    Add(small, MakeContour({ { 0, 0 }, { 9, 9 }, { 0, 0 } }, true));
    EXPECT_FALSE(small.IsSmoothingNeeded());
    Outline copy = small.SmoothPath();
    ASSERT_EQ(copy.Contours(), 4u);
    for (unsigned i = 0; i < 4; i++)
        {
        EXPECT_FALSE(copy.ContourAt(i).Closed()) << i;
        EXPECT_EQ(PointsOf(copy, i), PointsOf(small, i)) << i;
        }
    }

TEST(PathShapeOps, SmoothOpenArc)
    {
    // Seven points of an arc: the five inner segments curve, the two end segments stay straight.
    std::vector<OutlinePoint> arc;
    for (int i = 0; i < 7; i++)
        {
        const double angle = std::numbers::pi * i / 12;
        arc.emplace_back(Round(5000 * std::cos(angle)), Round(5000 * std::sin(angle)));
        }
    Outline path;
    Add(path, ContourOf(arc, false));
    EXPECT_TRUE(path.IsSmoothingNeeded());
    const std::vector<OutlinePoint> out = PointsOf(path.SmoothPath(), 0);
    ASSERT_EQ(out.size(), 7u + 4u);
    std::vector<OutlinePoint> want = { arc[0], arc[1] };
    for (int i = 1; i < 5; i++)
        {
        EXPECT_EQ(out[2 * i].type, KQuad) << i;
        // Each control point lies outside the arc, between the angles of its segment.
        const double r = std::hypot(out[2 * i].x, out[2 * i].y);
        EXPECT_GT(r, 5000) << i;
        EXPECT_LT(r, 5000 / std::cos(std::numbers::pi / 24) + 4) << i;
        want.push_back(out[2 * i]);
        want.push_back(arc[i + 1]);
        }
    want.push_back(arc[6]);
    EXPECT_EQ(out, want);
    }

// ---------------------------------------------------------------------------------------------
// Hulls, truncation and transforms

TEST(PathShapeOps, ConcaveHullPerContour)
    {
    Outline path;
    // A square with a notch 20 wide and 10 deep in its top.
    Add(path, MakeContour({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 60, 100 }, { 60, 90 }, { 40, 90 }, { 40, 100 }, { 0, 100 } }, true));
    Add(path, Contour());
    // A triangle with a point on one side: without it fewer than 4 points are left, so no hull.
    Add(path, MakeContour({ { 0, 0 }, { 50, 0 }, { 100, 0 }, { 50, 50 } }, true));
    // Too few points for a hull: a copy.
    Add(path, MakeContour({ { 0, 0 }, { 10, 0 }, { 0, 10 } }, true));

    Outline hulls = path.ConcaveHull(30, PolygonOrientation::KUnoriented);
    ASSERT_EQ(hulls.Contours(), 2u);
    EXPECT_EQ(PointsOf(hulls, 0), PointsOf(path.ContourAt(0).ConcaveHull(30, PolygonOrientation::KUnoriented)));
    EXPECT_LT(hulls.ContourAt(0).Points(), 8u);
    EXPECT_EQ(PointsOf(hulls, 1), PointsOf(path, 3));
    }

TEST(PathShapeOps, TruncatedPathCutsEachContour)
    {
    Outline path;
    Add(path, MakeContour({ { 0, 0 }, { 100, 0 } }, false));
    Add(path, MakeContour({ { 0, 10 }, { 50, 10 }, { 100, 10 } }, true));
    Add(path, MakeContour({ { 7, 7 } }, false));
    Add(path, MakeContour({ { 0, 20 }, { 20, 20 } }, false));
    Outline cut = path.TruncatedPath(10, 20);
    ASSERT_EQ(cut.Contours(), 3u);
    EXPECT_EQ(PointsOf(cut, 0), (std::vector<OutlinePoint> { { 10, 0 }, { 80, 0 } }));
    EXPECT_EQ(PointsOf(cut, 1), (std::vector<OutlinePoint> { { 10, 10 }, { 50, 10 }, { 80, 10 } }));
    EXPECT_FALSE(cut.ContourAt(1).Closed());
    // Cut away entirely: the contour's own result, two points at the same place.
    EXPECT_EQ(PointsOf(cut, 2), PointsOf(path.ContourAt(3).TruncatedContour(10, 20)));
    }

TEST(PathShapeOps, TransformedPathMatchesPointTransforms)
    {
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> coordinate(-1000000, 1000000);
    std::uniform_real_distribution<double> factor(-3, 3);
    std::uniform_int_distribution<int> type(0, 2);
    for (int trial = 0; trial < 50; trial++)
        {
        const AffineTransform t(factor(random), factor(random), factor(random), factor(random),
                                factor(random) * 1e5, factor(random) * 1e5);
        Outline path;
        for (int c = 0; c < 3; c++)
            {
            Contour& contour = path.AppendContour();
            contour.SetClosed(c == 1);
            for (int i = 0; i < (c == 2 ? 0 : 20); i++)
                contour.AppendPointEvenIfSame(OutlinePoint(coordinate(random), coordinate(random), PointType(type(random))));
            }
        Outline out = path.TransformedPath(t);
        ASSERT_EQ(out.Contours(), 2u);
        for (unsigned c = 0; c < 2; c++)
            {
            EXPECT_EQ(out.ContourAt(c).Closed(), c == 1);
            const std::vector<OutlinePoint> in = PointsOf(path, c);
            const std::vector<OutlinePoint> got = PointsOf(out, c);
            ASSERT_EQ(got.size(), in.size());
            for (size_t i = 0; i < in.size(); i++)
                {
                const double x = t.a * in[i].x + t.c * in[i].y + t.tx;
                const double y = t.b * in[i].x + t.d * in[i].y + t.ty;
                EXPECT_EQ(got[i], OutlinePoint(Round(x), Round(y), in[i].type)) << trial << " " << i;
                }
            }
        }
    }

/** Shifts points by (1000, -1000) and fails with code on call number failAt (counting from 1). */
class ShiftingTransformer: public MPointTransformer
    {
    public:
    ShiftingTransformer(int failAt, int32_t code): m_failAt(failAt), m_code(code) { }
    DrawResult Transform(Point& point, int param) override
        {
        m_params.push_back(param);
        if (int(m_params.size()) == m_failAt)
            return DrawResult(m_code);
        point.x += 1000;
        point.y -= 1000;
        return DrawResult::KSuccess;
        }

    std::vector<int> m_params;

    private:
    int m_failAt;
    int32_t m_code;
    };

TEST(PathShapeOps, TransformedPathThroughTransformer)
    {
    Outline path;
    Add(path, MakeContour({ { 0, 0 }, { 10, 10, KQuad }, { 20, 0 } }, true));
    Add(path, Contour());
    Add(path, MakeContour({ { 5, 5 }, { 5, 5 } }, false));

    ShiftingTransformer shifter(0, 0);
    DrawResult result = DrawResult(99);
    Outline out = path.TransformedPath(result, shifter, 6);
    EXPECT_EQ(result, DrawResult::KSuccess);
    EXPECT_EQ(shifter.m_params, std::vector<int>(5, 6));
    ASSERT_EQ(out.Contours(), 2u);
    EXPECT_TRUE(out.ContourAt(0).Closed());
    EXPECT_EQ(PointsOf(out, 0), (std::vector<OutlinePoint> { { 1000, -1000 }, { 1010, -990, KQuad }, { 1020, -1000 } }));
    EXPECT_EQ(PointsOf(out, 1), (std::vector<OutlinePoint> { { 1005, -995 }, { 1005, -995 } }));

    // The first failure ends the work with its code and an empty outline.
    ShiftingTransformer failing(4, 6);
    out = path.TransformedPath(result, failing, 0);
    EXPECT_EQ(int32_t(result), 6);
    EXPECT_EQ(out.Contours(), 0u);
    EXPECT_EQ(failing.m_params.size(), 4u);

    Outline empty;
    out = empty.TransformedPath(result, failing, 0);
    EXPECT_EQ(result, DrawResult::KSuccess);
    EXPECT_EQ(out.Contours(), 0u);
    }

// ---------------------------------------------------------------------------------------------
// Flattening

TEST(PathShapeOps, FlatPathOfStraightContours)
    {
    OnCurveContour single;
    single.AppendPoint(OutlinePoint(3, 4));
    EXPECT_EQ(single.FlatPath(1).Contours(), 0u);

    OnCurveContour triangle(true);
    triangle.AppendPoint(OutlinePoint(0, 0));
    triangle.AppendPoint(OutlinePoint(100, 0));
    triangle.AppendPoint(OutlinePoint(0, 100));
    Outline flat = triangle.FlatPath(1);
    ASSERT_EQ(flat.Contours(), 1u);
    EXPECT_TRUE(flat.ContourAt(0).Closed());
    EXPECT_EQ(PointsOf(flat, 0), (std::vector<OutlinePoint> { { 0, 0 }, { 100, 0 }, { 0, 100 }, { 0, 0 } }));

    // Already closed by a repeat: no second copy of the start; repeats inside are dropped.
    Outline path;
    Add(path, MakeContour({ { 0, 0 }, { 50, 0 }, { 50, 0 }, { 50, 50 }, { 0, 0 } }, true));
    Add(path, MakeContour({ { 1, 1 } }, false));
    Add(path, MakeContour({ { 1, 1 }, { 2, 2 } }, false));
    flat = path.FlatPath(0.5);
    ASSERT_EQ(flat.Contours(), 2u);
    EXPECT_EQ(PointsOf(flat, 0), (std::vector<OutlinePoint> { { 0, 0 }, { 50, 0 }, { 50, 50 }, { 0, 0 } }));
    EXPECT_FALSE(flat.ContourAt(1).Closed());
    EXPECT_EQ(PointsOf(flat, 1), (std::vector<OutlinePoint> { { 1, 1 }, { 2, 2 } }));
    }

Point2<double> Bezier(const std::vector<Point2<double>>& p, double t)
    {
    const double u = 1 - t;
    if (p.size() == 3)
        return p[0] * (u * u) + p[1] * (2 * u * t) + p[2] * (t * t);
    return p[0] * (u * u * u) + p[1] * (3 * u * u * t) + p[2] * (3 * u * t * t) + p[3] * (t * t * t);
    }

// The flattened line's points lie on the curves in order, and the curves stay within the tolerance
// of the line; both allow for the rounding of the line's points.
TEST(PathShapeOps, FlatPathStaysWithinTolerance)
    {
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> coordinate(-20000, 20000);
    std::uniform_int_distribution<int> kind(0, 2);
    constexpr double KRounding = 0.7072;
    for (int trial = 0; trial < 12; trial++)
        {
        const double tolerance = 0.5 * (1 << (trial % 6));
        // Segments: a line, a quadratic or a cubic, each from the previous end. Curves are sampled
        // at every multiple of 2^-16, which holds every point that halving them can reach here.
        Contour contour(false);
        std::vector<Point2<double>> curve;
        Point2<double> start(coordinate(random), coordinate(random));
        contour.AppendPointEvenIfSame(OutlinePoint(int32_t(start.x), int32_t(start.y)));
        curve.push_back(start);
        for (int s = 0; s < 5; s++)
            {
            const int k = kind(random);
            std::vector<Point2<double>> pieces = { start };
            for (int i = 0; i <= k; i++)
                {
                const Point2<double> p(coordinate(random), coordinate(random));
                pieces.push_back(p);
                contour.AppendPointEvenIfSame(OutlinePoint(int32_t(p.x), int32_t(p.y), i == k ? KOn : k == 1 ? KQuad : KCubic));
                }
            if (k == 0)
                curve.push_back(pieces[1]);
            else
                for (int i = 1; i <= 65536; i++)
                    curve.push_back(Bezier(pieces, i / 65536.0));
            start = pieces.back();
            }

        Outline flat = contour.FlatPath(tolerance);
        ASSERT_EQ(flat.Contours(), 1u);
        std::vector<Point2<double>> line;
        for (const OutlinePoint& p: PointsOf(flat, 0))
            {
            EXPECT_EQ(p.type, KOn);
            line.emplace_back(p.x, p.y);
            }
        EXPECT_EQ(line.front(), curve.front());
        EXPECT_EQ(line.back(), curve.back());
        size_t at = 0;
        for (const Point2<double>& p: line)
            {
            while (at < curve.size() && Distance(p, curve[at]) > KRounding)
                at++;
            ASSERT_LT(at, curve.size()) << trial << ": (" << p.x << ", " << p.y << ") is off the curve or out of order";
            }
        for (size_t i = 0; i < curve.size(); i += 97)
            ASSERT_LE(DistanceToPolyline(curve[i], line), tolerance + KRounding) << trial;
        }

    // Below 0.001 the tolerance is 0.001.
    const Contour curl = MakeContour({ { 0, 0 }, { 3000, 9000, KCubic }, { 9000, -9000, KCubic }, { 1000, 2000 } }, false);
    const std::vector<OutlinePoint> finest = PointsOf(curl.FlatPath(0.0009), 0);
    EXPECT_EQ(PointsOf(curl.FlatPath(0), 0), finest);
    EXPECT_EQ(PointsOf(curl.FlatPath(-1), 0), finest);
    EXPECT_GT(finest.size(), PointsOf(curl.FlatPath(1), 0).size());
    }

TEST(PathShapeOps, FlatPathOfClosedCurve)
    {
    Contour circle;
    circle.MakeCircle(0, 0, 1000);
    ASSERT_TRUE(circle.Closed());
    Outline flat = circle.FlatPath(1);
    ASSERT_EQ(flat.Contours(), 1u);
    EXPECT_TRUE(flat.ContourAt(0).Closed());
    const std::vector<OutlinePoint> points = PointsOf(flat, 0);
    ASSERT_GT(points.size(), 8u);
    EXPECT_EQ(points.front(), points.back());
    for (const OutlinePoint& p: points)
        EXPECT_NEAR(std::hypot(p.x, p.y), 1000, 8);
    }

// ---------------------------------------------------------------------------------------------
// Spherical area and length

/** Runs GeographicLib's Planimeter on input and returns one line of numbers per polygon. */
std::vector<std::vector<double>> Planimeter(const std::string& options, const std::string& input)
    {
    int status = 0;
    const std::string output = RunTool("/usr/bin/Planimeter -w -p 10 " + options, input, &status);
    EXPECT_EQ(status, 0);
    return NumberLines(output);
    }

TEST(PathShapeOps, SphericalAreaAndLengthAgreeWithPlanimeter)
    {
    const Projection web{ String(KWebMercatorProj4Text) };
    // Polygons in degrees (longitude, latitude): a square at the equator, a clockwise quadrilateral
    // in Scandinavia, a long thin triangle across the antimeridian's neighbourhood, and a star.
    std::vector<std::vector<Point2<double>>> shapes = {
        { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } },
        { { 10.5, 59.9 }, { 18.1, 59.3 }, { 24.9, 60.2 }, { 10.7, 63.4 } },
        { { 170, -40 }, { 179.5, -39 }, { 172, -10 } },
        {},
        };
    for (int i = 0; i < 10; i++)
        {
        const double angle = 2 * std::numbers::pi * i / 10;
        const double r = i % 2 ? 0.3 : 1.2;
        shapes[3].emplace_back(-3.5 + r * std::cos(angle), 51.5 + r * std::sin(angle));
        }
    std::reverse(shapes[1].begin(), shapes[1].end());

    for (bool closed: { true, false })
        {
        Outline path;
        std::string input;
        for (const auto& shape: shapes)
            {
            Contour& contour = path.AppendContour();
            contour.SetClosed(closed);
            for (const Point2<double>& degrees: shape)
                {
                const Point map = Rounded(web.Project(degrees));
                contour.AppendPointEvenIfSame(OutlinePoint(map));
                // The oracle gets the very degrees the path stands for after rounding.
                const Point2<double> back = web.Inverse(Point2<double>(map));
                char text[100];
                std::snprintf(text, sizeof text, "%.15g %.15g\n", back.x, back.y);
                input += text;
                }
            input += "\n";
            }
        // Contours of fewer than two points count for nothing.
        path.AppendContour().AppendPointEvenIfSame(OutlinePoint(1000, 1000));
        path.AppendContour();

        const std::vector<std::vector<double>> want = Planimeter(closed ? "" : "-l", input);
        ASSERT_EQ(want.size(), shapes.size());
        double totalArea = 0;
        double totalLength = 0;
        for (size_t i = 0; i < shapes.size(); i++)
            {
            ASSERT_GE(want[i].size(), closed ? 3u : 2u);
            Outline one;
            Add(one, path.ContourAt(unsigned(i)));
            double area = -1;
            double length = -1;
            one.GetSphericalAreaAndLength(web, &area, &length);
            EXPECT_NEAR(length, want[i][1], 1e-6 + 1e-12 * want[i][1]) << i;
            if (closed)
                EXPECT_NEAR(area, want[i][2], 0.1 + 1e-10 * std::fabs(want[i][2])) << i;
            else
                EXPECT_EQ(area, 0) << i;
            totalArea += area;
            totalLength += length;
            }
        double area = -1;
        double length = -1;
        path.GetSphericalAreaAndLength(web, &area, &length);
        EXPECT_NEAR(area, totalArea, 1e-6 * std::fabs(totalArea) + 1e-3);
        EXPECT_NEAR(length, totalLength, 1e-9 * totalLength);
        if (closed)
            {
            EXPECT_GT(want[0][2], 0);
            EXPECT_LT(want[1][2], 0);
            }

        // Either output alone.
        double only = -1;
        path.GetSphericalAreaAndLength(web, nullptr, &only);
        EXPECT_EQ(only, length);
        path.GetSphericalAreaAndLength(web, &only, nullptr);
        EXPECT_EQ(only, area);
        }
    }

TEST(PathShapeOps, SphericalAreaAndLengthNeedsAnOutput)
    {
    const Projection web{ String(KWebMercatorProj4Text) };
    Outline path;
    Add(path, MakeContour({ { 0, 0 }, { 100000, 0 }, { 0, 100000 } }, true));
    uint32_t code = 0;
    try
        {
        path.GetSphericalAreaAndLength(web, nullptr, nullptr);
        }
    catch (const Result& result)
        {
        code = result;
        }
    EXPECT_EQ(code, KErrorInvalidParameter);

    Outline empty;
    double area = -1;
    double length = -1;
    empty.GetSphericalAreaAndLength(web, &area, &length);
    EXPECT_EQ(area, 0);
    EXPECT_EQ(length, 0);
    }

// ---------------------------------------------------------------------------------------------
// Simplification in place

TEST(PathShapeOps, SimplifyEachStorage)
    {
    // An open straight line keeps its ends; the limit is an area, used as given.
    std::vector<OutlinePoint> line;
    for (int i = 0; i < 10; i++)
        line.emplace_back(i * 10, i * 5, i == 4 ? KQuad : KOn);
    Contour outlinePoints = ContourOf(line, false);
    outlinePoints.Simplify(1);
    EXPECT_EQ(PointsOf(outlinePoints), (std::vector<OutlinePoint> { line.front(), line.back() }));

    // A bend whose triangle has area 100 stays at limit 100 and goes at 101 (open: sum >= limit).
    const std::vector<Point> bend = { { 0, 0 }, { 10, 10 }, { 20, 0 } };
    for (double limit: { 100.0, 101.0 })
        {
        OnCurveContour points(false);
        for (const Point& p: bend)
            points.AppendPoint(OutlinePoint(p));
        points.Simplify(limit);
        EXPECT_EQ(points.Points(), limit == 100 ? 3u : 2u) << limit;
        }

    // A closed square of area 100 below the limit disappears, through a caller's array.
    Point square[] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    SimpleContourData data(square, 4, true);
    data.Simplify(1000);
    EXPECT_EQ(data.Points(), 0u);

    // Through a forwarding view, to the contour it stands for; a random contour agrees with
    // SimplifyContour itself.
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> coordinate(-1000, 1000);
    std::vector<OutlinePoint> wiggly;
    for (int i = 0; i < 200; i++)
        wiggly.emplace_back(coordinate(random), coordinate(random));
    Contour target = ContourOf(wiggly, true);
    WritableContourView view(&target);
    view.Simplify(20000);
    std::vector<OutlinePoint> want = wiggly;
    want.resize(SimplifyContour(want.data(), unsigned(want.size()), true, 20000.0));
    EXPECT_LT(want.size(), wiggly.size());
    EXPECT_EQ(PointsOf(target), want);
    }

/** A writable contour that exposes neither kind of point array. */
class OpaqueContour: public MWritableContour
    {
    public:
    ContourView ContourByIndex(unsigned) const override { return ContourView(m_points, 3, false); }
    bool MayHaveCurves() const override { return false; }
    unsigned Points() const override { return m_size; }
    OutlinePoint Point(unsigned index) const override { return OutlinePoint(m_points[index]); }
    bool Closed() const override { return false; }
    void SetPoint(unsigned, const OutlinePoint&) override { }
    void ReduceSizeTo(unsigned size) override { m_size = size; }
    void SetSize(unsigned size) override { m_size = size; }
    void SetClosed(bool) override { }
    void AppendPoint(const OutlinePoint&) override { }
    OutlinePoint* OutlinePointData() override { return nullptr; }
    HalvorineCore::Point* PointData() override { return nullptr; }

    HalvorineCore::Point m_points[3] = { { 0, 0 }, { 1, 0 }, { 2, 0 } };
    unsigned m_size = 3;
    };

TEST(PathShapeOps, SimplifyLeavesOpaqueContours)
    {
    OpaqueContour contour;
    contour.Simplify(100);
    EXPECT_EQ(contour.m_size, 3u);
    }

} // namespace
