#include "framework/traffic/openlr_match.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/framework_test_support.h"
#include "framework/traffic/datex2.h"
#include "geometry/spherical.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/exchange/coordinates.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "search/find.h"
#include "support/osm_network.h"
#include "support/projections.h"
#include "support/result_of.h"
#include "support/run_tool.h"

using namespace HalvorineCore;

namespace {

// Every road of the small maps is placed in metres east and north of this point. On the equator
// a metre of Web Mercator is a metre on the ground, so the 640 map units over which a road's
// direction is measured are 20 metres.
constexpr Point2<double> KOrigin { 11.0, 0.0 };

/** The point aEast metres east and aNorth metres north of the origin, in degrees. */
Point2<double> At(double aEast, double aNorth)
    {
    return PointAtAzimuth(PointAtAzimuth(KOrigin, 0, aNorth), 90, aEast);
    }

constexpr FeatureType KResidential = 10;
// The route type "road": no class of its own, so road class 7 and a single carriageway.
constexpr FeatureType KRoad = 22;

FeatureInfo RouteInfo(FeatureType aType, bool aOneWay = false, bool aBackward = false)
    {
    return FeatureInfo::FromWord(FeatureInfo(aType).Word() | (aOneWay ? FeatureInfo::KOneWayFlag : 0) |
                                 (aBackward ? FeatureInfo::KBackwardFlag : 0));
    }

struct Road
    {
    const char* layer;
    FeatureInfo info;
    std::vector<Point2<double>> points;
    };

/** A framework over an in-memory map of the roads, in Web Mercator; road i has the id i + 1. */
std::unique_ptr<HalvorineTest::ViewFramework> SmallMap(const std::vector<Road>& aRoads)
    {
    CWritableDataBaseParam param;
    param.projection = HalvorineTest::WebMercator();
    auto map = std::make_unique<CMemoryMapDataBase>(param);
    for (size_t i = 0; i < aRoads.size(); i++)
        {
        Contour line(false);
        for (const Point2<double>& point: aRoads[i].points)
            line.AppendPoint(OutlinePoint(ProjectDegrees(*param.projection, point)));
        uint64_t id = i + 1;
        map->InsertMapObject(MapObjectType::KLine, String(aRoads[i].layer), line, String("Road"), aRoads[i].info, id, false);
        }
    return std::make_unique<HalvorineTest::ViewFramework>(256, 256, std::move(map));
    }

/** The id of the road matched, 0 for none. */
uint64_t MatchedId(const Framework& aFramework, const Point2<double>& aPoint, LRFunctionalRoadClass aRoadClass, LRFormOfWay aForm,
                   double aBearing, bool aCompareBearing)
    {
    const OpenLR::BestRoadMatchResult match = OpenLR::BestRoadMatch(aFramework, aPoint, aRoadClass, aForm, aBearing, aCompareBearing);
    if (!match.road)
        {
        EXPECT_EQ(match.nearestPoint, Point2<double>());
        return 0;
        }
    return match.road->Id();
    }

/** A residential road running north through the origin for 100 metres either side. */
Road NorthSouth(FeatureInfo aInfo, const char* aLayer = "road/residential")
    {
    return Road { aLayer, aInfo, { At(0, -100), At(0, 100) } };
    }

} // namespace

// Points beyond 89 degrees of latitude are not matched; a search box across the 180 degree
// meridian is refused.
TEST(OpenLRMatch, PolarAndMeridianLimits)
    {
    const auto framework = SmallMap({ NorthSouth(RouteInfo(KResidential)) });
    for (const double latitude: { 89.5, -89.5 })
        EXPECT_EQ(MatchedId(*framework, Point2<double>(KOrigin.x, latitude), KFrc6, KFowSingleCarriageway, 0, false), 0u) << latitude;
    for (const double longitude: { 179.9997, -179.9997 })
        EXPECT_EQ(HalvorineTest::ResultOf([&] { OpenLR::BestRoadMatch(*framework, Point2<double>(longitude, 0), KFrc6, KFowUnknown, 0, false); }),
                  KErrorUnimplemented) << longitude;
    EXPECT_EQ(MatchedId(*framework, Point2<double>(179.999, 0), KFrc6, KFowUnknown, 0, false), 0u);
    }

// The nearest of two parallel roads, the position on it nearest the point, and nothing beyond the
// 50 metre search box.
TEST(OpenLRMatch, NearestRoadAndPosition)
    {
    const auto framework = SmallMap({ NorthSouth(RouteInfo(KResidential)), Road { "road/residential", RouteInfo(KResidential), { At(30, -100), At(30, 100) } } });
    struct Case { double east; uint64_t id; double roadEast; };
    const Case cases[] = { { 0, 1, 0 }, { 10, 1, 0 }, { 14, 1, 0 }, { 16, 2, 30 }, { 60, 2, 30 }, { -45, 1, 0 }, { 85, 0, 0 }, { -55, 0, 0 } };
    for (const Case& c: cases)
        {
        const Point2<double> point = At(c.east, 0);
        const OpenLR::BestRoadMatchResult match = OpenLR::BestRoadMatch(*framework, point, KFrc6, KFowSingleCarriageway, 0, true);
        ASSERT_EQ(match.road ? match.road->Id() : 0, c.id) << c.east;
        if (!c.id)
            continue;
        // The nearest position, in map coordinates, lies on the road level with the point.
        const Point2<double> nearest = HalvorineTest::WebMercator()->Inverse(match.nearestPoint);
        EXPECT_LT(SphericalDistance(nearest, At(c.roadEast, 0)), 0.1) << c.east;
        }
    }

// A point a couple of metres off the junction it stands on takes the junction: on the one-way
// road entered there, the nearest position would lie short of the junction, reachable only round
// the block. A point as near a bend that no other road shares keeps its nearest position, and a
// junction further off than 3 metres is not taken.
TEST(OpenLRMatch, APointBesideAJunctionTakesTheJunction)
    {
    // A street from the east ends where a one-way street runs south through the origin.
    const auto framework = SmallMap({ Road { "road/residential", RouteInfo(KResidential), { At(100, 0), At(0, 0) } },
                                      Road { "road/residential", RouteInfo(KResidential, true), { At(0, 60), At(0, 0), At(0, -100) } },
                                      Road { "road/residential", RouteInfo(KResidential), { At(300, 0), At(250, 3), At(200, 0) } } });
    struct Case { Point2<double> point; uint64_t id; Point2<double> position; };
    const Case cases[] =
        {
        { At(0.5, 2), 2, At(0, 0) },            // on the junction
        { At(-0.5, 2.8), 2, At(0, 0) },
        { At(0.5, 3.5), 2, At(0, 3.5) },        // beyond 3 metres: the nearest position
        { At(252, 4.5), 3, At(251.903, 2.886) } // near the bend, which is no junction
        };
    for (const Case& c: cases)
        {
        const OpenLR::BestRoadMatchResult match = OpenLR::BestRoadMatch(*framework, c.point, KFrc6, KFowSingleCarriageway, 180, true);
        ASSERT_TRUE(match.road);
        EXPECT_EQ(match.road->Id(), c.id);
        EXPECT_LT(SphericalDistance(HalvorineTest::WebMercator()->Inverse(match.nearestPoint), c.position), 0.1)
            << c.point.x << " " << c.point.y;
        }
    }

// The score: 1000, less 5 a metre of distance, 50 a step of road class, 100 for another form of
// way and 2 a degree of bearing; a road must score above 400. Each case lies on one side of that
// threshold by at least 20 points. The road runs north through the origin.
TEST(OpenLRMatch, ScoreWeights)
    {
    struct Case
        {
        const char* name;
        FeatureInfo road;
        double east;
        LRFunctionalRoadClass roadClass;
        LRFormOfWay form;
        double bearing;
        bool compare;
        bool matched;
        };
    const FeatureInfo residential = RouteInfo(KResidential);
    const FeatureInfo oneWay = RouteInfo(KResidential, true);
    const FeatureInfo oneWayBackward = RouteInfo(KResidential, true, true);
    const Case cases[] = {
        // 1000 - 350 (7 classes) - 100 (form of way) - 5 d.
        { "class 7 and form at 25 m", RouteInfo(KRoad), 25, KFrc0, KFowMotorway, 0, false, true },
        { "class 7 and form at 35 m", RouteInfo(KRoad), 35, KFrc0, KFowMotorway, 0, false, false },
        // Form of way 255 compares neither; "UNDEFINED" compares the class only.
        { "nothing compared at 45 m", RouteInfo(KRoad), 45, KFrc0, KFowUnknown, 0, false, true },
        { "class 7 alone at 45 m", RouteInfo(KRoad), 45, KFrc0, KFowUndefined, 0, false, true },
        { "class 6 and form at 35 m", residential, 35, KFrc0, KFowMotorway, 0, false, true },
        { "class 6 and form at 45 m", residential, 45, KFrc0, KFowMotorway, 0, false, false },
        { "same class and form at 45 m", residential, -45, KFrc6, KFowSingleCarriageway, 0, false, true },
        // From here on 700 - 2 x the bearing difference: 6 classes off, the form not compared, on the road.
        { "two-way, along", residential, 0, KFrc0, KFowUndefined, 0, true, true },
        { "two-way, against", residential, 0, KFrc0, KFowUndefined, 180, true, true },
        { "two-way, across", residential, 0, KFrc0, KFowUndefined, 90, true, true },
        { "two-way, 170 degrees", residential, 0, KFrc0, KFowUndefined, 170, true, true },
        { "two-way, 310 degrees", residential, 0, KFrc0, KFowUndefined, 310, true, true },
        { "one-way, along", oneWay, 0, KFrc0, KFowUndefined, 10, true, true },
        { "one-way, 350 degrees", oneWay, 0, KFrc0, KFowUndefined, 350, true, true },
        { "one-way, against", oneWay, 0, KFrc0, KFowUndefined, 170, true, false },
        { "one-way, 140 degrees", oneWay, 0, KFrc0, KFowUndefined, 140, true, true },
        { "one-way, 160 degrees", oneWay, 0, KFrc0, KFowUndefined, 160, true, false },
        { "one-way, bearings not compared", oneWay, 0, KFrc0, KFowUndefined, 170, false, true },
        { "one-way against the line, along it", oneWayBackward, 0, KFrc0, KFowUndefined, 10, true, false },
        { "one-way against the line, against it", oneWayBackward, 0, KFrc0, KFowUndefined, 190, true, true },
        // The backward bit alone does not make a road one-way.
        { "backward bit only", RouteInfo(KResidential, false, true), 0, KFrc0, KFowUndefined, 170, true, true },
    };
    for (const Case& c: cases)
        {
        const auto framework = SmallMap({ NorthSouth(c.road) });
        EXPECT_EQ(MatchedId(*framework, At(c.east, 0), c.roadClass, c.form, c.bearing, c.compare), c.matched ? 1u : 0u) << c.name;
        }
    }

// Bearings as the azimuths give them, from -180 to 180, against bearings from 0 to 360; near the
// end of a line its direction is taken over its last 20 metres.
TEST(OpenLRMatch, RoadDirections)
    {
    // A one-way road heading 10 degrees west of north; 700 - 2 x the difference, as above.
    const Road westOfNorth { "road", RouteInfo(KResidential, true), { PointAtAzimuth(KOrigin, 170, 100), PointAtAzimuth(KOrigin, 350, 100) } };
    struct Case { double bearing; bool matched; };
    for (const Case& c: { Case { 355, true }, Case { 345, true }, Case { 170, false }, Case { 0, true }, Case { 190, false } })
        EXPECT_EQ(MatchedId(*SmallMap({ westOfNorth }), KOrigin, KFrc0, KFowUndefined, c.bearing, true), c.matched ? 1u : 0u) << c.bearing;

    // A one-way road 100 metres north, then 10 metres east; 5 metres before its end. Over the last
    // 20 metres it heads north-east (45 degrees), though its last segment heads east. With class 7
    // off (350), 650 - 2 x the difference: 315 degrees is 90 off the north-east and 135 off the east,
    // 225 degrees 180 off the north-east.
    const Road bent { "road", RouteInfo(KRoad, true), { At(0, 0), At(0, 100), At(10, 100) } };
    EXPECT_EQ(MatchedId(*SmallMap({ bent }), At(5, 100), KFrc0, KFowUndefined, 315, true), 1u);
    EXPECT_EQ(MatchedId(*SmallMap({ bent }), At(5, 100), KFrc0, KFowUndefined, 225, true), 0u);

    // A line shorter than 20 metres gives the direction from one end to the other.
    const Road shortRoad { "road", RouteInfo(KResidential, true), { At(0, 0), At(8, 8) } };
    EXPECT_EQ(MatchedId(*SmallMap({ shortRoad }), At(4, 4), KFrc0, KFowUndefined, 45, true), 1u);
    EXPECT_EQ(MatchedId(*SmallMap({ shortRoad }), At(4, 4), KFrc0, KFowUndefined, 225, true), 0u);
    }

// The better road by class and form of way beats a nearer one; the layers searched are the roads,
// "path" and "footway"; of two equal roads the first the search returns wins.
TEST(OpenLRMatch, CandidatesAndLayers)
    {
    const Road motorway { "road/motorway", RouteInfo(0), { At(20, -100), At(20, 100) } };
    const auto framework = SmallMap({ NorthSouth(RouteInfo(KResidential)), motorway });
    EXPECT_EQ(MatchedId(*framework, At(5, 0), KFrc0, KFowMotorway, 0, true), 2u);
    EXPECT_EQ(MatchedId(*framework, At(5, 0), KFrc0, KFowUnknown, 0, true), 1u);
    EXPECT_EQ(MatchedId(*framework, At(5, 0), KFrc6, KFowSingleCarriageway, 0, true), 1u);

    struct Case { const char* layer; bool matched; };
    for (const Case& c: { Case { "road", true }, Case { "road/residential", true }, Case { "path", true },
                          Case { "footway", true }, Case { "path/footway", false }, Case { "roads", false }, Case { "rail", false } })
        EXPECT_EQ(MatchedId(*SmallMap({ NorthSouth(RouteInfo(KResidential), c.layer) }), KOrigin, KFrc6, KFowUnknown, 0, false), c.matched ? 1u : 0u)
            << c.layer;

    const auto twins = SmallMap({ NorthSouth(RouteInfo(KResidential)), NorthSouth(RouteInfo(KResidential)) });
    FindParam param;
    param.clip = Geometry(RectFP(At(-50, -50), At(50, 50)), CoordType::KDegrees);
    std::vector<std::unique_ptr<MapObject>> found;
    ASSERT_EQ(twins->Find(found, param), KErrorNone);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(MatchedId(*twins, KOrigin, KFrc6, KFowSingleCarriageway, 0, true), found[0]->Id());
    }

// OpenStreetMap's roads of central Gothenburg: stretches of real roads encoded as OpenLR by
// openlr-js, sent in a DATEX II document, read back and matched point by point. Each point lies on
// its road, to the precision of the binary format (about 2 metres); the road class, form of way
// and bearing (to 11.25 degrees) are those of the road.
TEST(OpenLRMatch, GothenburgRoadsEncodedByOpenLRJs)
    {
    // Every way with a point in the area is on the map; the points matched are on ways that lie
    // well inside it, so that all roads near them are there too.
    const RectFP area(11.94, 57.69, 11.99, 57.71);
    const RectFP inner(11.945, 57.692, 11.985, 57.708);
    const auto within = [](const HalvorineTest::OsmWay& aWay, const RectFP& aRect, bool aAll)
        {
        for (const Point2<double>& p: aWay.rings.front())
            if ((p.x >= aRect.min.x && p.x <= aRect.max.x && p.y >= aRect.min.y && p.y <= aRect.max.y) != aAll)
                return !aAll;
        return aAll;
        };
    const std::shared_ptr<Projection> projection = HalvorineTest::WebMercator();
    CWritableDataBaseParam param;
    param.projection = projection;
    auto map = std::make_unique<CMemoryMapDataBase>(param);
    std::vector<const HalvorineTest::OsmWay*> ways;
    for (const HalvorineTest::OsmWay& way: HalvorineTest::OsmNetworkWays())
        if (within(way, area, false))
            {
            const std::unique_ptr<MapObject> object = HalvorineTest::OsmMapObject(way, projection);
            uint64_t id = way.id;
            map->InsertMapObject(object->Type(), *object->LayerName(), *object, object->StringAttributes(), object->FeatureInfo(), id, false);
            ways.push_back(&way);
            }
    HalvorineTest::ViewFramework framework(256, 256, std::move(map));

    // Every 4th of those ways that cars use and that is at least 100 map metres long: two points on
    // it, at 30 and 70 percent of its length, where it runs straight.
    std::ostringstream input;
    std::vector<uint64_t> ids;
    for (size_t i = 0; i < ways.size(); i += 4)
        {
        const HalvorineTest::OsmWay& way = *ways[i];
        const int type = HalvorineTest::OsmRouteType(way.highway);
        if (way.area || type < 0 || type > 10 || !within(way, inner, true))
            continue;
        const std::unique_ptr<MapObject> object = HalvorineTest::OsmMapObject(way, projection);
        const ContourView line = object->ContourByIndex(0);
        const double length = line.Length();
        if (length < 100 * 32)
            continue;
        const auto [roadClass, form] = OpenLR::RoadClassAndFormOfWayFromFeatureInfo(object->FeatureInfo());
        const auto degrees = [&](double aAlong) { return projection->Inverse(line.PointAtLength(aAlong, 0)); };
        const Point2<double> first = degrees(length * 0.3);
        const Point2<double> ahead = degrees(length * 0.3 + 640);
        const Point2<double> last = degrees(length * 0.7);
        const Point2<double> behind = degrees(length * 0.7 - 640);
        const auto bearing = [](Point2<double> aFrom, Point2<double> aTo)
            {
            const double azimuth = AzimuthInDegrees(aFrom.x, aFrom.y, aTo.x, aTo.y);
            return azimuth < 0 ? azimuth + 360 : azimuth;
            };
        // A point on a bend has a direction that depends on how far along the road it is measured.
        const auto straight = [&](double aAlong)
            {
            const double before = bearing(degrees(aAlong - 640), degrees(aAlong));
            const double after = bearing(degrees(aAlong), degrees(aAlong + 640));
            return std::fabs(std::remainder(after - before, 360)) < 20;
            };
        if (!straight(length * 0.3) || !straight(length * 0.7))
            continue;
        input.precision(10);
        input << first.x << ' ' << first.y << ' ' << roadClass << ' ' << form << ' ' << bearing(first, ahead) << ' ' << length * 0.4 / 32 << ' '
              << last.x << ' ' << last.y << ' ' << bearing(last, behind) << '\n';
        ids.push_back(way.id);
        }
    ASSERT_GT(ids.size(), 30u);

    const std::string module = HALVORINE_TEST_DATA "/npm/node_modules/openlr-js";
    const std::string script = "const openlr = require('" + module + "');\n" + R"(
const encoder = new openlr.BinaryEncoder();
const lines = require('fs').readFileSync(0, 'utf8').trim().split('\n');
for (const line of lines) {
    const [lon1, lat1, frc, fow, bearing1, distance, lon2, lat2, bearing2] = line.split(' ').map(Number);
    const points = [openlr.LocationReferencePoint.fromValues(1, frc, fow, lon1, lat1, bearing1, distance, frc, false),
                    openlr.LocationReferencePoint.fromValues(2, frc, fow, lon2, lat2, bearing2, 0, null, true)];
    const reference = openlr.RawLineLocationReference.fromLineValues('way', points, openlr.Offsets.fromValues(0, 0));
    console.log(encoder.encodeDataFromRLR(reference).getLocationReferenceData().toString('base64'));
}
)";
    int status = -1;
    const std::string output = HalvorineTest::RunNodeScript(script, input.str(), &status);
    ASSERT_EQ(status, 0) << output << " (is " << module << " there? run scripts/install-test-deps.sh)";

    std::string document = "<d2LogicalModel><payloadPublication><situation>";
    std::istringstream encoded(output);
    std::string base64;
    for (size_t i = 0; std::getline(encoded, base64); i++)
        document += "<situationRecord id=\"" + std::to_string(ids.at(i)) + "\"><speedLimit>30</speedLimit><groupOfLocations><locationContainedInGroup>"
                    "<locationExtension><openlr><binary>" + base64 + "</binary></openlr></locationExtension></locationContainedInGroup>"
                    "</groupOfLocations></situationRecord>";
    const std::vector<TrafficEvent> events = OpenLR::ParseDatex2Xml(document + "</situation></payloadPublication></d2LogicalModel>");
    ASSERT_EQ(events.size(), ids.size());

    size_t points = 0;
    size_t onTheirRoad = 0;
    for (const TrafficEvent& event: events)
        {
        ASSERT_EQ(event.location.points.size(), 2u);
        const uint64_t id = std::stoull(event.location.id.CreateUtf8String());
        for (size_t i = 0; i < 2; i++)
            {
            const LRPoint& p = event.location.points[i];
            // The last point's bearing looks back along the road.
            const double bearing = i == 1 ? std::fmod(p.bearing + 180, 360) : p.bearing;
            const OpenLR::BestRoadMatchResult match = OpenLR::BestRoadMatch(framework, p.position, p.functionalRoadClass, p.formOfWay, bearing,
                                                                            p.bearingFlag);
            points++;
            ASSERT_TRUE(match.road) << id << " point " << i;
            EXPECT_LT(SphericalDistance(projection->Inverse(match.nearestPoint), p.position), 3) << id << " point " << i;
            onTheirRoad += match.road->Id() == id;
            }
        }
    EXPECT_EQ(onTheirRoad, points);
    }
