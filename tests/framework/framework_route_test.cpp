// Routes through the framework over OpenStreetMap's roads of Gothenburg: route points from the
// caller's points, routes, best-order routes, routes from route XML, reachable areas, matrices,
// and the navigator, router and route profiles behind them; and the same over a map of the roads
// alone, without route tables.
#include "framework/framework.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/stream.h"
#include "framework/framework_engine.h"
#include "framework/framework_route_support.h"
#include "framework/time_and_distance_matrix.h"
#include "geometry/spherical.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/mapfile/map_table_type.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/routable_set.h"
#include "routing/route.h"
#include "routing/router_type.h"
#include "routing/routing_view.h"
#include "support/osm_network.h"
#include "support/result_of.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const RouteProfile KCar(RouteProfileType::KCar);

/** Stores two profiles with its routing data, and has copies for other threads. */
class ProfiledDataBase: public RoutingDataBase
    {
    public:
    ProfiledDataBase(): RoutingDataBase({ MapTableType::KRouteTableAStar }, { "fast", "short" }) { }
    std::unique_ptr<CMapDataBase> ThreadSafeCopy(bool) override { return std::make_unique<ProfiledDataBase>(); }
    };

RouteCoordSet InDegrees(const std::vector<Point2<double>>& aPoints)
    {
    return RouteCoordSet(aPoints, CoordType::KDegrees, LocationMatchParam());
    }

/** A framework over the Gothenburg roads alone, saved as an SQLite map in aFolder; fails the test when it cannot be made. */
std::unique_ptr<RouteFramework> NewSqliteRoadFramework(const std::string& aFolder)
    {
    const std::string file = (std::filesystem::path(aFolder) / "gothenburg.hvsql").string();
    OsmNetworkMemoryMap()->WriteHvsql(String(file));
    Framework::Param param;
    param.mapFileName = String(file.c_str());
    auto framework = std::make_unique<RouteFramework>();
    const Result result = framework->Construct(param, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(result, KErrorNone);
    return result ? nullptr : std::move(framework);
    }

} // namespace

class FrameworkRoute: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        framework = NewGothenburgFramework();
        ASSERT_NE(framework, nullptr);
        }

    std::unique_ptr<RouteFramework> framework;
    };

TEST_F(FrameworkRoute, RoutePointsFromTheCallersPoints)
    {
    const Point2<double> avenyn = framework->DataSet().MainDb()->DegreesToMapCoordinates(Gothenburg::KAvenyn);
    const Projection& projection = *framework->DataSet().MainDb()->Projection();

    // Headings are brought into [0, 360), and only known ones count.
    struct HeadingCase { double heading; bool known; double want; };
    const HeadingCase headings[] = { { -90, true, 270 }, { 725, true, 5 }, { 360, true, 0 }, { 45, false, 0 }, { 12.5, true, 12.5 } };
    for (const HeadingCase& c: headings)
        {
        RouteCoordSet set(std::vector<Point2<double>> { avenyn }, CoordType::KMap, LocationMatchParam());
        set.points[0].heading = c.heading;
        set.points[0].headingKnown = c.known;
        const std::vector<RoutePointInternal> points = framework->CreateRoutePointArray(set);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].headingInDegrees, c.want) << c.heading;
        const Point want = c.known ? projection.HeadingVector(avenyn.x, avenyn.y, CoordType::KMap, c.want, nullptr) : Point();
        EXPECT_EQ(points[0].headingVector, want) << c.heading;
        // A heading given beyond a whole turn still has its direction.
        EXPECT_EQ(points[0].headingVector == Point(), !c.known) << c.heading;
        }

    // Matching values: the point's own where not 0, else the framework's, normalised.
    struct MatchCase { LocationMatchParam framework; LocationMatchParam point; LocationMatchParam want; };
    const MatchCase matches[] =
        {
        { { 0, 0, 0 }, { 0, 0, 0 }, { 8, 22.5, 100 } },
        { { 0, 0, 0 }, { 2000, 0, 0 }, { 2000, 22.5, 100 } },
        { { 2000, 0, 0 }, { 0, 0, 0 }, { 1000, 22.5, 100 } },
        { { 0, 0, 20000 }, { 0, 5, 0 }, { 8, 5, 10000 } },
        };
    for (const MatchCase& c: matches)
        {
        framework->MatchParam() = c.framework;
        const std::vector<RoutePointInternal> points =
            framework->CreateRoutePointArray(RouteCoordSet(std::vector<Point2<double>> { avenyn }, CoordType::KMap, c.point));
        EXPECT_EQ(points.at(0).locationMatchParam, c.want) << c.framework.locationAccuracyInMeters << " " << c.point.locationAccuracyInMeters;
        }
    framework->MatchParam() = LocationMatchParam();

    // Positions are rounded half away from zero, and converted when not map coordinates.
    const std::vector<RoutePointInternal> points = framework->CreateRoutePointArray(
        RouteCoordSet(std::vector<Point2<double>> { { -10.5, 10.5 }, { 2.4999, -2.5 } }, CoordType::KMap, LocationMatchParam()));
    EXPECT_EQ(points.at(0).point, Point(-11, 11));
    EXPECT_EQ(points.at(1).point, Point(2, -3));
    EXPECT_EQ(framework->CreateRoutePointArray(InDegrees({ Gothenburg::KAvenyn })).at(0).point, Rounded(avenyn));
    const RouteCoordSet outside(std::vector<Point2<double>> { { 3e9, 0 } }, CoordType::KMap, LocationMatchParam());
    EXPECT_EQ(ResultOf([&] { framework->CreateRoutePointArray(outside); }), KErrorProjectionOverflow);
    }

TEST_F(FrameworkRoute, RoutesAreMadeForTheCallerAndLeaveTheRouteInUseAlone)
    {
    // Queries make no navigator.
    EXPECT_EQ(framework->ActualRouterType(), RouterType::KDefault);
    EXPECT_EQ(framework->BuiltInRouteProfileIndex(), 0u);
    EXPECT_EQ(framework->RouteCalculationCost(), 0);
    EXPECT_FALSE(OpenFramework::HasNavigator(*framework));

    Result result = 99;
    const RouteCoordSet points = InDegrees({ Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    const std::unique_ptr<Route> route = framework->CreateRoute(result, KCar, points);
    ASSERT_NE(route, nullptr) << result;
    EXPECT_EQ(result, KErrorNone);
    EXPECT_GT(route->Distance(), 1000);
    EXPECT_LT(route->Distance(), 3000);
    EXPECT_TRUE(OpenFramework::HasNavigator(*framework));
    EXPECT_EQ(framework->Route(), nullptr);
    EXPECT_EQ(framework->ActualRouterType(), RouterType::KAStar);
    EXPECT_GT(framework->RouteCalculationCost(), 0);
    EXPECT_GT(framework->RouteCreationData().calculationSeconds, 0);

    // The same through a plain coordinate set, and as a best-order route of two fixed ends.
    const std::vector<Point2<double>> degrees = { Gothenburg::KAvenyn, Gothenburg::KJarntorget };
    CoordSet plain;
    plain.x = &degrees[0].x;
    plain.y = &degrees[0].y;
    plain.stride = sizeof(degrees[0]);
    plain.count = unsigned(degrees.size());
    const std::unique_ptr<Route> again = framework->CreateRoute(result, KCar, plain, CoordType::KDegrees);
    ASSERT_NE(again, nullptr) << result;
    EXPECT_EQ(again->Distance(), route->Distance());
    const std::unique_ptr<Route> best = framework->CreateBestRoute(result, KCar, points, true, true, 0);
    ASSERT_NE(best, nullptr) << result;
    EXPECT_EQ(best->Distance(), route->Distance());
    EXPECT_EQ(best->Segments().size(), route->Segments().size());

    // Its route XML read back through the navigator is the same route, uncalculated.
    MemoryOutputStream xml;
    ASSERT_EQ(route->WriteAsXml(xml), KErrorNone);
    const std::unique_ptr<Route> read = framework->CreateRouteFromXml(result, KCar, String(std::string(xml.Data().begin(), xml.Data().end())));
    ASSERT_NE(read, nullptr) << result;
    EXPECT_EQ(read->Segments().size(), route->Segments().size());
    EXPECT_NEAR(read->Distance(), route->Distance(), 1);

    EXPECT_GT(framework->RouteInstructions(*route).Length(), 0u);
    EXPECT_EQ(framework->RouteInstructions(Route(KCar, nullptr)).Length(), 0u);

    // One point is no route.
    EXPECT_EQ(framework->CreateRoute(result, KCar, InDegrees({ Gothenburg::KAvenyn })), nullptr);
    EXPECT_EQ(result, KErrorInvalidParameter);
    EXPECT_EQ(framework->CreateRouteFromXml(result, KCar, String()), nullptr);
    EXPECT_EQ(result, KErrorInvalidParameter);
    EXPECT_EQ(framework->Route(), nullptr);
    }

TEST_F(FrameworkRoute, ReachableAreasAndMatrices)
    {
    Result result = 99;
    Geometry range = framework->Range(result, nullptr, Gothenburg::KAvenyn.x, Gothenburg::KAvenyn.y, CoordType::KDegrees, 0, true);
    EXPECT_EQ(result, KErrorInvalidParameter);
    EXPECT_EQ(range.contours.size(), 1u);
    EXPECT_TRUE(range.contours[0].empty());
    EXPECT_TRUE(range.closed);
    EXPECT_EQ(range.coordType, CoordType::KMap);
    range = framework->Range(result, &KCar, Gothenburg::KAvenyn.x, Gothenburg::KAvenyn.y, CoordType::KDegrees, 120, true);
    EXPECT_EQ(result, KErrorNone);
    ASSERT_FALSE(range.contours.empty());
    EXPECT_GT(range.contours[0].size(), 2u);

    const std::vector<Point2<double>> from = { Gothenburg::KAvenyn, Gothenburg::KJarntorget, Gothenburg::KGyllenkrooksgatan };
    const std::vector<Point2<double>> to = { Gothenburg::KJarntorget, Gothenburg::KAvenyn };
    const TimeAndDistanceMatrix matrix = framework->TimeAndDistanceMatrix(result, from, to, CoordType::KDegrees, nullptr);
    EXPECT_EQ(result, KErrorNone);
    EXPECT_EQ(matrix.origins, 3u);
    EXPECT_EQ(matrix.destinations, 2u);
    ASSERT_EQ(matrix.values.size(), 12u);
    // Järntorget to Avenyn as a route goes; Avenyn to itself is nowhere. (Leaving Avenyn, the
    // matrix starts at the junction nearest the point and saves the block that a route from the
    // point itself must first drive along Kungsportsavenyen's one-way carriageway.)
    const std::unique_ptr<Route> route = framework->CreateRoute(result, KCar, InDegrees({ Gothenburg::KJarntorget, Gothenburg::KAvenyn }));
    ASSERT_NE(route, nullptr);
    EXPECT_NEAR(matrix.values[7], route->Distance(), 50);
    EXPECT_LT(matrix.values[3], 50u);
    EXPECT_GT(framework->RouteCreationData().calculationSeconds, 0);

    const TimeAndDistanceMatrix none = framework->TimeAndDistanceMatrix(result, from, { }, CoordType::KDegrees, nullptr);
    EXPECT_EQ(result, KErrorInvalidParameter);
    EXPECT_EQ(none.origins + none.destinations, 0u);
    EXPECT_TRUE(none.values.empty());
    }

TEST_F(FrameworkRoute, ProfilesOfTheCallerAndTheRouterChoice)
    {
    // The Gothenburg routing data takes any profile.
    EXPECT_EQ(framework->BuiltInRouteProfileCount(), 0u);
    EXPECT_EQ(framework->BuiltInRouteProfile(0), nullptr);
    EXPECT_EQ(framework->SetBuiltInRouteProfile(0), KErrorInvalidParameter);
    EXPECT_FALSE(OpenFramework::HasNavigator(*framework));
    auto observer = std::make_shared<CountingObserver>();
    framework->AddObserver(observer);
    EXPECT_EQ(framework->SetRouteProfileType(RouteProfileType::KWalk), KErrorNone);
    EXPECT_EQ(framework->RouteProfile().name, "walk");
    EXPECT_EQ(framework->StyleSheetVariables().at(String("ROUTE_PROFILE")), String("walk"));
    EXPECT_EQ(observer->style, 1);
    // Another profile of the same name: no news for the style.
    RouteProfile slowWalk(RouteProfileType::KWalk);
    slowWalk.speed[19] = 3;
    EXPECT_EQ(framework->SetRouteProfile(slowWalk), KErrorNone);
    EXPECT_EQ(framework->RouteProfile().speed[19], 3);
    EXPECT_EQ(observer->style, 1);
    // A new navigator starts with the profile; the one there takes it.
    framework->CreateNavigator();
    EXPECT_EQ(framework->Navigator()->RouteRequest().profile, slowWalk);
    EXPECT_EQ(framework->SetRouteProfileType(RouteProfileType::KCar), KErrorNone);
    EXPECT_EQ(framework->Navigator()->RouteRequest().profile.name, "car");
    EXPECT_EQ(observer->style, 2);

    // The router in use stays preferred; another type drops the navigator until the next call.
    EXPECT_EQ(framework->LoadNavigationData(), KErrorNone);
    Result result = 99;
    ASSERT_NE(framework->CreateRoute(result, KCar, InDegrees({ Gothenburg::KAvenyn, Gothenburg::KJarntorget })), nullptr);
    const CNavigator* navigator = framework->Navigator().get();
    framework->SetPreferredRouterType(RouterType::KAStar);
    EXPECT_EQ(framework->Navigator().get(), navigator);
    EXPECT_EQ(framework->PreferredRouterType(), RouterType::KAStar);
    framework->SetPreferredRouterType(RouterType::KTurnExpanded);
    EXPECT_FALSE(OpenFramework::HasNavigator(*framework));
    EXPECT_EQ(framework->ActualRouterType(), RouterType::KDefault);
    EXPECT_FALSE(framework->BuiltInProfilesValid());
    // No turn-expanded data: the data chooses A* all the same.
    ASSERT_NE(framework->CreateRoute(result, KCar, InDegrees({ Gothenburg::KAvenyn, Gothenburg::KJarntorget })), nullptr);
    EXPECT_EQ(framework->ActualRouterType(), RouterType::KAStar);
    EXPECT_FALSE(framework->NavigationDataHasGradients());
    }

TEST(FrameworkRouteProfiles, RoutingDataWithProfilesOfItsOwnTakesNoOther)
    {
    auto engine = std::make_shared<FrameworkEngine>(String());
    auto dataSet = std::make_shared<FrameworkMapDataSet>(engine, std::make_unique<ProfiledDataBase>());
    RouteFramework framework;
    ASSERT_EQ(framework.Construct(Framework::Param(), engine, dataSet, nullptr, nullptr, nullptr), KErrorNone);
    EXPECT_EQ(framework.RouteProfile().name, "fast");
    EXPECT_EQ(framework.BuiltInRouteProfileCount(), 2u);
    ASSERT_NE(framework.BuiltInRouteProfile(1), nullptr);
    EXPECT_EQ(framework.BuiltInRouteProfile(1)->name, "short");
    EXPECT_EQ(framework.BuiltInRouteProfile(2), nullptr);
    EXPECT_EQ(framework.SetRouteProfile(RouteProfile(RouteProfileType::KWalk)), KErrorUnimplemented);
    EXPECT_EQ(framework.SetRouteProfileType(RouteProfileType::KWalk), KErrorUnimplemented);
    EXPECT_EQ(framework.RouteProfile().name, "fast");
    EXPECT_EQ(framework.StyleSheetVariables().count(String("ROUTE_PROFILE")), 0u);
    EXPECT_EQ(framework.SetBuiltInRouteProfile(2), KErrorInvalidParameter);
    EXPECT_EQ(framework.SetBuiltInRouteProfile(1), KErrorNone);
    EXPECT_EQ(framework.RouteProfile().name, "short");
    EXPECT_EQ(framework.BuiltInRouteProfileIndex(), 1u);
    EXPECT_EQ(framework.StyleSheetVariables().count(String("ROUTE_PROFILE")), 0u);
    }

// A map of roads alone, saved as an SQLite map and opened as the framework's map: the router built
// from its roads makes routes, reachable areas and matrices, and the navigator follows a route
// fix by fix.
TEST(FrameworkRoadMap, RoutesAndNavigatesOnTheRoadsOfAnSqliteMap)
    {
    const std::string folder = TemporaryDirectory("halvorine_road_map");
    const std::unique_ptr<RouteFramework> made = NewSqliteRoadFramework(folder);
    ASSERT_NE(made, nullptr);
    RouteFramework& framework = *made;

    Result result = 99;
    const std::unique_ptr<Route> route = framework.CreateRoute(result, KCar, InDegrees({ Gothenburg::KAvenyn, Gothenburg::KJarntorget }));
    ASSERT_EQ(result, KErrorNone);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(framework.ActualRouterType(), RouterType::KTurnExpanded);
    EXPECT_GT(route->Distance(), 1000);

    const Geometry range = framework.Range(result, &KCar, Gothenburg::KAvenyn.x, Gothenburg::KAvenyn.y, CoordType::KDegrees, 120, true);
    EXPECT_EQ(result, KErrorNone);
    ASSERT_FALSE(range.contours.empty());
    EXPECT_GT(range.contours[0].size(), 2u);
    const TimeAndDistanceMatrix matrix = framework.TimeAndDistanceMatrix(result, { Gothenburg::KAvenyn }, { Gothenburg::KJarntorget },
                                                                         CoordType::KDegrees, nullptr);
    EXPECT_EQ(result, KErrorNone);
    // Seconds and metres.
    ASSERT_EQ(matrix.values.size(), 2u);
    EXPECT_NEAR(matrix.values[1], route->Distance(), 50);

    ASSERT_EQ(framework.StartNavigation(InDegrees({ Gothenburg::KAvenyn, Gothenburg::KJarntorget })), KErrorNone);
    const std::shared_ptr<Route> followed = framework.Route();
    ASSERT_NE(followed, nullptr);
    const CMapDataBase& roads = *framework.DataSet().MainDb();
    auto along = [&](double aMetres) { return roads.MapCoordinatesToDegrees(followed->PointAtDistance(aMetres).nearestPoint); };
    double time = 1000;
    for (double metres = 60; metres < followed->Distance() - 30; metres += 60)
        {
        // At 36 km/h, heading along the route.
        NavigationData fix;
        fix.validity = NavigationData::KTimeValid | NavigationData::KPositionValid | NavigationData::KCourseValid | NavigationData::KSpeedValid;
        fix.time = time += 6;
        fix.position = along(metres);
        const Point2<double> behind = along(metres - 3);
        const Point2<double> ahead = along(metres + 3);
        fix.course = AzimuthInDegrees(behind.x, behind.y, ahead.x, ahead.y);
        fix.speed = 36;
        ASSERT_EQ(framework.Navigate(fix), KErrorNone) << metres;
        EXPECT_NE(framework.NavigationState(), NavigationState::KOffRoute) << metres;
        EXPECT_NEAR(framework.DistanceToDestination(), followed->Distance() - metres, 15) << metres;
        }
    EXPECT_EQ(framework.NavigationState(), NavigationState::KOnRoute);
    std::filesystem::remove_all(folder);
    }

// A route from a point to itself travels nowhere, on a road or some way off one, over the roads of
// an SQLite map (the turn-expanded router) and over the map file's route table (the A* router):
// once, from off the road, it was the way to the road and back.
TEST(FrameworkRouteToItself, TravelsNowhereOnTheRoadOrOffIt)
    {
    const std::string folder = TemporaryDirectory("halvorine_route_to_itself");
    const std::unique_ptr<RouteFramework> sqlite = NewSqliteRoadFramework(folder);
    const std::unique_ptr<RouteFramework> mapFile = NewGothenburgFramework();
    ASSERT_TRUE(sqlite && mapFile);

    // By Haga, some 17 m from the nearest road a car may take.
    const Point2<double> off(11.9440, 57.6986);
    for (const auto& [kind, framework, router]: { std::tuple("SQLite map", sqlite.get(), RouterType::KTurnExpanded),
                                                  std::tuple("map file", mapFile.get(), RouterType::KAStar) })
        {
        NearestRoadInfo road;
        ASSERT_EQ(framework->FindNearestRoad(road, off.x, off.y, CoordType::KDegrees, -1, false), KErrorNone) << kind;
        ASSERT_GT(road.distance, 10) << kind;
        Result converted = KErrorNone;
        const Point2<double> offInMap = framework->ConvertPoint(converted, off, CoordType::KDegrees, CoordType::KMap);
        ASSERT_EQ(converted, KErrorNone) << kind;
        for (const Point2<double>& point: { offInMap, Point2<double>(road.nearestPoint.x, road.nearestPoint.y) })
            {
            Result result = 99;
            const std::unique_ptr<Route> route =
                framework->CreateRoute(result, KCar, RouteCoordSet({ point, point }, CoordType::KMap, LocationMatchParam()));
            ASSERT_EQ(result, KErrorNone) << kind << " " << point.x << " " << point.y;
            ASSERT_NE(route, nullptr) << kind;
            EXPECT_EQ(route->Distance(), 0.0) << kind << " " << point.x << " " << point.y;
            EXPECT_EQ(route->Time(), 0.0) << kind << " " << point.x << " " << point.y;
            EXPECT_TRUE(route->Segments().empty()) << kind << " " << point.x << " " << point.y;
            }
        EXPECT_EQ(framework->ActualRouterType(), router) << kind;
        }
    std::filesystem::remove_all(folder);
    }

namespace {

/** A weak reference to a framework's map, which its navigator holds on to. */
class MapWatch: public RouteFramework
    {
    public:
    static std::weak_ptr<CMap> MapOf(Framework& aFramework) { return aFramework.*&MapWatch::m_map; }
    };

/** Set before the kept framework is made, so that it outlives it at exit. */
std::weak_ptr<CMap>* TheKeptMap = nullptr;

} // namespace

// A framework destroyed hands its navigator to a slot that lives until exit. A framework kept for
// a program's whole run in a static made before the slot (before any framework with a navigator
// went) is destroyed at exit after the slot has gone: its navigator goes too, and with it the map
// it holds, before the program's last exit handler.
TEST(FrameworkLifetime, AFrameworkDestroyedAtExitAfterAnotherTakesItsNavigatorWithIt)
    {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
        TheKeptMap = new std::weak_ptr<CMap>();
        std::atexit([] { std::_Exit(TheKeptMap->expired() ? 0 : 2); });
        static std::unique_ptr<RouteFramework> kept;
        kept = NewGothenburgFramework();
        auto makeNavigator = [](RouteFramework& aFramework)
            {
            Result result = KErrorNone;
            aFramework.CreateRoute(result, KCar, InDegrees({ Gothenburg::KAvenyn, Gothenburg::KAvenyn }));
            return OpenFramework::HasNavigator(aFramework);
            };
        bool made = kept && makeNavigator(*kept);
        made = made && makeNavigator(*NewGothenburgFramework());
        if (made)
            *TheKeptMap = MapWatch::MapOf(*kept);
        std::exit(made ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    }
