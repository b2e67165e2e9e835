// The compact turn-expanded router over route table 18 from the test writer: routes over
// OpenStreetMap's Gothenburg network cost what Boost.Graph's Dijkstra finds over the same
// turn-expanded graph, and the router's own answers on small graphs.
#include "routing/algorithms/turn_expanded_compact_router.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "routing/algorithms/compact_route_calculation.h"
#include "routing/profile_internal.h"
#include "routing/route.h"
#include "routing/route_profile.h"
#include "support/result_of.h"
#include "compact_test_graph.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Compact;
using namespace HalvorineTest;

namespace {

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint64_t>>;
constexpr uint64_t KUnreached = std::numeric_limits<uint64_t>::max();

/**
The cheapest route as Boost's Dijkstra finds it over the turn-expanded graph between the route
points the router matched: a source before the start road's two nodes and a sink after the end
road's, each node priced from the compiled profile's table for its road (the part of it beyond
or before a route point on the start and end roads) and each turn by its flags. Restricted roads
are left out; the caller takes pairs whose end roads are not restricted and differ.
*/
uint64_t DijkstraCost(const CRouteGraph& aGraph, const CRouteCalculation& aCalculation, const Router::TProfileInternal& aProfile)
    {
    const CRouteGraph::TNearestNodeInfo& start = aCalculation.StartInfo();
    const CRouteGraph::TNearestNodeInfo& end = aCalculation.EndInfo();
    const uint32_t n = aGraph.NodeCount();
    auto charged = [&](uint32_t aNode) -> uint64_t
        {
        const Router::TProfileInternal::TWeightForRoadTypeIndex& weight = aProfile.roadTypeWeights[aGraph.RoadTypeIndex(aNode)];
        if (weight.weight == Router::KImpassable || weight.restricted)
            return KUnreached;
        const double length = aGraph.RoadOfNode(aNode).length;
        const bool forward = (aNode & 1) == 0;
        double part = 1;
        if ((aNode >> 1) == (start.node >> 1))
            part = 1 - (forward ? start.fraction : 1 - start.fraction);
        else if ((aNode >> 1) == (end.node >> 1))
            part = forward ? end.fraction : 1 - end.fraction;
        return uint64_t(weight.weight) * uint32_t(length * part);
        };
    const Router::TExtendedRoadType access { FeatureInfo(22) };
    auto accessCost = [&](const CRouteGraph::TNearestNodeInfo& aInfo)
        {
        return uint64_t(aProfile.ArcCost(nullptr, access, uint32_t(aInfo.distance), true, true));
        };
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::vector<uint64_t> weights;
    auto add = [&](uint32_t aFrom, uint32_t aTo, uint64_t aTurn, uint64_t aNode)
        {
        if (aTurn == Router::KImpassable || aNode == KUnreached)
            return;
        edges.emplace_back(aFrom, aTo);
        weights.push_back(aTurn + aNode);
        };
    const uint32_t source = n;
    const uint32_t sink = n + 1;
    for (const bool forward: { true, false })
        {
        const uint32_t node = forward ? start.node : start.node + 1;
        if (node < n)
            add(source, node, accessCost(start) + aCalculation.JunctionInfo(start, true, forward).cost, charged(node));
        const uint32_t last = forward ? end.node : end.node + 1;
        if (last < n)
            add(last, sink, aCalculation.JunctionInfo(end, false, forward).TurnFlags().Cost(aProfile), accessCost(end));
        }
    const bool oneWay = (aProfile.vehicle.accessFlags & VehicleType::KObeysOneWay) != 0;
    for (uint32_t from = 0; from < n; from++)
        {
        // The end road's nodes lead only to the destination.
        if ((from >> 1) == (end.node >> 1))
            continue;
        for (uint32_t a = aGraph.Nodes()[from].firstArc; a < aGraph.Nodes()[from + 1].firstArc; a++)
            {
            const CRouteGraph::TTurnArc& arc = aGraph.TurnArcs()[a];
            if (oneWay && (arc.restrictionMask & aProfile.vehicle.accessFlags) != 0)
                continue;
            add(from, arc.target, arc.turnFlags.Cost(aProfile), charged(arc.target));
            }
        }
    const BoostGraph graph(edges.begin(), edges.end(), weights.begin(), n + 2);
    std::vector<uint64_t> distance(n + 2);
    boost::dijkstra_shortest_paths(graph, source,
                                   boost::distance_map(distance.data()).distance_inf(KUnreached).distance_zero(uint64_t(0)));
    return distance[sink];
    }

/** The router over the Gothenburg network's table 18, built once. */
struct Gothenburg
    {
    Gothenburg(): map(TeOsmNetwork().graph), router(nullptr, *map.dataBase) { }

    CompactMap map;
    CTurnExpandedCompactRouter router;
    };

Gothenburg& GothenburgRouter()
    {
    static Gothenburg gothenburg;
    return gothenburg;
    }

/** Routes between aPairs random pairs of points on roads cost what Dijkstra finds, or fail with 61 where it finds nothing. */
void ExpectGothenburgAgrees(unsigned aPairs, unsigned aSeed)
    {
    Gothenburg& gothenburg = GothenburgRouter();
    CTurnExpandedCompactRouter& router = gothenburg.router;
    const CRouteGraph& graph = router.Graph();
    const TeGraph& network = TeOsmNetwork().graph;
    const Router::TProfileInternal& profile = router.ProfileInternal();
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<size_t> pick(0, network.roads.size() - 1);
    // Halfway along a road's first segment.
    auto pointOn = [&](size_t aRoad)
        {
        const std::vector<MapFilePoint>& points = network.roads[aRoad].points;
        return CompactPoint((points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2);
        };
    auto restricted = [&](uint32_t aNode) { return profile.roadTypeWeights[graph.RoadTypeIndex(aNode)].restricted; };
    unsigned compared = 0;
    unsigned routed = 0;
    while (compared < aPairs)
        {
        const size_t a = pick(random);
        const size_t b = pick(random);
        uint64_t cost = KUnreached;
        const uint32_t error = ResultOf([&] { router.CalculateRoute(pointOn(a), pointOn(b), false, &cost, nullptr); });
        // A point where no road is usable has no route to compare.
        if (error == KErrorNoRoadsNearStartOfRoute || error == KErrorNoRoadsNearEndOfRoute)
            continue;
        const CRouteCalculation& calculation = *graph.Calculation();
        const uint32_t s = calculation.StartInfo().node;
        const uint32_t e = calculation.EndInfo().node;
        if (s == e || restricted(s) || restricted(e))
            continue;
        SCOPED_TRACE("roads " + std::to_string(a) + " to " + std::to_string(b));
        const uint64_t expected = DijkstraCost(graph, calculation, profile);
        compared++;
        if (expected == KUnreached)
            {
            EXPECT_EQ(error, KErrorRouteStartAndEndNotConnected);
            continue;
            }
        ASSERT_EQ(error, KErrorNone);
        EXPECT_EQ(cost, expected);
        routed++;
        }
    EXPECT_GT(routed, aPairs / 2);
    }

} // namespace

TEST(CompactRouter, GothenburgRoutesCostWhatDijkstraFinds)
    {
    ExpectGothenburgAgrees(300, 18);
    }

TEST(CompactRouterFull, GothenburgRoutesCostWhatDijkstraFinds)
    {
    ExpectGothenburgAgrees(3000, 1818);
    }

// Whole-metre data has no compact graph, even with table 18; a router without one makes no matrix.
TEST(CompactRouter, WholeMetreDataAndMatrices)
    {
    MapFileDescription wholeMetres = TeOsmNetworkMap();
    wholeMetres.global.pointFormat = 2;
    const TeGraph graph = CompactGraph({ { { 0, 0 }, { 100, 0 } } });
    const CompactMap whole(graph, { }, wholeMetres);
    EXPECT_EQ(ResultOf([&] { CTurnExpandedCompactRouter router(nullptr, *whole.dataBase); }), KErrorUnimplemented);

    const CompactMap map(graph);
    CTurnExpandedCompactRouter router(nullptr, *map.dataBase);
    EXPECT_EQ(router.RouterType(), RouterType::KTurnExpanded);
    EXPECT_EQ(ResultOf([&] { router.TimeAndDistanceMatrix({ Point(0, 0) }, { Point(100, 0) }, LocationMatchParam(), nullptr); }),
              KErrorUnimplemented);
    Route route(router.profile, nullptr);
    EXPECT_EQ(ResultOf([&] { router.AppendRoute(route); }), KErrorNoRoute);
    }

/*
One road, A (0, 0) to B (6400, 0), 200 m; a second, B to C (6400, 3200). Start and end on the
road A-B: the route is one stretch of it between the points, whichever way it runs.
*/
TEST(CompactRouter, RouteAlongOneRoadIsCutAtThePoints)
    {
    const CompactMap map(CompactGraph({ { { 0, 0 }, { 6400, 0 } }, { { 6400, 0 }, { 6400, 3200 } } }));
    CTurnExpandedCompactRouter router(nullptr, *map.dataBase);
    struct Case { int32_t from; int32_t to; uint32_t node; };
    const Case cases[] = { { 1600, 4800, 0 }, { 4800, 1600, 1 } };
    for (const Case& c: cases)
        {
        uint64_t cost = 0;
        router.CalculateRoute(CompactPoint(c.from, 0), CompactPoint(c.to, 0), false, &cost, nullptr);
        router.ClearRoute();
        const std::vector<uint32_t>& nodes = router.Graph().Calculation()->RouteNodes();
        ASSERT_EQ(nodes.size(), 3u) << c.from;
        EXPECT_EQ(nodes[1], c.node);
        EXPECT_EQ(router.Graph().Calculation()->NodeLength(c.node), 100u);
        Contour line;
        std::vector<Router::TArcAndDirection> arcs;
        router.AppendRouteGeometry(line, &arcs, nullptr);
        ASSERT_EQ(line.Points(), 2u);
        EXPECT_EQ(line.Point(0).ToPoint(), Point(c.from, 0));
        EXPECT_EQ(line.Point(1).ToPoint(), Point(c.to, 0));
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0].arc, CRouteGraph::ArcHandle(c.node));
        Route route(router.profile, nullptr);
        router.AppendRoute(route);
        ASSERT_EQ(route.Segments().size(), 1u);
        EXPECT_EQ(route.Segments()[0]->distance, 100);
        }
    }
