// Coordinates and measurement through the framework: conversions and their failures, and the
// geodesic measures against GeographicLib's GeodSolve and Planimeter on Natural Earth's shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/operations_test_support.h"
#include "geometry/map_transform.h"
#include "geometry/transform3d.h"
#include "mapdata/map_object.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using P = Point2<double>;

/** One kilometre along the equator in degrees of longitude, and one kilometre north from the equator in degrees of latitude. */
constexpr double KKilometreOfLongitude = 1000 / 6378137.0 * 57.29577951308232;
// 1000 / 110574.2727 ≈ 0.0090437 degrees; the line above divides 1000 m by the radius 6378137 m to
// get radians, then converts to degrees, ≈ 0.0089832 degrees.
constexpr double KKilometreOfLatitude = 1000 / 110574.2727;

// The corners run east along the equator, north, then back west, so the ring turns anticlockwise
// and a closed square has positive area of about 1e6 square metres; an open one is measured as a
// polyline of three sides, 3000 m.
Geometry KilometreSquare(bool aClosed)
    {
    Geometry square;
    // In degrees x is longitude and y latitude, which is why the longitude step is added to x.
    square.coordType = CoordType::KDegrees;
    square.closed = aClosed;
    for (const P& p: { P(0, 0), P(KKilometreOfLongitude, 0), P(KKilometreOfLongitude, KKilometreOfLatitude), P(0, KKilometreOfLatitude) })
        square.AppendPoint(p.x, p.y);
    return square;
    }

/** A main map without a projection: every conversion to or from degrees fails. */
std::unique_ptr<TestDataBase> NewMapWithoutProjection()
    {
    std::unique_ptr<TestDataBase> db = NewSquareMainMap();
    // The projection is removed after the main map is built, so map coordinates to map metres
    // still converts while anything to or from degrees fails.
    db->SetProjection(nullptr);
    return db;
    }

/** Runs a tool with input on its standard input; it must succeed. */
std::vector<std::vector<double>> CheckedNumbers(const std::string& aCommand, const std::string& aInput)
    {
    // Starting at -1 means a tool whose status is never written counts as failed.
    int status = -1;
    const std::string output = RunTool(aCommand, aInput, &status);
    // EXPECT rather than ASSERT: a failing tool is reported, and its output is still parsed so
    // later checks report what came back.
    EXPECT_EQ(status, 0) << aCommand;
    return NumberLines(output);
    }

} // namespace

TEST(FrameworkCoordinates, ConversionsAndTheirFailures)
    {
    OpsFramework framework(NewMapWithoutProjection());
    // Starting at 99 shows that even the pass-through writes KErrorNone.
    Result result = 99;

    // Equal types pass the point through untouched, though a conversion between them would fail.
    EXPECT_EQ(framework.ConvertPoint(result, P(12.5, -7), CoordType::KDegrees, CoordType::KDegrees), P(12.5, -7));
    EXPECT_EQ(result, KErrorNone);
    // A failed conversion returns the origin rather than the input point, and a code other than
    // KErrorNone.
    const P failed = framework.ConvertPoint(result, P(12.5, -7), CoordType::KDegrees, CoordType::KMap);
    EXPECT_EQ(failed, P(0, 0));
    EXPECT_NE(result, KErrorNone);
    double x = 12.5, y = -7;
    // The in-place overload returns the same code as the point overload and zeroes both
    // coordinates on failure.
    EXPECT_EQ(framework.ConvertPoint(x, y, CoordType::KMap, CoordType::KDegrees), result);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The internal form throws its Result instead of returning it.
    EXPECT_THROW(framework.ConvertPointInternal(P(1, 1), CoordType::KDegrees, CoordType::KDisplay), Result);

    // The failing conversions of the measures give their neutral values, and the distance NaN.
    EXPECT_TRUE(std::isnan(framework.DistanceInMeters(0, 0, 3200, 0, CoordType::KMap)));
    // With no conversion to degrees the distortion falls back to a scale of 1 in each direction.
    EXPECT_EQ(framework.DistortionAtPoint(P(0, 0), CoordType::KMap), P(1, 1));
    const std::vector<P> points = { P(0, 0), P(32000, 0), P(32000, 32000) };
    // Three points of one array, 32000 map units apart, so the set would have a non-zero area and
    // length if the conversion worked.
    CoordSet set;
    set.x = &points[0].x;
    set.y = &points[0].y;
    set.count = 3;
    EXPECT_EQ(framework.PolygonArea(set, CoordType::KMap), 0);
    EXPECT_EQ(framework.PolylineLength(set, CoordType::KMap), 0);

    // Map coordinates and map metres differ by 32 without a projection; an odd last value is left alone.
    double values[5] = { 32, 64, 96, -128, 7 };
    EXPECT_EQ(framework.ConvertCoords(values, 5, CoordType::KMap, CoordType::KMapMeters), KErrorNone);
    EXPECT_EQ(std::vector<double>(values, values + 5), (std::vector<double> { 1, 2, 3, -4, 7 }));
    // A count of zero converts nothing and still succeeds: values[0] keeps the 1 from the call
    // above.
    EXPECT_EQ(framework.ConvertCoords(values, 0, CoordType::KMap, CoordType::KMapMeters), KErrorNone);
    EXPECT_EQ(values[0], 1);
    }

TEST(FrameworkCoordinates, GeometriesConvertWhole)
    {
    OpsFramework framework;
    Geometry square = KilometreSquare(true);
    // A second contour with one point, so the check below covers every contour and not only the
    // first.
    square.BeginContour();
    square.AppendPoint(10, 20);

    // Converting through map coordinates and then to display must land within 1e-9 of the direct
    // conversion.
    Geometry viaMap = square;
    ASSERT_EQ(framework.ConvertCoords(viaMap, CoordType::KMap), KErrorNone);
    EXPECT_EQ(viaMap.coordType, CoordType::KMap);
    ASSERT_EQ(framework.ConvertCoords(viaMap, CoordType::KDisplay), KErrorNone);
    Geometry direct = square;
    ASSERT_EQ(framework.ConvertCoords(direct, CoordType::KDisplay), KErrorNone);
    EXPECT_EQ(direct.coordType, CoordType::KDisplay);
    ASSERT_EQ(direct.contours.size(), viaMap.contours.size());
    for (size_t c = 0; c < direct.contours.size(); c++)
        for (size_t i = 0; i < direct.contours[c].size(); i++)
            {
            EXPECT_NEAR(direct.contours[c][i].x, viaMap.contours[c][i].x, 1e-9);
            EXPECT_NEAR(direct.contours[c][i].y, viaMap.contours[c][i].y, 1e-9);
            }

    // A geometry that cannot be converted keeps its points and its type.
    framework.SetPerspective(true);
    Geometry aboveHorizon;
    aboveHorizon.coordType = CoordType::KDisplay;
    // The first contour converts; the second holds the point beyond the horizon.
    aboveHorizon.AppendPoint(128, 128);
    aboveHorizon.BeginContour();
    aboveHorizon.AppendPoint(128, -1e6);
    const Geometry before = aboveHorizon;
    EXPECT_EQ(framework.ConvertCoords(aboveHorizon, CoordType::KDegrees), KErrorProjectionOverflow);
    EXPECT_EQ(aboveHorizon.coordType, CoordType::KDisplay);
    // The contours equal the copy taken before the call, so the first contour was not left
    // converted when the second failed.
    EXPECT_EQ(aboveHorizon.contours, before.contours);

    // In perspective a display point above the horizon cannot be converted.
    Result result = KErrorNone;
    EXPECT_EQ(framework.ConvertPoint(result, P(128, -1e6), CoordType::KDisplay, CoordType::KDegrees), P(0, 0));
    EXPECT_EQ(result, KErrorProjectionOverflow);
    // A distance from a point that cannot be converted is NaN, as on the map without a projection.
    EXPECT_TRUE(std::isnan(framework.DistanceInMeters(128, 128, 128, -1e6, CoordType::KDisplay)));
    }

TEST(FrameworkCoordinates, AreasAndLengthsOfAKilometreSquare)
    {
    OpsFramework framework;
    double area = -1, length = -1;
    ASSERT_EQ(framework.GetAreaAndLength(KilometreSquare(true), area, length), KErrorNone);
    EXPECT_NEAR(area, 1e6, 10);
    EXPECT_NEAR(length, 4000, 0.01);

    Geometry reversed = KilometreSquare(true);
    // Reversing the ring flips the sign of the area and leaves the length as it was.
    std::reverse(reversed.contours[0].begin(), reversed.contours[0].end());
    double reversedArea = 0, reversedLength = 0;
    ASSERT_EQ(framework.GetAreaAndLength(reversed, reversedArea, reversedLength), KErrorNone);
    EXPECT_NEAR(reversedArea, -area, 1e-6);
    EXPECT_NEAR(reversedLength, length, 1e-6);

    ASSERT_EQ(framework.GetAreaAndLength(KilometreSquare(false), area, length), KErrorNone);
    // An open geometry has no area; its length leaves out the closing side, 3000 m instead of
    // 4000.
    EXPECT_EQ(area, 0);
    EXPECT_NEAR(length, 3000, 0.01);

    // The same square in map coordinates measures the same.
    Geometry inMap = KilometreSquare(true);
    ASSERT_EQ(framework.ConvertCoords(inMap, CoordType::KMap), KErrorNone);
    ASSERT_EQ(framework.GetAreaAndLength(inMap, area, length), KErrorNone);
    EXPECT_NEAR(area, 1e6, 10);
    EXPECT_NEAR(length, 4000, 0.01);

    Geometry none;
    // With no contours at all both measures are zero and the call still succeeds.
    none.contours.clear();
    ASSERT_EQ(framework.GetAreaAndLength(none, area, length), KErrorNone);
    EXPECT_EQ(area, 0);
    EXPECT_EQ(length, 0);

    // One contour of two; an index beyond them is refused and reads nothing.
    Geometry two = KilometreSquare(true);
    // The reversed copy as a second contour: the two areas cancel to zero while the lengths add to
    // 8000 m.
    two.BeginContour();
    for (const OutlinePointFP& p: reversed.contours[0])
        two.AppendPoint(p);
    ASSERT_EQ(framework.GetAreaAndLength(two, area, length), KErrorNone);
    EXPECT_NEAR(area, 0, 1e-6);
    EXPECT_NEAR(length, 8000, 0.02);
    ASSERT_EQ(framework.GetContourAreaAndLength(two, 1, area, length), KErrorNone);
    EXPECT_NEAR(area, reversedArea, 1e-6);
    // Set to -1 so the refused call below can be seen to write zeros.
    area = length = -1;
    EXPECT_EQ(framework.GetContourAreaAndLength(two, 2, area, length), KErrorInvalidParameter);
    EXPECT_EQ(area, 0);
    EXPECT_EQ(length, 0);
    // A geometry with no contours refuses index 0 as well.
    EXPECT_EQ(framework.GetContourAreaAndLength(none, 0, area, length), KErrorInvalidParameter);

    // A contour that cannot be converted ends the sum with the contours before it.
    framework.SetPerspective(true);
    Geometry partly = KilometreSquare(true);
    ASSERT_EQ(framework.ConvertCoords(partly, CoordType::KDisplay), KErrorNone);
    double firstArea = 0, firstLength = 0;
    ASSERT_EQ(framework.GetAreaAndLength(partly, firstArea, firstLength), KErrorNone);
    // In display coordinates under perspective the square is still about 1e6 square metres, within
    // 1000.
    EXPECT_NEAR(firstArea, 1e6, 1e3);
    partly.BeginContour();
    for (const P& p: { P(128, 128), P(128, -1e6), P(0, 128) })
        partly.AppendPoint(p.x, p.y);
    // The third point of the added contour lies beyond the horizon, so the call fails; the outputs
    // hold exactly the sums of the contour before it.
    EXPECT_EQ(framework.GetAreaAndLength(partly, area, length), KErrorProjectionOverflow);
    EXPECT_EQ(area, firstArea);
    EXPECT_EQ(length, firstLength);
    }

TEST(FrameworkCoordinates, TransformsOfTheView)
    {
    OpsFramework framework;
    ASSERT_EQ(framework.SetScaleDenominator(25000), KErrorNone);
    ASSERT_EQ(framework.Rotate(30), KErrorNone);
    // The 2D transform at this scale and rotation must agree within 1e-6 with the 3D transform at
    // z = 0, and exactly with ConvertPointInternal from map to display.
    const MapTransform transform = framework.MapTransform2D();
    const P map(123456, -654321);
    P display;
    transform.Project(map, display, false);
    Point3<double> viaThreeD(map.x, map.y, 0);
    framework.MapTransform3D().Transform(viaThreeD);
    EXPECT_NEAR(viaThreeD.x, display.x, 1e-6);
    EXPECT_NEAR(viaThreeD.y, display.y, 1e-6);
    EXPECT_EQ(framework.ConvertPointInternal(map, CoordType::KMap, CoordType::KDisplay), display);

    // Metres and pixels at the view's scale: 25,000 metres on the ground for the 0.5-point pixels in a metre.
    EXPECT_NEAR(framework.MetersToPixels(framework.PixelsToMeters(17)), 17, 1e-12);
    // A 0.5-point pixel is 0.5 × 25.4 / 72 ≈ 0.17639 mm, so a metre holds about 5669.3 pixels; at
    // 1:25000 one ground metre is 5669.3 / 25000 ≈ 0.22677 pixels.
    const double pixelsPerMetre = 1000 / (0.5 * 25.4 / 72) / 25000;
    EXPECT_NEAR(framework.MetersToPixels(1), pixelsPerMetre, pixelsPerMetre * 1e-3);
    }

// Countries and places of Natural Earth: the framework's measures of the map's own objects, given
// in map coordinates, against GeographicLib on the same points in degrees.
class FrameworkWorldMeasures: public ::testing::Test
    {
    protected:
    // One framework over the world map for the whole suite, so the map is opened once for both of
    // its tests.
    static void SetUpTestSuite() { m_framework = new OpsFramework(NewWorldMap()); }
    static void TearDownTestSuite()
        {
        delete m_framework;
        // Cleared so no later test of the suite can reach the deleted framework.
        m_framework = nullptr;
        }

    static OpsFramework* m_framework;
    };

OpsFramework* FrameworkWorldMeasures::m_framework = nullptr;

TEST_F(FrameworkWorldMeasures, CountriesAgreeWithPlanimeter)
    {
    OpsFramework& framework = *m_framework;
    // A compact country; a large one; one of many islands; one with a hole (Lesotho); one across the antimeridian.
    const char16_t* const countries[] = { u"France", u"Brazil", u"Indonesia", u"South Africa", u"Lesotho", u"Fiji", u"Russia" };
    for (const char16_t* name: countries)
        {
        // Names are given as UTF-16; the UTF-8 label tags each failure with the country being
        // checked.
        const std::string label = String(name).CreateUtf8String();
        SCOPED_TRACE(label);
        const std::unique_ptr<MapObject> country = FindObject(*framework.MainDb(), "boundary/major", name);
        ASSERT_NE(country, nullptr);
        const Geometry geometry(*country);
        ASSERT_EQ(geometry.coordType, CoordType::KMap);
        ASSERT_TRUE(geometry.closed);
        double area = 0, length = 0;
        ASSERT_EQ(framework.GetAreaAndLength(geometry, area, length), KErrorNone);

        // The degrees copy feeds the tool, while the framework measures the original in map
        // coordinates.
        Geometry degrees = geometry;
        ASSERT_EQ(framework.ConvertCoords(degrees, CoordType::KDegrees), KErrorNone);
        std::ostringstream input;
        input.precision(17);
        for (const std::vector<OutlinePointFP>& contour: degrees.contours)
            {
            for (const OutlinePointFP& p: contour)
                input << p.y << ' ' << p.x << '\n';
            // A blank line ends a polygon, so each contour is measured on its own.
            input << '\n';
            }
        const auto polygons = CheckedNumbers("Planimeter -p 9", input.str());
        // One output line per contour, read as three numbers with the perimeter in column 1 and
        // the area in column 2.
        ASSERT_EQ(polygons.size(), degrees.contours.size());
        double expectedArea = 0, expectedLength = 0;
        for (size_t c = 0; c < polygons.size(); c++)
            {
            ASSERT_EQ(polygons[c].size(), 3u);
            expectedLength += polygons[c][1];
            expectedArea += polygons[c][2];
            double contourArea = 0, contourLength = 0;
            ASSERT_EQ(framework.GetContourAreaAndLength(geometry, unsigned(c), contourArea, contourLength), KErrorNone);
            // The tolerance is a relative 1e-9 of the area plus 1 square metre, so small islands
            // are not held to a bound below a square metre.
            EXPECT_NEAR(contourArea, polygons[c][2], std::abs(polygons[c][2]) * 1e-9 + 1) << c;
            EXPECT_NEAR(contourLength, polygons[c][1], 1e-3) << c;
            }
        EXPECT_NEAR(area, expectedArea, std::abs(expectedArea) * 1e-9 + 1);
        // The summed length is allowed 1 cm, ten times the per-contour 1 mm.
        EXPECT_NEAR(length, expectedLength, 1e-2);
        // Outer rings run anticlockwise: countries have positive area.
        EXPECT_GT(area, 0);

        // The outer ring alone through the point-set measures.
        const std::vector<OutlinePointFP>& ring = geometry.contours.front();
        CoordSet set;
        set.x = &ring[0].x;
        set.y = &ring[0].y;
        // The stride of OutlinePointFP lets x and y step through the interleaved points of the
        // ring in place.
        set.stride = sizeof(OutlinePointFP);
        set.count = unsigned(ring.size());
        EXPECT_NEAR(framework.PolygonArea(set, CoordType::KMap), polygons[0][2], std::abs(polygons[0][2]) * 1e-9 + 1);
        // With -l the tool measures polylines; its first line is the first contour measured
        // without a closing edge, matched by PolylineLength.
        const auto polyline = CheckedNumbers("Planimeter -l -p 9", input.str());
        EXPECT_NEAR(framework.PolylineLength(set, CoordType::KMap), polyline[0][1], 1e-3);
        }

    // Lesotho is a hole in South Africa: the two outer rings minus the hole.
    const Geometry southAfrica(*FindObject(*framework.MainDb(), "boundary/major", u"South Africa"));
    const Geometry lesotho(*FindObject(*framework.MainDb(), "boundary/major", u"Lesotho"));
    ASSERT_EQ(southAfrica.contours.size(), 2u);
    double hole = 0, lesothoArea = 0, length = 0;
    // Contour 1 of South Africa is the hole; its area comes out negative, equal in size to
    // Lesotho's within a relative 1e-6.
    ASSERT_EQ(framework.GetContourAreaAndLength(southAfrica, 1, hole, length), KErrorNone);
    ASSERT_EQ(framework.GetAreaAndLength(lesotho, lesothoArea, length), KErrorNone);
    EXPECT_NEAR(hole, -lesothoArea, lesothoArea * 1e-6);
    }

TEST_F(FrameworkWorldMeasures, DistancesBetweenPlacesAgreeWithGeodSolve)
    {
    OpsFramework& framework = *m_framework;
    struct TPair
        {
        const char16_t* from;
        const char16_t* to;
        };
    const TPair pairs[] = { { u"Paris", u"New York" }, { u"London", u"Sydney" }, { u"Reykjavík", u"Cape Town" }, { u"Suva", u"Apia" },
                            { u"Quito", u"Singapore" }, { u"Paris", u"Paris" } };
    std::ostringstream input;
    input.precision(17);
    std::vector<double> distances;
    for (const TPair& pair: pairs)
        {
        const std::unique_ptr<MapObject> from = FindObject(*framework.MainDb(), "place/major", pair.from);
        const std::unique_ptr<MapObject> to = FindObject(*framework.MainDb(), "place/major", pair.to);
        ASSERT_TRUE(from && to) << String(pair.from).CreateUtf8String() << " " << String(pair.to).CreateUtf8String();
        // A place's position is the first point of its first contour.
        const OutlinePoint a = from->ContourByIndex(0).Point(0);
        const OutlinePoint b = to->ContourByIndex(0).Point(0);
        distances.push_back(framework.DistanceInMeters(a.x, a.y, b.x, b.y, CoordType::KMap));
        Result result = KErrorNone;
        const P da = framework.ConvertPoint(result, P(a.x, a.y), CoordType::KMap, CoordType::KDegrees);
        const P db = framework.ConvertPoint(result, P(b.x, b.y), CoordType::KMap, CoordType::KDegrees);
        // Checked once after both conversions, with both writing into the same result.
        ASSERT_EQ(result, KErrorNone);
        // The distance from degrees must equal the one from map coordinates exactly, not within a
        // tolerance.
        EXPECT_EQ(framework.DistanceInMeters(da.x, da.y, db.x, db.y, CoordType::KDegrees), distances.back());
        // The tool takes latitude and longitude of each end, latitude first; column 2 of its
        // output is read as the distance.
        input << da.y << ' ' << da.x << ' ' << db.y << ' ' << db.x << '\n';
        }
    const auto expected = CheckedNumbers("GeodSolve -i -p 9", input.str());
    ASSERT_EQ(expected.size(), distances.size());
    for (size_t i = 0; i < distances.size(); i++)
        {
        ASSERT_EQ(expected[i].size(), 3u);
        EXPECT_NEAR(distances[i], expected[i][2], 1e-4) << i;
        }
    // The last pair is Paris to Paris, so its distance must be exactly zero.
    EXPECT_EQ(distances.back(), 0);
    }
