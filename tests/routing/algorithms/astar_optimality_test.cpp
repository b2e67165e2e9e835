// The A* router's route costs against Boost.Graph's Dijkstra on the same graph: the network the
// router built from road objects, with the compiled profile's cost of each arc in each direction.
// The profile is the shortest by distance, so that turns cost nothing and every route's cost is
// the sum of its arcs'; a turn the network forbids (one-way motorways and their links meeting at
// a sharp angle) stays forbidden, so Boost's graph is one of arcs travelled in a direction, joined
// where the router may turn from one onto the next.
#include "routing/algorithms/astar_router.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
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

/**
A vertex for each arc of the network travelled each way, 2k from arc k's start node and 2k + 1
from its end node, and one more, the last, from which a search starts: an edge from each arc to
each arc it may turn onto at its far node, at the cost of the second (a node of two arcs or fewer
is no junction, and any turn there is allowed, as the router has it).
*/
class ArcGraph
    {
    public:
    explicit ArcGraph(CRouter& aRouter): m_router(aRouter), m_graph(2 * aRouter.Network().Arcs().size() + 1)
        {
        const std::vector<TArc>& arcs = aRouter.Network().Arcs();
        for (size_t k = 0; k < arcs.size(); k++)
            for (const bool forwards: { true, false })
                {
                const TArc& in = arcs[k];
                const CNode* at = forwards ? in.endNode : in.startNode;
                if (Cost(in, forwards) == Router::KImpassable)
                    continue;
                ForEachWayOut(*at, [&](const TArc& aOut, bool aForwards, Router::TRouteCost aCost)
                    {
                    if (at->arcs.size() <= 2 || aRouter.JunctionInfo(*at, &in, aOut, 0.0, nullptr).cost != Router::KImpassable)
                        boost::add_edge(2 * k + (forwards ? 0 : 1), Vertex(aOut, aForwards), uint64_t(aCost), m_graph);
                    });
                }
        }

    /** The cheapest cost from the node to every node, KUnreached where none leads. */
    std::vector<uint64_t> CostsFrom(const CNode& aFrom)
        {
        const size_t source = boost::num_vertices(m_graph) - 1;
        boost::clear_out_edges(source, m_graph);
        ForEachWayOut(aFrom, [&](const TArc& aOut, bool aForwards, Router::TRouteCost aCost)
            {
            boost::add_edge(source, Vertex(aOut, aForwards), uint64_t(aCost), m_graph);
            });
        std::vector<uint64_t> distance(boost::num_vertices(m_graph));
        boost::dijkstra_shortest_paths(m_graph, source, boost::distance_map(distance.data()));
        const CNode* nodes = m_router.Network().Nodes().data();
        const std::vector<TArc>& arcs = m_router.Network().Arcs();
        std::vector<uint64_t> costs(m_router.Network().Nodes().size(), KUnreached);
        costs[size_t(&aFrom - nodes)] = 0;
        for (size_t k = 0; k < arcs.size(); k++)
            for (const bool forwards: { true, false })
                {
                uint64_t& cost = costs[size_t((forwards ? arcs[k].endNode : arcs[k].startNode) - nodes)];
                cost = std::min(cost, distance[2 * k + (forwards ? 0 : 1)]);
                }
        return costs;
        }

    private:
    /** aVisit(arc, forwards, cost) for each way out of the node over one of the network's own arcs that the profile allows. */
    template <typename F>
    void ForEachWayOut(const CNode& aNode, F aVisit) const
        {
        const std::vector<TArc>& arcs = m_router.Network().Arcs();
        for (size_t i = 0; i < aNode.arcs.size(); i++)
            {
            const TArc& arc = *aNode.arcs[i];
            if (&arc < arcs.data() || &arc >= arcs.data() + arcs.size())
                continue;
            for (const bool forwards: { true, false })
                if ((forwards ? arc.startNode : arc.endNode) == &aNode)
                    if (const Router::TRouteCost cost = Cost(arc, forwards); cost != Router::KImpassable)
                        aVisit(arc, forwards, cost);
            }
        }

    /** The arc's cost travelled forwards (from its start node) or back. */
    Router::TRouteCost Cost(const TArc& aArc, bool aForwards) const
        {
        Router::TRouteCost cost = 0;
        m_router.Network().AddArcCost(cost, m_router.profileInternal, aArc, aForwards ? aArc.startNode : aArc.endNode, false);
        return cost;
        }

    size_t Vertex(const TArc& aArc, bool aForwards) const
        {
        return 2 * size_t(&aArc - m_router.Network().Arcs().data()) + (aForwards ? 0 : 1);
        }

    CRouter& m_router;
    BoostGraph m_graph;
    };

/**
From aStarts random nodes to aEnds random nodes each, route points at the nodes: the router's
cost equals Boost's distance, and where Boost finds none the router fails with 61.
*/
void ExpectOptimalRoutes(CRouter& aRouter, unsigned aStarts, unsigned aEnds, uint32_t aSeed, bool aNearestNode)
    {
    aRouter.profile.shortest = true;
    aRouter.SetProfileInternal();
    ArcGraph graph(aRouter);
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
        const std::vector<uint64_t> distance = graph.CostsFrom(nodes[from]);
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
