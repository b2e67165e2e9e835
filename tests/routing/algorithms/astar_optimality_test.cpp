// The A* router's route costs against Boost.Graph's Dijkstra on the same graph: the network the
// router built from road objects, with the compiled profile's cost of each arc in each direction.
// The profile is the shortest by distance, so that turns cost nothing and every route's cost is
// the sum of its arcs'.
#include "routing/algorithms/astar_router.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "mapdata/writable/memory_map_database.h"
#include "routing/algorithms/astar_grid.h"
#include "routing/route_param.h"
#include "support/osm_network.h"
#include "support/result_of.h"
#include "support/sample_size.h"

using namespace HalvorineCore;
using namespace HalvorineCore::AStar;
using namespace HalvorineTest;

namespace {

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint64_t>>;

constexpr uint64_t KUnreached = std::numeric_limits<uint64_t>::max();

/** Each arc of the network as an edge in each direction the profile allows, at the profile's cost. */
BoostGraph GraphOf(const CRouter& aRouter)
    {
    const CRouteInfo& network = aRouter.Network();
    const CNode* nodes = network.Nodes().data();
    BoostGraph graph(network.Nodes().size());
    for (const TArc& arc: network.Arcs())
        for (const CNode* from: { arc.startNode, arc.endNode })
            {
            Router::TRouteCost cost = 0;
            network.AddArcCost(cost, aRouter.profileInternal, arc, from, false);
            if (cost != Router::KImpassable)
                boost::add_edge(size_t(from - nodes), size_t(arc.OtherNode(from) - nodes), uint64_t(cost), graph);
            }
    return graph;
    }

/**
From aStarts random nodes to aEnds random nodes each, route points at the nodes: the router's
cost equals Boost's distance, and where Boost finds none the router fails with 61.
*/
void ExpectOptimalRoutes(CRouter& aRouter, unsigned aStarts, unsigned aEnds, uint32_t aSeed, bool aNearestNode)
    {
    aRouter.profile.shortest = true;
    aRouter.SetProfileInternal();
    const BoostGraph graph = GraphOf(aRouter);
    CRouteInfo& network = aRouter.Network();
    const CNode* nodes = network.Nodes().data();
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<size_t> pick(0, network.Nodes().size() - 1);
    auto pointAt = [&](size_t aIndex)
        {
        RoutePointInternal point;
        point.point = nodes[aIndex].position;
        return point;
        };
    // The node a point on a node is matched to: that node, unless the road that fits best passes
    // there without a node of its own (as a bridge does), when aNearestNode takes an end of it.
    auto snapped = [&](const RoutePointInternal& aPoint, bool aIsStart)
        {
        return size_t(network.Node(aPoint, aRouter.profileInternal, aNearestNode, aIsStart, nullptr) - nodes);
        };
    // Points on paths that the profile's vehicle may not use are drawn again, and so are points in
    // areas of restricted roads, which a route may enter at its ends and Boost's graph leaves out.
    auto usablePoint = [&](bool aIsStart, size_t& aNode)
        {
        for (;;)
            {
            const RoutePointInternal point = pointAt(pick(random));
            if (ResultOf([&] { aNode = snapped(point, aIsStart); }))
                continue;
            const CNode& node = nodes[aNode];
            for (size_t i = 0; i < node.arcs.size(); i++)
                if (!aRouter.Restricted(*node.arcs[i], &node))
                    return point;
            }
        };
    unsigned connected = 0;
    for (unsigned s = 0; s < aStarts; s++)
        {
        size_t from = 0;
        const RoutePointInternal start = usablePoint(true, from);
        std::vector<uint64_t> distance(boost::num_vertices(graph));
        boost::dijkstra_shortest_paths(graph, boost::vertex(from, graph), boost::distance_map(distance.data()));
        for (unsigned e = 0; e < aEnds; e++)
            {
            size_t to = 0;
            const RoutePointInternal end = usablePoint(false, to);
            uint64_t cost = 0;
            const uint32_t error = ResultOf([&] { aRouter.CalculateRoute(start, end, aNearestNode, &cost, nullptr); });
            if (distance[to] == KUnreached)
                {
                EXPECT_EQ(error, KErrorRouteStartAndEndNotConnected) << from << " to " << to;
                continue;
                }
            connected++;
            ASSERT_EQ(error, KErrorNone) << from << " to " << to;
            ASSERT_EQ(cost, distance[to]) << from << " to " << to;
            }
        }
    EXPECT_GT(connected, aStarts * aEnds / 2);
    }

void ExpectOptimalOnGrid(int aSide, unsigned aStarts, unsigned aEnds)
    {
    const std::unique_ptr<CMemoryMapDataBase> grid = RandomGrid(aSide, uint32_t(aSide));
    CRouter router(nullptr, { grid.get() }, false, nullptr);
    ASSERT_GT(router.Network().Nodes().size(), size_t(aSide * aSide * 9 / 10));
    ExpectOptimalRoutes(router, aStarts, aEnds, 38, false);
    }

void ExpectOptimalInGothenburg(unsigned aStarts, unsigned aEnds, uint32_t aSeed)
    {
    const std::unique_ptr<CMemoryMapDataBase> roads = OsmNetworkMemoryMap();
    CRouter router(nullptr, { roads.get() }, false, nullptr);
    ASSERT_GT(router.Network().Nodes().size(), 10000u);
    ExpectOptimalRoutes(router, aStarts, aEnds, aSeed, true);
    }

} // namespace

TEST(AStarOptimality, RandomGrid100)
    {
    ExpectOptimalOnGrid(100, 4, 75);
    }

TEST(AStarOptimality, GothenburgRoads)
    {
    ExpectOptimalInGothenburg(2, SampleSize(50, 20), 1);
    }

TEST(AStarOptimalityFull, RandomGrid300)
    {
    ExpectOptimalOnGrid(300, 10, 100);
    }

TEST(AStarOptimalityFull, GothenburgRoads)
    {
    ExpectOptimalInGothenburg(20, 50, 2);
    }
