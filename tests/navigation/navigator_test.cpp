/*
 * Checks the navigator's plain parts: the defaults of a turn and what Clear brings back, and how
 * the routable set and the built-in profiles are chosen from fake routing databases that record
 * which route tables they are asked for. Over the Gothenburg map, it then makes, uses, turns round
 * and deletes routes, checking what a recording observer hears. Each step takes the observer's log
 * first, so that the expectations that follow see only the reports of that step. Last come the
 * queries a navigator answers without any fix, and the matrix and range services of its route
 * server.
 */
#include "navigation/navigator.h"

#include <gtest/gtest.h>

#include <thread>

#include "mapdata/mapfile/map_table_type.h"
#include "render/map.h"
#include "routing/routable_set.h"
#include "routing/route.h"
#include "routing/router_type.h"
#include "routing/routing_view.h"
#include "navigation/navigator_test_support.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Profile names in order, so that profile arrays compare as plain string vectors.
std::vector<std::string> Names(const std::vector<RouteProfile>& aProfiles)
    {
    std::vector<std::string> names;
    for (const RouteProfile& profile: aProfiles)
        names.push_back(profile.name);
    return names;
    }

} // namespace

TEST(NavigatorTurn, ANewOrClearedTurnIsEmpty)
    {
    NavigatorTurn turn;
    EXPECT_EQ(turn.turnType, 0);
    EXPECT_TRUE(turn.isContinue);
    EXPECT_EQ(turn.index, -1);
    EXPECT_EQ(turn.fromRouteInfo, FeatureInfo(KUnknownRouteType));
    EXPECT_EQ(turn.toRouteInfo, FeatureInfo(KUnknownRouteType));
    // The unknown route type still counts as a route for Route().
    EXPECT_TRUE(turn.fromRouteInfo.Route());
    EXPECT_EQ(turn.instructions.Length(), 0u);

    turn.turnType = 7;
    turn.isContinue = false;
    turn.toName = String("Mill Lane");
    turn.junctionRef = String("12");
    turn.index = 4;
    turn.distance = 30;
    turn.junctionPoint = Point(5, 6);
    // Only the two string fields are checked on the copy; the other fields are set so that Clear
    // has something to reset.
    NavigatorTurn copy = turn;
    EXPECT_EQ(copy.toName, String("Mill Lane"));
    EXPECT_EQ(copy.junctionRef, String("12"));
    // Clear resets every field set above to the value a new turn has, including index -1 and empty
    // strings.
    turn.Clear();
    EXPECT_EQ(turn.turnType, 0);
    EXPECT_TRUE(turn.isContinue);
    EXPECT_EQ(turn.toName.Length(), 0u);
    EXPECT_EQ(turn.junctionRef.Length(), 0u);
    EXPECT_EQ(turn.index, -1);
    EXPECT_EQ(turn.distance, 0);
    EXPECT_EQ(turn.junctionPoint, Point());
    }

TEST(GetRoutableSet, ChoosesTheDatabasesAndTheirRouteTable)
    {
    using T = MapTableType;
    // No routing data at all.
        {
        // A database with no route tables and no profile names yields no databases, table type 0
        // and no built-in profiles.
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { }, std::initializer_list<const char*> { }));
        const Router::RoutableSet set = Router::GetRoutableSet(*view.map, RouterType::KDefault);
        EXPECT_TRUE(set.databases.empty());
        EXPECT_EQ(set.tableType, 0);
        EXPECT_TRUE(CNavigator::CreateBuiltInProfileArray(*view.map, RouterType::KDefault).empty());
        }
    // A database is asked for its tables in a fixed order until it has one.
        {
        auto main = std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableTECH, T::KRouteTableCHStandAlone },
                                                      std::initializer_list<const char*> { "fast", "short" });
        RoutingDataBase& asked = *main;
        RoutingView view(std::move(main));
        const Router::RoutableSet set = Router::GetRoutableSet(*view.map, RouterType::KDefault);
        // The asked list holds every table type queried, in order, and stops at 14, the first this
        // database has. Its other table is never reached, and 14 becomes the set's table type.
        EXPECT_EQ(asked.asked, (std::vector<int> { 10, 11, 13, 18, 14 }));
        ASSERT_EQ(set.databases.size(), 1u);
        EXPECT_EQ(set.databases[0], view.dataSet->MainDb());
        EXPECT_EQ(set.tableType, 14);
        // The profiles come from the one database even when contraction hierarchies are preferred
        // and its table is not one of them.
        EXPECT_EQ(Names(CNavigator::CreateBuiltInProfileArray(*view.map, RouterType::KContractionHierarchy)),
                  (std::vector<std::string> { "fast", "short" }));
        }
    // The preferred router's table wins when one database has it; else the fixed order.
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableAStar },
                                                           std::initializer_list<const char*> { "astar" }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCH },
                                                   std::initializer_list<const char*> { "ch" }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableTurnExpanded },
                                                   std::initializer_list<const char*> { "te" }));
        // Each router whose own table one database holds gets that table and that database's
        // profile. KDefault and KWebService take neither path and both end on table 13 with
        // profile "te".
        struct Case { RouterType preferred; int table; const char* profile; };
        const Case cases[] =
            {
            { RouterType::KAStar, 10, "astar" }, { RouterType::KContractionHierarchy, 11, "ch" }, { RouterType::KTurnExpanded, 13, "te" },
            { RouterType::KDefault, 13, "te" }, { RouterType::KWebService, 13, "te" }
            };
        for (const Case& c: cases)
            {
            const Router::RoutableSet set = Router::GetRoutableSet(*view.map, c.preferred);
            // Streaming the router type names the failing case.
            EXPECT_EQ(set.tableType, c.table) << int(c.preferred);
            EXPECT_EQ(Names(CNavigator::CreateBuiltInProfileArray(*view.map, c.preferred)), (std::vector<std::string> { c.profile }));
            }
        }
    // Two databases of one untiled table are passed over; tiled tables span several.
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCH },
                                                           std::initializer_list<const char*> { }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCH }, std::initializer_list<const char*> { }));
        // With two databases holding the same untiled table, neither is chosen, so the set has no
        // databases.
        EXPECT_TRUE(Router::GetRoutableSet(*view.map, RouterType::KContractionHierarchy).databases.empty());
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCHTiled },
                                                   std::initializer_list<const char*> { "tile" }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCHTiled },
                                                   std::initializer_list<const char*> { "tile" }));
        const Router::RoutableSet set = Router::GetRoutableSet(*view.map, RouterType::KContractionHierarchy);
        // The two tiled databases together make the set, with table 16, while the untiled pair is
        // still passed over.
        EXPECT_EQ(set.tableType, 16);
        EXPECT_EQ(set.databases.size(), 2u);
        }
    // A database that routes online, when nothing else qualifies.
        {
        // The third argument makes this database route online. Having no tables, it still makes a
        // set of one database with table type 0.
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { }, std::initializer_list<const char*> { },
                                                           RouterType::KWebService));
        const Router::RoutableSet set = Router::GetRoutableSet(*view.map, RouterType::KDefault);
        ASSERT_EQ(set.databases.size(), 1u);
        EXPECT_EQ(set.tableType, 0);
        }
    }

// Making, using, turning round and deleting routes over the roads of Gothenburg, and what the
// observer hears of each, in order, on the caller's thread.
TEST(CNavigator, ReportsEachChangeOfTheRouteInUseInOrder)
    {
    std::unique_ptr<CNavigator> navigator = GothenburgNavigator();
    EXPECT_EQ(navigator->Route(), nullptr);
    EXPECT_EQ(navigator->State(), NavigationState::KNoRoute);
    RecordingObserver observer;
    navigator->SetObserver(&observer);
    const std::shared_ptr<CMap> map = GothenburgView();
    const RoutePointInternal avenyn = RoutePointAt(*map, Gothenburg::KAvenyn);
    const RoutePointInternal jarntorget = RoutePointAt(*map, Gothenburg::KJarntorget);
    const RoutePointInternal gyllenkrooksgatan = RoutePointAt(*map, Gothenburg::KGyllenkrooksgatan);

    // One point is no route; the route in use stays.
    EXPECT_EQ(ResultOf([&] { navigator->Start(std::vector<RoutePointInternal> { avenyn }); }), KErrorNoRoute);
    // The failed start leaves no route in use.
    EXPECT_EQ(navigator->Route(), nullptr);

    // A route made from the route points is in use without a report: the caller shows it.
    navigator->Start(avenyn, jarntorget);
    const std::shared_ptr<Route> started = navigator->Route();
    ASSERT_NE(started, nullptr);
    EXPECT_GT(started->Distance(), 1000);
    // Starting a route gives no report and no state change until fixes arrive.
    EXPECT_EQ(navigator->State(), NavigationState::KNoRoute);
    EXPECT_TRUE(observer.Take().empty());

    // A route made for the caller leaves the one in use alone; used, it is reported.
    RouteParam param;
    param.routePoints = { jarntorget, gyllenkrooksgatan };
    // The made route is only returned, so the route in use is still the started one.
    const std::shared_ptr<Route> made = navigator->CreateRoute(param, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(navigator->Route(), started);
    navigator->UseRoute(made);
    // UseRoute reports the route with its segment count, then state 1, in that order.
    EXPECT_EQ(observer.Take(), (std::vector<std::string> { "route " + std::to_string(made->Segments().size()), "state 1" }));
    EXPECT_EQ(navigator->Route(), made);
    // The route request is rebuilt from the ends of the route put to use.
    const std::vector<Point> ends = made->RoutePoints();
    ASSERT_EQ(navigator->RouteRequest().routePoints.size(), 2u);
    EXPECT_EQ(navigator->RouteRequest().routePoints[0].point, ends[0]);
    EXPECT_EQ(navigator->RouteRequest().routePoints[1].point, ends[1]);
    EXPECT_EQ(navigator->DistanceToDestination(), made->Distance());
    EXPECT_EQ(navigator->EstimatedTimeToDestination(), made->Time());
    // Setting the route already in use reports nothing.
    navigator->SetRoute(made);
    EXPECT_TRUE(observer.Take().empty());
    // A car-profile route built with no router; it and a null pointer are both refused with
    // KErrorInvalidParameter, and the route in use stays.
    auto empty = std::make_shared<Route>(RouteProfile(RouteProfileType::KCar), nullptr);
    for (const std::shared_ptr<Route>& unusable: { std::shared_ptr<Route>(), empty })
        EXPECT_EQ(ResultOf([&] { navigator->UseRoute(unusable); }), KErrorInvalidParameter);
    EXPECT_EQ(navigator->Route(), made);

    // Turned round: the route goes back, unreported, and the state stays.
    navigator->ReverseRoute();
    // ReverseRoute puts a new route object in use, whose request starts at the old end.
    const std::shared_ptr<Route> back = navigator->Route();
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, made);
    EXPECT_EQ(navigator->RouteRequest().routePoints[0].point, ends[1]);
    EXPECT_TRUE(observer.Take().empty());

    navigator->DeleteRoute();
    // DeleteRoute reports a null route as "route 0", then state 0.
    EXPECT_EQ(observer.Take(), (std::vector<std::string> { "route 0", "state 0" }));
    EXPECT_EQ(navigator->Route(), nullptr);
    EXPECT_TRUE(navigator->RouteRequest().routePoints.empty());
    EXPECT_EQ(navigator->DistanceToDestination(), 0);
    // Take cleared the threads, so this checks only the DeleteRoute reports, which all came on the
    // test's thread.
    for (std::thread::id thread: observer.Threads())
        EXPECT_EQ(thread, std::this_thread::get_id());
    }

TEST(CNavigator, TurningRoundKeepsEachPointsHeadingAndMatching)
    {
    std::unique_ptr<CNavigator> navigator = GothenburgNavigator();
    const std::shared_ptr<CMap> map = GothenburgView();
    std::vector<RoutePointInternal> points = { RoutePointAt(*map, Gothenburg::KJarntorget), RoutePointAt(*map, Gothenburg::KAvenyn),
                                               RoutePointAt(*map, Gothenburg::KGyllenkrooksgatan) };
    for (size_t i = 0; i < points.size(); i++)
        {
        // Adding i gives each point match values of its own, so each value can be followed to its
        // new place after reversal.
        points[i].locationMatchParam.maxRoadDistanceInMeters = 200 + double(i);
        points[i].locationMatchParam.locationAccuracyInMeters = 10 + double(i);
        }
    navigator->Start(points);
    navigator->ReverseRoute();
    const std::vector<RoutePointInternal>& reversed = navigator->RouteRequest().routePoints;
    ASSERT_EQ(reversed.size(), 3u);
    for (size_t i = 0; i < 3; i++)
        {
        // Point i of the reversed request is point 2 - i of the original, and carries its match
        // values with it.
        EXPECT_EQ(reversed[i].point, points[2 - i].point);
        EXPECT_EQ(reversed[i].locationMatchParam, points[2 - i].locationMatchParam);
        }
    ASSERT_NE(navigator->Route(), nullptr);
    // The last segment of the reversed three-point route is in section 1.
    EXPECT_EQ(navigator->Route()->Segments().back()->section, 1);
    }

// Without a fix there is no position; the route server's services pass through, a matrix with an
// empty list failing before the server is asked.
TEST(CNavigator, QueriesWithoutAFixAndTheRouteServersServices)
    {
    std::unique_ptr<CNavigator> navigator = GothenburgNavigator();
    double heading = 1;
    double speed = 1;
    Point vector(1, 1);
    // ResultOf gives back the code the call throws: with no fix, there is no map position to give.
    EXPECT_EQ(ResultOf([&] { navigator->GetMapPos(heading, speed, &vector); }), KErrorNotFound);
    EXPECT_EQ(ResultOf([&] { navigator->GetPosInDegrees(); }), KErrorNotFound);
    NavigationData data;
    // Both values start nonzero, so the check sees GetNavigationData overwrite them with zero.
    data.validity = 15;
    double angle = 1;
    navigator->GetNavigationData(data, angle);
    EXPECT_EQ(data.validity, 0u);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(navigator->NavigationTime(), 0);
    EXPECT_EQ(navigator->CurrentRouteSegment(), nullptr);
    EXPECT_EQ(navigator->NextRouteSegment(), nullptr);
    EXPECT_TRUE(navigator->NearbyObjects()->empty());

    const std::shared_ptr<CMap> map = GothenburgView();
    const Point avenyn = RoutePointAt(*map, Gothenburg::KAvenyn).point;
    const Point jarntorget = RoutePointAt(*map, Gothenburg::KJarntorget).point;
    EXPECT_EQ(ResultOf([&] { navigator->TimeAndDistanceMatrix({ avenyn }, { }, LocationMatchParam(), nullptr, nullptr); }),
              KErrorInvalidParameter);
    // The router type is still KDefault until the route server is first used.
    EXPECT_EQ(navigator->RouterType(), RouterType::KDefault);
    RouteCreationData statistics;
    const std::vector<uint32_t> matrix = navigator->TimeAndDistanceMatrix({ avenyn }, { avenyn, jarntorget }, LocationMatchParam(),
                                                                          &statistics, nullptr);
    // After the matrix, the navigator reports the A* router for this map.
    EXPECT_EQ(navigator->RouterType(), RouterType::KAStar);
    // One origin and two destinations give four numbers, two for each pair. The last, over 1000,
    // is nonzero for these two distinct places.
    ASSERT_EQ(matrix.size(), 4u);
    EXPECT_GT(matrix[3], 1000u);
    EXPECT_GT(statistics.calculationSeconds, 0);
    // A range of 0 is refused, while 120 gives at least one contour.
    EXPECT_EQ(ResultOf([&] { navigator->Range(nullptr, avenyn, 0, true); }), KErrorInvalidParameter);
    EXPECT_GT(navigator->Range(nullptr, avenyn, 120, true).Contours(), 0u);
    }
