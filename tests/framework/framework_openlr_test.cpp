// OpenLR locations of real routes over OpenStreetMap's roads of Gothenburg, written as OpenLR XML:
// read back, made binary by the npm package openlr-js and decoded both by it and by the engine's
// own decoder, whose raw fields must agree, then matched to the map again by the traffic facade.
#include "framework/traffic/openlr_xml.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/stream.h"
#include "core/utilities.h"
#include "framework/framework_route_support.h"
#include "framework/traffic/openlr.h"
#include "framework/traffic_test_support.h"
#include "geometry/spherical.h"
#include "routing/route.h"
#include "support/coord_sets.h"
#include "support/openlr_raw_fields.h"
#include "support/openlr_xml_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using namespace HalvorineTest::GothenburgTraffic;

namespace {

constexpr uint32_t KMotorVehicles = 0x20000000;

const char* const KFormsOfWay[] =
    { "UNDEFINED", "MOTORWAY", "MULTIPLE_CARRIAGEWAY", "SINGLE_CARRIAGEWAY", "ROUNDABOUT", "TRAFFICSQUARE", "SLIPROAD", "OTHER" };

int FormOfWayNumber(const std::string& aName)
    {
    for (int i = 0; i < 8; i++)
        if (aName == KFormsOfWay[i])
            return i;
    return -1;
    }

/**
Each line location (its points and offsets as written) made binary by openlr-js, then decoded by
it: one output line per location with the binary in base 64, a tab and the raw fields it decodes,
seven for each point but the last, five for the last, then the two offset bytes (-1 for none).
*/
std::string OpenLRJsRoundTrip(const std::vector<std::vector<XmlLocationPoint>>& aLocations, const std::vector<std::pair<long, long>>& aOffsets,
                              int& aStatus)
    {
    std::ostringstream input;
    input.imbue(std::locale::classic());
    input.precision(17);
    for (size_t l = 0; l < aLocations.size(); l++)
        {
        input << aOffsets[l].first << ' ' << aOffsets[l].second;
        for (const XmlLocationPoint& p: aLocations[l])
            input << " | " << p.longitude << ' ' << p.latitude << ' ' << p.roadClass << ' ' << FormOfWayNumber(p.formOfWay) << ' ' << p.bearing
                  << ' ' << (p.last ? 0 : p.distance) << ' ' << (p.last ? -1 : p.lowestRoadClass);
        input << '\n';
        }
    const std::string module = HALVORINE_TEST_DATA "/npm/node_modules/openlr-js";
    const std::string script = "const openlr = require('" + module + "');\n" + KOpenLRJsRawFields + R"(
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((line) => line.length);
const encoder = new openlr.BinaryEncoder();
const decoder = new openlr.BinaryDecoder();
for (const line of lines) {
    const parts = line.split(' | ');
    const [positive, negative] = parts[0].split(' ').map(Number);
    const points = parts.slice(1).map((part, i) => {
        const [lon, lat, frc, fow, bear, dnp, lfrcnp] = part.split(' ').map(Number);
        const last = i === parts.length - 2;
        return openlr.LocationReferencePoint.fromValues(i + 1, frc, fow, lon, lat, bear, dnp, last ? null : lfrcnp, last);
    });
    const reference = openlr.RawLineLocationReference.fromLineValues('route', points, openlr.Offsets.fromValues(positive, negative));
    const data = encoder.encodeDataFromRLR(reference).getLocationReferenceData();
    if (!data) throw new Error('not encoded: ' + line);
    console.log(data.toString('base64') + '\t' + rawFields(decoder.resolveBinaryData('route', data)).join(' '));
}
)";
    return RunNodeScript(script, input.str(), &aStatus);
    }

} // namespace

class FrameworkOpenLR: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        framework = NewGothenburgFramework();
        ASSERT_NE(framework, nullptr);
        }

    /** The car's shortest route through the points, as the encoder makes it. */
    std::unique_ptr<Route> ShortestRoute(const std::vector<Point2<double>>& aPoints)
        {
        RouteProfile profile(RouteProfileType::KCar);
        profile.shortest = true;
        Result result = KErrorNone;
        std::unique_ptr<Route> route = framework->CreateRoute(result, profile, RouteCoordSet(aPoints, CoordType::KDegrees, LocationMatchParam()));
        EXPECT_EQ(result, KErrorNone);
        return route;
        }

    std::unique_ptr<RouteFramework> framework;
    };

// Lines along real routes: their points cover the route with its extensions, in metres on the
// ground; openlr-js and the engine's decoder read the same fields from openlr-js's binary of
// them; and the decoded points match the map again, so that a speed limit on them holds on the
// route.
TEST_F(FrameworkOpenLR, LinesRoundTrip)
    {
    const std::vector<std::vector<Point2<double>>> cases =
        {
        { KMolinsgatanStretchStart, KMolinsgatanStretchEnd },
        { KMolinsgatanNorth, KLandalagatanEnd },
        { KLandalagatanStart, KMolinsgatanSouth, KMolinsgatanNorth },
        };
    std::vector<std::vector<XmlLocationPoint>> locations;
    std::vector<std::pair<long, long>> offsets;
    std::vector<std::unique_ptr<Route>> routes;
    for (const std::vector<Point2<double>>& points: cases)
        {
        const WrittenXml written = WriteOpenLRXml(*framework, [&](auto& e) { e.WriteLine(String("line"), CoordSetOf(points), CoordType::KDegrees); });
        ASSERT_EQ(written.result, KErrorNone);
        EXPECT_EQ(XmlLintComplaints(written.text), "");
        routes.push_back(ShortestRoute(points));
        ASSERT_NE(routes.back(), nullptr);
        const Route& route = *routes.back();

        const std::vector<XmlLocationPoint> lrps = XmlLocationPoints(written.text);
        ASSERT_GE(lrps.size(), route.Segments().size() + 1) << written.text;
        long distance = 0;
        for (size_t i = 0; i < lrps.size(); i++)
            {
            EXPECT_EQ(lrps[i].last, i + 1 == lrps.size()) << i;
            if (!lrps[i].last)
                distance += lrps[i].distance;
            }
        // The points run over the route and its extensions; the offsets are the extensions.
        const double extended = route.Distance() + route.StartExtension().length + route.EndExtension().length;
        EXPECT_NEAR(distance, extended, 0.5 * lrps.size() + 0.01 * extended) << written.text;
        const long positive = XmlOffset(written.text, "PosOff").value_or(0);
        const long negative = XmlOffset(written.text, "NegOff").value_or(0);
        EXPECT_EQ(positive, long(route.StartExtension().length + 0.5));
        EXPECT_EQ(negative, long(route.EndExtension().length + 0.5));
        locations.push_back(lrps);
        offsets.emplace_back(positive, negative);
        }

    int status = -1;
    const std::string output = OpenLRJsRoundTrip(locations, offsets, status);
    ASSERT_EQ(status, 0) << output;
    const auto lines = TabSeparatedLines(output);
    ASSERT_EQ(lines.size(), cases.size()) << output;
    for (size_t l = 0; l < lines.size(); l++)
        {
        std::istringstream in(lines[l].second);
        std::vector<long> theirs;
        for (long v; in >> v;)
            theirs.push_back(v);
        double positive = 0;
        double negative = 0;
        const std::vector<uint8_t> bytes = DecodeBase64(lines[l].first);
        const std::vector<unsigned char> data(bytes.begin(), bytes.end());
        const std::vector<LRPoint> decoded = OpenLR::DecodeLineLocation(data, positive, negative);
        ASSERT_EQ(decoded.size(), locations[l].size()) << l;
        EXPECT_EQ(DecodedRawFields(data, decoded), theirs) << l;
        EXPECT_DOUBLE_EQ(positive, theirs[theirs.size() - 2] < 0 ? 0 : theirs[theirs.size() - 2] * decoded.front().distanceToNextPoint / 255) << l;

        // What was written comes back within the precision of the binary form.
        for (size_t i = 0; i < decoded.size(); i++)
            {
            const XmlLocationPoint& written = locations[l][i];
            EXPECT_NEAR(decoded[i].position.x, written.longitude, 1e-4) << l << " point " << i;
            EXPECT_NEAR(decoded[i].position.y, written.latitude, 1e-4) << l << " point " << i;
            EXPECT_EQ(decoded[i].functionalRoadClass, written.roadClass) << l << " point " << i;
            EXPECT_EQ(decoded[i].formOfWay, FormOfWayNumber(written.formOfWay)) << l << " point " << i;
            EXPECT_LE(decoded[i].bearing, written.bearing) << l << " point " << i;
            EXPECT_GT(decoded[i].bearing + 11.25, written.bearing) << l << " point " << i;
            if (!written.last)
                {
                EXPECT_NEAR(decoded[i].distanceToNextPoint, written.distance, 58.6) << l << " point " << i;
                }
            }

        // The engine's own traffic facade finds the route again from the decoded points. Each
        // path between two of them must be about as long as the distance written: the binary
        // distance, the start of a 58.6 m interval, may lie further off than the router allows
        // (50 m on short paths), so the written one is given. The points stand on junctions,
        // where the position matched may lie a little way into the next road, of another class,
        // which the router counts as part of the path to the point: the lowest class is not
        // compared.
        std::vector<LRPoint> matched = decoded;
        for (size_t i = 0; i + 1 < matched.size(); i++)
            {
            matched[i].distanceToNextPoint = double(locations[l][i].distance);
            matched[i].lowestFunctionalRoadClassToNextPoint = KFrc7;
            }
        uint64_t id = 0;
        ASSERT_EQ(framework->AddLineSpeedLimit(id, matched, 20, KMotorVehicles), KErrorNone) << l;
        const NearestSegmentInfo middle = routes[l]->PointAtDistance(routes[l]->Distance() / 2);
        EXPECT_EQ(framework->TrafficInfoSpeed(middle.nearestPoint.x, middle.nearestPoint.y, CoordType::KMap, KMotorVehicles), 20) << l;
        EXPECT_EQ(framework->DeleteTrafficEvent(id), KErrorNone);
        }
    }

// Closed lines run back to their first point, carry no offsets, and need three points.
TEST_F(FrameworkOpenLR, ClosedLines)
    {
    struct Case { std::vector<Point2<double>> points; std::vector<Point2<double>> routed; };
    const Case cases[] =
        {
        { { KMolinsgatanStretchStart, KMolinsgatanStretchEnd, KLandalagatanStart },
          { KMolinsgatanStretchStart, KMolinsgatanStretchEnd, KLandalagatanStart, KMolinsgatanStretchStart } },
        { { KMolinsgatanNorth, KLandalagatanEnd, KMolinsgatanNorth }, { KMolinsgatanNorth, KLandalagatanEnd, KMolinsgatanNorth } },
        };
    for (const Case& c: cases)
        {
        const WrittenXml written = WriteOpenLRXml(*framework, [&](auto& e) { e.WriteClosedLine(String("ring"), CoordSetOf(c.points), CoordType::KDegrees); });
        ASSERT_EQ(written.result, KErrorNone);
        EXPECT_EQ(XmlLintComplaints(written.text), "");
        EXPECT_NE(written.text.find("<AreaLocationReference>\n<ClosedLineLocationReference>\n<LocationReferencePoint>"), std::string::npos);
        EXPECT_EQ(written.text.find("Offsets"), std::string::npos);
        const std::vector<XmlLocationPoint> lrps = XmlLocationPoints(written.text);
        ASSERT_GE(lrps.size(), 3u);
        EXPECT_TRUE(lrps.back().last);
        // The ring ends where it starts, on the road at the first point.
        EXPECT_LT(GreatCircleDistanceInMetersUsingEllipsoid(lrps.front().longitude, lrps.front().latitude, lrps.back().longitude,
                                                            lrps.back().latitude), 1);
        long distance = 0;
        for (const XmlLocationPoint& p: lrps)
            distance += p.last ? 0 : p.distance;
        const std::unique_ptr<Route> route = ShortestRoute(c.routed);
        ASSERT_NE(route, nullptr);
        EXPECT_NEAR(distance, route->Distance(), 0.5 * lrps.size() + 0.01 * route->Distance());
        }

    const std::vector<Point2<double>> two { KMolinsgatanStretchStart, KMolinsgatanStretchEnd };
    const WrittenXml tooFew = WriteOpenLRXml(*framework, [&](auto& e) { e.WriteClosedLine(String("ring"), CoordSetOf(two), CoordType::KDegrees); });
    EXPECT_EQ(tooFew.result, KErrorInvalidParameter);
    EXPECT_EQ(tooFew.text, "");
    }

// Lines that cannot be made fail before anything is written.
TEST_F(FrameworkOpenLR, LinesRefused)
    {
    const std::vector<Point2<double>> one { KMolinsgatanNorth };
    const std::vector<Point2<double>> offTheMap { KMolinsgatanNorth, KNowhere };
    struct Case { const std::vector<Point2<double>>* points; Result result; };
    for (const Case& c: { Case { &one, KErrorInvalidParameter }, Case { &offTheMap, KErrorNotFound } })
        {
        const WrittenXml written = WriteOpenLRXml(*framework, [&](auto& e) { e.WriteLine(String("line"), CoordSetOf(*c.points), CoordType::KDegrees); });
        EXPECT_EQ(written.result, c.result);
        EXPECT_EQ(written.text, "");
        }
    const WrittenXml nowhere = WriteOpenLRXml(*framework, [&](auto& e) {
        e.WritePointAlongLine(String("p"), KNowhere, CoordType::KDegrees, SideOfRoad::KRight, RoadOrientation::KBoth);
    });
    EXPECT_EQ(nowhere.result, KErrorNotFound);
    EXPECT_EQ(nowhere.text, "");
    }

// A point along a line lies on the road nearest it; given in map coordinates, a point of interest
// is written in degrees.
TEST_F(FrameworkOpenLR, PointsOnTheNearestRoad)
    {
    const Point2<double> middle = KMolinsgatanStretchMiddle;
    const WrittenXml along = WriteOpenLRXml(*framework, [&](auto& e) {
        e.WritePointAlongLine(String("p"), middle, CoordType::KDegrees, SideOfRoad::KRight, RoadOrientation::KWithLineDirection);
    });
    ASSERT_EQ(along.result, KErrorNone);
    EXPECT_EQ(XmlLintComplaints(along.text), "");
    std::vector<XmlLocationPoint> lrps = XmlLocationPoints(along.text);
    ASSERT_GE(lrps.size(), 2u) << along.text;
    // The route along the road runs through the point, which splits it: the location is the part
    // of the road nearest the point, from the point to one end of the stretch or from one end to it.
    const auto metres = [](const XmlLocationPoint& aPoint, const Point2<double>& aPlace)
        { return GreatCircleDistanceInMetersUsingEllipsoid(aPoint.longitude, aPoint.latitude, aPlace.x, aPlace.y); };
    const auto nearEnd = [&](const XmlLocationPoint& aPoint)
        { return std::min(metres(aPoint, KMolinsgatanStretchStart), metres(aPoint, KMolinsgatanStretchEnd)) < 5; };
    EXPECT_TRUE((metres(lrps.front(), middle) < 5 && nearEnd(lrps.back())) || (nearEnd(lrps.front()) && metres(lrps.back(), middle) < 5))
        << along.text;
    EXPECT_TRUE(along.text.ends_with("<SideOfRoad>RIGHT</SideOfRoad>\n<Orientation>WITH_LINE_DIRECTION</Orientation>\n"
                                     "</PointAlongLine>\n</PointLocationReference>\n</XMLLocationReference>\n</OpenLR>\n")) << along.text;

    Result result = KErrorNone;
    const Point2<double> access = framework->ConvertPoint(result, middle, CoordType::KDegrees, CoordType::KMap);
    const Point2<double> poi = framework->ConvertPoint(result, KLandalagatanStart, CoordType::KDegrees, CoordType::KMap);
    ASSERT_EQ(result, KErrorNone);
    const WrittenXml withPoi = WriteOpenLRXml(*framework, [&](auto& e) {
        e.WritePOIWithAccessPoint(String("p"), access, poi, CoordType::KMap, SideOfRoad::KLeft, RoadOrientation::KBoth);
    });
    ASSERT_EQ(withPoi.result, KErrorNone);
    EXPECT_EQ(XmlLintComplaints(withPoi.text), "");
    const size_t coordinates = withPoi.text.find("<PoiWithAccessPoint>\n<Coordinates>\n<Longitude>");
    ASSERT_NE(coordinates, std::string::npos) << withPoi.text;
    const size_t longitude = withPoi.text.find("<Longitude>", coordinates) + 11;
    const size_t latitude = withPoi.text.find("<Latitude>", coordinates) + 10;
    EXPECT_NEAR(XmlNumber(withPoi.text.substr(longitude, 15)), KLandalagatanStart.x, 1e-6);
    EXPECT_NEAR(XmlNumber(withPoi.text.substr(latitude, 15)), KLandalagatanStart.y, 1e-6);
    lrps = XmlLocationPoints(withPoi.text);
    EXPECT_GE(lrps.size(), 2u);
    }
