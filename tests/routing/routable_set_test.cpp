/*
 * Tests router lookups over small in-memory maps. GetRoutableSet picks the route table type and
 * databases to route on. GetNearestRoad matches a point to a road, reporting its side, heading,
 * one-way direction and which roads the profile may use, and it is compared against a brute-force
 * scan of an OpenStreetMap network. FindBestRoute meets forward and backward hub labels. Road
 * builds type 10 roads from metre coordinates, ViewOf moves them into one TestDataBase inside a
 * RoutingView, and Nearest asks that view for the road nearest the origin.
 */
#include "routing/routable_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "mapdata/writable/memory_map_database.h"
#include "routing/location_match_param.h"
#include "routing/profile_internal.h"
#include "routing/router.h"
#include "routing/routing_view.h"
#include "support/osm_network.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using Router::THubLabelEntry;

namespace {

// Map coordinates are 32 units per metre.
constexpr int32_t KMetre = 32;

/** A residential road through points given in metres, with flags added to its route word. */
std::unique_ptr<CBasicMapObject> Road(std::initializer_list<Point2<double>> aMetres, uint32_t aFlags = 0, const char* aName = "",
                                      const char* aRef = nullptr)
    {
    auto road = std::make_unique<CBasicMapObject>(RefCountedString("road"), MapObjectType::KLine, WebMercator(), 1, 0);
    Contour& path = road->AppendContour();
    for (const Point2<double>& p: aMetres)
        path.AppendPoint(OutlinePoint(Point(int32_t(p.x * KMetre), int32_t(p.y * KMetre))));
    road->SetLabel(String(aName));
    road->SetFeatureInfo(FeatureInfo::FromWord(FeatureInfo(FeatureType(10)).Word() | aFlags));
    // The ref attribute is set only when given; GetNearestRoad reports it as info.ref.
    if (aRef)
        road->SetStringAttribute(String("ref"), String(aRef));
    return road;
    }

/** A view whose main database holds the roads. */
std::unique_ptr<RoutingView> ViewOf(std::vector<std::unique_ptr<CBasicMapObject>> aRoads)
    {
    auto database = std::make_unique<TestDataBase>();
    // Each road is moved into the database, leaving the vector's pointers empty.
    for (std::unique_ptr<CBasicMapObject>& road: aRoads)
        database->Add(std::move(road));
    return std::make_unique<RoutingView>(std::move(database));
    }

// A heading of -1 means no heading; the point is always the origin, with the default match
// parameters.
NearestRoadInfo Nearest(RoutingView& aView, double aHeading, const RouteProfile& aProfile = RouteProfile(RouteProfileType::KCar))
    {
    NearestRoadInfo info;
    Router::GetNearestRoad(*aView.map, "", info, aProfile, Point2<double>(0, 0), aHeading, LocationMatchParam());
    return info;
    }

} // namespace

TEST(GetRoutableSet, PassesOverSharedUntiledTablesAndPrefersTheCompactGraph)
    {
    using T = MapTableType;
    // Two A* maps: neither list holds exactly one database.
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableAStar }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableAStar }));
        // An empty database list means no set could be chosen.
        EXPECT_TRUE(Router::GetRoutableSet(*view.map, RouterType::KAStar).databases.empty());
        }
    // One A* map and nothing preferred: the walk reaches table 10.
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableAStar }));
        const Router::RoutableSet set = Router::GetRoutableSet(*view.map, RouterType::KDefault);
        // With only the A* table present, table type 10 is expected.
        EXPECT_EQ(set.tableType, 10);
        EXPECT_EQ(set.databases.size(), 1u);
        }
    // Tables 18 and 13: the compact graph for the turn-expanded router, and before 13 in the walk.
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableTurnExpanded }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableTurnExpandedCompact }));
        for (RouterType preferred: { RouterType::KTurnExpanded, RouterType::KAStar })
            {
            const Router::RoutableSet set = Router::GetRoutableSet(*view.map, preferred);
            // The compact table 18 is chosen whether turn-expanded or A* routing is preferred, and
            // it is the added database rather than the main one.
            EXPECT_EQ(set.tableType, 18) << int(preferred);
            ASSERT_EQ(set.databases.size(), 1u);
            EXPECT_NE(set.databases[0], view.dataSet->MainDb());
            }
        }
    // Three tiles of one hierarchy, whatever is preferred.
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCHTiled }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCHTiled }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCHTiled }));
        for (RouterType preferred: { RouterType::KDefault, RouterType::KAStar, RouterType::KContractionHierarchy })
            {
            const Router::RoutableSet set = Router::GetRoutableSet(*view.map, preferred);
            // All three tiled databases come back under table type 16.
            EXPECT_EQ(set.tableType, 16);
            EXPECT_EQ(set.databases.size(), 3u);
            }
        }
    }

TEST(GetNearestRoad, ReportsTheRoadItsSideAndTheDistanceWithoutTheHeadingBonus)
    {
    // North is heading 0; a road east of a point heading north has the point on its left.
    // On a two-way road traffic keeps right: west of a road it goes north, east of it south.
    struct Case { const char* what; Point2<double> from, to; double heading; int32_t side; double distance; double roadHeading; };
    // With no heading the side is 0. The distance is always the plain distance, so the 5 m road
    // reports 5 rather than its rating of 0.25.
    const Case cases[] =
        {
        { "east, no heading", { 20, -100 }, { 20, 100 }, -1, 0, 20, 180 },
        { "east, heading north", { 20, -100 }, { 20, 100 }, 0, 2, 20, 180 },
        { "west, heading north", { -20, -100 }, { -20, 100 }, 0, 1, 20, 0 },
        { "west, heading south", { -20, -100 }, { -20, 100 }, 180, 2, 20, 0 },
        // Within the location accuracy and along the heading the rating is a twentieth of this.
        { "near and along", { 5, -100 }, { 5, 100 }, 0, 2, 5, 180 },
        };
    for (const Case& c: cases)
        {
        std::vector<std::unique_ptr<CBasicMapObject>> roads;
        roads.push_back(Road({ c.from, c.to }, 0, "Storgatan", "E6"));
        auto view = ViewOf(std::move(roads));
        const NearestRoadInfo info = Nearest(*view, c.heading);
        EXPECT_EQ(info.sideOfRoad, c.side) << c.what;
        EXPECT_NEAR(info.distance, c.distance, 1e-9) << c.what;
        // The nearest point is the foot of the perpendicular on the north-south road, at the
        // road's x and y 0.
        EXPECT_EQ(info.nearestPoint, Point(int32_t(c.from.x * KMetre), 0)) << c.what;
        EXPECT_EQ(info.name, String("Storgatan")) << c.what;
        EXPECT_EQ(info.ref, String("E6")) << c.what;
        // The reported path is the road's two points.
        EXPECT_EQ(info.path.Points(), 2u) << c.what;
        // Adding 360 before fmod maps any heading into [0, 360).
        EXPECT_NEAR(std::fmod(info.headingInDegrees + 360, 360), c.roadHeading, 1e-6) << c.what;
        }
    }

TEST(GetNearestRoad, OneWayRoadsRunTheWayOfTravel)
    {
    const uint32_t oneWay = FeatureInfo::KOneWayFlag;
    const uint32_t backward = FeatureInfo::KBackwardFlag;
    struct Case { const char* what; Point2<double> from, to; uint32_t flags; double heading; Point first; };
    const Case cases[] =
        {
        { "drawn northwards", { 20, -100 }, { 20, 100 }, oneWay, 0, Point(20 * KMetre, -100 * KMetre) },
        { "drawn southwards, driven north", { 20, 100 }, { 20, -100 }, oneWay | backward, 0, Point(20 * KMetre, -100 * KMetre) },
        { "drawn eastwards, driven west", { -100, 20 }, { 100, 20 }, oneWay | backward, 270, Point(100 * KMetre, 20 * KMetre) },
        };
    for (const Case& c: cases)
        {
        std::vector<std::unique_ptr<CBasicMapObject>> roads;
        roads.push_back(Road({ c.from, c.to }, c.flags));
        auto view = ViewOf(std::move(roads));
        // With no heading only the one-way direction decides: the path starts where travel starts,
        // and the feature info is reported as forward.
        const NearestRoadInfo info = Nearest(*view, -1);
        EXPECT_EQ(info.path.Point(0).ToPoint(), c.first) << c.what;
        EXPECT_FALSE(info.featureInfo.Backward()) << c.what;
        EXPECT_TRUE(info.featureInfo.OneWay()) << c.what;
        EXPECT_NEAR(std::fmod(info.headingInDegrees + 360, 360), c.heading, 1e-6) << c.what;
        }
    }

TEST(GetNearestRoad, SkipsRoadsTheProfileMayNotUseAndFailsWithNothingNear)
    {
    std::vector<std::unique_ptr<CBasicMapObject>> roads;
    roads.push_back(Road({ { 10, -100 }, { 10, 100 } }));
    auto motorway = Road({ { 5, -100 }, { 5, 100 } });
    // A type 0 road nearer than the residential one: the car profile matches it at 5 m, while the
    // walk profile skips it and reaches the road at 10 m.
    motorway->SetFeatureInfo(FeatureInfo(FeatureType(0)));
    roads.push_back(std::move(motorway));
    auto view = ViewOf(std::move(roads));
    EXPECT_NEAR(Nearest(*view, -1).distance, 5, 1e-9);
    EXPECT_NEAR(Nearest(*view, -1, RouteProfile(RouteProfileType::KWalk)).distance, 10, 1e-9);

    std::vector<std::unique_ptr<CBasicMapObject>> far;
    far.push_back(Road({ { 150, -100 }, { 150, 100 } }, 0, "Far Road"));
    auto empty = ViewOf(std::move(far));
    // Stale values are preset to show that a failed lookup clears the name and side.
    NearestRoadInfo info;
    info.name = String("stale");
    info.sideOfRoad = 1;
    const Result result = ResultOf([&]
        {
        Router::GetNearestRoad(*empty->map, "", info, RouteProfile(RouteProfileType::KCar), Point2<double>(0, 0), 0, LocationMatchParam());
        });
    EXPECT_EQ(result, Result(KErrorNotFound));
    EXPECT_EQ(info.featureInfo.Word(), NearestRoadInfo::KNothingFound);
    EXPECT_EQ(info.name.Length(), 0u);
    EXPECT_EQ(info.sideOfRoad, 0);
    // A larger search distance reaches it.
    LocationMatchParam wide;
    // The default search does not reach a road 150 m off; 200 m does.
    wide.maxRoadDistanceInMeters = 200;
    Router::GetNearestRoad(*empty->map, "", info, RouteProfile(RouteProfileType::KCar), Point2<double>(0, 0), -1, wide);
    EXPECT_EQ(info.name, String("Far Road"));
    EXPECT_NEAR(info.distance, 150, 1e-9);
    }

// Over OpenStreetMap's roads of Gothenburg, the nearest road is as near as a scan of every road
// the car may use finds, measuring each segment's distance afresh.
TEST(GetNearestRoad, MatchesAScanOfEveryRoadInGothenburg)
    {
    RoutingView view(OsmNetworkMemoryMap());
    const RouteProfile car(RouteProfileType::KCar);
    const Router::TProfileInternal compiled(car, nullptr, nullptr);
    std::vector<std::unique_ptr<MapObject>> roads;
    // Loads every road the compiled car profile may use over the whole map.
    Router::LoadData({ view.dataSet->MainDb() }, roads, Rect::Largest(), &compiled, true, true, nullptr);
    ASSERT_GT(roads.size(), 1000u);

    // Projects the point onto each segment, clamping the projection to the segment's ends. A
    // zero-length segment uses its first point. The smallest distance is returned in metres.
    auto scan = [&](const Point& aPoint)
        {
        double best = std::numeric_limits<double>::max();
        for (const std::unique_ptr<MapObject>& road: roads)
            {
            const ContourView path = road->ContourByIndex(0);
            for (unsigned i = 1; i < path.Points(); i++)
                {
                const Point2<double> a(path.Point(i - 1).ToPoint());
                const Point2<double> b(path.Point(i).ToPoint());
                const double dx = b.x - a.x;
                const double dy = b.y - a.y;
                const double length2 = dx * dx + dy * dy;
                double t = length2 > 0 ? ((aPoint.x - a.x) * dx + (aPoint.y - a.y) * dy) / length2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                best = std::min(best, std::hypot(a.x + t * dx - aPoint.x, a.y + t * dy - aPoint.y) / KMetre);
                }
            }
        return best;
        };

    // A fixed seed keeps the sampled points the same on every run.
    std::mt19937 random(39);
    int found = 0;
    for (int i = 0; i < 60; i++)
        {
        const ContourView path = roads[random() % roads.size()]->ContourByIndex(0);
        const Point vertex = path.Point(random() % path.Points()).ToPoint();
        // The point lies within about 100 m of a road vertex on each axis: -3200 to 3199 units.
        const Point point(vertex.x + int32_t(random() % 6400) - 3200, vertex.y + int32_t(random() % 6400) - 3200);
        const double expected = scan(point);
        NearestRoadInfo info;
        const Result result = ResultOf([&]
            {
            Router::GetNearestRoad(*view.map, "", info, car, Point2<double>(point), -1, LocationMatchParam());
            });
        // Beyond 100 m the lookup is expected to find nothing.
        if (expected > 100)
            {
            EXPECT_EQ(result, Result(KErrorNotFound)) << i;
            continue;
            }
        ASSERT_EQ(result, Result(KErrorNone)) << i;
        EXPECT_NEAR(info.distance, expected, 1e-6) << i;
        // The nearest point is in whole map units, so its distance may differ from the scan by up
        // to 0.05 m.
        EXPECT_NEAR(std::hypot(info.nearestPoint.x - point.x, info.nearestPoint.y - point.y) / KMetre, expected, 0.05) << i;
        found++;
        }
    // At least 40 of the 60 points must have found a road, so the distance checks are not skipped
    // wholesale.
    EXPECT_GT(found, 40);
    }

TEST(FindBestRoute, MeetsAtTheCheapestCommonHub)
    {
    using Label = std::vector<THubLabelEntry>;
    // The value every field but the hub takes when no common hub exists.
    constexpr uint32_t none = 0xFFFFFFFF;
    struct Case { const char* what; Label forward, backward; THubLabelEntry best; };
    // Each entry is a hub, a cost and two further values, and the sums over a shared hub are
    // compared. Through hub 6: 7 + 2 = 9, 10 + 3 = 13, 20 + 4 = 24. A cost sum that wraps past 32
    // bits is passed over, so hub 5 wins with 101. Equal sums go to the smaller hub. The further
    // values may wrap: 0xFFFFFFFF + 2 gives 1.
    const Case cases[] =
        {
        { "hubs {1, 4, 6} and {2, 6}", { { 1, 5, 1, 1 }, { 4, 1, 1, 1 }, { 6, 7, 10, 20 } }, { { 2, 1, 1, 1 }, { 6, 2, 3, 4 } }, { 6, 9, 13, 24 } },
        { "no common hub", { { 1, 5, 1, 1 }, { 3, 1, 1, 1 } }, { { 2, 1, 1, 1 } }, { 0, none, none, none } },
        { "backward empty", { { 1, 5, 1, 1 } }, { }, { 0, none, none, none } },
        { "the cheaper of two", { { 2, 10, 0, 0 }, { 5, 1, 0, 0 } }, { { 2, 1, 0, 0 }, { 5, 1, 0, 0 } }, { 5, 2, 0, 0 } },
        { "equal sums: the smaller hub", { { 2, 1, 7, 7 }, { 5, 1, 8, 8 } }, { { 2, 1, 0, 0 }, { 5, 1, 0, 0 } }, { 2, 2, 7, 7 } },
        { "a sum that overflows does not count", { { 2, 0xFFFFFFF0, 0, 0 }, { 5, 100, 0, 0 } }, { { 2, 0x20, 0, 0 }, { 5, 1, 0, 0 } },
          { 5, 101, 0, 0 } },
        { "further values wrap", { { 3, 1, 0xFFFFFFFF, 2 } }, { { 3, 1, 2, 0xFFFFFFFF } }, { 3, 2, 1, 1 } },
        };
    for (const Case& c: cases)
        EXPECT_EQ(Router::FindBestRoute(c.forward, c.backward), c.best) << c.what;
    }
