// Traffic messages as XML over OpenStreetMap's roads of Gothenburg: the engine's wrapper around
// the TrafficInfo element and the OpenLR XML location, for locations of every kind and for
// routes; every document written is checked by xmllint.
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/stream.h"
#include "framework/framework_route_support.h"
#include "framework/traffic/openlr_xml.h"
#include "framework/traffic/traffic_event.h"
#include "framework/traffic/traffic_info.h"
#include "framework/traffic_test_support.h"
#include "routing/route.h"
#include "support/coord_sets.h"
#include "support/openlr_xml_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using namespace HalvorineTest::GothenburgTraffic;

namespace {

// The vehicle-type mask that Info sets on every TrafficInfo built in these tests.
constexpr uint32_t KMotorVehicles = 0x20000000;

// Copies the bytes the stream holds into a string, so the tests can compare whole documents
// exactly.
std::string TextOf(const MemoryOutputStream& aStream)
    {
    return std::string(aStream.Data().begin(), aStream.Data().end());
    }

// Builds a motor-vehicle TrafficInfo with the given speed. By the checks below, Info(0) writes
// blocked='yes' and Info(300) writes a TrafficInfo element without a speed.
TrafficInfo Info(double aSpeed)
    {
    TrafficInfo info;
    info.speed = aSpeed;
    info.vehicleTypes = KMotorVehicles;
    return info;
    }

// The TrafficInfo element on its own. The message tests place it between the root tag and
// <Location> to build the text they expect.
std::string InfoText(const TrafficInfo& aInfo)
    {
    MemoryOutputStream stream;
    aInfo.WriteAsXml(stream);
    return TextOf(stream);
    }

// Builds a location of the given kind with the fixed id "event 7", which every written OpenLR
// document must repeat as its LocationID. The radius is only tested with circles, where 0 is
// refused.
LocationRef Location(LocationRefKind aKind, const std::vector<Point2<double>>& aPoints, double aRadius = 0)
    {
    LocationRef location;
    location.kind = aKind;
    location.id = String("event 7");
    location.points = LRPoints(aPoints);
    location.radius = aRadius;
    location.sideOfRoad = SideOfRoad::KLeft;
    location.roadOrientation = RoadOrientation::KWithLineDirection;
    return location;
    }

} // namespace

// Each test gets its own framework over the Gothenburg roads.
class TrafficMessageXml: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        framework = NewGothenburgFramework();
        ASSERT_NE(framework, nullptr);
        }

    std::unique_ptr<RouteFramework> framework;
    };

// A blocked road along a line: the root, the TrafficInfo element, the OpenLR document in
// "Location", and nothing else.
TEST_F(TrafficMessageXml, BlockedLine)
    {
    const std::vector<Point2<double>> points { KMolinsgatanStretchStart, KMolinsgatanStretchEnd };
    MemoryOutputStream stream;
    // The message should be the root tag, the TrafficInfo element, and the OpenLR line wrapped in
    // Location.
    ASSERT_EQ(framework->WriteTrafficMessageAsXml(stream, Info(0), Location(LocationRefKind::KLine, points)), KErrorNone);

    MemoryOutputStream line;
    // The expected location is written separately by the encoder, from the same id and points, so
    // the message must embed exactly that text.
    OpenLR::CXmlEncoder(*framework, line, false).WriteLine(String("event 7"), CoordSetOf(points), CoordType::KDegrees);
    const std::string info = InfoText(Info(0));
    EXPECT_NE(info.find("blocked='yes'"), std::string::npos);
    // The comparison is exact: the message adds nothing beyond the root tag with its newline, the
    // info text and the Location tags.
    EXPECT_EQ(TextOf(stream), "<HalvorineTrafficMessage>\n" + info + "<Location>" + TextOf(line) + "</Location></HalvorineTrafficMessage>\n");
    EXPECT_EQ(XmlLintComplaints(TextOf(stream)), "");
    }

// Each kind of location, with the points and radius it needs; what it cannot use fails after the
// message's start, which stays on the stream without its end.
TEST_F(TrafficMessageXml, EveryKindOfLocation)
    {
    // A comma locale must not reach the numbers written.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // de_DE formats decimals with a comma. If that locale is not installed, the test fails rather
    // than running without it.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const Point2<double> a = KMolinsgatanStretchMiddle;
    const Point2<double> b = KLandalagatanStart;
    const Point2<double> c = KMolinsgatanNorth;
    struct Case { LocationRef location; Result result; const char* element; };
    // The first eight cases are accepted. The next eight give each kind a point count or radius it
    // refuses, such as a line with one point, a geo coordinate with two, a circle of radius 0, or
    // a polygon or closed line with two points. Kind 9 gives KErrorUnimplemented.
    const Case cases[] =
        {
        { Location(LocationRefKind::KLine, { a, b }), KErrorNone, "<LineLocationReference>" },
        { Location(LocationRefKind::KGeoCoordinate, { a }), KErrorNone, "<GeoCoordinate>" },
        { Location(LocationRefKind::KPointAlongLine, { a }), KErrorNone, "<PointAlongLine>" },
        { Location(LocationRefKind::KPoiWithAccessPoint, { a, b }), KErrorNone, "<PoiWithAccessPoint>" },
        { Location(LocationRefKind::KCircle, { a }, 150.5), KErrorNone, "<CircleLocationReference>" },
        { Location(LocationRefKind::KRectangle, { a, b }), KErrorNone, "<RectangleLocationReference>" },
        { Location(LocationRefKind::KPolygon, { a, b, c }), KErrorNone, "<PolygonLocationReference>" },
        { Location(LocationRefKind::KClosedLine, { a, b, c }), KErrorNone, "<ClosedLineLocationReference>" },
        { Location(LocationRefKind::KLine, { a }), KErrorInvalidParameter, nullptr },
        { Location(LocationRefKind::KGeoCoordinate, { a, b }), KErrorInvalidParameter, nullptr },
        { Location(LocationRefKind::KPointAlongLine, { }), KErrorInvalidParameter, nullptr },
        { Location(LocationRefKind::KPoiWithAccessPoint, { a }), KErrorInvalidParameter, nullptr },
        { Location(LocationRefKind::KCircle, { a }, 0), KErrorInvalidParameter, nullptr },
        { Location(LocationRefKind::KRectangle, { a, b, c }), KErrorInvalidParameter, nullptr },
        { Location(LocationRefKind::KPolygon, { a, b }), KErrorInvalidParameter, nullptr },
        { Location(LocationRefKind::KClosedLine, { a, b }), KErrorInvalidParameter, nullptr },
        { Location(LocationRefKind(9), { a }), KErrorUnimplemented, nullptr },
        };
    // Everything written before the location itself. A refused location leaves exactly this prefix
    // on the stream, with no closing tags.
    const std::string start = "<HalvorineTrafficMessage>\n" + InfoText(Info(32.5)) + "<Location>";
    EXPECT_NE(start.find(" speed='32.5'"), std::string::npos) << start;
    for (size_t i = 0; i < std::size(cases); i++)
        {
        MemoryOutputStream stream;
        EXPECT_EQ(framework->WriteTrafficMessageAsXml(stream, Info(32.5), cases[i].location), cases[i].result) << i;
        const std::string text = TextOf(stream);
        // A nonzero Result means failure, and then only the prefix may have been written.
        if (cases[i].result)
            {
            EXPECT_EQ(text, start) << i;
            continue;
            }
        // Every accepted kind is written as an OpenLR document in the openlr namespace, starting
        // with the fixed location id.
        EXPECT_TRUE(text.starts_with(start + "<OpenLR xmlns='http://www.openlr.org/openlr'>\n<LocationID>event 7</LocationID>\n")) << i << text;
        EXPECT_TRUE(text.ends_with("</OpenLR>\n</Location></HalvorineTrafficMessage>\n")) << i << text;
        EXPECT_NE(text.find(cases[i].element), std::string::npos) << i << text;
        // Gothenburg's longitudes begin with 11, so "11," would show that the comma locale reached
        // the number formatting.
        EXPECT_EQ(text.find("<Longitude>11,"), std::string::npos) << i << text;
        EXPECT_EQ(XmlLintComplaints(text), "") << i;
        }
    // The locale is process-wide, so it is set back here for the tests that follow.
    std::setlocale(LC_ALL, previous.c_str());
    }

// A calculated route as a line, with its offsets, and as a closed line, without them.
TEST_F(TrafficMessageXml, Routes)
    {
    Result result = KErrorNone;
    // A car route from a point north of Molinsgatan to the end of Landalagatan.
    const std::unique_ptr<Route> route = framework->CreateRoute(
        result, RouteProfile(RouteProfileType::KCar),
        RouteCoordSet(std::vector<Point2<double>> { KMolinsgatanNorth, KLandalagatanEnd }, CoordType::KDegrees, LocationMatchParam()));
    ASSERT_EQ(result, KErrorNone);
    // At least one extension must have length, so that the line message has offsets to write.
    ASSERT_GT(route->StartExtension().length + route->EndExtension().length, 0);

    MemoryOutputStream line;
    // Speed 300 is above the no-limit threshold, so the TrafficInfo element is written with no
    // attributes.
    ASSERT_EQ(framework->WriteLineTrafficMessageAsXml(line, Info(300), String("r"), *route), KErrorNone);
    EXPECT_NE(TextOf(line).find("<TrafficInfo>\n"), std::string::npos);
    EXPECT_NE(TextOf(line).find("<LineLocationReference>"), std::string::npos);
    EXPECT_NE(TextOf(line).find("<Offsets>"), std::string::npos);
    EXPECT_EQ(XmlLintComplaints(TextOf(line)), "");

    MemoryOutputStream closed;
    // A closed line writes no Offsets, even though this route has extensions.
    ASSERT_EQ(framework->WriteClosedLineTrafficMessageAsXml(closed, Info(40), String("r"), *route), KErrorNone);
    EXPECT_NE(TextOf(closed).find("<ClosedLineLocationReference>"), std::string::npos);
    EXPECT_EQ(TextOf(closed).find("<Offsets>"), std::string::npos);
    EXPECT_EQ(XmlLintComplaints(TextOf(closed)), "");

    MemoryOutputStream unnamed;
    // An empty id is refused only after the message start is already on the stream, so that prefix
    // stays there without its end.
    EXPECT_EQ(framework->WriteLineTrafficMessageAsXml(unnamed, Info(40), String(), *route), KErrorInvalidParameter);
    EXPECT_EQ(TextOf(unnamed), "<HalvorineTrafficMessage>\n" + InfoText(Info(40)) + "<Location>");
    }
