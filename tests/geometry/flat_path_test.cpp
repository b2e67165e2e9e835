/*
 * Checks CFlatPath, a chain of straight LineFP segments whose positions are measured as distance
 * along the chain. ThreeLines supplies a fixed 50-unit path for the distance queries Point,
 * SubPath and TangentPath, and each query is also tried on an empty path. The other tests build
 * paths from an Outline in 64ths and check the conversion of units, curve flattening against a
 * flatness bound, and clipping to a rectangle. SubPath answers with a Contour, which Points turns
 * into plain points while requiring each one to be on-curve.
 */
#include "geometry/flat_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace HalvorineCore;

namespace {

using PointD = Point2<double>;

/** Lines 0-10-30 along x, then up 20: cumulative ends 10, 30, 50. */
CFlatPath ThreeLines()
    {
    CFlatPath path;
    path.AppendLine(LineFP(PointD(0, 0), PointD(10, 0)));
    path.AppendLine(LineFP(PointD(10, 0), PointD(30, 0)));
    path.AppendLine(LineFP(PointD(30, 0), PointD(30, 20)));
    return path;
    }

// Returns the contour's points in order and records a test failure for any point that is not
// on-curve, so a whole sub-path can be compared with one vector.
std::vector<Point> Points(const Contour& contour)
    {
    std::vector<Point> points;
    for (const OutlinePoint& p : contour.PointVector())
        {
        EXPECT_EQ(p.type, PointType::KOnCurve);
        points.push_back(p.ToPoint());
        }
    return points;
    }

} // namespace

TEST(CFlatPath, PointAtDistance)
    {
    const CFlatPath path = ThreeLines();
    EXPECT_EQ(path.Length(), 50);
    struct Case { double distance; PointD want; };
    // Distances are clamped to the path: anything below 0 gives the start and anything past 50
    // gives the end. For 45, the third line starts at 30, so the point is 15 up it, at (30, 15).
    const Case cases[] =
        {
        { -5, { 0, 0 } }, { 0, { 0, 0 } }, { 4, { 4, 0 } }, { 10, { 10, 0 } }, { 12.5, { 12.5, 0 } },
        { 30, { 30, 0 } }, { 45, { 30, 15 } }, { 50, { 30, 20 } }, { 51, { 30, 20 } }, { 1e9, { 30, 20 } },
        };
    for (const Case& c : cases)
        EXPECT_EQ(path.Point(c.distance), c.want) << c.distance;
    // A path with no lines answers the origin for any distance.
    EXPECT_EQ(CFlatPath().Point(3), PointD(0, 0));
    }

TEST(CFlatPath, SubPath)
    {
    const CFlatPath path = ThreeLines();
    // In 64ths of the path's unit.
    struct Case { double start, length; std::vector<Point> want; };
    // For (5, 40) the sub-path runs from 5 to 45: 5 × 64 = 320, then the corners at 10 and 30 (640
    // and 1920), then 15 up the third line, 960. A start below 0 moves to 0 with the length kept,
    // so (-5, 10) and (-20, 10) both give 0 to 640.
    const Case cases[] =
        {
        { -5, 10, { { 0, 0 }, { 640, 0 } } },
        { 10, 0, { { 640, 0 }, { 640, 0 } } },
        { 5, 0, { { 320, 0 }, { 320, 0 } } },
        { 5, 40, { { 320, 0 }, { 640, 0 }, { 1920, 0 }, { 1920, 960 } } },
        { 0, 100, { { 0, 0 }, { 640, 0 }, { 1920, 0 }, { 1920, 1280 } } },
        { -20, 10, { { 0, 0 }, { 640, 0 } } },
        { 60, 10, {} },
        { 0, 0, {} },
        { -20, -5, {} },
        };
    for (const Case& c : cases)
        {
        const Contour sub = path.SubPath(c.start, c.length);
        EXPECT_FALSE(sub.Closed());
        EXPECT_EQ(Points(sub), c.want) << c.start << " " << c.length;
        }
    EXPECT_EQ(CFlatPath().SubPath(0, 10).Points(), 0u);
    }

TEST(CFlatPath, TangentPath)
    {
    const CFlatPath path = ThreeLines();
    struct Case { double distance, length; PointD start, end; };
    // Each tangent is one line of the given length, centred on the distance and lying along the
    // line there, extended past either end of the path when needed. For 80 with length 6 it runs
    // from 77 to 83 along the last line, y 47 to 53; for -3 with length 2 it runs back along the
    // first line to x = -4.
    const Case cases[] =
        {
        { 20, 4, { 18, 0 }, { 22, 0 } },
        { 10, 4, { 8, 0 }, { 12, 0 } },
        { 49, 6, { 30, 16 }, { 30, 22 } },     // beyond the last line's end, along it
        { 80, 6, { 30, 47 }, { 30, 53 } },
        { -3, 2, { -4, 0 }, { -2, 0 } },
        };
    for (const Case& c : cases)
        {
        const CFlatPath tangent = path.TangentPath(c.distance, c.length);
        ASSERT_EQ(tangent.Lines().size(), 1u);
        EXPECT_EQ(tangent.Lines()[0].start, c.start) << c.distance;
        EXPECT_EQ(tangent.Lines()[0].end, c.end) << c.distance;
        EXPECT_EQ(tangent.Length(), c.length);
        }
    EXPECT_TRUE(CFlatPath().TangentPath(1, 1).Lines().empty());
    }

TEST(CFlatPath, BuildsFromAPathInOutputUnits)
    {
    Outline outline;
    Contour& first = outline.AppendContour();
    first.AppendPoint(OutlinePoint(0, 0));
    first.AppendPoint(OutlinePoint(640, 0));
    // A second contour follows without a joining line.
    Contour& second = outline.AppendContour();
    second.AppendPoint(OutlinePoint(0, 640));
    second.AppendPoint(OutlinePoint(0, 1280));
    second.SetClosed(true);

    // Six fractional bits divide the 64ths by 64, so 640 becomes 10. The first contour gives one
    // line, and the closed second contour gives its own line plus a closing line back to (0, 10):
    // three lines with a total length of 30.
    CFlatPath path(outline, 6, 0.25, nullptr);
    ASSERT_EQ(path.Lines().size(), 3u);
    EXPECT_EQ(path.Lines()[0].start, PointD(0, 0));
    EXPECT_EQ(path.Lines()[0].end, PointD(10, 0));
    EXPECT_EQ(path.Lines()[1].start, PointD(0, 10));
    EXPECT_EQ(path.Lines()[2].end, PointD(0, 10));
    EXPECT_EQ(path.Length(), 30);

    // Set starts over; with no fractional bits the units stay as they are.
    path.Set(outline, 0, 0.25, nullptr);
    // Here each of the three lines is 640 units long, 1920 in all.
    EXPECT_EQ(path.Length(), 640 * 3);
    }

TEST(CFlatPath, FlattensCurvesWithinTheFlatness)
    {
    // (0,0), (50,100), (100,0) in 64ths, a quarter pixel: x(t) = 100 t, y(t) = 200 t (1 - t).
    Outline outline;
    Contour& curve = outline.AppendContour();
    curve.AppendPoint(OutlinePoint(0, 0));
    curve.AppendPoint(OutlinePoint(50, 100, PointType::KQuadraticControl));
    curve.AppendPoint(OutlinePoint(100, 0));
    for (double flatness : { 0.25, 0.0 })
        {
        const CFlatPath path(outline, 6, flatness, nullptr);
        ASSERT_GT(path.Lines().size(), 2u);
        EXPECT_EQ(path.Lines().front().start, PointD(0, 0));
        EXPECT_EQ(path.Lines().back().end, PointD(100.0 / 64, 0));
        for (const LineFP& line : path.Lines())
            {
            // Since x(t) = 100 t in 64ths, a pixel x maps back to t = 64 x / 100.
            const double t0 = line.start.x * 64 / 100;
            const double t1 = line.end.x * 64 / 100;
            EXPECT_NEAR(line.end.y * 64, 200 * t1 * (1 - t1), 1e-9);
            // A parabola strays furthest from its chord at the middle parameter, by half the control
            // point's distance, which the flatness bounds.
            const double t = (t0 + t1) / 2;
            const PointD middle(100 * t / 64, 200 * t * (1 - t) / 64);
            const PointD chord = line.end - line.start;
            // The cross product of the offset and the chord, divided by the chord's length, is the
            // perpendicular distance of the curve's middle point from the line.
            const double sag = std::fabs((middle.x - line.start.x) * chord.y - (middle.y - line.start.y) * chord.x) / std::hypot(chord.x, chord.y);
            // For flatness 0 the bound uses a floor of 0.001 / 64 in place of zero.
            EXPECT_LE(sag, std::max(flatness, 0.001 / 64) / 2 + 1e-12);
            }
        }
    // A flatness of 0 is floored: the curve is split finely but finitely.
    EXPECT_LT(CFlatPath(outline, 6, 0, nullptr).Lines().size(), 4096u);
    }

TEST(CFlatPath, ClipsToTheRectangle)
    {
    Outline outline;
    Contour& line = outline.AppendContour();
    line.AppendPoint(OutlinePoint(-640, 640));
    line.AppendPoint(OutlinePoint(1280, 640));
    const Rect clip(0, 0, 640, 1280);
    // In pixels the line runs from x = -10 to 20 at y = 10, and the clip spans x 0 to 10, so only
    // the piece from (0, 10) to (10, 10) is left.
    const CFlatPath clipped(outline, 6, 0.25, &clip);
    ASSERT_EQ(clipped.Lines().size(), 1u);
    EXPECT_EQ(clipped.Lines()[0].start, PointD(0, 10));
    EXPECT_EQ(clipped.Lines()[0].end, PointD(10, 10));

    const Rect largest = Rect::Largest();
    // The largest rectangle cuts nothing, leaving the whole 30-pixel line.
    EXPECT_EQ(CFlatPath(outline, 6, 0.25, &largest).Length(), 30);
    }
