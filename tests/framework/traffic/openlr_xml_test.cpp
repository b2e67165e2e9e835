// OpenLR XML: the element writers, the documents of every location kind, and the points placed
// along routes built by hand on the equator, where a metre of Web Mercator is a metre on the
// ground (so that map units of 1/32 m give whole metres).
#include "framework/traffic/openlr_xml.h"

#include <clocale>
#include <cmath>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "core/stream.h"
#include "framework/framework_test_support.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/route.h"
#include "routing/route_builder.h"
#include "support/openlr_xml_support.h"
#include "support/projections.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Map units per metre. */
constexpr int32_t KUnits = 32;

constexpr FeatureType KTertiary = 8;
constexpr FeatureType KResidential = 10;

/** Sets a locale whose decimal separator is a comma for the object's life. */
class CommaLocale
    {
    public:
    // Saves the current locale's name before switching. The name is copied into a std::string
    // because the pointer that setlocale returns may be overwritten by the next setlocale call,
    // and the destructor needs the old name after that call. m_set is true only when setlocale
    // accepts the comma locale.
    CommaLocale(): m_previous(std::setlocale(LC_ALL, nullptr)) { m_set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr; }
    // Restores the saved locale, so a test that fails half-way does not leave the comma locale in
    // place for later tests in the same process.
    ~CommaLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    /** False when the locale is missing (scripts/install-test-deps.sh makes it). */
    bool Set() const { return m_set; }

    private:
    // Locale name as setlocale reported it at construction, used only by the destructor.
    std::string m_previous;
    // Whether the comma locale was taken; tests assert on it instead of passing silently under the
    // default locale.
    bool m_set = false;
    };

/** A framework over an empty in-memory map in Web Mercator, whose map origin is longitude 0, latitude 0. */
std::unique_ptr<ViewFramework> EquatorFramework()
    {
    // The empty in-memory database is built from this parameter. Its Web Mercator projection is
    // what makes the expected longitudes in the tests below equal metres / 6378137 in radians,
    // converted to degrees.
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    return std::make_unique<ViewFramework>(256, 256, std::make_unique<CMemoryMapDataBase>(param));
    }

/** A path along the equator between the two positions, metres east of longitude 0. */
OnCurveContour EquatorPath(double aFromMetres, double aToMetres)
    {
    // Open two-point path at latitude 0. Each end is rounded to whole map units, so ends that are
    // not a multiple of 1/32 m move. For example, -12.6 m is -403.2 units, which rounds to -403,
    // or -12.59375 m. That is why the extension case below expects its first point at -12.59375.
    OnCurveContour path(false);
    path.AppendPoint(Point(Round(aFromMetres * KUnits), 0));
    path.AppendPoint(Point(Round(aToMetres * KUnits), 0));
    return path;
    }

/** A route of segments along the equator, each given by its length in metres, one after another from longitude 0. */
Route EquatorRoute(const std::vector<std::pair<double, FeatureType>>& aSegments)
    {
    // Segments are laid end to end: `at` carries each segment's end into the next one's start. For
    // example, {1000, 2000} gives contours from 0 to 1000 m and from 1000 to 3000 m. Each
    // segment's length argument is its metres, so the lengths match the contours up to unit
    // rounding.
    Route route(RouteProfile(RouteProfileType::KCar), WebMercator());
    double at = 0;
    for (const auto& [metres, type]: aSegments)
        {
        route.AppendSegment(std::make_shared<RouteSegment>(FeatureInfo(type), String(), String(), String(), metres, metres / 10, 0,
                                                           EquatorPath(at, at + metres), 0, Turn(), String()));
        at += metres;
        }
    return route;
    }

// An extension whose contour runs between the two positions and whose length is given apart from
// it. Its first and last feature infos both take the one type, so one feature type covers the
// whole extension.
RouteExtension Extension(double aFromMetres, double aToMetres, FeatureType aType, double aLength)
    {
    RouteExtension extension;
    const OnCurveContour path = EquatorPath(aFromMetres, aToMetres);
    extension.path = Contour(false);
    // The route contour's points are copied one by one into the extension's Contour as
    // OutlinePoints, since the extension holds a different contour type than EquatorPath builds.
    for (unsigned i = 0; i < path.Points(); i++)
        extension.path.AppendPoint(OutlinePoint(path.Point(i)));
    extension.firstFeatureInfo = FeatureInfo(aType);
    extension.lastFeatureInfo = FeatureInfo(aType);
    extension.length = aLength;
    return extension;
    }

std::string StreamText(const MemoryOutputStream& aStream)
    {
    // The bytes written so far, taken as text; used where the encoder writes to a stream that the
    // test owns.
    return std::string(aStream.Data().begin(), aStream.Data().end());
    }

// Opening of every document except the one written with the declaration. The id "a&b<c" used
// throughout appears escaped here, so each comparison also checks the escaping of the location id.
const std::string KPrefix = "<OpenLR xmlns='http://www.openlr.org/openlr'>\n<LocationID>a&amp;b&lt;c</LocationID>\n<XMLLocationReference>\n";
const std::string KSuffix = "</XMLLocationReference>\n</OpenLR>\n";

} // namespace

// The values of the single elements, under a locale whose decimal separator is a comma.
TEST(OpenLRXml, ElementValues)
    {
    // Every expected number below uses '.' as the decimal separator. Under a locale whose
    // separator is a comma, this shows that the writers do not format numbers through the current
    // locale.
    const CommaLocale comma;
    ASSERT_TRUE(comma.Set());
    const auto framework = EquatorFramework();
    using W = std::function<void(OpenLR::CXmlEncoder&)>;
    // A writer to run on a fresh encoder, the exact text it must leave, and the result it must
    // return.
    struct Case { W write; const char* text; Result result; };
    // The cases show the rules. Bearings are rounded and wrapped into 0 to 359: -90 gives 270, and
    // 359.6 rounds to 360, which wraps to 0. Anything beyond ±360, and NaN, is refused with
    // KErrorCorrupt and writes nothing. Distances and radii round half up (12.5 gives 13, 99.5
    // gives 100) and are refused when negative or infinite. Coordinates keep ten significant
    // digits, as in 13.40495412 and -1.234567891e-06. Write stops at the first NUL of its
    // argument.
    const Case cases[] =
        {
        { [](auto& e) { e.WriteBearing(-90); }, "<BEAR>270</BEAR>\n", KErrorNone },
        { [](auto& e) { e.WriteBearing(359.6); }, "<BEAR>0</BEAR>\n", KErrorNone },
        { [](auto& e) { e.WriteBearing(359.4); }, "<BEAR>359</BEAR>\n", KErrorNone },
        { [](auto& e) { e.WriteBearing(0.5); }, "<BEAR>1</BEAR>\n", KErrorNone },
        { [](auto& e) { e.WriteBearing(-0.2); }, "<BEAR>0</BEAR>\n", KErrorNone },
        { [](auto& e) { e.WriteBearing(-360.6); }, "", KErrorCorrupt },
        { [](auto& e) { e.WriteBearing(360.6); }, "", KErrorCorrupt },
        { [](auto& e) { e.WriteBearing(std::nan("")); }, "", KErrorCorrupt },
        { [](auto& e) { e.WriteDistanceToNextPoint(12.5); }, "<DNP>13</DNP>\n", KErrorNone },
        { [](auto& e) { e.WriteDistanceToNextPoint(0.4); }, "<DNP>0</DNP>\n", KErrorNone },
        { [](auto& e) { e.WriteDistanceToNextPoint(-0.6); }, "", KErrorCorrupt },
        { [](auto& e) { e.WriteDistanceToNextPoint(INFINITY); }, "", KErrorCorrupt },
        { [](auto& e) { e.WriteRadius(99.5); }, "<Radius>100</Radius>\n", KErrorNone },
        { [](auto& e) { e.WriteRadius(-1); }, "", KErrorCorrupt },
        { [](auto& e) { e.WriteFunctionalRoadClass(KFrc3); }, "<FRC>FRC3</FRC>\n", KErrorNone },
        { [](auto& e) { e.WriteLowestFunctionalRoadClass(KNoFrc); }, "<LFRCNP>FRC255</LFRCNP>\n", KErrorNone },
        { [](auto& e) { e.WriteFormOfWay(KFowTrafficSquare); }, "<FOW>TRAFFICSQUARE</FOW>\n", KErrorNone },
        { [](auto& e) { e.WriteFormOfWay(KFowOther); }, "<FOW>OTHER</FOW>\n", KErrorNone },
        { [](auto& e) { e.WriteFormOfWay(LRFormOfWay(8)); }, "", KErrorCorrupt },
        { [](auto& e) { e.WriteFormOfWay(LRFormOfWay(-1)); }, "", KErrorCorrupt },
        { [](auto& e) { e.WriteSideOfRoad(SideOfRoad::KBoth); }, "<SideOfRoad>BOTH</SideOfRoad>\n", KErrorNone },
        { [](auto& e) { e.WriteSideOfRoad(SideOfRoad(4)); }, "", KErrorCorrupt },
        { [](auto& e) { e.WriteOrientation(RoadOrientation::KAgainstLineDirection); },
          "<Orientation>AGAINST_LINE_DIRECTION</Orientation>\n", KErrorNone },
        { [](auto& e) { e.WriteOrientation(RoadOrientation(4)); }, "", KErrorCorrupt },
        { [](auto& e) { e.WriteCoord("Coordinates", Point2<double>(13.4049540, 52.52)); },
          "<Coordinates>\n<Longitude>13.404954</Longitude>\n<Latitude>52.52</Latitude></Coordinates>\n", KErrorNone },
        { [](auto& e) { e.WriteCoord("LowerLeft", Point2<double>(13.40495412345, -0.000001234567891234)); },
          "<LowerLeft>\n<Longitude>13.40495412</Longitude>\n<Latitude>-1.234567891e-06</Latitude></LowerLeft>\n", KErrorNone },
        { [](auto& e) { e.Write("<!-- a -->\0<b>"); }, "<!-- a -->", KErrorNone },
        };
    // Each case runs on its own encoder, so a refused value leaves that case's text empty and does
    // not affect the next case.
    for (size_t i = 0; i < std::size(cases); i++)
        {
        // A failed write's text is compared too, which shows that a refused element writes none of
        // its tags.
        const WrittenXml written = WriteOpenLRXml(*framework, cases[i].write);
        EXPECT_EQ(written.result, cases[i].result) << i;
        EXPECT_EQ(written.text, cases[i].text) << i;
        }
    }

// A route of 1 km and 2 km without extensions, written byte for byte: a point at the start of
// each segment and the last one at the route's end, looking back, with no offsets.
TEST(OpenLRXml, LineDocument)
    {
    const auto framework = EquatorFramework();
    // The expected document writes the residential segment as FRC6 and the tertiary one as FRC4.
    // The last point repeats the tertiary segment's class.
    const Route route = EquatorRoute({ { 1000, KResidential }, { 2000, KTertiary } });
    // Passing true is what puts the XML declaration first. The other tests leave it out, so their
    // text begins with KPrefix.
    const WrittenXml written = WriteOpenLRXml(*framework, [&](auto& e) { e.WriteLineHelper(String("a&b<c"), route); }, true);
    ASSERT_EQ(written.result, KErrorNone);
    // The second and last longitudes are 1000 m and 3000 m converted to degrees: 1000 / 6378137 ×
    // 180 / π gives 0.008983152841. The last point's bearing is 270 because it looks back along
    // the route. The last point has no PathAttributes, and no Offsets element appears.
    const std::string expected = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n" + KPrefix +
        "<LineLocationReference>\n"
        "<LocationReferencePoint>\n<Coordinates>\n<Longitude>0</Longitude>\n<Latitude>0</Latitude></Coordinates>\n"
        "<LineAttributes><FRC>FRC6</FRC>\n<FOW>SINGLE_CARRIAGEWAY</FOW>\n<BEAR>90</BEAR>\n</LineAttributes>"
        "<PathAttributes><LFRCNP>FRC6</LFRCNP>\n<DNP>1000</DNP>\n</PathAttributes></LocationReferencePoint>\n"
        "<LocationReferencePoint>\n<Coordinates>\n<Longitude>0.008983152841</Longitude>\n<Latitude>0</Latitude></Coordinates>\n"
        "<LineAttributes><FRC>FRC4</FRC>\n<FOW>SINGLE_CARRIAGEWAY</FOW>\n<BEAR>90</BEAR>\n</LineAttributes>"
        "<PathAttributes><LFRCNP>FRC4</LFRCNP>\n<DNP>2000</DNP>\n</PathAttributes></LocationReferencePoint>\n"
        "<LastLocationReferencePoint>\n<Coordinates>\n<Longitude>0.02694945852</Longitude>\n<Latitude>0</Latitude></Coordinates>\n"
        "<LineAttributes><FRC>FRC4</FRC>\n<FOW>SINGLE_CARRIAGEWAY</FOW>\n<BEAR>270</BEAR>\n</LineAttributes></LastLocationReferencePoint>\n"
        "</LineLocationReference>\n" + KSuffix;
    EXPECT_EQ(written.text, expected);
    // An empty string from XmlLintComplaints counts as no complaint about the document.
    EXPECT_EQ(XmlLintComplaints(written.text), "");
    }

// Where the points of a line go: every 15 km along a long segment, onto the ends of the start
// and end extensions, with offsets of the extensions' lengths.
TEST(OpenLRXml, PointsAlongRoutes)
    {
    const auto framework = EquatorFramework();
    // Expected point: position in metres east along the equator, class number, form of way,
    // bearing and DNP. A DNP of -1 marks the last point, which has none.
    struct Expected { double metres; int roadClass; const char* form; int bearing; long distance; };
    struct Case
        {
        const char* name;
        std::vector<std::pair<double, FeatureType>> segments;
        std::optional<RouteExtension> start;
        std::optional<RouteExtension> end;
        std::vector<Expected> points;
        const char* offsets;
        };
    // Cases in order. First, a 40 km segment is split every 15000 m, leaving 10000 m before the
    // end. Second, short extensions add points at their ends, with the start extension's 12.5 m as
    // PosOff 13 and 0.4 m as NegOff 0, which is still written. Third, a 20 km end extension is
    // itself split at 15000 m, and only NegOff appears.
    const Case cases[] =
        {
        { "40 km", { { 40000, KResidential } }, std::nullopt, std::nullopt,
          { { 0, 6, "SINGLE_CARRIAGEWAY", 90, 15000 }, { 15000, 6, "SINGLE_CARRIAGEWAY", 90, 15000 },
            { 30000, 6, "SINGLE_CARRIAGEWAY", 90, 10000 }, { 40000, 6, "SINGLE_CARRIAGEWAY", 270, -1 } }, nullptr },
        { "extensions of 12.5 and 0.4 m", { { 1000, KResidential } }, Extension(-12.6, 0, 4, 12.5), Extension(1000, 1000.4, KTertiary, 0.4),
          { { -12.59375, 2, "SINGLE_CARRIAGEWAY", 90, 13 }, { 0, 6, "SINGLE_CARRIAGEWAY", 90, 1000 },
            { 1000, 4, "SINGLE_CARRIAGEWAY", 90, 0 }, { 1000.40625, 4, "SINGLE_CARRIAGEWAY", 270, -1 } },
          "<Offsets>\n<PosOff>13</PosOff><NegOff>0</NegOff></Offsets>\n" },
        // Beyond the first point of an extension the road is not known: class 7, form undefined.
        { "an end extension of 20 km", { { 1000, KResidential }, { 500, 0 } }, std::nullopt, Extension(1500, 21500, KTertiary, 20000),
          { { 0, 6, "SINGLE_CARRIAGEWAY", 90, 1000 }, { 1000, 0, "MOTORWAY", 90, 500 }, { 1500, 4, "SINGLE_CARRIAGEWAY", 90, 15000 },
            { 16500, 7, "UNDEFINED", 90, 5000 }, { 21500, 7, "UNDEFINED", 270, -1 } },
          "<Offsets>\n<NegOff>20000</NegOff></Offsets>\n" },
        };
    for (const Case& c: cases)
        {
        // Not const: RouteBuilder sets the extensions on this route in place, and the encoder then
        // reads them from the route.
        Route route = EquatorRoute(c.segments);
        RouteBuilder builder(route);
        if (c.start)
            builder.SetStartExtension(*c.start);
        if (c.end)
            builder.SetEndExtension(*c.end);
        const WrittenXml written = WriteOpenLRXml(*framework, [&](auto& e) { e.WriteLineHelper(String("a&b<c"), route); });
        ASSERT_EQ(written.result, KErrorNone) << c.name;
        // The location reference points are read back out of the written text, so fields are
        // compared here rather than whole documents.
        const std::vector<XmlLocationPoint> points = XmlLocationPoints(written.text);
        ASSERT_EQ(points.size(), c.points.size()) << c.name << "\n" << written.text;
        for (size_t i = 0; i < points.size(); i++)
            {
            const Expected& e = c.points[i];
            // For example, 15000 m gives 15000 / 6378137 rad, about 0.13475 degrees. The 1e-9
            // tolerance allows for the ten digits written.
            EXPECT_NEAR(points[i].longitude, e.metres / 6378137 * 180 / M_PI, 1e-9) << c.name << " point " << i;
            EXPECT_EQ(points[i].latitude, 0) << c.name << " point " << i;
            EXPECT_EQ(points[i].roadClass, e.roadClass) << c.name << " point " << i;
            EXPECT_EQ(points[i].formOfWay, e.form) << c.name << " point " << i;
            EXPECT_EQ(points[i].bearing, e.bearing) << c.name << " point " << i;
            EXPECT_EQ(points[i].distance, e.distance) << c.name << " point " << i;
            // The last point has no PathAttributes, so its lowest class reads back as -1. Every
            // other point's lowest class equals its own class.
            EXPECT_EQ(points[i].lowestRoadClass, e.distance < 0 ? -1 : e.roadClass) << c.name << " point " << i;
            EXPECT_EQ(points[i].last, i + 1 == points.size()) << c.name << " point " << i;
            }
        // When offsets are expected, everything from "<Offsets>" to the end must be exactly them
        // plus the closing tags, which places the Offsets element last in the line. Without
        // offsets, the element must not appear at all.
        const size_t offsets = written.text.find("<Offsets>");
        if (c.offsets)
            EXPECT_EQ(written.text.substr(offsets), std::string(c.offsets) + "</LineLocationReference>\n" + KSuffix) << c.name;
        else
            EXPECT_EQ(offsets, std::string::npos) << c.name;
        EXPECT_EQ(XmlLintComplaints(written.text), "") << c.name;
        }
    }

// The documents of the location kinds that need no route, with what refuses to be written.
TEST(OpenLRXml, AreaAndCoordinateDocuments)
    {
    const auto framework = EquatorFramework();
    const Point2<double> a(4.5, 52.25);
    const Point2<double> b(5.125, 53);
    const std::string coordsA = "<Longitude>4.5</Longitude>\n<Latitude>52.25</Latitude>";
    const std::string coordsB = "<Longitude>5.125</Longitude>\n<Latitude>53</Latitude>";
    // An id needing escaping. The empty id in the refused cases shows that an id is required.
    const String id("a&b<c");
    using W = std::function<void(OpenLR::CXmlEncoder&)>;
    struct Case { W write; std::string body; Result result; };
    // The successful cases show that the corners and points are written as given. The refused
    // cases mark the limits: a grid needs at least one column and at most 32767 rows, a polygon at
    // least three corners (a repeated corner still counts), and every location needs a non-empty
    // id.
    const Case cases[] =
        {
        { [&](auto& e) { e.WriteGeoCoordinateHelper(id, a); },
          "<PointLocationReference>\n<GeoCoordinate>\n<Coordinates>\n" + coordsA + "</Coordinates>\n</GeoCoordinate>\n</PointLocationReference>\n",
          KErrorNone },
        { [&](auto& e) { e.WriteCircleHelper(id, a, 250.4); },
          "<AreaLocationReference>\n<CircleLocationReference>\n<GeoCoordinate>\n<Coordinates>\n" + coordsA +
          "</Coordinates>\n</GeoCoordinate>\n<Radius>250</Radius>\n</CircleLocationReference>\n</AreaLocationReference>\n", KErrorNone },
        // The corners are written in the order given, even the wrong way round.
        { [&](auto& e) { e.WriteRectangleHelper(id, b, a); },
          "<AreaLocationReference>\n<RectangleLocationReference>\n<Rectangle>\n<LowerLeft>\n" + coordsB + "</LowerLeft>\n<UpperRight>\n" +
          coordsA + "</UpperRight>\n</Rectangle>\n</RectangleLocationReference>\n</AreaLocationReference>\n", KErrorNone },
        { [&](auto& e) { e.WriteGridHelper(id, a, b, 3, 32767); },
          "<AreaLocationReference>\n<GridLocationReference>\n<Rectangle>\n<LowerLeft>\n" + coordsA + "</LowerLeft>\n<UpperRight>\n" +
          coordsB + "</UpperRight>\n</Rectangle>\n<NumColumns>3</NumColumns><NumRows>32767</NumRows>\n</GridLocationReference>\n"
          "</AreaLocationReference>\n", KErrorNone },
        { [&](auto& e) { e.WritePolygonHelper(id, { a, b, a }); },
          "<AreaLocationReference>\n<PolygonLocationReference>\n<PolygonCorners>\n<Coordinates>\n" + coordsA + "</Coordinates>\n<Coordinates>\n" +
          coordsB + "</Coordinates>\n<Coordinates>\n" + coordsA + "</Coordinates>\n</PolygonCorners>\n</PolygonLocationReference>\n"
          "</AreaLocationReference>\n", KErrorNone },
        // Refused before anything is written.
        { [&](auto& e) { e.WriteGridHelper(id, a, b, 0, 1); }, "", KErrorInvalidParameter },
        { [&](auto& e) { e.WriteGridHelper(id, a, b, 1, 32768); }, "", KErrorInvalidParameter },
        { [&](auto& e) { e.WritePolygonHelper(id, { a, b }); }, "", KErrorInvalidParameter },
        { [&](auto& e) { e.WriteCircleHelper(String(), a, 1); }, "", KErrorInvalidParameter },
        { [&](auto& e) { e.WritePolygon(id, CoordSet(), CoordType::KDegrees); }, "", KErrorInvalidParameter },
        };
    for (size_t i = 0; i < std::size(cases); i++)
        {
        const WrittenXml written = WriteOpenLRXml(*framework, cases[i].write);
        EXPECT_EQ(written.result, cases[i].result) << i;
        // A nonzero Result is a failure. In each refused case, nothing, not even the prefix, may
        // have been written.
        if (cases[i].result)
            {
            EXPECT_EQ(written.text, "") << i;
            continue;
            }
        EXPECT_EQ(written.text, KPrefix + cases[i].body + KSuffix) << i;
        EXPECT_EQ(XmlLintComplaints(written.text), "") << i;
        }
    }

// A point location lies on the route's segment nearest the point, which takes the route's
// extension with it when it is the route's first or last.
TEST(OpenLRXml, PointDocuments)
    {
    const auto framework = EquatorFramework();
    Route route = EquatorRoute({ { 1000, KResidential }, { 2000, KTertiary } });
    // Feature type 0 is written as class 0, MOTORWAY, in the point expectations below. That makes
    // the extension's point easy to tell from the tertiary segment before it.
    RouteBuilder(route).SetEndExtension(Extension(3000, 3100, 0, 100));
    const Point2<double> poi(0.02, 0.001);

    // 1500 m lies on the second segment, from 1000 to 3000 m. That segment is the route's last, so
    // the end extension comes with it: points at 1000 m (DNP 2000), at 3000 m (class 0, DNP 100)
    // and at 3100 m.
    const WrittenXml along = WriteOpenLRXml(*framework, [&](auto& e) {
        e.WritePointHelper(String("a&b<c"), route, Point(1500 * KUnits, 10), nullptr, SideOfRoad::KRight, RoadOrientation::KWithLineDirection);
    });
    ASSERT_EQ(along.result, KErrorNone);
    EXPECT_TRUE(along.text.starts_with(KPrefix + "<PointLocationReference>\n<PointAlongLine>\n<LocationReferencePoint>\n")) << along.text;
    EXPECT_TRUE(along.text.ends_with("<SideOfRoad>RIGHT</SideOfRoad>\n<Orientation>WITH_LINE_DIRECTION</Orientation>\n"
                                     "</PointAlongLine>\n</PointLocationReference>\n" + KSuffix)) << along.text;
    // The second segment and the end extension after it; a point location has no offsets.
    std::vector<XmlLocationPoint> points = XmlLocationPoints(along.text);
    ASSERT_EQ(points.size(), 3u) << along.text;
    EXPECT_NEAR(points[0].longitude, 1000 / 6378137.0 * 180 / M_PI, 1e-9);
    EXPECT_EQ(points[0].distance, 2000);
    EXPECT_EQ(points[1].roadClass, 0);
    EXPECT_EQ(points[1].distance, 100);
    EXPECT_NEAR(points[2].longitude, 3100 / 6378137.0 * 180 / M_PI, 1e-9);
    EXPECT_EQ(along.text.find("Offsets"), std::string::npos);
    EXPECT_EQ(XmlLintComplaints(along.text), "");

    // 10 m lies on the first segment, which is not the last, so the end extension is left out. The
    // location has two points, from 0 m with DNP 1000. The POI's own coordinates come before them
    // inside PoiWithAccessPoint.
    const WrittenXml poiWritten = WriteOpenLRXml(*framework, [&](auto& e) {
        e.WritePointHelper(String("p"), route, Point(10 * KUnits, -5), &poi, SideOfRoad::KLeft, RoadOrientation::KBoth);
    });
    ASSERT_EQ(poiWritten.result, KErrorNone);
    EXPECT_NE(poiWritten.text.find("<PoiWithAccessPoint>\n<Coordinates>\n<Longitude>0.02</Longitude>\n<Latitude>0.001</Latitude>"
                                   "</Coordinates>\n<LocationReferencePoint>\n"), std::string::npos) << poiWritten.text;
    points = XmlLocationPoints(poiWritten.text);
    ASSERT_EQ(points.size(), 2u) << poiWritten.text;
    EXPECT_EQ(points[0].longitude, 0);
    EXPECT_EQ(points[0].distance, 1000);
    EXPECT_TRUE(points[1].last);
    EXPECT_EQ(XmlLintComplaints(poiWritten.text), "");

    // An empty route has no nearest segment: nothing is written.
    const Route empty(RouteProfile(RouteProfileType::KCar), WebMercator());
    // Refused with KErrorInvalidParameter before the prefix, so the text stays empty.
    const WrittenXml none = WriteOpenLRXml(*framework, [&](auto& e) {
        e.WritePointHelper(String("p"), empty, Point(0, 0), nullptr, SideOfRoad::KLeft, RoadOrientation::KBoth);
    });
    EXPECT_EQ(none.result, KErrorInvalidParameter);
    EXPECT_EQ(none.text, "");
    }

// A failure half-way through a document closes the elements opened around it and leaves out the
// document's end; what was written stays.
TEST(OpenLRXml, FailureClosesTheElementsAroundIt)
    {
    const auto framework = EquatorFramework();
    MemoryOutputStream stream;
    // false leaves out the XML declaration, so the stream's text starts directly with the OpenLR
    // element.
    OpenLR::CXmlEncoder encoder(*framework, stream, false);
    // ResultOf turns the thrown Result into a value. The groups' destructors run as the exception
    // leaves the lambda, and they write the end tags of the point and of the line group.
    const Result result = ResultOf([&] {
        encoder.WritePrefix(String("x"));
        const OpenLR::CXmlGroup line(stream, "LineLocationReference");
        // Form of way 8 is out of range. By then the coordinates and the FRC have already been
        // written, and they stay in the stream.
        encoder.WriteLocationReferencePoint(Point2<double>(0, 0), KFrc1, LRFormOfWay(8), 45, 100, false);
    });
    EXPECT_EQ(result, KErrorCorrupt);
    // The expected text has no end tags for XMLLocationReference and OpenLR, which WritePrefix
    // opened: the failure leaves out the document's end.
    EXPECT_EQ(StreamText(stream), "<OpenLR xmlns='http://www.openlr.org/openlr'>\n<LocationID>x</LocationID>\n<XMLLocationReference>\n"
                            "<LineLocationReference>\n<LocationReferencePoint>\n<Coordinates>\n<Longitude>0</Longitude>\n"
                            "<Latitude>0</Latitude></Coordinates>\n<LineAttributes><FRC>FRC1</FRC>\n"
                            "</LocationReferencePoint>\n</LineLocationReference>\n");

    const Route route = EquatorRoute({ { 1000, KResidential } });
    // The out-of-range side of road is refused after the points are written. The expected ending
    // shows PointAlongLine and PointLocationReference closed, with no SideOfRoad element.
    const WrittenXml badSide = WriteOpenLRXml(*framework, [&](auto& e) {
        e.WritePointHelper(String("x"), route, Point(0, 0), nullptr, SideOfRoad(4), RoadOrientation::KBoth);
    });
    EXPECT_EQ(badSide.result, KErrorCorrupt);
    EXPECT_TRUE(badSide.text.ends_with("</LastLocationReferencePoint>\n</PointAlongLine>\n</PointLocationReference>\n")) << badSide.text;

    // A segment of one point cannot be written.
    Route onePoint(RouteProfile(RouteProfileType::KCar), WebMercator());
    OnCurveContour dot(false);
    dot.AppendPoint(Point(0, 0));
    onePoint.AppendSegment(std::make_shared<RouteSegment>(FeatureInfo(KResidential), String(), String(), String(), 0, 0, 0, dot, 0, Turn(),
                                                          String()));
    // The closed-line element is opened and then closed empty. The one-point segment fails before
    // any point of it is written.
    const WrittenXml badSegment = WriteOpenLRXml(*framework, [&](auto& e) { e.WriteClosedLineHelper(String("x"), onePoint); });
    EXPECT_EQ(badSegment.result, KErrorCorrupt);
    EXPECT_TRUE(badSegment.text.ends_with("<ClosedLineLocationReference>\n</ClosedLineLocationReference>\n</AreaLocationReference>\n"))
        << badSegment.text;
    }

// Closing an element reports a failure to write its end tag. Destroying one never throws: an
// element left open by a failure is closed as well as the stream allows, and a group held where
// a destructor may not throw (here an optional reset with nothing passing through) cannot end
// the program.
TEST(OpenLRXml, ClosingReportsAFailureAndDestroyingNeverThrows)
    {
    static_assert(std::is_nothrow_destructible_v<OpenLR::CXmlGroup>);
    // A stream that throws KErrorIo on any write starting with "</", so every end tag fails while
    // opening tags succeed. aLength is checked before aData[1] is read.
    class EndTagsFail: public MemoryOutputStream
        {
        public:
        void Write(const uint8_t* aData, unsigned aLength) override
            {
            if (aLength && aData[0] == '<' && aLength > 1 && aData[1] == '/')
                throw Result(KErrorIo);
            MemoryOutputStream::Write(aData, aLength);
            }
        };
    EndTagsFail stream;
    // Close reports the failed end tag. The group's destructor then runs during unwinding, and a
    // throw from it there would end the program through std::terminate. Reaching the next line
    // shows that it did not throw.
    EXPECT_EQ(ResultOf([&] { OpenLR::CXmlGroup group(stream, "A"); group.Close(); }), KErrorIo);
    std::optional<OpenLR::CXmlGroup> open;
    open.emplace(stream, "B");
    // The destructor's end tag fails without an exception escaping reset. The stream keeps only
    // the two opening tags, because each end-tag write threw before reaching the base stream.
    open.reset();
    EXPECT_EQ(StreamText(stream), "<A>\n<B>\n");
    }
