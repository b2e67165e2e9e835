#include "geometry/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/path.h"
#include "support/contours.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr double KPi = std::numbers::pi;

std::vector<PointType> TypesOf(const MContour& contour)
    {
    std::vector<PointType> types;
    for (unsigned i = 0; i < contour.Points(); i++)
        types.push_back(contour.Point(i).type);
    return types;
    }

/** The point at t on the cubic a, b, c, d. */
Point2<double> CubicAt(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c, const OutlinePoint& d, double t)
    {
    const double s = 1 - t;
    const double wa = s * s * s;
    const double wb = 3 * s * s * t;
    const double wc = 3 * s * t * t;
    const double wd = t * t * t;
    return Point2<double>(wa * a.x + wb * b.x + wc * c.x + wd * d.x, wa * a.y + wb * b.y + wc * c.y + wd * d.y);
    }

/**
For a contour of cubic pieces (on, control, control, on, ...), the largest distance of the curve
from the circle about (cx, cy) of radius r, sampled along every piece.
*/
double LargestRadialError(const std::vector<OutlinePoint>& p, double cx, double cy, double r)
    {
    double worst = 0;
    for (size_t i = 0; i + 3 < p.size(); i += 3)
        for (int step = 0; step <= 8; step++)
            {
            const Point2<double> q = CubicAt(p[i], p[i + 1], p[i + 2], p[i + 3], step / 8.0);
            worst = std::max(worst, std::fabs(std::hypot(q.x - cx, q.y - cy) - r));
            }
    return worst;
    }

const std::vector<PointType> KThirteenTypes = { KOn, KCubic, KCubic, KOn, KCubic, KCubic, KOn, KCubic, KCubic, KOn, KCubic, KCubic, KOn };

} // namespace

TEST(Shapes, CircleOfOnePixel)
    {
    const Contour circle = Circle(Point(0, 0), 1);
    const std::vector<OutlinePoint> expected =
        {
        { 0, -64, KOn }, { -35, -64, KCubic }, { -64, -35, KCubic }, { -64, 0, KOn }, { -64, 35, KCubic }, { -35, 64, KCubic },
        { 0, 64, KOn }, { 35, 64, KCubic }, { 64, 35, KCubic }, { 64, 0, KOn }, { 64, -35, KCubic }, { 35, -64, KCubic },
        { 0, -64, KOn }
        };
    EXPECT_EQ(PointsOf(circle), expected);
    EXPECT_TRUE(circle.Closed());

    // Off the origin: the handle 0.5519150244935106 * 640 = 353.23.
    const Contour moved = Circle(Point(-100, 50), 10);
    EXPECT_EQ(moved.Point(0), OutlinePoint(-100, -590, KOn));
    EXPECT_EQ(moved.Point(1), OutlinePoint(-453, -590, KCubic));
    EXPECT_EQ(moved.Point(8), OutlinePoint(540, 403, KCubic));
    EXPECT_LE(LargestRadialError(PointsOf(moved), -100, 50, 640), 1.0);
    }

TEST(Shapes, EllipseIsAFullTurnOfFourPieces)
    {
    const Contour ellipse = Ellipse(Point(640, -320), 20, 10, 0);
    EXPECT_TRUE(ellipse.Closed());
    EXPECT_EQ(TypesOf(ellipse), KThirteenTypes);
    // The full turn starts and ends at angle 0: centre (10, -5) px plus (rx, 0).
    EXPECT_EQ(ellipse.Point(0), OutlinePoint(640 + 1280, -320, KOn));
    EXPECT_EQ(ellipse.Point(12), OutlinePoint(640 + 1280, -320, KOn));
    EXPECT_EQ(ellipse.Point(3), OutlinePoint(640, -320 + 640, KOn));
    EXPECT_EQ(ellipse.Point(6), OutlinePoint(640 - 1280, -320, KOn));
    EXPECT_EQ(ellipse.Point(9), OutlinePoint(640, -320 - 640, KOn));

    // Rotated by 30 degrees: every sampled point satisfies the rotated ellipse's equation.
    const double angle = KPi / 6;
    const Contour rotated = Ellipse(Point(0, 0), 20, 10, angle);
    const std::vector<OutlinePoint> p = PointsOf(rotated);
    ASSERT_EQ(p.size(), 13u);
    for (size_t i = 0; i + 3 < p.size(); i += 3)
        for (int step = 0; step <= 8; step++)
            {
            const Point2<double> q = CubicAt(p[i], p[i + 1], p[i + 2], p[i + 3], step / 8.0);
            const double u = (q.x * std::cos(angle) + q.y * std::sin(angle)) / 1280;
            const double v = (-q.x * std::sin(angle) + q.y * std::cos(angle)) / 640;
            EXPECT_NEAR(u * u + v * v, 1.0, 0.004) << i << " " << step;
            }
    }

TEST(Shapes, EllipticalArcPiecesAndDirection)
    {
    const Point centre(0, 0);
    struct Case { double start; double end; EllipseAngleType type; bool appendStart; unsigned points; };
    const Case cases[] =
        {
        { 0, KPi / 2, EllipseAngleType::KShorterArc, true, 4 },
        { 0, KPi / 2, EllipseAngleType::KShorterArc, false, 3 },
        { 0, KPi / 2 + 0.000005, EllipseAngleType::KShorterArc, true, 4 },
        { 0, KPi / 2 + 0.001, EllipseAngleType::KShorterArc, true, 7 },
        { 0, KPi / 2, EllipseAngleType::KLongerArc, true, 10 },
        { 0, KPi / 2, EllipseAngleType::KIncreasingAngle, true, 4 },
        { 0, KPi / 2, EllipseAngleType::KDecreasingAngle, true, 10 },
        { KPi / 2, 0, EllipseAngleType::KIncreasingAngle, true, 10 },
        { 1, 1, EllipseAngleType::KIncreasingAngle, true, 13 },
        };
    for (const Case& c: cases)
        {
        Contour contour;
        AppendEllipticalArc(contour, centre, 10, 10, 0, c.start, c.end, c.type, c.appendStart);
        EXPECT_EQ(contour.Points(), c.points) << c.start << " " << c.end << " " << int(c.type);
        }

    // The shorter arc from 0 to pi/2 runs through increasing angles: its handles point along +y then +x.
    Contour shorter;
    AppendEllipticalArc(shorter, centre, 1, 1, 0, 0, KPi / 2, EllipseAngleType::KShorterArc, true);
    const std::vector<OutlinePoint> expected = { { 64, 0, KOn }, { 64, 35, KCubic }, { 35, 64, KCubic }, { 0, 64, KOn } };
    EXPECT_EQ(PointsOf(shorter), expected);

    // The longer one goes three quarters the other way, through (0, -r) and (-r, 0).
    Contour longer;
    AppendEllipticalArc(longer, centre, 1, 1, 0, 0, KPi / 2, EllipseAngleType::KLongerArc, true);
    ASSERT_EQ(longer.Points(), 10u);
    EXPECT_EQ(longer.Point(1), OutlinePoint(64, -35, KCubic));
    EXPECT_EQ(longer.Point(3), OutlinePoint(0, -64, KOn));
    EXPECT_EQ(longer.Point(6), OutlinePoint(-64, 0, KOn));
    EXPECT_EQ(longer.Point(9), OutlinePoint(0, 64, KOn));

    // The ellipse angle turns the arc: a quarter from angle pi/2 to pi of an ellipse tilted by pi/2
    // starts on its own x axis, now pointing along +y, at distance rx.
    Contour tilted;
    AppendEllipticalArc(tilted, Point(640, 640), 3, 1, KPi / 2, KPi / 2, KPi, EllipseAngleType::KShorterArc, true);
    ASSERT_EQ(tilted.Points(), 4u);
    EXPECT_EQ(tilted.Point(0), OutlinePoint(640, 640 + 192, KOn));
    EXPECT_EQ(tilted.Point(3), OutlinePoint(640 - 64, 640, KOn));
    }

TEST(Shapes, EllipticalArcWithZeroRadius)
    {
    // A zero ry flattens the ellipse onto its x axis, a zero rx onto its y axis; no NaN reaches the points.
    Contour flatY = Ellipse(Point(0, 0), 2, 0, 0);
    ASSERT_EQ(flatY.Points(), 13u);
    for (const OutlinePoint& p: PointsOf(flatY))
        {
        EXPECT_EQ(p.y, 0);
        EXPECT_LE(std::abs(p.x), 128);
        }
    EXPECT_EQ(flatY.Point(6), OutlinePoint(-128, 0, KOn));
    Contour flatX = Ellipse(Point(0, 0), 0, 2, 0);
    ASSERT_EQ(flatX.Points(), 13u);
    for (const OutlinePoint& p: PointsOf(flatX))
        EXPECT_EQ(p.x, 0);
    EXPECT_EQ(flatX.Point(3), OutlinePoint(0, 128, KOn));
    }

TEST(Shapes, SvgArcRejectsRadiiFarTooSmall)
    {
    Contour contour;
    AppendEllipticalArc(contour, Point(0, 0), 10, 10, 0, false, true, Point(300 * 64, 0), true);
    EXPECT_EQ(contour.Points(), 0u);
    AppendEllipticalArc(contour, Point(5, 5), 10, 10, 0, false, true, Point(5, 5), true);
    EXPECT_EQ(contour.Points(), 0u);
    }

TEST(Shapes, SvgArcSlightlyTooSmallIsAHalfCircleAboutTheMidpoint)
    {
    for (bool sweep: { true, false })
        {
        Contour contour;
        AppendEllipticalArc(contour, Point(0, 0), 149.9, 149.9, 0, false, sweep, Point(300 * 64, 0), true);
        ASSERT_EQ(contour.Points(), 7u);
        // The circle of radius 149.9 about (150, 0) starts 0.1 px off the start; the last point is the end itself.
        EXPECT_EQ(contour.Point(0), OutlinePoint(6, 0, KOn));
        EXPECT_EQ(contour.Point(3), OutlinePoint(9600, sweep ? -9594 : 9594, KOn));
        EXPECT_EQ(contour.Point(6), OutlinePoint(300 * 64, 0, KOn));
        }
    }

TEST(Shapes, SvgArcFlagsChooseCentreAndSweep)
    {
    // From (0, 0) to (100, 100) px with radius 100: the centre is (0, 100) or (100, 0).
    struct Case { bool largeArc; bool sweep; double cx; double cy; unsigned points; };
    const Case cases[] =
        {
        { false, true, 0, 100, 3 },
        { false, false, 100, 0, 3 },
        { true, true, 100, 0, 9 },
        { true, false, 0, 100, 9 },
        };
    for (const Case& c: cases)
        {
        Contour contour;
        contour.AppendPoint(OutlinePoint(0, 0));
        AppendEllipticalArc(contour, Point(0, 0), 100, 100, 0, c.largeArc, c.sweep, Point(6400, 6400), false);
        const std::vector<OutlinePoint> p = PointsOf(contour);
        ASSERT_EQ(p.size(), c.points + 1) << c.largeArc << c.sweep;
        EXPECT_EQ(p.back(), OutlinePoint(6400, 6400, KOn));
        EXPECT_LE(LargestRadialError(p, c.cx * 64, c.cy * 64, 6400), 3.0) << c.largeArc << c.sweep;
        // The sweep flag is the sense of turning: increasing angle for true.
        const double a0 = std::atan2(-c.cy, -c.cx);
        const double a1 = std::atan2(p[3].y - c.cy * 64, p[3].x - c.cx * 64);
        double turned = a1 - a0;
        if (turned > KPi)
            turned -= 2 * KPi;
        if (turned < -KPi)
            turned += 2 * KPi;
        EXPECT_EQ(turned > 0, c.sweep) << c.largeArc << c.sweep;
        }

    // An ellipse of radii 200 and 100 rotated by 90 degrees, from its end at (0, -200) to (100, 0).
    Contour rotated;
    rotated.AppendPoint(OutlinePoint(0, -12800));
    AppendEllipticalArc(rotated, Point(0, -12800), 200, 100, KPi / 2, false, true, Point(6400, 0), false);
    const std::vector<OutlinePoint> p = PointsOf(rotated);
    ASSERT_EQ(p.size(), 4u);
    for (size_t i = 0; i + 3 < p.size(); i += 3)
        for (int step = 0; step <= 8; step++)
            {
            const Point2<double> q = CubicAt(p[i], p[i + 1], p[i + 2], p[i + 3], step / 8.0);
            EXPECT_NEAR(std::pow(q.x / 6400, 2) + std::pow(q.y / 12800, 2), 1.0, 0.001);
            }

    // A zero radius draws the straight segment.
    Contour straight;
    AppendEllipticalArc(straight, Point(0, 0), 0, 100, 0, false, true, Point(640, 640), false);
    EXPECT_EQ(PointsOf(straight), std::vector<OutlinePoint>({ { 640, 640, KOn } }));
    }

TEST(Shapes, MakeEllipseAndCircle)
    {
    Contour ellipse;
    ellipse.AppendPoint(OutlinePoint(7, 7));
    ellipse.MakeEllipse(1000, 2000, 300, 100, 0);
    EXPECT_TRUE(ellipse.Closed());
    EXPECT_EQ(TypesOf(ellipse), KThirteenTypes);
    // 100 * 1.00005519 = 100.0055 rounds to 100; 300 * 0.55342686 = 166.03; 100 * 0.99873585 = 99.87.
    const std::vector<OutlinePoint> expected =
        {
        { 1000, 1900, KOn }, { 834, 1900, KCubic }, { 700, 1945, KCubic }, { 700, 2000, KOn }, { 700, 2055, KCubic },
        { 834, 2100, KCubic }, { 1000, 2100, KOn }, { 1166, 2100, KCubic }, { 1300, 2055, KCubic }, { 1300, 2000, KOn },
        { 1300, 1945, KCubic }, { 1166, 1900, KCubic }, { 1000, 1900, KOn }
        };
    EXPECT_EQ(PointsOf(ellipse), expected);

    // The factor 1.00005519 shows at large radii: the on-curve points lie just outside.
    Contour big;
    big.MakeEllipse(0, 0, 100000, 100000, 0);
    EXPECT_EQ(big.Point(0), OutlinePoint(0, -100006, KOn));
    EXPECT_EQ(big.Point(3), OutlinePoint(-100006, 0, KOn));

    // A rotation of 90 degrees turns by -pi/2: the top point (0, -100) goes to (-100, 0).
    Contour rotated;
    rotated.MakeEllipse(0, 0, 200, 100, 90);
    EXPECT_EQ(rotated.Point(0), OutlinePoint(-100, 0, KOn));
    EXPECT_EQ(rotated.Point(3), OutlinePoint(0, 200, KOn));

    Contour circle;
    circle.MakeCircle(5, 6, 50);
    Contour same;
    same.MakeEllipse(5, 6, 50, 50, 0);
    EXPECT_EQ(PointsOf(circle), PointsOf(same));
    EXPECT_LE(LargestRadialError(PointsOf(big), 0, 0, 100000), 30.0);
    }

TEST(Shapes, MakePolygon)
    {
    Contour square;
    square.MakePolygon(0, 0, 100, 4);
    EXPECT_EQ(PointsOf(square), std::vector<OutlinePoint>({ { 100, 0 }, { 0, 100 }, { -100, 0 }, { 0, -100 } }));
    EXPECT_TRUE(square.Closed());

    Contour hexagon;
    hexagon.MakePolygon(10, 20, 10, 6);
    // 10 * cos(pi/3) = 5, 10 * sin(pi/3) = 8.66.
    EXPECT_EQ(PointsOf(hexagon), std::vector<OutlinePoint>({ { 20, 20 }, { 15, 29 }, { 5, 29 }, { 0, 20 }, { 5, 11 }, { 15, 11 } }));

    Contour unchanged;
    unchanged.AppendPoint(OutlinePoint(1, 2));
    unchanged.MakePolygon(0, 0, 100, 2);
    EXPECT_EQ(PointsOf(unchanged), std::vector<OutlinePoint>({ { 1, 2 } }));
    EXPECT_FALSE(unchanged.Closed());
    }

TEST(Shapes, MakeRoundedRectangle)
    {
    const std::vector<OutlinePoint> square = { { 0, -10 }, { 100, -10 }, { 100, 10 }, { 0, 10 }, { 0, -10 } };
    for (double radius: { 0.0, 0.5, -3.0 })
        {
        Contour contour;
        contour.MakeRoundedRectangle(0, 0, 100, 0, 20, radius);
        EXPECT_EQ(PointsOf(contour), square) << radius;
        EXPECT_TRUE(contour.Closed());
        }

    // Radius 50 is limited to half the width, 10: the ends become half circles; j = 5.519.
    Contour rounded;
    rounded.MakeRoundedRectangle(0, 0, 100, 0, 20, 50);
    const std::vector<OutlinePoint> expected =
        {
        { 0, 0, KOn }, { 0, -6, KCubic }, { 4, -10, KCubic }, { 10, -10, KOn },
        { 90, -10, KOn }, { 96, -10, KCubic }, { 100, -6, KCubic }, { 100, 0, KOn },
        { 100, 0, KOn }, { 100, 6, KCubic }, { 96, 10, KCubic }, { 90, 10, KOn },
        { 10, 10, KOn }, { 4, 10, KCubic }, { 0, 6, KCubic }, { 0, 0, KOn },
        { 0, 0, KOn }
        };
    EXPECT_EQ(PointsOf(rounded), expected);

    // Along a diagonal the corners lie at distance w from the segment's line, on both sides.
    Contour diagonal;
    diagonal.MakeRoundedRectangle(0, 0, 300, 400, 40, 0);
    EXPECT_EQ(PointsOf(diagonal), std::vector<OutlinePoint>({ { 16, -12 }, { 316, 388 }, { 284, 412 }, { -16, 12 }, { 16, -12 } }));
    // The corner radius is also limited by half the length.
    Contour shortSegment;
    shortSegment.MakeRoundedRectangle(0, 0, 6, 0, 100, 20);
    EXPECT_EQ(shortSegment.Point(3), OutlinePoint(3, -50, KOn));
    EXPECT_EQ(shortSegment.Point(4), OutlinePoint(3, -50, KOn));

    // Coincident ends give the degenerate rectangle across the point, without NaN.
    Contour point;
    point.MakeRoundedRectangle(5, 5, 5, 5, 10, 3);
    EXPECT_EQ(PointsOf(point), std::vector<OutlinePoint>({ { 5, 0 }, { 5, 0 }, { 5, 10 }, { 5, 10 }, { 5, 0 } }));
    }

TEST(Shapes, Rectangles)
    {
    const Point corner(64, 128);
    Contour rectangle = Contour::Rectangle(corner, 2, 3);
    EXPECT_EQ(PointsOf(rectangle), std::vector<OutlinePoint>({ { 64, 128 }, { 192, 128 }, { 192, 320 }, { 64, 320 } }));
    EXPECT_TRUE(rectangle.Closed());
    // 0.5 / 64 px rounds away from zero.
    EXPECT_EQ(Contour::Rectangle(Point(0, 0), 1.0 / 128, -1.0 / 128).Point(2), OutlinePoint(1, -1));
    EXPECT_EQ(PointsOf(Contour::Rectangle(corner, 0, 3)), std::vector<OutlinePoint>({ { 64, 128 }, { 64, 320 } }));
    EXPECT_EQ(PointsOf(Contour::Rectangle(corner, 0, 0)), std::vector<OutlinePoint>({ { 64, 128 } }));

    EXPECT_EQ(PointsOf(Contour::RoundedRectangle(corner, 2, 3, 0, 1)), PointsOf(rectangle));
    EXPECT_EQ(PointsOf(Contour::RoundedRectangle(corner, 2, 3, 1, 0)), PointsOf(rectangle));

    const Contour rounded = Contour::RoundedRectangle(Point(0, 0), 10, 6, 2, 1);
    ASSERT_EQ(rounded.Points(), 16u);
    EXPECT_TRUE(rounded.Closed());
    const unsigned onCurve[] = { 0, 3, 4, 7, 8, 11, 12, 15 };
    const OutlinePoint expected[] =
        {
        { 0, 64 }, { 128, 0 }, { 512, 0 }, { 640, 64 }, { 640, 320 }, { 512, 384 }, { 128, 384 }, { 0, 320 }
        };
    for (unsigned i = 0; i < 8; i++)
        EXPECT_EQ(rounded.Point(onCurve[i]), expected[i]) << i;
    EXPECT_EQ(rounded.Point(1), OutlinePoint(0, 29, KCubic));   // 64 - 0.5523 * 64
    EXPECT_EQ(rounded.Point(2), OutlinePoint(57, 0, KCubic));   // 128 - 0.5523 * 128
    }

TEST(Shapes, CircularArcSinglePieceInIntegers)
    {
    // K = (int)(1024 * 0.5523 + 0.5) = 566; 1000 * 566 >> 10 = 552.
    Contour quarter;
    quarter.AppendCircularArc(Point(0, 0), Point(1000, 0), Point(0, 1000), EllipseAngleType::KShorterArc, true);
    EXPECT_EQ(PointsOf(quarter), std::vector<OutlinePoint>({ { 1000, 0 }, { 1000, 552, KCubic }, { 552, 1000, KCubic }, { 0, 1000 } }));

    // Turning the other way K = (int)(-565.5 + 0.5) = -565, truncated toward zero, and the shifts
    // round toward minus infinity: -565000 >> 10 = -552, 565000 >> 10 = 551.
    Contour clockwise;
    clockwise.AppendCircularArc(Point(0, 0), Point(1000, 0), Point(0, -1000), EllipseAngleType::KShorterArc, false);
    EXPECT_EQ(PointsOf(clockwise), std::vector<OutlinePoint>({ { 1000, -552, KCubic }, { 551, -1000, KCubic }, { 0, -1000 } }));

    // Ends at different radii: the end is kept exactly.
    Contour uneven;
    uneven.AppendCircularArc(Point(100, 100), Point(1100, 100), Point(100, 600), EllipseAngleType::KIncreasingAngle, false);
    EXPECT_EQ(PointsOf(uneven), std::vector<OutlinePoint>({ { 1100, 652, KCubic }, { 376, 600, KCubic }, { 100, 600 } }));

    // Far apart in 32 bits: the products are formed in 64 bits.
    Contour far;
    far.AppendCircularArc(Point(0, 0), Point(2000000000, 0), Point(0, 2000000000), EllipseAngleType::KShorterArc, false);
    EXPECT_EQ(far.Point(0), OutlinePoint(2000000000, 1105468750, KCubic));
    }

TEST(Shapes, CircularArcDegenerateEnds)
    {
    Contour contour;
    contour.AppendCircularArc(Point(0, 0), Point(5, 5), Point(5, 5), EllipseAngleType::KShorterArc, true);
    EXPECT_EQ(contour.Points(), 0u);
    contour.AppendCircularArc(Point(5, 5), Point(5, 5), Point(10, 10), EllipseAngleType::KShorterArc, true);
    EXPECT_EQ(PointsOf(contour), std::vector<OutlinePoint>({ { 10, 10 } }));
    contour.AppendCircularArc(Point(20, 20), Point(10, 10), Point(20, 20), EllipseAngleType::KShorterArc, true);
    EXPECT_EQ(PointsOf(contour), std::vector<OutlinePoint>({ { 10, 10 }, { 20, 20 } }));

    // Start and end on one ray from the centre: a zero sweep has zero handles, not NaN.
    Contour ray;
    ray.AppendCircularArc(Point(0, 0), Point(100, 0), Point(200, 0), EllipseAngleType::KShorterArc, false);
    EXPECT_EQ(PointsOf(ray), std::vector<OutlinePoint>({ { 100, 0, KCubic }, { 200, 0, KCubic }, { 200, 0 } }));
    }

TEST(Shapes, CircularArcSeveralPieces)
    {
    // A half turn: two pieces; r = (100, 0) px, handle 64 * 0.5523 * 100 = 3534.6.
    Contour half;
    half.AppendCircularArc(Point(0, 0), Point(6400, 0), Point(-6400, 0), EllipseAngleType::KIncreasingAngle, true);
    const std::vector<OutlinePoint> expected =
        {
        { 6400, 0 }, { 6400, 3535, KCubic }, { 3535, 6400, KCubic }, { 0, 6400 },
        { -3535, 6400, KCubic }, { -6400, 3535, KCubic }, { -6400, 0 }
        };
    EXPECT_EQ(PointsOf(half), expected);

    // The longer way round a quarter: three quarters clockwise, through (0, -r) and (-r, 0), ending
    // on the start's radius.
    Contour longer;
    longer.AppendCircularArc(Point(64, 64), Point(64 + 6400, 64), Point(64, 64 + 3200), EllipseAngleType::KLongerArc, false);
    ASSERT_EQ(longer.Points(), 9u);
    EXPECT_EQ(longer.Point(2), OutlinePoint(64, 64 - 6400));
    EXPECT_EQ(longer.Point(5), OutlinePoint(64 - 6400, 64));
    EXPECT_EQ(longer.Point(8), OutlinePoint(64, 64 + 6400));
    std::vector<OutlinePoint> withStart = PointsOf(longer);
    withStart.insert(withStart.begin(), OutlinePoint(64 + 6400, 64));
    EXPECT_LE(LargestRadialError(withStart, 64, 64, 6400), 2.0);
    }

TEST(Shapes, CircularArcProperties)
    {
    // Random arcs: the point count follows the sweep, single pieces end exactly at the end, and the
    // curve stays on the circle through the start.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> coordinate(-100000, 100000);
    std::uniform_int_distribution<int> typeOf(0, 3);
    for (int i = 0; i < 500; i++)
        {
        const Point centre(coordinate(random), coordinate(random));
        const double radius = 200 + (coordinate(random) + 100000) / 20.0;
        const double a1 = coordinate(random) * 1e-4;
        const double a2 = coordinate(random) * 1e-4;
        const Point start(centre.x + Round(radius * std::cos(a1)), centre.y + Round(radius * std::sin(a1)));
        const Point end(centre.x + Round(radius * std::cos(a2)), centre.y + Round(radius * std::sin(a2)));
        if (start == end)
            continue;
        const EllipseAngleType type = EllipseAngleType(typeOf(random));
        Contour arc;
        arc.AppendPoint(OutlinePoint(start));
        arc.AppendCircularArc(centre, start, end, type, false);
        const std::vector<OutlinePoint> p = PointsOf(arc);
        ASSERT_EQ((p.size() - 1) % 3, 0u);
        const size_t pieces = (p.size() - 1) / 3;
        ASSERT_GE(pieces, 1u);
        ASSERT_LE(pieces, 4u);
        const double startRadius = std::hypot(start.x - centre.x, start.y - centre.y);
        if (pieces == 1)
            EXPECT_EQ(p.back(), OutlinePoint(end));
        else
            EXPECT_LE(std::hypot(p.back().x - end.x, p.back().y - end.y), 3.0);
        EXPECT_LE(LargestRadialError(p, centre.x, centre.y, startRadius), 2.0 + startRadius * 6e-4) << i;
        }
    }

TEST(Shapes, HalfCircleInIntegers)
    {
    // s = (100, 0): Q(100) = -56500 >> 10 = -56 and Q(-100) = 55.
    Contour decreasing;
    decreasing.AppendHalfCircle(Point(10, 20), Point(110, 20), Point(-90, 20), EllipseAngleType::KDecreasingAngle, true);
    const std::vector<OutlinePoint> down =
        {
        { 110, 20 }, { 110, -36, KCubic }, { 65, -80, KCubic }, { 10, -80 }, { -45, -80, KCubic }, { -90, -35, KCubic }, { -90, 20 }
        };
    EXPECT_EQ(PointsOf(decreasing), down);

    Contour increasing;
    increasing.AppendHalfCircle(Point(10, 20), Point(110, 20), Point(-90, 20), EllipseAngleType::KIncreasingAngle, false);
    const std::vector<OutlinePoint> up =
        {
        { 110, 76, KCubic }, { 65, 120, KCubic }, { 10, 120 }, { -45, 120, KCubic }, { -90, 75, KCubic }, { -90, 20 }
        };
    EXPECT_EQ(PointsOf(increasing), up);

    Contour degenerate;
    degenerate.AppendHalfCircle(Point(0, 0), Point(3, 3), Point(3, 3), EllipseAngleType::KDecreasingAngle, true);
    EXPECT_EQ(degenerate.Points(), 0u);
    degenerate.AppendHalfCircle(Point(3, 3), Point(3, 3), Point(9, 9), EllipseAngleType::KDecreasingAngle, true);
    EXPECT_EQ(PointsOf(degenerate), std::vector<OutlinePoint>({ { 9, 9 } }));

    // A cap of a wide line round a circle of radius 6400: the middle lies on it and the curve stays near.
    Contour cap;
    cap.AppendHalfCircle(Point(0, 0), Point(0, 6400), Point(0, -6400), EllipseAngleType::KDecreasingAngle, true);
    EXPECT_EQ(cap.Point(3), OutlinePoint(6400, 0));
    EXPECT_LE(LargestRadialError(PointsOf(cap), 0, 0, 6400), 2.0);
    }

TEST(Shapes, Quadrants)
    {
    Contour exact;
    exact.AppendQuadrant(0, 0, 10, 0, 0, 10, 10, true, false, false);
    EXPECT_EQ(PointsOf(exact), std::vector<OutlinePoint>({ { 640, 0 }, { 640, 353, KCubic }, { 353, 640, KCubic }, { 0, 640 } }));
    Contour decreasing;
    decreasing.AppendQuadrant(1, 2, 10, 0, 0, -10, 10, false, false, true);
    EXPECT_EQ(PointsOf(decreasing), std::vector<OutlinePoint>({ { 704, 128 - 353, KCubic }, { 64 + 353, 128 - 640, KCubic }, { 64, 128 - 640 } }));

    // 60 degrees: k = 4 (1 - sqrt(0.75)) / (3 sqrt(0.25)) = 0.35727.
    Contour sixty;
    sixty.AppendQuadrant(0, 0, 10, 0, 5, 8.660254037844386, 10, false, false, false);
    EXPECT_EQ(PointsOf(sixty), std::vector<OutlinePoint>({ { 640, 229, KCubic }, { 518, 440, KCubic }, { 320, 554 } }));
    // With exactQuadrant the quarter-circle constant is used whatever the angle.
    Contour forced;
    forced.AppendQuadrant(0, 0, 10, 0, 5, 8.660254037844386, 10, false, true, false);
    EXPECT_EQ(forced.Point(0), OutlinePoint(640, 353, KCubic));

    // The midpoint of each cubic lies on the circle for any angle up to a quarter turn.
    for (int degrees = 1; degrees <= 90; degrees++)
        {
        const double a = degrees * KPi / 180;
        Contour arc;
        arc.AppendQuadrant(0, 0, 100, 0, 100 * std::cos(a), 100 * std::sin(a), 100, true, false, false);
        const std::vector<OutlinePoint> p = PointsOf(arc);
        const Point2<double> mid = CubicAt(p[0], p[1], p[2], p[3], 0.5);
        EXPECT_NEAR(std::hypot(mid.x, mid.y), 6400, 1.0) << degrees;
        }

    // A zero arc and a zero radius stay finite.
    Contour zero;
    zero.AppendQuadrant(0, 0, 10, 0, 10, 0, 10, false, false, false);
    EXPECT_EQ(PointsOf(zero), std::vector<OutlinePoint>({ { 640, 0, KCubic }, { 640, 0, KCubic }, { 640, 0 } }));
    Contour noRadius;
    noRadius.AppendQuadrant(0, 0, 10, 0, 5, 5, 0, false, false, false);
    EXPECT_EQ(noRadius.Points(), 3u);
    }

TEST(Shapes, HalfCircleOfQuadrants)
    {
    // Coincident ends: one point through AppendPoint, which drops a repeat.
    Contour single;
    single.AppendPoint(OutlinePoint(640, 0));
    single.AppendHalfCircle(0, 0, 10, 0, 10.01, 0, 10, true, false, true);
    EXPECT_EQ(PointsOf(single), std::vector<OutlinePoint>({ { 640, 0 } }));

    // A half turn as two exact quadrants through the middle offset (sy, -sx) when decreasing.
    Contour exactHalf;
    exactHalf.AppendHalfCircle(0, 0, 10, 0, -10, 0, 10, true, true, true);
    EXPECT_EQ(PointsOf(exactHalf), std::vector<OutlinePoint>({ { 640, 0 }, { 640, -353, KCubic }, { 353, -640, KCubic }, { 0, -640 },
                                                               { -353, -640, KCubic }, { -640, -353, KCubic }, { -640, 0 } }));
    Contour increasing;
    increasing.AppendHalfCircle(0, 0, 10, 0, -10, 0, 10, false, true, false);
    EXPECT_EQ(increasing.Point(2), OutlinePoint(0, 640));

    // More than a quarter turn splits at the quarter; less stays one piece.
    Contour wide;
    wide.AppendHalfCircle(0, 0, 10, 0, -5, 8.660254037844386, 10, false, false, false);
    ASSERT_EQ(wide.Points(), 6u);
    EXPECT_EQ(wide.Point(2), OutlinePoint(0, 640));
    EXPECT_EQ(wide.Point(5), OutlinePoint(-320, 554));
    Contour narrow;
    narrow.AppendHalfCircle(0, 0, 10, 0, 5, 8.660254037844386, 10, false, false, false);
    EXPECT_EQ(narrow.Points(), 3u);
    Contour quarter;
    quarter.AppendHalfCircle(0, 0, 10, 0, 0, 10, 10, false, false, false);
    EXPECT_EQ(quarter.Point(0), OutlinePoint(640, 353, KCubic));
    }

TEST(Shapes, ArcsNeedOutlinePointStorage)
    {
    // Contours without OutlinePointData get nothing, not points left at (0, 0).
    OnCurveContour onCurve;
    onCurve.AppendPointEvenIfSame(Point(1, 1));
    onCurve.AppendCircularArc(Point(0, 0), Point(100, 0), Point(0, 100), EllipseAngleType::KShorterArc, true);
    onCurve.AppendHalfCircle(Point(0, 0), Point(100, 0), Point(-100, 0), EllipseAngleType::KDecreasingAngle, true);
    onCurve.AppendQuadrant(0, 0, 1, 0, 0, 1, 1, true, true, true);
    onCurve.AppendHalfCircle(0, 0, 1, 0, -1, 0, 1, true, true, true);
    EXPECT_EQ(onCurve.Points(), 1u);

    Point storage[2] = { Point(1, 1), Point(2, 2) };
    SimpleContourData fixed(storage, 1, false);
    fixed.AppendCircularArc(Point(0, 0), Point(100, 0), Point(0, 100), EllipseAngleType::KShorterArc, true);
    fixed.AppendQuadrant(0, 0, 1, 0, 0, 1, 1, true, true, true);
    EXPECT_EQ(fixed.Points(), 1u);
    EXPECT_EQ(storage[1], Point(2, 2));

    // Through a forwarding view the target contour receives them.
    Contour target;
    WritableContourView view(&target);
    view.AppendCircularArc(Point(0, 0), Point(100, 0), Point(0, 100), EllipseAngleType::KShorterArc, true);
    EXPECT_EQ(target.Points(), 4u);
    }
