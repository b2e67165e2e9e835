#include "geometry/envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "geometry/path.h"
#include "geometry/pen.h"
#include "geometry/shapes.h"
#include "geometry/traverse.h"

using namespace HalvorineCore;

namespace {

using PointD = Point2<double>;

/** Points of a contour; a type of its own so that failures print them. */
struct Points: std::vector<OutlinePoint>
    {
    using std::vector<OutlinePoint>::vector;
    };

void PrintTo(const Points& points, std::ostream* out)
    {
    for (const OutlinePoint& p: points)
        {
        *out << " (" << p.x << ',' << p.y;
        if (p.type != PointType::KOnCurve)
            *out << (p.type == PointType::KQuadraticControl ? " q" : " c");
        *out << ')';
        }
    }

constexpr PointType KOn = PointType::KOnCurve;
constexpr PointType KQuad = PointType::KQuadraticControl;
constexpr PointType KCubic = PointType::KCubicControl;

OutlinePoint P(int32_t x, int32_t y) { return OutlinePoint(x, y, KOn); }
OutlinePoint Q(int32_t x, int32_t y) { return OutlinePoint(x, y, KQuad); }
OutlinePoint K(int32_t x, int32_t y) { return OutlinePoint(x, y, KCubic); }

CircularPen Pen(double width, int cap, int join = 0, double miterLimit = 2)
    {
    CircularPen pen;
    pen.width = width;
    pen.lineCap = cap;
    pen.lineJoin = join;
    pen.miterLimit = miterLimit;
    return pen;
    }

Contour MakeContour(const Points& points, bool closed)
    {
    Contour contour(closed);
    for (const OutlinePoint& p: points)
        contour.AppendPointEvenIfSame(p);
    return contour;
    }

Points PointsOf(const ContourView& view)
    {
    Points points;
    for (unsigned i = 0; i < view.Points(); i++)
        points.push_back(view.Point(i));
    return points;
    }

Points OnCurvePointsOf(const ContourView& view)
    {
    Points points;
    for (unsigned i = 0; i < view.Points(); i++)
        if (view.Point(i).type == KOn)
            points.push_back(view.Point(i));
    return points;
    }

size_t CountType(const ContourView& view, PointType type)
    {
    size_t count = 0;
    for (unsigned i = 0; i < view.Points(); i++)
        count += view.Point(i).type == type;
    return count;
    }

/** The envelope of one contour. */
Points Stroke(const Points& points, bool closed, const CircularPen& pen)
    {
    CEnvelope envelope;
    envelope.Create(MakeContour(points, closed), pen, nullptr);
    EXPECT_EQ(envelope.Contours(), 1u);
    if (envelope.Contours() != 1)
        return {};
    EXPECT_TRUE(envelope.ContourByIndex(0).Closed());
    return PointsOf(envelope.ContourByIndex(0));
    }

// Flattened envelopes, and the two oracles: distance from the centre line and non-zero winding.

class Flattener: public TFlattenTraverser
    {
    public:
    Flattener(): TFlattenTraverser(1) { }
    void FlatMoveTo(const PointD& p) override { polygons.emplace_back(1, p); }
    void FlatLineTo(const PointD& p) override { polygons.back().push_back(p); }
    std::vector<std::vector<PointD>> polygons;
    };

std::vector<std::vector<PointD>> Flatten(const MPath& path)
    {
    Flattener flattener;
    for (unsigned i = 0; i < path.Contours(); i++)
        path.ContourByIndex(i).Traverse(flattener, nullptr);
    return flattener.polygons;
    }

/** The winding number of p about closed polygons. */
int Winding(const std::vector<std::vector<PointD>>& polygons, const PointD& p)
    {
    int winding = 0;
    for (const std::vector<PointD>& polygon: polygons)
        for (size_t i = 0; i < polygon.size(); i++)
            {
            const PointD& a = polygon[i];
            const PointD& b = polygon[(i + 1) % polygon.size()];
            const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            if (a.y <= p.y && b.y > p.y && side > 0)
                winding++;
            else if (a.y > p.y && b.y <= p.y && side < 0)
                winding--;
            }
    return winding;
    }

double DistanceToPolyline(const std::vector<PointD>& line, const PointD& p)
    {
    double best = INFINITY;
    for (size_t i = 0; i + 1 < line.size(); i++)
        best = std::min(best, DistanceSquaredFromLineSegmentToPoint(line[i].x, line[i].y, line[i + 1].x, line[i + 1].y, p.x, p.y));
    if (line.size() == 1)
        best = (p.x - line[0].x) * (p.x - line[0].x) + (p.y - line[0].y) * (p.y - line[0].y);
    return std::sqrt(best);
    }

int CornerTolerance(double width)
    {
    return width > 8 ? 127 : int(std::lround(64 * width)) / 4 - 1;
    }

// The pen of 2 pixels has a half-width of 64 units.

TEST(EnvelopeTest, HorizontalLineCaps)
    {
    const Points line { P(0, 0), P(640, 0) };
    EXPECT_EQ(Stroke(line, false, Pen(2, 0)), (Points { P(0, 64), P(640, 64), P(640, -64), P(0, -64), P(0, 64) }));
    EXPECT_EQ(Stroke(line, false, Pen(2, 2)), (Points { P(-64, 64), P(704, 64), P(704, -64), P(-64, -64), P(-64, 64) }));

    // Round caps: half circles of two cubic pieces each around the ends.
    const Points round = Stroke(line, false, Pen(2, 1));
    ASSERT_EQ(round.size(), 15u);
    EXPECT_EQ(OnCurvePointsOf(ContourView(round.data(), 15, true)),
              (Points { P(0, 64), P(640, 64), P(704, 0), P(640, -64), P(0, -64), P(-64, 0), P(0, 64) }));
    // Each control point lies a handle of about 35 units off a radius of 64.
    for (const size_t i: { 2, 3, 5, 6, 9, 10, 12, 13 })
        {
        EXPECT_EQ(round[i].type, KCubic) << i;
        EXPECT_NEAR(std::hypot(round[i].x - (i < 8 ? 640 : 0), round[i].y), std::hypot(64, 35), 1.5) << i;
        }

    // A vertical line downwards: side A lies toward (-dy, dx).
    EXPECT_EQ(Stroke({ P(0, 0), P(0, -640) }, false, Pen(2, 0)),
              (Points { P(64, 0), P(64, -640), P(-64, -640), P(-64, 0), P(64, 0) }));
    }

TEST(EnvelopeTest, ClosedSquareGivesOuterAndInnerEdges)
    {
    CEnvelope envelope;
    const Contour square = MakeContour({ P(0, 0), P(640, 0), P(640, 640), P(0, 640) }, true);
    envelope.Create(square, Pen(2, 0, 2, 2), nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    const ContourView inner = envelope.ContourByIndex(0);
    const ContourView outer = envelope.ContourByIndex(1);
    EXPECT_TRUE(inner.Closed());
    EXPECT_TRUE(outer.Closed());
    // The inner corners are the crossings of the offset lines; the closing join puts the last
    // corner in place of the first point.
    EXPECT_EQ(PointsOf(inner), (Points { P(64, 64), P(576, 64), P(576, 576), P(64, 576), P(64, 64) }));
    // A miter point follows the previous line's end and leads straight to the current line's end.
    EXPECT_EQ(PointsOf(outer), (Points { P(-64, -64), P(-64, 0), P(-64, 704), P(0, 704), P(704, 704),
                                         P(704, 640), P(704, -64), P(640, -64), P(-64, -64) }));
    EXPECT_DOUBLE_EQ(std::abs(inner.Area()), 512.0 * 512);
    EXPECT_DOUBLE_EQ(std::abs(outer.Area()), 768.0 * 768);
    EXPECT_LT(inner.Area() * outer.Area(), 0);

    // With round joins the outer corners are arcs; the sides still close on themselves.
    envelope.Create(square, Pen(2, 0, 0), nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(0)), (Points { P(64, 64), P(576, 64), P(576, 576), P(64, 576), P(64, 64) }));
    const Points ring = PointsOf(envelope.ContourByIndex(1));
    EXPECT_EQ(ring.front(), ring.back());
    EXPECT_EQ(CountType(envelope.ContourByIndex(1), KCubic), 8u);
    }

TEST(EnvelopeTest, RightAngleJoins)
    {
    // Left turn at (640, 0): side A is the inner side, side B the outer one. Both segments are
    // longer than the pen is wide, so the inner corner is the crossing of the offset lines.
    const Points turn { P(0, 0), P(640, 0), P(640, 640) };
    EXPECT_EQ(Stroke(turn, false, Pen(2, 0, 2, 2)),
              (Points { P(0, 64), P(576, 64), P(576, 640), P(704, 640), P(704, -64), P(640, -64), P(0, -64), P(0, 64) }));
    // Miter limit 1: the miter is cut by the line 64 units from the vertex, through (685, -45)
    // across the bisector.
    EXPECT_EQ(Stroke(turn, false, Pen(2, 0, 2, 1)),
              (Points { P(0, 64), P(576, 64), P(576, 640), P(704, 640), P(704, -26), P(666, -64), P(0, -64), P(0, 64) }));
    // A bevel join is drawn as a miter.
    EXPECT_EQ(Stroke(turn, false, Pen(2, 0, 1, 2)), Stroke(turn, false, Pen(2, 0, 2, 2)));

    // Round join: a quarter circle around the vertex from (640, -64) to (704, 0), its start repeated.
    CEnvelope envelope;
    envelope.CreateSides(MakeContour(turn, false).ContourByIndex(0), 2, nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(0)), (Points { P(0, 64), P(576, 64), P(576, 640) }));
    const Points outer = PointsOf(envelope.ContourByIndex(1));
    ASSERT_EQ(outer.size(), 7u);
    EXPECT_EQ(outer[0], P(704, 640));
    EXPECT_EQ(outer[1], P(704, 0));
    EXPECT_EQ(outer[2].type, KCubic);
    EXPECT_EQ(outer[3].type, KCubic);
    EXPECT_EQ(outer[4], P(640, -64));
    EXPECT_EQ(outer[5], P(640, -64));
    EXPECT_EQ(outer[6], P(0, -64));
    // The handles of a quarter circle of radius 64 are about 35 long.
    EXPECT_NEAR(outer[2].y, -35, 1);
    EXPECT_EQ(outer[2].x, 704);
    EXPECT_NEAR(outer[3].x, 675, 1);
    EXPECT_EQ(outer[3].y, -64);

    // A right turn mirrors it: side B is now the inner side.
    EXPECT_EQ(Stroke({ P(0, 0), P(640, 0), P(640, -640) }, false, Pen(2, 0, 2, 2)),
              (Points { P(0, 64), P(640, 64), P(704, 64), P(704, -640), P(576, -640), P(576, -64), P(0, -64), P(0, 64) }));
    }

TEST(EnvelopeTest, InnerCornersOfShortSegments)
    {
    struct Case { Points line; Points sideA; };
    const Case cases[] =
        {
        // The crossing lies beyond the previous line: the side runs on through the vertex to the
        // current line's start.
        { { P(0, 0), P(40, 0), P(40, 640) }, { P(0, 64), P(40, 64), P(40, 0), P(-24, 0), P(-24, 640) } },
        // The crossing lies on the previous line but beyond the short current line: likewise.
        { { P(0, 0), P(640, 0), P(640, 40) }, { P(0, 64), P(640, 64), P(640, 0), P(576, 0), P(576, 40) } },
        // Both segments long: the crossing replaces the previous line's end.
        { { P(0, 0), P(640, 0), P(640, 640) }, { P(0, 64), P(576, 64), P(576, 640) } },
        };
    for (const Case& c: cases)
        {
        CEnvelope envelope;
        envelope.CreateSides(MakeContour(c.line, false).ContourByIndex(0), 2, nullptr);
        ASSERT_EQ(envelope.Contours(), 2u);
        EXPECT_EQ(PointsOf(envelope.ContourByIndex(0)), c.sideA) << c.line[1].x << ',' << c.line[2].y;
        }
    }

TEST(EnvelopeTest, TurningBackGetsOuterCornersOnBothSides)
    {
    const Points back { P(0, 0), P(640, 0), P(0, 0) };
    // Miter join: the offset lines are parallel, so each side gets a bevel.
    EXPECT_EQ(Stroke(back, false, Pen(2, 0, 2)),
              (Points { P(0, 64), P(640, 64), P(640, 64), P(640, -64), P(0, -64),
                        P(0, 64), P(640, 64), P(640, -64), P(640, -64), P(0, -64), P(0, 64) }));

    // Round join: an arc on each side, and the point just beyond the turn is covered.
    CEnvelope envelope;
    envelope.CreateSides(MakeContour(back, false).ContourByIndex(0), 2, nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    EXPECT_EQ(CountType(envelope.ContourByIndex(0), KCubic), 4u);
    EXPECT_EQ(CountType(envelope.ContourByIndex(1), KCubic), 4u);
    envelope.Create(MakeContour(back, false), Pen(2, 0, 0), nullptr);
    const auto polygons = Flatten(envelope);
    EXPECT_NE(Winding(polygons, PointD(690, 0)), 0);
    EXPECT_NE(Winding(polygons, PointD(320, 30)), 0);
    EXPECT_EQ(Winding(polygons, PointD(710, 0)), 0);
    EXPECT_EQ(Winding(polygons, PointD(-10, 0)), 0);
    }

TEST(EnvelopeTest, DegenerateInputs)
    {
    CEnvelope envelope;
    // Repeated points add nothing.
    EXPECT_EQ(Stroke({ P(0, 0), P(0, 0), P(640, 0), P(640, 0) }, false, Pen(2, 0)), Stroke({ P(0, 0), P(640, 0) }, false, Pen(2, 0)));
    EXPECT_EQ(Stroke({ P(0, 0), P(640, 0), P(640, 0), P(640, 640) }, false, Pen(2, 0, 2)),
              Stroke({ P(0, 0), P(640, 0), P(640, 640) }, false, Pen(2, 0, 2)));

    // Coinciding points leave one empty contour, for lines and for closed contours.
    for (const bool closed: { false, true })
        {
        envelope.Create(MakeContour({ P(5, 5), P(5, 5), P(5, 5) }, closed), Pen(2, 1), nullptr);
        ASSERT_EQ(envelope.Contours(), 1u) << closed;
        EXPECT_EQ(envelope.ContourByIndex(0).Points(), 0u);
        }

    // An open contour of one point and a closed one of two are skipped.
    Outline outline;
    outline.AppendContour().AppendPoint(P(0, 0));
    Contour& pair = outline.AppendContour();
    pair.AppendPoint(P(0, 0));
    pair.AppendPoint(P(640, 0));
    pair.SetClosed(true);
    envelope.Create(outline, Pen(2, 1), nullptr);
    EXPECT_EQ(envelope.Contours(), 0u);
    envelope.Create(Outline(), Pen(2, 1), nullptr);
    EXPECT_EQ(envelope.Contours(), 0u);

    // A zero-width pen collapses both sides onto the line.
    EXPECT_EQ(Stroke({ P(0, 0), P(640, 0) }, false, Pen(0, 1)), (Points { P(0, 0), P(640, 0), P(0, 0) }));
    }

TEST(EnvelopeTest, ExtremeValuesStaySafe)
    {
    // Coordinates at the ends of the 32-bit range and absurd pens: points saturate, nothing
    // overflows (the sanitizers watch).
    const Points paths[] =
        {
        { P(INT32_MIN, INT32_MIN), P(INT32_MAX, INT32_MAX), P(INT32_MIN, INT32_MAX), P(INT32_MAX, INT32_MIN) },
        { P(INT32_MIN, 0), K(INT32_MAX, INT32_MAX), K(INT32_MAX, INT32_MIN), P(INT32_MIN, 1), Q(0, INT32_MAX), P(5, 5) },
        { P(0, 0), P(1, 0), P(0, 0), P(0, 1), Q(1, 1), P(1, 1) },
        };
    const double widths[] = { 0, 1e-9, 3, 1e7, 1e30, -4, NAN, INFINITY };
    for (const Points& path: paths)
        for (const double width: widths)
            for (int kind = 0; kind < 6; kind++)
                {
                CEnvelope envelope;
                envelope.Create(MakeContour(path, kind % 2 == 1), Pen(width, kind % 3, kind / 3 ? 2 : 0, kind), nullptr);
                EXPECT_LE(envelope.Contours(), 2u);
                envelope.CreateSides(MakeContour(path, kind % 2 == 1).ContourByIndex(0), width, nullptr);
                EXPECT_LE(envelope.Contours(), 2u);
                }
    }

TEST(EnvelopeTest, CornerTolerance)
    {
    struct Case { double width; Points line; bool corner; };
    const Case cases[] =
        {
        // 2 pixels: tolerance 31. The sides of a gentle bend are 2 units apart.
        { 2, { P(0, 0), P(640, 0), P(1280, 20) }, false },
        { 2, { P(0, 0), P(640, 0), P(1280, 640) }, true },
        // 10 pixels: the tolerance stays 127. The sides differ by 140 and by 114 in x.
        { 10, { P(0, 0), P(640, 0), P(1540, 437) }, true },
        { 10, { P(0, 0), P(640, 0), P(1640, 380) }, false },
        // 0.05 pixels: tolerance -1, so even sides one unit apart get corners.
        { 0.05, { P(0, 0), P(6400, 0), P(12800, 3200) }, true },
        };
    for (const Case& c: cases)
        {
        CEnvelope envelope;
        envelope.CreateSides(MakeContour(c.line, false).ContourByIndex(0), c.width, nullptr);
        ASSERT_EQ(envelope.Contours(), 2u);
        const size_t points = envelope.ContourByIndex(0).Points() + envelope.ContourByIndex(1).Points();
        EXPECT_EQ(points > 6, c.corner) << c.width << ' ' << c.line[2].x << ' ' << points;
        }
    }

TEST(EnvelopeTest, QuadraticCurves)
    {
    // A quadratic turning by 45 degrees is offset in one piece: each side's control point is the
    // crossing of its two offset legs.
    CEnvelope envelope;
    envelope.CreateSides(MakeContour({ P(0, 0), Q(640, 0), P(1280, 640) }, false).ContourByIndex(0), 2, nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(0)), (Points { P(0, 64), Q(614, 64), P(1235, 685) }));
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(1)), (Points { P(1325, 595), Q(666, -64), P(0, -64) }));

    // One turning by 135 degrees is halved first.
    envelope.CreateSides(MakeContour({ P(0, 0), Q(640, 0), P(0, 640) }, false).ContourByIndex(0), 2, nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    EXPECT_GE(CountType(envelope.ContourByIndex(0), KQuad), 2u);
    EXPECT_GE(CountType(envelope.ContourByIndex(1), KQuad), 2u);
    EXPECT_EQ(CountType(envelope.ContourByIndex(0), KCubic) + CountType(envelope.ContourByIndex(1), KCubic), 0u);
    }

TEST(EnvelopeTest, CubicCurves)
    {
    // A gentle cubic: one piece, two control points per side, ends offset along the end legs.
    CEnvelope envelope;
    envelope.CreateSides(MakeContour({ P(0, 0), K(640, 0), K(1280, 0), P(1920, 640) }, false).ContourByIndex(0), 2, nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    const Points a = PointsOf(envelope.ContourByIndex(0));
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], P(0, 64));
    EXPECT_EQ(a[1], K(640, 64));
    EXPECT_EQ(a[2], K(1254, 64));
    EXPECT_EQ(a[3], P(1875, 685));

    // A control point on the start: the start is offset across the next leg, not left on the line.
    envelope.CreateSides(MakeContour({ P(0, 0), K(0, 0), K(1280, 0), P(1920, 640) }, false).ContourByIndex(0), 2, nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(0)), (Points { P(0, 64), K(0, 64), K(1254, 64), P(1875, 685) }));
    // And on the end.
    envelope.CreateSides(MakeContour({ P(0, 0), K(640, 0), K(1920, 640), P(1920, 640) }, false).ContourByIndex(0), 2, nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(0)), (Points { P(0, 64), K(625, 64), K(1891, 697), P(1891, 697) }));

    // A curve of coinciding points adds nothing.
    EXPECT_EQ(Stroke({ P(0, 0), P(640, 0), K(640, 0), K(640, 0), P(640, 0) }, false, Pen(2, 0)),
              Stroke({ P(0, 0), P(640, 0) }, false, Pen(2, 0)));
    }

TEST(EnvelopeTest, CircleGivesTwoConcentricRings)
    {
    // A circle of radius 20 pixels with a 4-pixel pen: rings of radius 22 and 18 pixels.
    const Point centre(6400, 6400);
    const Contour circle = Circle(centre, 20);
    CEnvelope envelope;
    envelope.Create(circle, Pen(4, 1), nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    const auto polygons = Flatten(envelope);
    ASSERT_EQ(polygons.size(), 2u);
    double radii[2];
    for (int i = 0; i < 2; i++)
        {
        double low = INFINITY;
        double high = 0;
        for (const PointD& p: polygons[i])
            {
            const double r = std::hypot(p.x - centre.x, p.y - centre.y);
            low = std::min(low, r);
            high = std::max(high, r);
            }
        // The offset control polygons of quarter circles bulge by a few percent of the half-width.
        EXPECT_LT(high - low, 0.1 * 128) << i;
        radii[i] = (low + high) / 2;
        }
    EXPECT_NEAR(std::min(radii[0], radii[1]), 18 * 64, 0.05 * 128);
    EXPECT_NEAR(std::max(radii[0], radii[1]), 22 * 64, 0.05 * 128);
    EXPECT_NE(Winding(polygons, PointD(centre.x + 20 * 64, centre.y)), 0);
    EXPECT_EQ(Winding(polygons, PointD(centre.x, centre.y)), 0);
    }

TEST(EnvelopeTest, ClippedLineKeepsOneContour)
    {
    // The line leaves the clip at y = 500 and comes back: two pieces in one pair of sides, with
    // square caps at the very start and the very end only.
    const Contour line = MakeContour({ P(0, 0), P(1000, 0), P(1000, 1000), P(2000, 1000), P(2000, 0), P(3000, 0) }, false);
    const Rect clip(-1000, -1000, 4000, 500);
    CEnvelope envelope;
    envelope.Create(line, Pen(2, 2, 2), &clip);
    ASSERT_EQ(envelope.Contours(), 1u);
    EXPECT_TRUE(envelope.ContourByIndex(0).Closed());
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(0)),
              (Points { P(-64, 64), P(936, 64), P(936, 500), P(2064, 500), P(2064, 64), P(3064, 64),
                        P(3064, -64), P(1936, -64), P(1936, 0), P(1936, 500), P(1064, 500), P(1064, -64),
                        P(1000, -64), P(-64, -64), P(-64, 64) }));

    // The largest rectangle is no clip.
    envelope.Create(line, Pen(2, 2, 2), nullptr);
    const Points unclipped = PointsOf(envelope.ContourByIndex(0));
    const Rect largest = Rect::Largest();
    envelope.Create(line, Pen(2, 2, 2), &largest);
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(0)), unclipped);
    }

TEST(EnvelopeTest, CreateSides)
    {
    CEnvelope envelope;
    envelope.CreateSides(MakeContour({ P(0, 0), P(640, 0) }, false).ContourByIndex(0), 2, nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    EXPECT_FALSE(envelope.ContourByIndex(0).Closed());
    EXPECT_FALSE(envelope.ContourByIndex(1).Closed());
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(0)), (Points { P(0, 64), P(640, 64) }));
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(1)), (Points { P(640, -64), P(0, -64) }));

    // A closed contour gives two closed sides; points given as plain Points work alike.
    const Point square[4] = { Point(0, 0), Point(640, 0), Point(640, 640), Point(0, 640) };
    envelope.CreateSides(ContourView(square, 4, true), 2, nullptr);
    ASSERT_EQ(envelope.Contours(), 2u);
    EXPECT_TRUE(envelope.ContourByIndex(0).Closed());
    EXPECT_TRUE(envelope.ContourByIndex(1).Closed());
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(0)), (Points { P(64, 64), P(576, 64), P(576, 576), P(64, 576), P(64, 64) }));

    // Too few points: nothing.
    envelope.CreateSides(MakeContour({ P(0, 0) }, false).ContourByIndex(0), 2, nullptr);
    EXPECT_EQ(envelope.Contours(), 0u);
    }

TEST(EnvelopeTest, ReuseReplacesTheResult)
    {
    CEnvelope envelope;
    Outline many;
    for (int i = 0; i < 1500; i++)
        {
        Contour& c = many.AppendContour();
        c.AppendPoint(P(0, 100 * i));
        for (int j = 1; j < 20; j++)
            c.AppendPoint(P(640 * j, 100 * i + (j % 2) * 300));
        }
    envelope.Create(many, Pen(3, 1, 0), nullptr);
    EXPECT_EQ(envelope.Contours(), 1500u);
    const Points line { P(0, 0), P(640, 0) };
    envelope.Create(MakeContour(line, false), Pen(2, 0), nullptr);
    ASSERT_EQ(envelope.Contours(), 1u);
    EXPECT_EQ(PointsOf(envelope.ContourByIndex(0)), (Points { P(0, 64), P(640, 64), P(640, -64), P(0, -64), P(0, 64) }));
    }

TEST(CFastPathTest, ContoursInOneBuffer)
    {
    CFastPath path;
    EXPECT_EQ(path.Contours(), 0u);
    EXPECT_EQ(path.Points(), 0u);
    EXPECT_EQ(path.OutlinePointData(), nullptr);
    path.AppendPoint(P(1, 1));
    path.SetClosed(true);
    EXPECT_EQ(path.Contours(), 0u);

    path.BeginContour(true);
    path.AppendPoint(P(1, 2));
    path.AppendPoint(P(1, 2));
    path.BeginContour(false);
    path.AppendPoint(P(3, 4));
    // Shape builders grow the last contour through SetSize and OutlinePointData.
    path.AppendCircularArc(Point(0, 0), Point(640, 0), Point(0, 640), EllipseAngleType::KShorterArc, false);
    EXPECT_EQ(path.Contours(), 2u);
    EXPECT_EQ(PointsOf(path.ContourByIndex(0)), (Points { P(1, 2), P(1, 2) }));
    EXPECT_TRUE(path.ContourByIndex(0).Closed());
    const Points second = PointsOf(path.ContourByIndex(1));
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[3], P(0, 640));
    EXPECT_FALSE(path.Closed());
    EXPECT_EQ(path.Points(), 4u);
    EXPECT_EQ(path.Point(0), P(3, 4));
    EXPECT_EQ(path.OutlinePointData()[0], P(3, 4));
    EXPECT_EQ(path.PointData(), nullptr);
    EXPECT_TRUE(path.MayHaveCurves());

    path.SetPoint(0, P(5, 6));
    path.ReduceSizeTo(1);
    path.AppendPoint(P(7, 8));
    EXPECT_EQ(PointsOf(path.ContourByIndex(1)), (Points { P(5, 6), P(7, 8) }));

    // Cleared, it reuses its places: nothing of the old contours shows.
    path.Clear();
    EXPECT_EQ(path.Contours(), 0u);
    path.BeginContour(false);
    path.AppendPoint(P(9, 9));
    ASSERT_EQ(path.Contours(), 1u);
    EXPECT_EQ(PointsOf(path.ContourByIndex(0)), (Points { P(9, 9) }));
    path.SetSize(3);
    EXPECT_EQ(path.Points(), 3u);
    path.SetSize(50000);
    EXPECT_EQ(path.Point(49999), OutlinePoint());
    }

// Property tests: random polylines and curves against the distance from their centre lines.

struct RandomStroke
    {
    Contour contour;
    std::vector<PointD> centreLine;
    };

RandomStroke RandomPolyline(std::mt19937& random, bool closed)
    {
    std::uniform_int_distribution<int> count(2, 8);
    std::uniform_int_distribution<int> coordinate(-2000, 2000);
    RandomStroke stroke { Contour(closed), {} };
    const int n = count(random) + (closed ? 1 : 0);
    for (int i = 0; i < n; i++)
        {
        const OutlinePoint p(coordinate(random), coordinate(random));
        stroke.contour.AppendPointEvenIfSame(p);
        stroke.centreLine.emplace_back(p.x, p.y);
        }
    if (closed)
        stroke.centreLine.push_back(stroke.centreLine.front());
    return stroke;
    }

/** Points inside the stroke by at least margin: along each segment, across it within half the width less margin. */
void ExpectCovered(const std::vector<std::vector<PointD>>& polygons, const std::vector<PointD>& line, double halfWidth,
                   double margin, bool coverEnds, int samplesPerSegment, std::mt19937& random, const char* what)
    {
    std::uniform_real_distribution<double> unit(0, 1);
    for (size_t i = 0; i + 1 < line.size(); i++)
        {
        const PointD a = line[i];
        const PointD b = line[i + 1];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length == 0)
            continue;
        const PointD along = (b - a) * (1 / length);
        const PointD across(-along.y, along.x);
        for (int k = 0; k < samplesPerSegment; k++)
            {
            const double t = unit(random) * length;
            // Without caps the line's ends are on the edge: stay a margin away from them.
            if (!coverEnds && ((i == 0 && t < margin) || (i + 2 == line.size() && t > length - margin)))
                continue;
            const double s = (2 * unit(random) - 1) * std::max(0.0, halfWidth - margin);
            const PointD p = a + along * t + across * s;
            EXPECT_NE(Winding(polygons, p), 0) << what << " segment " << i << " point " << p.x << ',' << p.y;
            }
        }
    }

TEST(EnvelopePropertyTest, PolylinesStayWithinTheirPen)
    {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> widths(0.5, 12);
    for (int trial = 0; trial < 600; trial++)
        {
        const bool closed = trial % 4 == 3;
        const RandomStroke stroke = RandomPolyline(random, closed);
        const CircularPen pen = Pen(widths(random), trial % 3, (trial / 3) % 2 ? 2 : 0, 1 + trial % 5);
        const double halfWidth = 32 * pen.width;
        CEnvelope envelope;
        envelope.Create(stroke.contour, pen, nullptr);
        const auto polygons = Flatten(envelope);

        // Every point of the outline within the pen's reach: half the width, times the corner
        // or cap allowance of square caps and cut miters; 2 units for rounding.
        double reach = halfWidth;
        if (pen.lineJoin != 0)
            reach = std::max(reach, halfWidth * std::sqrt(pen.miterLimit * pen.miterLimit + 1));
        if (pen.lineCap == 2 && !closed)
            reach = std::max(reach, halfWidth * std::sqrt(2.0));
        for (const auto& polygon: polygons)
            for (const PointD& p: polygon)
                ASSERT_LE(DistanceToPolyline(stroke.centreLine, p), reach + 2) << "trial " << trial << " at " << p.x << ',' << p.y;

        // Every point well inside the pen's sweep is filled under the non-zero rule.
        const double margin = std::max(CornerTolerance(pen.width), 0) + 3;
        ExpectCovered(polygons, stroke.centreLine, halfWidth, margin, closed || pen.lineCap != 0, 40, random, "polyline");
        if (HasFailure())
            FAIL() << "trial " << trial << " width " << pen.width << " cap " << pen.lineCap << " join " << pen.lineJoin
                   << " miter limit " << pen.miterLimit << ":" << testing::PrintToString(PointsOf(stroke.contour.ContourByIndex(0)));
        }
    }

/** The smallest radius of curvature of a quadratic or cubic, sampled along it; 0 at a cusp. */
double SmallestRadius(const Contour& curve)
    {
    std::vector<PointD> q;
    for (unsigned i = 0; i < curve.Points(); i++)
        q.emplace_back(curve.Point(i).x, curve.Point(i).y);
    if (q.size() == 3)
        q = { q[0], q[0] + (q[1] - q[0]) * (2.0 / 3), q[2] + (q[1] - q[2]) * (2.0 / 3), q[2] };
    double smallest = INFINITY;
    for (int k = 0; k <= 1000; k++)
        {
        const double t = k / 1000.0;
        const double u = 1 - t;
        const PointD d1 = (q[1] - q[0]) * (3 * u * u) + (q[2] - q[1]) * (6 * u * t) + (q[3] - q[2]) * (3 * t * t);
        const PointD d2 = (q[2] - q[1] * 2 + q[0]) * (6 * u) + (q[3] - q[2] * 2 + q[1]) * (6 * t);
        const double speed = std::hypot(d1.x, d1.y);
        const double cross = std::fabs(d1.x * d2.y - d1.y * d2.x);
        if (cross > 0)
            smallest = std::min(smallest, speed * speed * speed / cross);
        else if (speed == 0)
            smallest = 0;
        }
    return smallest;
    }

TEST(EnvelopePropertyTest, CurvesStayNearTheirPen)
    {
    // Curves are offset through their control polygons in pieces whose polygons turn by up to 90
    // degrees at each control point, so a piece may turn by half a circle and more, and the offset
    // is an approximation. Random curves, loops and cusps included, keep their outlines within one
    // and a half half-widths; where a curve bends no tighter than a radius of two half-widths,
    // everything within half a half-width of it is covered.
    std::mt19937 random(77);
    std::uniform_int_distribution<int> coordinate(-3000, 3000);
    std::uniform_real_distribution<double> widths(1, 8);
    int gentle = 0;
    for (int trial = 0; trial < 400; trial++)
        {
        const bool cubic = trial % 2 == 0;
        Contour curve;
        curve.AppendPointEvenIfSame(P(coordinate(random), coordinate(random)));
        for (int i = 0; i < (cubic ? 2 : 1); i++)
            curve.AppendPointEvenIfSame(OutlinePoint(coordinate(random), coordinate(random), cubic ? KCubic : KQuad));
        curve.AppendPointEvenIfSame(P(coordinate(random), coordinate(random)));
        const CircularPen pen = Pen(widths(random), 1, 0);
        const double halfWidth = 32 * pen.width;

        CEnvelope envelope;
        envelope.Create(curve, pen, nullptr);
        const auto polygons = Flatten(envelope);
        const auto centre = Flatten(curve);
        ASSERT_EQ(centre.size(), 1u);
        for (const auto& polygon: polygons)
            for (const PointD& p: polygon)
                ASSERT_LE(DistanceToPolyline(centre[0], p), halfWidth * 1.5 + 3)
                    << "trial " << trial << " at " << p.x << ',' << p.y << ":" << testing::PrintToString(PointsOf(curve.ContourByIndex(0)));
        if (SmallestRadius(curve) >= 2 * halfWidth)
            {
            gentle++;
            ExpectCovered(polygons, centre[0], halfWidth, halfWidth / 2, true, 4, random, "curve");
            }
        if (HasFailure())
            FAIL() << "trial " << trial << " width " << pen.width << ":" << testing::PrintToString(PointsOf(curve.ContourByIndex(0)));
        }
    EXPECT_GT(gentle, 100);
    }

TEST(EnvelopePropertyTest, HardCornersAreCovered)
    {
    // Lines on which earlier ways of joining left parts of the stroke unfilled.
    struct Case { Points line; bool closed; CircularPen pen; };
    const Case cases[] =
        {
        // A sharp turn onto a segment shorter than the inner corner's cut.
        { { P(1876, 902), P(102, 1109), P(778, 1347) }, false, Pen(5.2428544107553412, 2, 2, 3) },
        { { P(670, -1998), P(931, 236), P(1048, 208) }, false, Pen(8.1777, 0, 0) },
        // A narrow triangle under a wide pen: its inner edge would turn inside out.
        { { P(-1579, -546), P(358, -594), P(-231, 125) }, true, Pen(11.548390864192452, 2, 2, 4) },
        // A thin pen turning almost straight back, its offsets rounded to just beyond opposite.
        { { P(-1248, -627), P(-126, 1649), P(1097, -738), P(-373, 1838) }, false, Pen(0.5264, 2, 0) },
        };
    std::mt19937 random(5);
    for (const Case& c: cases)
        {
        const Contour contour = MakeContour(c.line, c.closed);
        CEnvelope envelope;
        envelope.Create(contour, c.pen, nullptr);
        std::vector<PointD> line;
        for (const OutlinePoint& p: c.line)
            line.emplace_back(p.x, p.y);
        if (c.closed)
            line.push_back(line.front());
        const double margin = std::max(CornerTolerance(c.pen.width), 0) + 3;
        ExpectCovered(Flatten(envelope), line, 32 * c.pen.width, margin, c.closed || c.pen.lineCap != 0, 400, random, "line");
        if (HasFailure())
            FAIL() << testing::PrintToString(c.line);
        }
    }

TEST(EnvelopePropertyTest, CurvesWithoutSpikes)
    {
    // Curves whose pieces have legs within the corner tolerance pointing anywhere, or legs of
    // nearly one direction whose rounded offsets are a unit apart: the offset control points once
    // landed hundreds of pen widths away.
    struct Case { Points curve; double width; };
    const Case cases[] =
        {
        { { P(-2795, 185), Q(2176, 334), P(-2267, 202) }, 4.28 },
        { { P(-2820, -1228), K(935, -2916), K(2882, 1990), P(-95, -2633) }, 7.5956 },
        { { P(-2494, -2522), K(-998, -2219), K(-2898, -2951), P(358, -1908) }, 2.9625 },
        { { P(2208, -1622), K(-1013, 741), K(1526, 2647), P(-16, 1487) }, 6.258 },
        // A cusp, halfway along and, cut from the same cubic, off the halving points; with thin pens
        // nothing is within the corner tolerance.
        { { P(0, 0), K(6400, 6400), K(0, 6400), P(6400, 0) }, 0.05 },
        { { P(0, 0), K(6400, 6400), K(0, 6400), P(6400, 0) }, 4 },
        { { P(2995, 4032), K(3712, 5824), K(1920, 4480), P(6400, 0) }, 0.05 },
        { { P(2995, 4032), K(3712, 5824), K(1920, 4480), P(6400, 0) }, 4 },
        };
    for (const Case& c: cases)
        {
        const Contour curve = MakeContour(c.curve, false);
        CEnvelope envelope;
        envelope.Create(curve, Pen(c.width, 1, 0), nullptr);
        const auto centre = Flatten(curve);
        for (const auto& polygon: Flatten(envelope))
            for (const PointD& p: polygon)
                ASSERT_LE(DistanceToPolyline(centre[0], p), 32 * c.width * 1.5 + 3) << p.x << ',' << p.y << ':' << testing::PrintToString(c.curve);
        }
    }

} // namespace
