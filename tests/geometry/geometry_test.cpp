/*
 * Checks Geometry and TrackGeometry, lists of floating-point contours that share one CoordType and
 * one closed flag. The tests cover construction from rectangles, outlines and single contours,
 * appending, and rounding into an integer Outline. They also cover the move between degrees and
 * map units through a Projection in both directions, and the splitting of lines into great-circle
 * arcs. Expected map coordinates come from WebMercatorMap, an independent formula, and every Web
 * Mercator test shares the one projection from WebMercator. Failures that surface as exceptions
 * are turned into Result codes by ResultOf before they are compared.
 */
#include "geometry/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "geometry/spherical.h"
#include "support/contours.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using HalvorineTest::PointsOf;
using HalvorineTest::ResultOf;

namespace {

using P = Point2<double>;
using FP = OutlinePointFP;
constexpr double KRadius = 6378137;     // of the spherical Web Mercator
constexpr double KPi = std::numbers::pi;

/** Web Mercator map coordinates of a position in degrees, from the textbook formula. */
P WebMercatorMap(double lon, double lat)
    {
    // Longitude in radians times the radius gives x in metres, and R ln(tan(π/4 + φ/2)) gives y.
    // Both are multiplied by 32 because map coordinates are 32nds of a metre. For lon 1 on the
    // equator, x is 111319.49 × 32, which rounds to 3562224.
    const double phi = lat * KPi / 180;
    return P(KRadius * lon * KPi / 180 * 32, KRadius * std::log(std::tan(KPi / 4 + phi / 2)) * 32);
    }

const Projection& WebMercator()
    {
    // As a function-local static, the projection text is parsed on first use and the same object
    // serves every test.
    static const Projection projection{ String(KWebMercatorProj4Text) };
    return projection;
    }

} // namespace

TEST(Geometry, DefaultIsOneEmptyOpenContourInMapCoordinates)
    {
    const Geometry g;
    // An empty geometry still holds one contour, which AppendPoint fills without a contour being
    // begun first.
    ASSERT_EQ(g.contours.size(), 1u);
    EXPECT_TRUE(g.contours[0].empty());
    EXPECT_EQ(g.coordType, CoordType::KMap);
    EXPECT_FALSE(g.closed);
    }

TEST(Geometry, FromRectangleIsClosedFourCornersMinMinFirst)
    {
    const Geometry g(RectFP(1, 2, 3, 4), CoordType::KDegrees);
    EXPECT_EQ(g.coordType, CoordType::KDegrees);
    EXPECT_TRUE(g.closed);
    ASSERT_EQ(g.contours.size(), 1u);
    // Corners run (min x, min y), (min x, max y), (max x, max y), (max x, min y); for RectFP(1, 2,
    // 3, 4) that is (1, 2), (1, 4), (3, 4), (3, 2).
    EXPECT_EQ(g.contours[0], (std::vector<FP>{ FP(1, 2), FP(1, 4), FP(3, 4), FP(3, 2) }));

    const TrackGeometry track(RectFP(-1, -2, 5, 6), CoordType::KMapMeters);
    // TrackGeometry uses the same corner order, with TrackPoint.
    EXPECT_EQ(track.contours[0], (std::vector<TrackPoint>{ TrackPoint(-1, -2), TrackPoint(-1, 6), TrackPoint(5, 6), TrackPoint(5, -2) }));
    }

TEST(Geometry, OneContourCopyKeepsTypeAndClosedFlag)
    {
    Geometry g;
    g.coordType = CoordType::KMapMeters;
    g.closed = true;
    g.AppendPoint(1, 1);
    g.BeginContour();
    g.AppendPoint(2, 2, PointType::KCubicControl);
    g.AppendPoint(3, 3);
    // The second argument picks the contour to copy: here index 1, the contour begun after the
    // first point.
    const Geometry one(g, 1);
    ASSERT_EQ(one.contours.size(), 1u);
    EXPECT_EQ(one.contours[0], g.contours[1]);
    EXPECT_EQ(one.coordType, CoordType::KMapMeters);
    EXPECT_TRUE(one.closed);
    }

TEST(Geometry, FromPathTakesEveryPositionOnCurveAndSkipsEmptyContours)
    {
    Outline path;
    Contour& curve = path.AppendContour();
    curve.AppendPoint(OutlinePoint(0, 0));
    curve.AppendPoint(OutlinePoint(10, 20, PointType::KQuadraticControl));
    curve.AppendPoint(OutlinePoint(30, -40, PointType::KCubicControl));
    curve.AppendPoint(OutlinePoint(50, 0));
    path.AppendContour();
    path.AppendContour().AppendPoint(OutlinePoint(-7, 8));

    // Each point keeps its position but comes out as an on-curve FP, so control points lose their
    // type. The empty second contour is dropped, and the closed flag comes from the last argument.
    const Geometry g(path, CoordType::KMap, true);
    ASSERT_EQ(g.contours.size(), 2u);
    EXPECT_EQ(g.contours[0], (std::vector<FP>{ FP(0, 0), FP(10, 20), FP(30, -40), FP(50, 0) }));
    EXPECT_EQ(g.contours[1], (std::vector<FP>{ FP(-7, 8) }));
    EXPECT_TRUE(g.closed);

    // An empty outline leaves the default single empty contour rather than no contours at all.
    const Geometry none(Outline(), CoordType::KDegrees, false);
    ASSERT_EQ(none.contours.size(), 1u);
    EXPECT_TRUE(none.contours[0].empty());
    }

TEST(Geometry, AppendGoesToLastContourAndBeginContourNeverMakesTwoEmpty)
    {
    Geometry g;
    // The default geometry already ends in an empty contour, so this call adds nothing.
    g.BeginContour();
    EXPECT_EQ(g.contours.size(), 1u);
    g.AppendPoint(1, 2);
    g.AppendPoint(1, 2);    // a repeat is kept
    EXPECT_EQ(g.contours.size(), 1u);
    EXPECT_EQ(g.contours[0], (std::vector<FP>{ FP(1, 2), FP(1, 2) }));
    g.BeginContour();
    // The first call opens contour 1 after the filled contour 0; the second finds contour 1 empty
    // and adds nothing.
    g.BeginContour();
    EXPECT_EQ(g.contours.size(), 2u);
    g.AppendPoint(FP(3, 4, PointType::KQuadraticControl));
    EXPECT_EQ(g.contours[1], (std::vector<FP>{ FP(3, 4, PointType::KQuadraticControl) }));

    TrackGeometry track;
    // A TrackPoint's third value is kept along with its position.
    track.AppendPoint(TrackPoint(5, 6, 1700000000));
    EXPECT_EQ(track.contours[0], (std::vector<TrackPoint>{ TrackPoint(5, 6, 1700000000) }));
    }

TEST(Geometry, OutlineRoundsHalvesAwayFromZeroAndKeepsRepeatsTypesAndClosedFlag)
    {
    struct Case { double in; int32_t want; };
    // Halves round away from zero. 2147483646.5 rounds up to exactly INT32_MAX, and -2147483648 is
    // INT32_MIN itself, so the full 32-bit range is reachable.
    const Case cases[] = { { 2.5, 3 }, { -2.5, -3 }, { 2.49, 2 }, { -2.51, -3 }, { 0.5, 1 }, { -0.5, -1 }, { -0.49, 0 },
                           { 2147483647, INT32_MAX }, { -2147483648.0, INT32_MIN }, { 2147483646.5, INT32_MAX } };
    for (const Case& c : cases)
        {
        Geometry g;
        g.AppendPoint(c.in, c.in);
        // The conversion to Outline is implicit.
        const Outline outline = g;
        ASSERT_EQ(outline.Contours(), 1u);
        EXPECT_EQ(outline.ContourByIndex(0).Point(0), OutlinePoint(c.want, c.want)) << c.in;
        }

    Geometry g;
    g.closed = true;
    g.AppendPoint(1.2, 1.4);
    g.AppendPoint(0.8, 0.6, PointType::KQuadraticControl);    // rounds to the same point as the first
    g.BeginContour();
    g.AppendPoint(9, 9);
    // The one closed flag closes every contour, and both points that round to (1, 1) are kept,
    // each with its own type.
    const Outline outline = g;
    ASSERT_EQ(outline.Contours(), 2u);
    EXPECT_TRUE(outline.ContourByIndex(0).Closed());
    EXPECT_TRUE(outline.ContourByIndex(1).Closed());
    EXPECT_EQ(PointsOf(outline, 0), (std::vector<OutlinePoint>{ OutlinePoint(1, 1), OutlinePoint(1, 1, PointType::KQuadraticControl) }));

    TrackGeometry track;
    track.AppendPoint(TrackPoint(-3.5, 4.5, 12));
    const Outline trackOutline = track;
    // TrackPoint coordinates round like any others: (-3.5, 4.5) becomes (-4, 5).
    EXPECT_EQ(PointsOf(trackOutline, 0), (std::vector<OutlinePoint>{ OutlinePoint(-4, 5) }));
    }

TEST(Geometry, OutlineOfCoordinateOutside32BitsThrows17)
    {
    // 2147483647.5 and -2147483648.5 round to one past each 32-bit limit, and NaN and infinity
    // have no integer value at all. Each fails with KErrorOverflow, whether it follows a valid
    // point or stands alone.
    for (double bad : { 3e9, -3e9, 2147483647.5, -2147483648.5, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity() })
        {
        Geometry g;
        g.AppendPoint(0, 0);
        g.AppendPoint(5, bad);
        EXPECT_EQ(ResultOf([&] { const Outline o = g; }), KErrorOverflow) << bad;
        TrackGeometry track;
        track.AppendPoint(TrackPoint(bad, 0));
        EXPECT_EQ(ResultOf([&] { const Outline o = track; }), KErrorOverflow) << bad;
        }
    }

TEST(Geometry, ConvertToMapUnitsOfMapCoordinatesRoundsOnly)
    {
    Geometry g;
    g.closed = true;
    g.AppendPoint(1.4, -2.6);
    g.AppendPoint(7, 8, PointType::KCubicControl);
    // The error starts at 99 so that the check can see the call set it.
    Result error = 99;
    // Map coordinates need no projecting, only rounding: 1.4 becomes 1 and -2.6 becomes -3, with
    // the types and the closed flag kept.
    const Outline outline = g.ConvertToMapUnits(error, &WebMercator());
    EXPECT_EQ(error, KErrorNone);
    ASSERT_EQ(outline.Contours(), 1u);
    EXPECT_TRUE(outline.ContourByIndex(0).Closed());
    EXPECT_EQ(PointsOf(outline, 0), (std::vector<OutlinePoint>{ OutlinePoint(1, -3), OutlinePoint(7, 8, PointType::KCubicControl) }));

    g.AppendPoint(3e9, 0);
    // A coordinate that does not fit in 32 bits fails here just as it does in the implicit
    // conversion.
    EXPECT_EQ(ResultOf([&] { g.ConvertToMapUnits(error, &WebMercator()); }), KErrorOverflow);
    }

TEST(Geometry, ConvertToMapUnitsOfMapMetresScalesBy32)
    {
    // Map coordinates are 32nds of a map metre: a geometry in metres must come out 32 times larger.
    struct Case { double in; int32_t want; };
    // Each input is multiplied by 32 and rounded half away from zero: 2.015625 × 32 = 64.5 gives
    // 65, 0.0155 × 32 = 0.496 gives 0, and -0.0159 × 32 = -0.509 gives -1. Results beyond 32 bits,
    // such as 1e9 × 32, come out at the nearest limit with KErrorNone, and 67108863.96875 × 32 is
    // exactly INT32_MAX.
    const Case cases[] = { { 10.5, 336 }, { -10.5, -336 }, { 2.015625, 65 }, { -2.015625, -65 }, { 0.0155, 0 },
                           { -0.0159, -1 }, { 67108863.96875, INT32_MAX }, { 1e9, INT32_MAX }, { -1e9, INT32_MIN },
                           { -67108864, INT32_MIN } };
    for (const Case& c : cases)
        {
        Geometry g;
        g.coordType = CoordType::KMapMeters;
        g.AppendPoint(c.in, 1, PointType::KQuadraticControl);
        Result error = 99;
        const Outline outline = g.ConvertToMapUnits(error, &WebMercator());
        EXPECT_EQ(error, KErrorNone) << c.in;
        ASSERT_EQ(outline.Contours(), 1u);
        // The y of 1 metre becomes 32, and the point keeps its control type.
        EXPECT_EQ(outline.ContourByIndex(0).Point(0), OutlinePoint(c.want, 32, PointType::KQuadraticControl)) << c.in;
        }
    }

TEST(Geometry, ConvertToMapUnitsOfDegreesProjectsEveryPointOnCurve)
    {
    Geometry g;
    g.coordType = CoordType::KDegrees;
    g.AppendPoint(1, 0);
    // A control point in degrees is projected like any other point and comes out on-curve.
    g.AppendPoint(-122.4, 37.8, PointType::KQuadraticControl);
    g.BeginContour();
    g.AppendPoint(13.4, 52.5);
    Result error = 99;
    const Outline outline = g.ConvertToMapUnits(error, &WebMercator());
    EXPECT_EQ(error, KErrorNone);
    ASSERT_EQ(outline.Contours(), 2u);
    const std::vector<P> want = { WebMercatorMap(1, 0), WebMercatorMap(-122.4, 37.8), WebMercatorMap(13.4, 52.5) };
    const std::vector<OutlinePoint> got = { outline.ContourByIndex(0).Point(0), outline.ContourByIndex(0).Point(1),
                                            outline.ContourByIndex(1).Point(0) };
    for (size_t i = 0; i < want.size(); i++)
        {
        // A tolerance of 1 is one 32nd of a metre.
        EXPECT_NEAR(got[i].x, want[i].x, 1) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1) << i;
        EXPECT_EQ(got[i].type, PointType::KOnCurve) << i;
        }
    EXPECT_EQ(got[0], OutlinePoint(3562224, 0));    // 111319.49 m per degree on the equator, in 32nds

    // Near the pole the projected latitude no longer fits in 32 bits; at the pole the projection refuses.
    Geometry north;
    north.coordType = CoordType::KDegrees;
    // Valid degrees can still overflow after projection: 89.998° gives a y past 32 bits, while
    // 89.9995° fails inside the projection with its own error code.
    north.AppendPoint(0, 89.998);
    EXPECT_EQ(ResultOf([&] { north.ConvertToMapUnits(error, &WebMercator()); }), KErrorOverflow);
    north.contours[0][0].y = 89.9995;
    EXPECT_EQ(ResultOf([&] { north.ConvertToMapUnits(error, &WebMercator()); }), KErrorProjectionOverflow);
    }

TEST(Geometry, ConvertToMapUnitsRefusesDisplayCoordinatesAndMissingProjection)
    {
    // CoordType(4) is a value outside the named types.
    const CoordType types[] = { CoordType::KDegrees, CoordType::KDisplay, CoordType::KMap, CoordType::KMapMeters, CoordType(4) };
    for (CoordType type : types)
        {
        Geometry g;
        g.coordType = type;
        g.AppendPoint(1, 2);
        Result error = KErrorNone;
        // Only display coordinates and the unnamed value 4 are refused; they set a nonzero error
        // and give an empty outline.
        const bool accepted = type != CoordType::KDisplay && type != CoordType(4);
        Outline outline = g.ConvertToMapUnits(error, &WebMercator());
        EXPECT_EQ(error, accepted ? 0u : 7u) << int(type);
        EXPECT_EQ(outline.Contours(), accepted ? 1u : 0u) << int(type);
        // The error is cleared so that the second call must set it itself.
        error = 0;
        // Without a projection every type is refused with KErrorUnimplemented, even map
        // coordinates that need no projecting.
        outline = g.ConvertToMapUnits(error, nullptr);
        EXPECT_EQ(error, KErrorUnimplemented) << int(type);
        EXPECT_EQ(outline.Contours(), 0u) << int(type);
        }
    }

TEST(Geometry, FromMapUnitsGivesDegreesOnCurveOrEmptyWithoutProjection)
    {
    Outline path;
    Contour& contour = path.AppendContour();
    contour.AppendPoint(OutlinePoint(3562224, 0));
    contour.AppendPoint(OutlinePoint(-3562224, 1000000, PointType::KCubicControl));

    // Without a projection the closed argument is ignored and the default geometry comes back: one
    // empty contour, in map coordinates, open.
    const Geometry none = Geometry::FromMapUnits(path, true, nullptr);
    EXPECT_EQ(none.contours.size(), 1u);
    EXPECT_TRUE(none.contours[0].empty());
    EXPECT_EQ(none.coordType, CoordType::KMap);
    EXPECT_FALSE(none.closed);

    // With a projection the result is in degrees, takes its closed flag from the argument and has
    // every point on-curve. ±3562224 map units come back as ±1° of longitude.
    const Geometry g = Geometry::FromMapUnits(path, true, &WebMercator());
    EXPECT_EQ(g.coordType, CoordType::KDegrees);
    EXPECT_TRUE(g.closed);
    ASSERT_EQ(g.contours.size(), 1u);
    ASSERT_EQ(g.contours[0].size(), 2u);
    EXPECT_NEAR(g.contours[0][0].x, 1, 1e-7);
    EXPECT_NEAR(g.contours[0][0].y, 0, 1e-12);
    EXPECT_NEAR(g.contours[0][1].x, -1, 1e-7);
    // y = 1000000 / 32 m: latitude 2 atan(e^(y / R)) - 90°.
    EXPECT_NEAR(g.contours[0][1].y, (2 * std::atan(std::exp(1000000 / 32.0 / KRadius)) - KPi / 2) * 180 / KPi, 1e-9);
    EXPECT_EQ(g.contours[0][1].type, PointType::KOnCurve);
    }

TEST(Geometry, RoundTripsBetweenDegreesAndMapUnits)
    {
    const Projection utm{ String("+proj=utm +zone=33 +ellps=WGS84 +units=m +no_defs") };
    // One spherical and one ellipsoidal projection are used, so the round trip is not tied to Web
    // Mercator.
    const Projection* projections[] = { &WebMercator(), &utm };
    for (const Projection* projection : projections)
        {
        Geometry degrees;
        degrees.coordType = CoordType::KDegrees;
        degrees.closed = true;
        // The points lie on either side of 15° east, the central meridian of UTM zone 33, and in
        // both hemispheres.
        for (const P& p : { P(13.4, 52.5), P(15.01, 40.2), P(12.5, -33.9), P(14.999, 70.1) })
            degrees.AppendPoint(p.x, p.y);
        Result error = 99;
        const Outline map = degrees.ConvertToMapUnits(error, projection);
        ASSERT_EQ(error, KErrorNone);
        // The conversion back to degrees keeps the closed flag and gives one point for each point
        // sent.
        const Geometry back = Geometry::FromMapUnits(map, true, projection);
        ASSERT_EQ(back.contours.size(), 1u);
        ASSERT_EQ(back.contours[0].size(), degrees.contours[0].size());
        for (size_t i = 0; i < back.contours[0].size(); i++)
            {
            // Rounding to 32nds of a projected metre moves a point by at most half of one 32nd on
            // each axis: 2.21 cm on the map, and no more than 2.25 cm on the ground at these scales.
            const FP& a = degrees.contours[0][i];
            const FP& b = back.contours[0][i];
            EXPECT_LT(GreatCircleDistanceInMetersUsingEllipsoid(a.x, a.y, b.x, b.y), 0.0225) << i;
            }
        // Map units survive the trip through degrees exactly.
        const Outline again = back.ConvertToMapUnits(error, projection);
        EXPECT_EQ(PointsOf(again, 0), PointsOf(map, 0));
        }
    }

TEST(Geometry, GreatCirclesOfClosedTriangleStartWithClosingArc)
    {
    Geometry g;
    g.coordType = CoordType::KDegrees;
    g.closed = true;
    g.AppendPoint(0, 0);
    g.AppendPoint(1, 0);
    g.AppendPoint(0, 1);
    // The argument is the longest arc allowed, in metres. Each line is cut into equal arcs no
    // longer than that, so 110.6 km needs three arcs and two inner points.
    ASSERT_EQ(g.ConvertLinesToGreatCircles(50000), KErrorNone);
    EXPECT_EQ(g.coordType, CoordType::KDegrees);
    EXPECT_TRUE(g.closed);
    ASSERT_EQ(g.contours.size(), 1u);
    const std::vector<FP>& c = g.contours[0];
    // 110.6 km from (0, 1) down the meridian: two inner points; 111.3 km along the equator: two;
    // 156.9 km back up the diagonal: three.
    ASSERT_EQ(c.size(), 10u);
    // The closing arc from (0, 1) to (0, 0) comes first, so the first input point moves to index
    // 2. The list ends at (0, 1), which is not repeated at the start.
    EXPECT_NEAR(c[0].x, 0, 1e-9);
    EXPECT_NEAR(c[0].y, 2.0 / 3, 1e-3);
    EXPECT_NEAR(c[1].y, 1.0 / 3, 1e-3);
    EXPECT_EQ(c[2], FP(0, 0));
    // Inner points along the equator sit at thirds of a degree.
    EXPECT_NEAR(c[3].x, 1.0 / 3, 1e-7);
    EXPECT_NEAR(c[3].y, 0, 1e-7);
    EXPECT_EQ(c[5], FP(1, 0));
    EXPECT_EQ(c[9], FP(0, 1));
    for (const FP& p : c)
        EXPECT_EQ(p.type, PointType::KOnCurve);
    }

TEST(Geometry, GreatCirclesLeaveOpenStartsControlPointsAndOtherTypesAlone)
    {
    Geometry g;
    g.coordType = CoordType::KDegrees;
    g.AppendPoint(0, 0);
    g.AppendPoint(0.5, 0.5, PointType::KQuadraticControl);
    g.AppendPoint(1, 0);
    g.AppendPoint(2, 0);
    g.BeginContour();
    g.AppendPoint(10, 10);
    g.BeginContour();   // ends on an empty contour, which is dropped
    ASSERT_EQ(g.contours.size(), 3u);
    // Only the line from (1, 0) to (2, 0), 111 km against a 100 km limit, gains an inner point, at
    // x = 1.5. The open contour gets no closing arc from (2, 0) back to (0, 0).
    ASSERT_EQ(g.ConvertLinesToGreatCircles(100000), KErrorNone);
    ASSERT_EQ(g.contours.size(), 2u);
    const std::vector<FP>& c = g.contours[0];
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0], FP(0, 0));
    EXPECT_EQ(c[1], FP(0.5, 0.5, PointType::KQuadraticControl));
    EXPECT_EQ(c[2], FP(1, 0));
    EXPECT_NEAR(c[3].x, 1.5, 1e-9);
    EXPECT_EQ(c[4], FP(2, 0));
    // A one-point contour has no line to split.
    EXPECT_EQ(g.contours[1], (std::vector<FP>{ FP(10, 10) }));

    // A closed contour of two points has no closing arc: 221 km, two inner points.
    Geometry pair;
    pair.coordType = CoordType::KDegrees;
    pair.closed = true;
    pair.AppendPoint(0, 0);
    pair.AppendPoint(0, 2);
    ASSERT_EQ(pair.ConvertLinesToGreatCircles(100000), KErrorNone);
    ASSERT_EQ(pair.contours[0].size(), 4u);
    EXPECT_EQ(pair.contours[0][0], FP(0, 0));
    EXPECT_NEAR(pair.contours[0][1].y, 2.0 / 3, 1e-3);
    EXPECT_EQ(pair.contours[0][3], FP(0, 2));

    for (CoordType type : { CoordType::KMap, CoordType::KDisplay, CoordType::KMapMeters })
        {
        Geometry other;
        other.coordType = type;
        other.closed = true;
        other.AppendPoint(0, 0);
        other.AppendPoint(1, 0);
        other.AppendPoint(0, 1);
        const Geometry before = other;
        // Each of these other types gives KErrorUnimplemented and leaves the contours exactly as
        // they were.
        EXPECT_EQ(other.ConvertLinesToGreatCircles(1000), KErrorUnimplemented);
        EXPECT_EQ(other.contours, before.contours);
        }
    }
