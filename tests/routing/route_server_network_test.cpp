// The route server with the A* router over OpenStreetMap's roads of Gothenburg.
#include "routing/route_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "mapdata/writable/memory_map_database.h"
#include "routing/algorithms/astar_router.h"
#include "routing/routable_set.h"
#include "routing/route.h"
#include "routing/routing_view.h"
#include "support/osm_network.h"
#include "routing/least_order_cost.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/**
The Gothenburg roads as the main map, beside a database that announces a route table (10 unless
told otherwise) and so makes the routing data; the routers are those of the table over the roads
themselves, which hold no route table.
*/
class GothenburgServer
    {
    public:
    explicit GothenburgServer(MapTableType aTable = MapTableType::KRouteTableAStar):
        view(OsmNetworkMemoryMap()),
        table(aTable)
        {
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<MapTableType> { aTable }));
        }

    std::unique_ptr<Router::CRouter> NewRouter() const
        {
        Router::RoutableSet roads;
        roads.databases = { view.dataSet->MainDb() };
        roads.tableType = int32_t(table);
        return Router::NewRouter(view.map, roads);
        }
    std::unique_ptr<RouteServer> Server() const
        {
        return std::make_unique<RouteServer>(view.map, RouterType::KDefault,
                                             [this](const std::shared_ptr<CMap>&, const Router::RoutableSet&) { return NewRouter(); });
        }

    RoutingView view;
    MapTableType table;
    };

/** The roads nearest two points some 900 m apart near the map's centre, and a third a little way off. */
std::vector<RoutePointInternal> CentrePoints(GothenburgServer& aGothenburg)
    {
    const Rect extent = aGothenburg.view.dataSet->MainDb()->Extent();
    const Point centre((extent.min.x + extent.max.x) / 2, (extent.min.y + extent.max.y) / 2);
    LocationMatchParam wide;
    wide.maxRoadDistanceInMeters = 1000;
    const RouteProfile car(RouteProfileType::KCar);
    std::vector<RoutePointInternal> points;
    for (const Point offset: { Point(0, 0), Point(20000, 20000), Point(-15000, 25000) })
        {
        NearestRoadInfo near;
        Router::GetNearestRoad(*aGothenburg.view.map, "", near, car, Point2<double>(centre.x + offset.x, centre.y + offset.y), -1, wide);
        points.emplace_back().point = near.nearestPoint;
        }
    return points;
    }

} // namespace

TEST(RouteServerNetwork, MakesTheAStarRouterForTable10)
    {
    GothenburgServer gothenburg;
    EXPECT_EQ(gothenburg.NewRouter()->RouterType(), RouterType::KAStar);
    auto server = gothenburg.Server();
    RouteParam param;
    param.routePoints = CentrePoints(gothenburg);
    param.routePoints.resize(2);
    const std::unique_ptr<Route> route = server->CreateRoute(param, nullptr);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(server->RouterType(), RouterType::KAStar);
    EXPECT_GT(route->Distance(), 500);
    // The server clears the router after each route; the work of the last one stays readable.
    EXPECT_GT(server->RouteCalculationCost(), 10);
    }

// With trials enough for every order, the best-order route visits its points in an order of the
// least cost that trying every permutation of the router's leg costs finds.
TEST(RouteServerNetwork, BestOrderCostsNoMoreThanEveryPermutation)
    {
    GothenburgServer gothenburg;
    const std::unique_ptr<Router::CRouter> checker = gothenburg.NewRouter();
    std::vector<std::unique_ptr<MapObject>> roads;
    const Router::TProfileInternal car(RouteProfile(RouteProfileType::KCar), nullptr, nullptr);
    Router::LoadData({ gothenburg.view.dataSet->MainDb() }, roads, Rect::Largest(), &car, false, false, nullptr);

    // Eight points within 2 km of the first, each reachable from and to every other.
    constexpr unsigned n = 8;
    std::mt19937 random(1118);
    std::vector<RoutePointInternal> points;
    std::vector<std::vector<uint64_t>> cost(n, std::vector<uint64_t>(n));
    auto leg = [&](const RoutePointInternal& aFrom, const RoutePointInternal& aTo, uint64_t& aCost)
        {
        return ResultOf([&] { checker->CalculateRoute(aFrom, aTo, false, &aCost, nullptr); }) == KErrorNone;
        };
    for (int tries = 0; points.size() < n && tries < 1000; tries++)
        {
        const ContourView path = roads[random() % roads.size()]->ContourByIndex(0);
        RoutePointInternal point;
        point.point = path.Point(random() % path.Points()).ToPoint();
        if (!points.empty() && std::hypot(point.point.x - points[0].point.x, point.point.y - points[0].point.y) > 2000 * 32)
            continue;
        const size_t k = points.size();
        bool reachable = true;
        for (size_t i = 0; i < k && reachable; i++)
            reachable = leg(points[i], point, cost[i][k]) && leg(point, points[i], cost[k][i]);
        if (reachable)
            points.push_back(point);
        }
    ASSERT_EQ(points.size(), n);

    auto server = gothenburg.Server();
    for (int fixed = 0; fixed < 4; fixed++)
        {
        RouteParam param;
        param.routePoints = points;
        param.bestRoute = true;
        param.startFixed = fixed & 1;
        param.endFixed = fixed & 2;
        param.iterations = 50000;
        const std::unique_ptr<Route> route = server->CreateRoute(param, nullptr);
        ASSERT_NE(route, nullptr);
        // The order visited: the request's point nearest each leg's start, and the end.
        std::vector<uint32_t> order;
        for (const Point& visited: route->RoutePoints())
            {
            auto distance = [&](const RoutePointInternal& aPoint) { return std::hypot(aPoint.point.x - visited.x, aPoint.point.y - visited.y); };
            order.push_back(uint32_t(std::min_element(points.begin(), points.end(), [&](const RoutePointInternal& a, const RoutePointInternal& b)
                { return distance(a) < distance(b); }) - points.begin()));
            }
        ASSERT_EQ(order.size(), n) << fixed;
        std::vector<uint32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << fixed;
        uint64_t sum = 0;
        for (unsigned i = 1; i < n; i++)
            sum += cost[order[i - 1]][order[i]];
        EXPECT_EQ(sum, LeastOrderCost(cost, param.startFixed, param.endFixed)) << "fixed " << fixed;
        EXPECT_TRUE(!param.startFixed || order.front() == 0);
        EXPECT_TRUE(!param.endFixed || order.back() == n - 1);
        }
    }

// Route table 13 announced, none stored: the turn-expanded router builds its graph from the roads,
// and a route of two legs runs from the first point through the second to the third.
TEST(RouteServerNetwork, TurnExpandedRouterFromTheRoads)
    {
    GothenburgServer gothenburg(MapTableType::KRouteTableTurnExpanded);
    auto server = gothenburg.Server();
    RouteParam param;
    param.routePoints = CentrePoints(gothenburg);
    const std::unique_ptr<Route> route = server->CreateRoute(param, nullptr);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(server->RouterType(), RouterType::KTurnExpanded);
    EXPECT_GT(route->Distance(), 1000);
    EXPECT_EQ(route->Segments().back()->section, 1);
    const std::vector<Point> visited = route->RoutePoints();
    ASSERT_EQ(visited.size(), 3u);
    for (size_t i = 0; i < visited.size(); i++)
        EXPECT_LT(std::hypot(visited[i].x - param.routePoints[i].point.x, visited[i].y - param.routePoints[i].point.y), 10 * 32) << i;
    }
