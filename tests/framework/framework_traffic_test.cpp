// Traffic through the framework over OpenStreetMap's roads of Gothenburg: speed limits on lines
// matched to the roads, areas, events of every kind, DATEX II documents, and what routes make of
// them; and the traffic objects that stand for them in the in-memory map.
#include "framework/framework.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/string.h"
#include "framework/framework_route_support.h"
#include "framework/traffic/traffic_event.h"
#include "framework/traffic_test_support.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "routing/route.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using namespace HalvorineTest::GothenburgTraffic;

namespace {

constexpr uint32_t KMotorVehicles = 0x20000000;

/** The sub-type of a traffic object's feature info: the speed in bits 0-7, the side of the road in bits 8 and 9. */
unsigned SubType(const MapObject& aObject)
    {
    return aObject.FeatureInfo().Word() >> 21;
    }

/** A closed geometry in degrees about the point, aHalf degrees each way. */
Geometry SquareAbout(const Point2<double>& aCentre, double aHalf)
    {
    Geometry square;
    square.coordType = CoordType::KDegrees;
    square.closed = true;
    square.AppendPoint(aCentre.x - aHalf, aCentre.y - aHalf);
    square.AppendPoint(aCentre.x - aHalf, aCentre.y + aHalf);
    square.AppendPoint(aCentre.x + aHalf, aCentre.y + aHalf);
    square.AppendPoint(aCentre.x + aHalf, aCentre.y - aHalf);
    return square;
    }

TrafficEvent EventOf(LocationRefKind aKind, const std::vector<Point2<double>>& aPoints, double aSpeed, double aRadius = 0)
    {
    TrafficEvent event;
    event.trafficInfo.speed = aSpeed;
    event.trafficInfo.vehicleTypes = KMotorVehicles;
    event.location.kind = aKind;
    event.location.points = LRPoints(aPoints);
    event.location.radius = aRadius;
    return event;
    }

} // namespace

class FrameworkTraffic: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        framework = NewGothenburgFramework();
        ASSERT_NE(framework, nullptr);
        }

    /** The car route between the two points with the traffic as it stands. */
    std::unique_ptr<Route> CarRoute(const Point2<double>& aFrom, const Point2<double>& aTo)
        {
        Result result = KErrorNone;
        std::unique_ptr<Route> route = framework->CreateRoute(result, RouteProfile(RouteProfileType::KCar),
                                                              RouteCoordSet(std::vector<Point2<double>> { aFrom, aTo }, CoordType::KDegrees,
                                                                            LocationMatchParam()));
        EXPECT_EQ(result, KErrorNone);
        return route;
        }

    std::unique_ptr<RouteFramework> framework;
    };

TEST_F(FrameworkTraffic, RefusesWhatItCannotUse)
    {
    uint64_t id = 0;
    const std::vector<LRPoint> one = LRPoints({ KMolinsgatanStretchStart });
    const std::vector<LRPoint> two = LRPoints({ KMolinsgatanStretchStart, KMolinsgatanStretchEnd });
    EXPECT_EQ(framework->AddLineSpeedLimit(id, one, 30, 0), KErrorInvalidParameter);
    EXPECT_EQ(framework->AddClosedLineSpeedLimit(id, two, 30, 0), KErrorInvalidParameter);
    EXPECT_EQ(framework->AddLineSpeedLimit(id, two, std::nan(""), 0), KErrorInvalidParameter);
    Geometry open = SquareAbout(KMolinsgatanStretchMiddle, 0.001);
    open.closed = false;
    EXPECT_EQ(framework->AddPolygonSpeedLimit(id, open, 30, 0), KErrorInvalidParameter);
    // A point on no road fails the whole line.
    EXPECT_EQ(framework->AddLineSpeedLimit(id, LRPoints({ KMolinsgatanStretchStart, KNowhere }), 30, 0), KErrorTrafficRouteNotMatched);

    struct EventCase { const char* what; TrafficEvent event; Result want; };
    TrafficEvent against = EventOf(LocationRefKind::KLine, { KMolinsgatanStretchStart, KMolinsgatanStretchEnd }, 30);
    against.location.roadOrientation = RoadOrientation::KAgainstLineDirection;
    TrafficEvent both = against;
    both.location.roadOrientation = RoadOrientation::KBoth;
    const EventCase cases[] = {
        { "no restriction", EventOf(LocationRefKind::KLine, { KMolinsgatanStretchStart, KMolinsgatanStretchEnd }, 300), KErrorUnimplemented },
        { "against the line", against, KErrorUnimplemented },
        { "both ways", both, KErrorUnimplemented },
        { "geo coordinate", EventOf(LocationRefKind::KGeoCoordinate, { KMolinsgatanStretchStart }, 30), KErrorUnimplemented },
        { "point along line", EventOf(LocationRefKind::KPointAlongLine, { KMolinsgatanStretchStart }, 30), KErrorUnimplemented },
        { "POI", EventOf(LocationRefKind::KPoiWithAccessPoint, { KMolinsgatanStretchStart, KMolinsgatanStretchEnd }, 30),
          KErrorUnimplemented },
        { "circle without radius", EventOf(LocationRefKind::KCircle, { KMolinsgatanStretchMiddle }, 30, 0), KErrorInvalidParameter },
        { "circle of two points", EventOf(LocationRefKind::KCircle, { KMolinsgatanStretchStart, KMolinsgatanStretchEnd }, 30, 100),
          KErrorInvalidParameter },
        { "rectangle of one point", EventOf(LocationRefKind::KRectangle, { KMolinsgatanStretchMiddle }, 30), KErrorInvalidParameter },
        { "closed line of two points", EventOf(LocationRefKind::KClosedLine, { KMolinsgatanStretchStart, KMolinsgatanStretchEnd }, 30),
          KErrorInvalidParameter },
        { "unknown kind", EventOf(LocationRefKind(9), { KMolinsgatanStretchMiddle }, 30), KErrorUnimplemented },
    };
    for (const EventCase& c: cases)
        {
        id = 0;
        EXPECT_EQ(framework->AddTrafficEvent(id, c.event), c.want) << c.what;
        EXPECT_EQ(id, 0u) << c.what;
        }
    EXPECT_TRUE(TrafficObjects(*framework).empty());
    }

TEST_F(FrameworkTraffic, NothingBeforeTheNavigator)
    {
    EXPECT_EQ(framework->TrafficInfoSpeed(KMolinsgatanStretchMiddle.x, KMolinsgatanStretchMiddle.y, CoordType::KDegrees, 0), 255);
    EXPECT_FALSE(framework->TrafficInfoEnabled());
    EXPECT_EQ(framework->Navigator(), nullptr);
    EXPECT_EQ(framework->EnableTrafficInfo(true), KErrorNone);
    EXPECT_NE(framework->Navigator(), nullptr);
    EXPECT_TRUE(framework->TrafficInfoEnabled());
    EXPECT_EQ(framework->EnableTrafficInfo(false), KErrorNone);
    EXPECT_FALSE(framework->TrafficInfoEnabled());
    }

TEST_F(FrameworkTraffic, LineSpeedLimitOnTheMatchedRoads)
    {
    uint64_t id = 0;
    const std::vector<LRPoint> line = MolinsgatanStretch();
    ASSERT_EQ(framework->AddLineSpeedLimit(id, line, 30.5, KMotorVehicles), KErrorNone);
    ASSERT_NE(id, 0u);

    // One line object along the road, marked as driven on the right, its speed rounded half up.
    std::vector<std::unique_ptr<MapObject>> objects = TrafficObjects(*framework);
    ASSERT_EQ(objects.size(), 1u);
    const MapObject& object = *objects[0];
    EXPECT_EQ(object.Id(), id);
    EXPECT_EQ(object.Type(), MapObjectType::KLine);
    EXPECT_EQ(SubType(object), 256u + 31u);
    EXPECT_FALSE(object.FeatureInfo().Route());
    Result result = KErrorNone;
    const Point2<double> start = framework->ConvertPoint(result, KMolinsgatanStretchStart, CoordType::KDegrees, CoordType::KMap);
    const Point2<double> end = framework->ConvertPoint(result, KMolinsgatanStretchEnd, CoordType::KDegrees, CoordType::KMap);
    const ContourView path = object.ContourByIndex(0);
    ASSERT_GE(path.Points(), 2u);
    // The line runs from the first matched point to the last, within a few metres of the given points.
    EXPECT_LT(std::hypot(path.Point(0).x - start.x, path.Point(0).y - start.y), 10 * 32);
    EXPECT_LT(std::hypot(path.Point(path.Points() - 1).x - end.x, path.Point(path.Points() - 1).y - end.y), 10 * 32);

    // The limit holds on that road for the vehicles given, and nowhere else.
    const Point2<double> middle = KMolinsgatanStretchMiddle;
    // The router keeps whole km/h.
    EXPECT_NEAR(framework->TrafficInfoSpeed(middle.x, middle.y, CoordType::KDegrees, KMotorVehicles), 30.5, 0.5);
    EXPECT_EQ(framework->TrafficInfoSpeed(KLandalagatanStart.x, KLandalagatanStart.y, CoordType::KDegrees, KMotorVehicles), 255);

    // Replacing the event keeps its id.
    uint64_t same = id;
    ASSERT_EQ(framework->AddLineSpeedLimit(same, line, -5, KMotorVehicles), KErrorNone);
    EXPECT_EQ(same, id);
    objects = TrafficObjects(*framework);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(SubType(*objects[0]), 256u);

    // One id removes both.
    EXPECT_EQ(framework->DeleteTrafficEvent(id), KErrorNone);
    EXPECT_TRUE(TrafficObjects(*framework).empty());
    EXPECT_EQ(framework->TrafficInfoSpeed(middle.x, middle.y, CoordType::KDegrees, KMotorVehicles), 255);
    EXPECT_EQ(framework->DeleteTrafficEvent(id), KErrorNone);
    }

// Points inside a road split it while the line is calculated; the limit is kept on the road itself,
// not on the parts, which go when the calculation ends.
TEST_F(FrameworkTraffic, LineSpeedLimitBetweenPointsInsideOneRoad)
    {
    uint64_t id = 0;
    ASSERT_EQ(framework->AddLineSpeedLimit(id, LRPoints({ KLandalagatanStart, KLandalagatanEnd }), 20, KMotorVehicles), KErrorNone);
    const Point2<double> middle((KLandalagatanStart.x + KLandalagatanEnd.x) / 2, (KLandalagatanStart.y + KLandalagatanEnd.y) / 2);
    EXPECT_EQ(framework->TrafficInfoSpeed(middle.x, middle.y, CoordType::KDegrees, KMotorVehicles), 20);
    EXPECT_EQ(framework->DeleteTrafficEvent(id), KErrorNone);
    EXPECT_EQ(framework->TrafficInfoSpeed(middle.x, middle.y, CoordType::KDegrees, KMotorVehicles), 255);
    }

TEST_F(FrameworkTraffic, RoutesAvoidAClosedRoadAndSlowDownOnALimit)
    {
    const std::unique_ptr<Route> before = CarRoute(KMolinsgatanNorth, KMolinsgatanSouth);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(framework->EnableTrafficInfo(true), KErrorNone);
    const std::vector<LRPoint> stretch = MolinsgatanStretch();

    // 10 km/h on the stretch: the route takes longer, by the road or round it.
    uint64_t id = 0;
    ASSERT_EQ(framework->AddLineSpeedLimit(id, stretch, 10, 0), KErrorNone);
    const std::unique_ptr<Route> slowed = CarRoute(KMolinsgatanNorth, KMolinsgatanSouth);
    ASSERT_NE(slowed, nullptr);
    EXPECT_GT(slowed->Time(), before->Time() + 5);

    // Closed: the route goes round it, further than before.
    ASSERT_EQ(framework->AddLineSpeedLimit(id, stretch, 0, 0), KErrorNone);
    EXPECT_EQ(framework->TrafficInfoSpeed(KMolinsgatanStretchMiddle.x, KMolinsgatanStretchMiddle.y, CoordType::KDegrees, KMotorVehicles), 0);
    const std::unique_ptr<Route> detour = CarRoute(KMolinsgatanNorth, KMolinsgatanSouth);
    ASSERT_NE(detour, nullptr);
    EXPECT_GT(detour->Distance(), before->Distance() + 50);
    Result result = KErrorNone;
    const Point2<double> middle = framework->ConvertPoint(result, KMolinsgatanStretchMiddle, CoordType::KDegrees, CoordType::KMap);
    const NearestSegmentInfo nearest = detour->NearestSegment(Point(int32_t(middle.x), int32_t(middle.y)), -1, 0);
    EXPECT_GT(nearest.distanceToRoute, 25);

    // With traffic switched off the first route comes back; the traffic stays for later.
    ASSERT_EQ(framework->EnableTrafficInfo(false), KErrorNone);
    const std::unique_ptr<Route> ignoring = CarRoute(KMolinsgatanNorth, KMolinsgatanSouth);
    ASSERT_NE(ignoring, nullptr);
    EXPECT_DOUBLE_EQ(ignoring->Distance(), before->Distance());
    EXPECT_EQ(TrafficObjects(*framework).size(), 1u);
    }

TEST_F(FrameworkTraffic, AreasOfEveryKind)
    {
    // Circles: the point count grows with the circumference.
    struct CircleCase { double radius; unsigned points; };
    for (const CircleCase c: { CircleCase { 100, 8 }, CircleCase { 1000, 12 }, CircleCase { 10000, 125 } })
        {
        uint64_t id = 0;
        ASSERT_EQ(framework->AddTrafficEvent(id, EventOf(LocationRefKind::KCircle, { KMolinsgatanStretchMiddle }, 20, c.radius)), KErrorNone);
        Result result = KErrorNone;
        const std::unique_ptr<MapObject> circle = framework->LoadMapObject(result, 0, id);
        ASSERT_NE(circle, nullptr) << c.radius;
        EXPECT_EQ(circle->Type(), MapObjectType::KPolygon);
        EXPECT_EQ(circle->ContourByIndex(0).Points(), c.points) << c.radius;
        EXPECT_EQ(SubType(*circle), 20u);
        ASSERT_EQ(framework->DeleteTrafficEvent(id), KErrorNone);
        }

    // The area limits hold inside and not outside; their sub-type is the speed alone.
    struct AreaCase { const char* what; TrafficEvent event; double want; };
    const AreaCase areas[] = {
        { "rectangle", EventOf(LocationRefKind::KRectangle, { { 11.9732, 57.6962 }, { 11.9722, 57.6956 } }, 25), 25 },
        { "polygon", EventOf(LocationRefKind::KPolygon, { { 11.9722, 57.6956 }, { 11.9722, 57.6962 }, { 11.9733, 57.6962 } }, 15), 15 },
    };
    for (const AreaCase& c: areas)
        {
        uint64_t id = 0;
        ASSERT_EQ(framework->AddTrafficEvent(id, c.event), KErrorNone) << c.what;
        EXPECT_EQ(framework->TrafficInfoSpeed(11.97245, 57.69605, CoordType::KDegrees, KMotorVehicles), c.want) << c.what;
        EXPECT_EQ(framework->TrafficInfoSpeed(KLandalagatanStart.x, KLandalagatanStart.y, CoordType::KDegrees, KMotorVehicles), 255)
            << c.what;
        Result result = KErrorNone;
        const std::unique_ptr<MapObject> area = framework->LoadMapObject(result, 0, id);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(SubType(*area), unsigned(c.want)) << c.what;
        ASSERT_EQ(framework->DeleteTrafficEvent(id), KErrorNone);
        }

    // A forbidden area blocks every vehicle; a speed below 0 is stored as 0.
    uint64_t id = 0;
    ASSERT_EQ(framework->AddForbiddenArea(id, SquareAbout(KLandalagatanStart, 0.0005)), KErrorNone);
    for (const uint32_t vehicles: { 0x08000000u, 0x10000000u, KMotorVehicles, 0x40000000u })
        EXPECT_EQ(framework->TrafficInfoSpeed(KLandalagatanStart.x, KLandalagatanStart.y, CoordType::KDegrees, vehicles), 0) << vehicles;
    ASSERT_EQ(framework->AddPolygonSpeedLimit(id, SquareAbout(KLandalagatanStart, 0.0005), -5, 0), KErrorNone);
    Result result = KErrorNone;
    EXPECT_EQ(SubType(*framework->LoadMapObject(result, 0, id)), 0u);
    }

TEST_F(FrameworkTraffic, ClosedLineRoundABlock)
    {
    // Round the block of Molinsgatan, Vasa Kyrkogata and their neighbours: the route back to the first point closes it.
    uint64_t id = 0;
    const std::vector<LRPoint> ring = LRPoints({ KMolinsgatanStretchStart, KMolinsgatanStretchEnd, KLandalagatanStart });
    ASSERT_EQ(framework->AddClosedLineSpeedLimit(id, ring, 40, KMotorVehicles), KErrorNone);
    Result result = KErrorNone;
    const std::unique_ptr<MapObject> area = framework->LoadMapObject(result, 0, id);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->Type(), MapObjectType::KPolygon);
    EXPECT_EQ(SubType(*area), 40u);
    }

TEST_F(FrameworkTraffic, DeletionsTouchOnlyTraffic)
    {
    uint64_t pin = 0;
    ASSERT_EQ(framework->InsertPushPin(KLandalagatanStart.x, KLandalagatanStart.y, CoordType::KDegrees, String(), String(), 0, pin),
              KErrorNone);
    uint64_t area = 0;
    ASSERT_EQ(framework->AddPolygonSpeedLimit(area, SquareAbout(KMolinsgatanStretchMiddle, 0.0005), 30, 0), KErrorNone);

    // An id that belongs to another layer's object leaves it alone.
    EXPECT_EQ(framework->DeleteTrafficEvent(pin), KErrorNone);
    Result result = KErrorNone;
    EXPECT_NE(framework->LoadMapObject(result, 0, pin), nullptr);

    EXPECT_EQ(framework->ClearTrafficInfo(), KErrorNone);
    EXPECT_TRUE(TrafficObjects(*framework).empty());
    EXPECT_NE(framework->LoadMapObject(result, 0, pin), nullptr);
    EXPECT_EQ(framework->TrafficInfoSpeed(KMolinsgatanStretchMiddle.x, KMolinsgatanStretchMiddle.y, CoordType::KDegrees, 0), 255);
    }

TEST_F(FrameworkTraffic, Datex2DocumentReplacesTheTraffic)
    {
    uint64_t old = 0;
    ASSERT_EQ(framework->AddPolygonSpeedLimit(old, SquareAbout(KLandalagatanStart, 0.0005), 30, 0), KErrorNone);

    // Three line events, one of which lies on no road.
    const std::string document = Datex2Document({
        { "closed", KDatex2RoadClosed, { KMolinsgatanStretchStart, KMolinsgatanStretchEnd } },
        { "nowhere", Datex2SpeedLimit(50), { KNowhere, { 0.51, 0.51 } } },
        { "slow", Datex2SpeedLimit(20), { KLandalagatanStart, KLandalagatanEnd } },
    });
    const TrafficUpdateResult update = framework->UpdateTrafficFromDatex2(document);
    EXPECT_EQ(update.result, KErrorNone);
    EXPECT_EQ(update.eventCount, 3u);
    EXPECT_EQ(update.addedCount, 2u);
    const std::vector<std::unique_ptr<MapObject>> objects = TrafficObjects(*framework);
    ASSERT_EQ(objects.size(), 2u);
    for (const std::unique_ptr<MapObject>& object: objects)
        {
        EXPECT_NE(object->Id(), old);
        EXPECT_EQ(object->Type(), MapObjectType::KLine);
        }
    EXPECT_EQ(framework->TrafficInfoSpeed(KMolinsgatanStretchMiddle.x, KMolinsgatanStretchMiddle.y, CoordType::KDegrees, KMotorVehicles), 0);

    // A document that cannot be read changes nothing.
    for (const std::string& bad: { std::string("<d2:d2LogicalModel><unclosed>"), Datex2Document({ { "x", "<d2:speedLimit>fast</d2:speedLimit>",
                                                                                                    { KLandalagatanStart, KLandalagatanEnd } } }) })
        {
        const TrafficUpdateResult failed = framework->UpdateTrafficFromDatex2(bad);
        EXPECT_NE(failed.result, KErrorNone);
        EXPECT_EQ(failed.eventCount, 0u);
        EXPECT_EQ(failed.addedCount, 0u);
        EXPECT_EQ(TrafficObjects(*framework).size(), 2u);
        }

    // Nor does one with more events than the bound allows; one of as many as it allows is applied.
    EXPECT_EQ(framework->MaxTrafficEvents(), Framework::KDefaultMaxTrafficEvents);
    framework->SetMaxTrafficEvents(1);
    const TrafficUpdateResult refused = framework->UpdateTrafficFromDatex2(document);
    EXPECT_EQ(refused.result, KErrorTrafficTooManyEvents);
    EXPECT_EQ(refused.eventCount, 0u);
    EXPECT_EQ(TrafficObjects(*framework).size(), 2u);
    const TrafficUpdateResult bounded =
        framework->UpdateTrafficFromDatex2(Datex2Document({ { "slow", Datex2SpeedLimit(20), { KLandalagatanStart, KLandalagatanEnd } } }));
    EXPECT_EQ(bounded.result, KErrorNone);
    EXPECT_EQ(bounded.addedCount, 1u);
    EXPECT_EQ(TrafficObjects(*framework).size(), 1u);

    // A document without events clears it.
    EXPECT_EQ(framework->UpdateTrafficFromDatex2(Datex2Document({})).result, KErrorNone);
    EXPECT_TRUE(TrafficObjects(*framework).empty());
    }

// A router that cannot take traffic: the map has no routing data.
TEST(FrameworkTrafficWithoutRoutingData, FailedAdditionLeavesNothingBehind)
    {
    const std::string folder = TemporaryDirectory("traffic_no_routes");
    Result result = KErrorNone;
    Framework::Param param;
    param.mapFileName = String(WriteTestMap(folder).c_str());
    const std::unique_ptr<Framework> framework = Framework::New(result, param);
    ASSERT_NE(framework, nullptr) << result;
    const Geometry square = SquareAbout(Point2<double>(0, 0), 0.1);

    uint64_t id = 0;
    const Result failed = framework->AddForbiddenArea(id, square);
    EXPECT_NE(failed, KErrorNone);
    EXPECT_EQ(id, 0u);
    EXPECT_TRUE(TrafficObjects(*framework).empty());

    // An object that the addition would have replaced comes back as it was.
    uint64_t pin = 0;
    ASSERT_EQ(framework->InsertPushPin(0.05, 0.05, CoordType::KDegrees, String("name=kept"), String(), 0, pin), KErrorNone);
    uint64_t replace = pin;
    EXPECT_EQ(framework->AddPolygonSpeedLimit(replace, square, 30, 0), failed);
    EXPECT_EQ(replace, pin);
    const std::unique_ptr<MapObject> kept = framework->LoadMapObject(result, 0, pin);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->LayerName()->CreateUtf8String(), "pushpin");
    EXPECT_EQ(kept->Type(), MapObjectType::KPoint);
    EXPECT_TRUE(TrafficObjects(*framework).empty());
    }
