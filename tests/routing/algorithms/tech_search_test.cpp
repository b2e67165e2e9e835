// The TECH search over records its caches keep from query to query: a query asked again reads
// nothing and finds the same route, and the arcs a node keeps resolved never carry one route's
// opening of a restricted road into the next route.
#include "routing/algorithms/tech_router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "routing/algorithms/tech_test_tables.h"
#include "routing/route_param.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Searches need no hub labels, and contracting is quicker without. */
TechTableOptions WithoutLabels()
    {
    TechTableOptions options;
    options.hubLabels = false;
    return options;
    }

} // namespace

TEST(TechSearch, AQueryAskedAgainReadsNothingAndFindsTheSameRoute)
    {
    const TechGraph grid = TechGridGraph(6, 3, 0.1, 500);
    for (const unsigned table: { 15u, 17u })
        {
        SCOPED_TRACE(table);
        TechTables tables = table == 15 ? TechTables::Table15(TeOsmNetworkMap(), { TechCarSection(grid, false) }, WithoutLabels())
                                        : TechTables::Table17(TeOsmNetworkMap(), 7, { TechCarSection(grid, false) }, WithoutLabels());
        auto router = tables.Router();
        const RoutePointInternal a = TechPointOnRoad(grid.roads.front(), 0.5);
        const RoutePointInternal b = TechPointOnRoad(grid.roads.back(), 0.5);
        const RoutePointInternal c = TechPointOnRoad(grid.roads[grid.roads.size() / 2], 0.5);
        const auto route = [&](const RoutePointInternal& aFrom, const RoutePointInternal& aTo, RouteCreationData& aData)
            {
            uint64_t cost = 0;
            router->CalculateRoute(aFrom, aTo, false, &cost, &aData);
            std::vector<int64_t> nodes;
            for (const auto& node: router->ActiveRouter().RouteNodes())
                nodes.push_back(node->id);
            return std::make_pair(cost, nodes);
            };
        RouteCreationData first;
        const auto cold = route(a, b, first);
        EXPECT_GT(first.counters[1], 0u);
        EXPECT_GT(first.counters[3], 0u);
        RouteCreationData other;
        route(c, a, other);
        RouteCreationData again;
        EXPECT_EQ(route(a, b, again), cold);
        // Node reads and arc reads: everything the query needs is cached.
        EXPECT_EQ(again.counters[1], 0u);
        EXPECT_EQ(again.counters[3], 0u);
        }
    }

TEST(TechSearch, OpeningARestrictedRoadLastsOneRoute)
    {
    TechGraph grid = TechGridGraph(8, 5);
    // Every seventh road is restricted; a route that starts on one opens it and its restricted neighbours.
    std::vector<size_t> openRoads;
    std::vector<size_t> closedRoads;
    for (size_t k = 0; k < grid.roads.size(); k++)
        (k % 7 == 0 ? closedRoads : openRoads).push_back(k);
    for (TechNode& node: grid.nodes)
        node.restricted = node.road % 7 == 0;
    TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { TechCarSection(grid, false) }, WithoutLabels());
    auto router = tables.Router();

    std::mt19937 random(12);
    std::uniform_int_distribution<size_t> pickOpen(0, openRoads.size() - 1);
    std::uniform_int_distribution<size_t> pickClosed(0, closedRoads.size() - 1);
    unsigned routes = 0;
    for (int i = 0; i < 40; i++)
        {
        // A route that opens a restricted road, then one between open roads, which must come out as
        // a router that never opened anything finds it.
        const RoutePointInternal inside = TechPointOnRoad(grid.roads[closedRoads[pickClosed(random)]], 0.5);
        const RoutePointInternal away = TechPointOnRoad(grid.roads[openRoads[pickOpen(random)]], 0.5);
        ResultOf([&] { router->CalculateRoute(inside, away, false, nullptr, nullptr); });
        EXPECT_FALSE(router->ActiveRouter().Authorised().empty()) << "pair " << i;

        const RoutePointInternal start = TechPointOnRoad(grid.roads[openRoads[pickOpen(random)]], 0.5);
        const RoutePointInternal end = TechPointOnRoad(grid.roads[openRoads[pickOpen(random)]], 0.5);
        const auto route = [&](CTECHRouter& aRouter)
            {
            uint64_t cost = 0;
            const Result result = ResultOf([&] { aRouter.CalculateRoute(start, end, false, &cost, nullptr); });
            std::vector<int64_t> nodes;
            for (const auto& node: aRouter.ActiveRouter().RouteNodes())
                nodes.push_back(node->id);
            return std::make_tuple(result, cost, nodes);
            };
        const auto warm = route(*router);
        EXPECT_TRUE(router->ActiveRouter().Authorised().empty()) << "pair " << i;
        EXPECT_EQ(warm, route(*tables.Router())) << "pair " << i;
        routes += std::get<0>(warm) == KErrorNone;
        }
    EXPECT_GT(routes, 20u);
    }
