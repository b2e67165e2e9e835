/*
 * Checks the geodesy routines against GeographicLib's command-line tools and against hand-worked
 * edge cases. Each comparison test writes its points as latitude then longitude (y before x) at 17
 * significant digits. It pipes that text through RunCheckedTool into GeodSolve or Planimeter, and
 * NumberLines turns the reply into one vector of numbers per line. Rows are matched to the input
 * arrays by index, so both the input order and each tool's column order matter.
 */
#include "geometry/spherical.h"
#include "support/coord_sets.h"
#include "support/run_tool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using P = Point2<double>;

/** Runs a tool with input on its standard input; it must succeed. */
std::string RunCheckedTool(const std::string& command, const std::string& input)
    {
    // A non-zero status fails the test without stopping it, and the output is still returned for
    // the caller's size assertions to catch.
    int status = 0;
    std::string output = RunTool(command, input, &status);
    EXPECT_EQ(status, 0) << command;
    return output;
    }

PointSource SourceOf(const std::vector<P>& points)
    {
    size_t i = 0;
    // The lambda holds the vector by reference, so the vector must outlive the source. Its own
    // copy of i advances on each call, yielding a pointer to each point in order and then nullptr
    // on every later call.
    return [&points, i]() mutable { return i < points.size() ? &points[i++] : nullptr; };
    }

// Inverse problems (distance and azimuth) and direct problems against GeographicLib's GeodSolve,
// which shares no code with PROJ.
TEST(Spherical, GeodesicsAgreeWithGeodSolve)
    {
    struct Pair
        {
        P a;
        P b;
        };
    // The cases strain a geodesic solver: a date-line crossing, near-antipodal ends, a path over
    // the pole and a segment of only metres.
    const Pair pairs[] = {
        { P(0, 0), P(1, 0) },
        { P(-73.8, 40.6), P(-0.5, 51.6) },             // New York to London
        { P(151.2, -33.9), P(-118.4, 33.9) },          // Sydney to Los Angeles, across the date line
        { P(0, 0), P(179.5, 0.5) },                    // nearly antipodal
        { P(10, 89.9), P(-170, 89.9) },                // over the pole
        { P(2.35, 48.85), P(2.3501, 48.8501) },        // ten metres or so
        { P(-60, -80), P(120, 70) },
    };
    std::ostringstream input;
    input.precision(17);
    for (const Pair& p: pairs)
        input << p.a.y << ' ' << p.a.x << ' ' << p.b.y << ' ' << p.b.x << '\n';
    // -i asks for the inverse problem; each reply row is read as the azimuth at the first point in
    // column 0 and the distance in metres in column 2.
    const auto inverse = NumberLines(RunCheckedTool("GeodSolve -i -p 9", input.str()));
    ASSERT_EQ(inverse.size(), std::size(pairs));
    for (size_t i = 0; i < std::size(pairs); i++)
        {
        const Pair& p = pairs[i];
        ASSERT_EQ(inverse[i].size(), 3u);
        // A micrometre on distance and 1e-9 degrees on azimuth: the library must match the
        // reference solver almost to full double precision.
        EXPECT_NEAR(GreatCircleDistanceInMetersUsingEllipsoid(p.a.x, p.a.y, p.b.x, p.b.y), inverse[i][2], 1e-6) << i;
        EXPECT_NEAR(AzimuthInDegrees(p.a.x, p.a.y, p.b.x, p.b.y), inverse[i][0], 1e-9) << i;
        }

    struct Direct
        {
        P start;
        double azimuth;
        double distance;
        };
    const Direct directs[] = {
        { P(0, 0), 90, 111319.49 },
        { P(-73.8, 40.6), 51.6, 5000000 },
        { P(179.9, -10), 80, 100000 },                 // across the date line
        { P(0, 80), 0, 2000000 },                      // over the pole
        { P(-3.2, 55.95), -135.5, 12.25 },
        { P(30, -45), 200, 19000000 },
    };
    std::ostringstream directInput;
    directInput.precision(17);
    for (const Direct& d: directs)
        directInput << d.start.y << ' ' << d.start.x << ' ' << d.azimuth << ' ' << d.distance << '\n';
    // Without -i GeodSolve solves the direct problem; each row starts with the end latitude then
    // longitude, so y is compared with column 0 and x with column 1.
    const auto direct = NumberLines(RunCheckedTool("GeodSolve -p 9", directInput.str()));
    ASSERT_EQ(direct.size(), std::size(directs));
    for (size_t i = 0; i < std::size(directs); i++)
        {
        ASSERT_EQ(direct[i].size(), 3u);
        const P end = PointAtAzimuth(directs[i].start, directs[i].azimuth, directs[i].distance);
        EXPECT_NEAR(end.y, direct[i][0], 1e-10) << i;
        EXPECT_NEAR(end.x, direct[i][1], 1e-10) << i;
        }
    }

// Polygon areas and perimeters and polyline lengths against GeographicLib's Planimeter.
TEST(Spherical, AreasAndLengthsAgreeWithPlanimeter)
    {
    const std::vector<std::vector<P>> shapes = {
        { P(0, 0), P(1, 0), P(1, 1), P(0, 1) },                            // anticlockwise
        { P(0, 0), P(0, 1), P(1, 1), P(1, 0) },                            // clockwise
        { P(-0.2, 51.4), P(0.1, 51.45), P(0.05, 51.6), P(-0.25, 51.58), P(-0.3, 51.5) },
        { P(-10, -60), P(50, -61), P(120, -62), P(-160, -63) },            // round the South Pole
        { P(170, 10), P(-170, 10), P(-170, 20), P(170, 20) },              // across the date line
        { P(0, 0), P(10, 0), P(0, 10), P(10, 10) },                        // a figure of eight
        { P(5, 5), P(5, 6) },
    };
    std::ostringstream input;
    input.precision(17);
    for (const auto& shape: shapes)
        {
        for (const P& p: shape)
            input << p.y << ' ' << p.x << '\n';
        // A blank line ends one shape, so Planimeter gives one result row per shape, including the
        // two-point one.
        input << '\n';
        }
    const auto polygons = NumberLines(RunCheckedTool("Planimeter -p 9", input.str()));
    // -l treats each shape as an open polyline, giving rows of two numbers with the length second;
    // polygon rows give the perimeter in column 1 and the area in column 2.
    const auto polylines = NumberLines(RunCheckedTool("Planimeter -l -p 9", input.str()));
    ASSERT_EQ(polygons.size(), shapes.size());
    ASSERT_EQ(polylines.size(), shapes.size());
    for (size_t i = 0; i < shapes.size(); i++)
        {
        ASSERT_EQ(polygons[i].size(), 3u);
        ASSERT_EQ(polylines[i].size(), 2u);
        // Preset to -1 so that an output the function never writes shows up as a mismatch.
        double area = -1, perimeter = -1, lineArea = -1, length = -1;
        // The bool selects polyline mode: false gives polygon area and perimeter, true gives the
        // open length and an area of 0, as checked below. One call takes a CoordSet and the other
        // a PointSource, so both input forms are exercised.
        GetSphericalAreaAndLength(CoordSetOf(shapes[i]), false, &area, &perimeter);
        GetSphericalAreaAndLength(SourceOf(shapes[i]), true, &lineArea, &length);
        EXPECT_NEAR(perimeter, polygons[i][1], 1e-6) << i;
        EXPECT_NEAR(area, polygons[i][2], 0.01) << i;
        EXPECT_NEAR(length, polylines[i][1], 1e-6) << i;
        EXPECT_EQ(lineArea, 0) << i;
        // Exact equality: the single-result wrappers must give the same bits as the combined call,
        // whichever input form they take.
        EXPECT_EQ(SphericalPolygonArea(SourceOf(shapes[i])), area) << i;
        EXPECT_EQ(SphericalPolylineLength(CoordSetOf(shapes[i])), length) << i;
        }
    }

TEST(Spherical, AreaAndLengthEdgeCases)
    {
    // Empty and single-point inputs must report zero area and length in both modes, overwriting
    // the -1 presets.
    for (const std::vector<P>& points: { std::vector<P>(), std::vector<P>{ P(3, 4) } })
        {
        double area = -1, length = -1;
        GetSphericalAreaAndLength(CoordSetOf(points), false, &area, &length);
        EXPECT_EQ(area, 0);
        EXPECT_EQ(length, 0);
        area = length = -1;
        GetSphericalAreaAndLength(SourceOf(points), true, &area, &length);
        EXPECT_EQ(area, 0);
        EXPECT_EQ(length, 0);
        }
    // Null outputs are allowed.
    const std::vector<P> square = { P(0, 0), P(1, 0), P(1, 1), P(0, 1) };
    GetSphericalAreaAndLength(CoordSetOf(square), false, nullptr, nullptr);
    // Anticlockwise positive, clockwise the same magnitude negative.
    const std::vector<P> reversed(square.rbegin(), square.rend());
    EXPECT_GT(SphericalPolygonArea(CoordSetOf(square)), 1.2e10);
    EXPECT_EQ(SphericalPolygonArea(CoordSetOf(reversed)), -SphericalPolygonArea(CoordSetOf(square)));
    // One degree along a meridian: about 111 km of line, and no area.
    const std::vector<P> meridian = { P(0, 0), P(0, 1) };
    EXPECT_NEAR(SphericalPolylineLength(CoordSetOf(meridian)), 110574.4, 0.1);
    EXPECT_EQ(SphericalPolygonArea(CoordSetOf(meridian)), 0);
    // A coordinate set with a stride wider than a point: every third double pair.
    const std::vector<double> strided = { 0, 0, 99, 1, 0, 99, 1, 1, 99, 0, 1, 99 };
    // The stride is in bytes: three doubles per point, so x and y come from the first two of each
    // triple and the 99 filler is skipped; the area must equal the packed square's exactly.
    CoordSet set;
    set.x = &strided[0];
    set.y = &strided[1];
    set.stride = 3 * sizeof(double);
    set.count = 4;
    EXPECT_EQ(SphericalPolygonArea(set), SphericalPolygonArea(CoordSetOf(square)));
    }

TEST(Spherical, AzimuthsAndDistances)
    {
    EXPECT_EQ(AzimuthInDegrees(0, 0, 0, 1), 0);
    EXPECT_EQ(AzimuthInDegrees(0, 0, 1, 0), 90);
    EXPECT_EQ(AzimuthInDegrees(0, 1, 0, 0), 180);
    EXPECT_EQ(AzimuthInDegrees(0, 0, -1, 0), -90);
    EXPECT_EQ(GreatCircleDistanceInMetersUsingEllipsoid(12.3456789, -45.6789, 12.3456789, -45.6789), 0);
    EXPECT_NEAR(GreatCircleDistanceInMetersUsingEllipsoid(0, 0, 1, 0), 111319.49, 0.01);
    // There and back again.
    const P start(-3.2, 55.95);
    const P end = PointAtAzimuth(start, 37, 250000);
    EXPECT_NEAR(GreatCircleDistanceInMetersUsingEllipsoid(start.x, start.y, end.x, end.y), 250000, 1e-6);
    EXPECT_NEAR(AzimuthInDegrees(start.x, start.y, end.x, end.y), 37, 1e-9);
    }

TEST(Spherical, GreatCircleLine)
    {
    const P start(10, 50);
    // Builds a geodesic of the given length from start at azimuth 60, asks for it in steps of at
    // most maxSegment, then checks the count, the ends, the spacing and the azimuth to each
    // interior point.
    auto check = [&](double length, double maxSegment, size_t count)
        {
        const P end = PointAtAzimuth(start, 60, length);
        const std::vector<P> line = GreatCircleLine(start, end, maxSegment);
        EXPECT_EQ(line.size(), count) << maxSegment;
        if (line.size() < 2)
            return;
        EXPECT_EQ(line.front(), start);
        EXPECT_EQ(line.back(), end);
        // count points make count - 1 equal steps: 10000 m with a limit of 3000 needs ceil(10000 /
        // 3000) = 4 steps, so 5 points of 2500 m spacing.
        const double spacing = length / double(count - 1);
        for (size_t i = 1; i < line.size(); i++)
            {
            const double d = GreatCircleDistanceInMetersUsingEllipsoid(line[i - 1].x, line[i - 1].y, line[i].x, line[i].y);
            ASSERT_NEAR(d, spacing, 1e-6) << maxSegment << ' ' << i;
            // std::max also turns a NaN limit into 1.0, since the comparison with NaN is false.
            ASSERT_LE(d, std::max(1.0, maxSegment) + 1e-6);
            // Every point lies on the geodesic: it leaves start at the same azimuth.
            if (i + 1 < line.size())
                {
                ASSERT_NEAR(AzimuthInDegrees(start.x, start.y, line[i].x, line[i].y), 60, 1e-7);
                }
            }
        };
    check(10000, 3000, 5);
    check(10000, 20000, 2);
    // Half a metre more, so that no count sits on a rounding edge.
    check(10000.5, 10000, 3);
    // A zero, negative or NaN limit must give steps of at most one metre: 10000.5 m then needs
    // ceil(10000.5) = 10001 steps, hence 10002 points.
    check(10000.5, 0, 10002);
    check(10000.5, -5, 10002);
    check(10000.5, NAN, 10002);
    // Equal ends: just the two of them.
    EXPECT_EQ(GreatCircleLine(start, start, 100), std::vector<P>({ start, start }));
    // NaN ends give no points between them.
    EXPECT_EQ(GreatCircleLine(P(NAN, 0), start, 100).size(), 2u);
    }

} // namespace
