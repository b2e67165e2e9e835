/*
 * Tests TDijkstra over GraphRouter graphs in two ways. Small hand-built graphs pin down single
 * behaviours: stale queue entries, relaxation bounded by 32-bit sums, the isochrone limit,
 * stopping after the last of many targets, and where the bidirectional search meets. Random grids
 * and a road graph built from the OSM ways are checked against Boost.Graph's Dijkstra on every
 * cost, on the predecessor chains and on the bidirectional and many-target results. Every search
 * on a graph that was already searched is preceded by NewSearch.
 */
#include "routing/algorithms/dijkstra.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "routing/algorithms/graph_router.h"
#include "support/osm_network.h"

using namespace HalvorineCore;
using HalvorineTest::GraphRouter;
using HalvorineTest::KNoArc;
using Router::KImpassable;
using Router::TRouteCost;

namespace {

using Label = GraphRouter::Label;
using Search = TDijkstra<GraphRouter, Label, uint32_t, KNoArc>;

// Every node's cost from aStart through CalculateIsochrone; KImpassable where none is reached.
std::vector<TRouteCost> AllCosts(GraphRouter& aGraph, uint32_t aStart)
    {
    // Calling NewSearch here lets callers pass a graph that has already been searched;
    // ExpectOptimal relies on this for each new origin.
    aGraph.NewSearch();
    Search search(aGraph);
    // Only nodes the callback reports are overwritten, so any node left out keeps KImpassable.
    std::vector<TRouteCost> costs(aGraph.NodeCount(), KImpassable);
    // KImpassable is the limit, and nodes at the limit are not reported (see
    // IsochroneLeavesOutNodesAtTheLimit), so any cost below it is recorded.
    search.CalculateIsochrone(aGraph.Node(aStart), KImpassable, [&](const Label* aNode) { costs[aNode->index] = aNode->cost; });
    return costs;
    }

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint64_t>>;

std::vector<uint64_t> BoostCosts(const BoostGraph& aGraph, uint32_t aStart)
    {
    // For nodes it cannot reach, Boost leaves the distance at the largest uint64_t; ExpectOptimal
    // maps that to KImpassable.
    std::vector<uint64_t> d(boost::num_vertices(aGraph));
    boost::dijkstra_shortest_paths(aGraph, boost::vertex(aStart, aGraph), boost::distance_map(d.data()));
    return d;
    }

BoostGraph ToBoost(const GraphRouter& aGraph)
    {
    // Boost vertex i is GraphRouter node i, so the distance vectors of both searches line up index
    // by index.
    BoostGraph g(aGraph.NodeCount());
    for (const GraphRouter::Arc& arc: aGraph.Arcs())
        boost::add_edge(arc.from, arc.to, uint64_t(arc.cost), g);
    return g;
    }

// A grid whose streets run both ways, one way either way, or not at all, with costs of 1 to 1000.
GraphRouter RandomGrid(uint32_t aSide, uint32_t aSeed)
    {
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<TRouteCost> cost(1, 1000);
    // kind 0 adds no arc, 1 adds only b to a, 2 adds only a to b, and 3 to 9 add both; so seven
    // streets in ten run both ways.
    std::uniform_int_distribution<int> kind(0, 9);
    GraphRouter graph(aSide * aSide);
    auto link = [&](uint32_t a, uint32_t b)
        {
        // One kind and one cost per arc are drawn in a fixed order, so a seed always gives the
        // same grid, and a street's two directions may cost different amounts.
        const int k = kind(random);
        if (k != 0 && k != 1)
            graph.AddArc(a, b, cost(random));
        if (k != 0 && k != 2)
            graph.AddArc(b, a, cost(random));
        };
    // Node (x, y) is y * aSide + x and links to its right and lower neighbours. With aSide 100,
    // node (3, 2) is 203 and links to 204 and 303.
    for (uint32_t y = 0; y < aSide; y++)
        for (uint32_t x = 0; x < aSide; x++)
            {
            if (x + 1 < aSide)
                link(y * aSide + x, y * aSide + x + 1);
            if (y + 1 < aSide)
                link(y * aSide + x, (y + 1) * aSide + x);
            }
    return graph;
    }

// The Gothenburg roads as a graph: a node per distinct point, arcs both ways between the points
// of each way, costs in decimetres.
GraphRouter OsmGraph()
    {
    std::map<std::pair<int64_t, int64_t>, uint32_t> index;
    std::vector<std::pair<uint32_t, uint32_t>> links;
    std::vector<TRouteCost> lengths;
    for (const HalvorineTest::OsmWay& way: HalvorineTest::OsmNetworkWays())
        {
        // Area ways are left out, so only line ways become roads.
        if (way.area)
            continue;
        for (const auto& ring: way.rings)
            for (size_t i = 0; i < ring.size(); i++)
                {
                // Points whose degrees agree after scaling by 1e7 and rounding share a node, which
                // joins ways that meet at a common point.
                const auto key = std::make_pair(std::llround(ring[i].x * 1e7), std::llround(ring[i].y * 1e7));
                // The argument is evaluated before the insert, so a new point gets the next index
                // (0, 1, 2, ...), and a point already in the map keeps its old index.
                const uint32_t node = index.emplace(key, uint32_t(index.size())).first->second;
                if (i == 0)
                    continue;
                // The previous point's key is computed the same way and was inserted on the last
                // pass, so the at lookup below finds it.
                const auto previous = std::make_pair(std::llround(ring[i - 1].x * 1e7), std::llround(ring[i - 1].y * 1e7));
                // An equirectangular approximation: 111319.5 metres per degree, with longitude
                // shrunk by the cosine of the latitude. For example, 0.001 degrees of latitude is
                // about 111.3 m, which becomes 1113 decimetres below.
                const double dx = (ring[i].x - ring[i - 1].x) * std::cos(ring[i].y * std::numbers::pi / 180) * 111319.5;
                const double dy = (ring[i].y - ring[i - 1].y) * 111319.5;
                links.emplace_back(index.at(previous), node);
                lengths.push_back(TRouteCost(std::lround(std::hypot(dx, dy) * 10)));
                }
        }
    GraphRouter graph(uint32_t(index.size()));
    for (size_t i = 0; i < links.size(); i++)
        {
        graph.AddArc(links[i].first, links[i].second, lengths[i]);
        graph.AddArc(links[i].second, links[i].first, lengths[i]);
        }
    return graph;
    }

// aSources random origins with aTargets random destinations each: every cost of a search from
// the origin, the bidirectional search and the many-targets search to each destination, and the
// predecessor chains, against Boost.Graph's Dijkstra.
void ExpectOptimal(GraphRouter& aGraph, uint32_t aSources, uint32_t aTargets, uint32_t aSeed)
    {
    // The Boost graph is built once and then searched from each origin.
    const BoostGraph boostGraph = ToBoost(aGraph);
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(aGraph.NodeCount() - 1));
    size_t reachedPairs = 0;
    for (uint32_t s = 0; s < aSources; s++)
        {
        const uint32_t start = pick(random);
        const std::vector<uint64_t> want = BoostCosts(boostGraph, start);
        const std::vector<TRouteCost> got = AllCosts(aGraph, start);
        for (size_t i = 0; i < want.size(); i++)
            {
            // Boost's largest uint64_t, meaning unreached, is translated to this code's
            // KImpassable so the two can be compared directly.
            const uint64_t expected = want[i] == std::numeric_limits<uint64_t>::max() ? KImpassable : want[i];
            ASSERT_EQ(got[i], expected) << "from " << start << " to " << i;
            if (got[i] != KImpassable)
                {
                // Each reached node's predecessor chain must add up to the cost the isochrone
                // reported.
                ASSERT_EQ(aGraph.ChainCost(aGraph.Node(uint32_t(i)), true), got[i]);
                }
            }

        std::vector<Label*> targets;
        for (uint32_t t = 0; t < aTargets; t++)
            {
            const uint32_t end = pick(random);
            // Destinations may repeat and may include the start; both cases are allowed by the
            // many-target check below.
            targets.push_back(aGraph.Node(end));
            aGraph.NewSearch();
            const Label* meeting = nullptr;
            // Node(end, false) is the backward label at the destination. The meeting label is the
            // search's result.
            Search::CalculateRoutesBidirectionally(aGraph, aGraph.Node(start), aGraph.Node(end, false), meeting);
            if (got[end] == KImpassable)
                {
                EXPECT_EQ(meeting, nullptr) << start << " to " << end;
                continue;
                }
            reachedPairs++;
            ASSERT_NE(meeting, nullptr) << start << " to " << end;
            const uint32_t m = meeting->index;
            // The route cost is the forward chain up to the meeting node plus the backward chain
            // from it, and this sum must equal the one-way optimum.
            EXPECT_EQ(aGraph.ChainCost(aGraph.Node(m, true), true) + aGraph.ChainCost(aGraph.Node(m, false), false), got[end])
                << start << " to " << end;
            }

        aGraph.NewSearch();
        Search search(aGraph);
        search.CalculateRoutesToManyNodes(aGraph.Node(start), targets);
        for (Label* target: targets)
            {
            const bool reachable = got[target->index] != KImpassable;
            // The start is accepted without the reached flag, since ManyTargetsStopAtTheLastOne
            // shows a start-only target list taking no steps.
            EXPECT_EQ(target->reached || target->index == start, reachable) << target->index;
            // The target flag is cleared after the search on every listed node, whether it was
            // reached or not.
            EXPECT_FALSE(target->target);
            if (reachable && target->index != start)
                {
                EXPECT_EQ(target->cost, got[target->index]);
                }
            }
        }
    // Requiring more than half the pairs to be reachable keeps the bidirectional checks from
    // passing with nothing compared.
    EXPECT_GT(reachedPairs, aSources * aTargets / 2);
    }

TEST(TDijkstra, TheQueueKeepsOnlyCurrentEntries)
    {
    // s -> a directly (10), through b (1 + 5) and through c (2 + 1): a is improved twice, leaving
    // two stale entries behind, and is still settled once, at 3.
    GraphRouter graph(4);
    graph.AddArc(0, 1, 10);
    graph.AddArc(0, 2, 1);
    graph.AddArc(2, 1, 5);
    graph.AddArc(0, 3, 2);
    const uint32_t cheapest = graph.AddArc(3, 1, 1);
    Search search(graph);
    EXPECT_EQ(search.PeekMin(), nullptr);
    EXPECT_EQ(search.ExtractMin(), nullptr);
    std::vector<std::pair<uint32_t, TRouteCost>> settled;
    search.CalculateIsochrone(graph.Node(0), 1000, [&](const Label* aNode) { settled.emplace_back(aNode->index, aNode->cost); });
    const std::vector<std::pair<uint32_t, TRouteCost>> want { { 0, 0 }, { 2, 1 }, { 3, 2 }, { 1, 3 } };
    EXPECT_EQ(settled, want);
    // The predecessor recorded for node 1 must be the arc of its final, cheapest offer, not an
    // earlier one.
    EXPECT_EQ(graph.Node(1)->arc, cheapest);
    EXPECT_EQ(search.Steps(), 4u);
    // Stale entries only: PeekMin empties the queue.
    EXPECT_EQ(search.PeekMin(), nullptr);
    }

TEST(TDijkstra, RelaxesOnlyToALowerCostThatFitsIn32Bits)
    {
    struct Case { TRouteCost first; TRouteCost second; bool reached; const char* what; };
    // A node counts as reached only if the summed cost stays below 0xFFFFFFFF. In the third case,
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, and this small wrapped value must still not be
    // taken as a cheaper cost.
    const Case cases[] = {
        { 0xFFFFFFF0u, 0x0Eu, true, "the sum is 0xFFFFFFFE" },
        { 0xFFFFFFF0u, 0x0Fu, false, "the sum is 0xFFFFFFFF" },
        { 0xFFFFFFF0u, 0x20u, false, "the sum overflows" },
        { 0xFFFFFFFEu, 0xFFFFFFFEu, false, "the sum overflows by far" },
    };
    for (const Case& c: cases)
        {
        GraphRouter graph(3);
        graph.AddArc(0, 1, c.first);
        graph.AddArc(1, 2, c.second);
        const std::vector<TRouteCost> costs = AllCosts(graph, 0);
        EXPECT_EQ(costs[2] != KImpassable, c.reached) << c.what;
        }

    // An arc that offers the neighbour its current cost leaves the predecessor as it was.
    GraphRouter graph(3);
    const uint32_t direct = graph.AddArc(0, 2, 3);
    graph.AddArc(0, 1, 1);
    graph.AddArc(1, 2, 2);
    // The second 0 to 1 arc offers node 1 its current cost 1 again, and 0 to 1 to 2 offers node 2
    // exactly 1 + 2 = 3, equal to the direct arc.
    graph.AddArc(0, 1, 1);
    AllCosts(graph, 0);
    // Equal offers never replace an existing predecessor, so node 2 keeps the direct arc.
    EXPECT_EQ(graph.Node(2)->arc, direct);
    EXPECT_EQ(graph.Node(2)->cost, 3u);

    // Node 1, settled at 1, offers node 2 a dearer 6 while node 2 waits in the queue at 2: the
    // offer neither raises node 2's cost nor replaces its predecessor.
    GraphRouter dearer(3);
    dearer.AddArc(0, 1, 1);
    const uint32_t cheap = dearer.AddArc(0, 2, 2);
    dearer.AddArc(1, 2, 5);
    std::vector<std::pair<uint32_t, TRouteCost>> settled;
    dearer.NewSearch();
    Search(dearer).CalculateIsochrone(dearer.Node(0), 1000, [&](const Label* aNode) { settled.emplace_back(aNode->index, aNode->cost); });
    const std::vector<std::pair<uint32_t, TRouteCost>> want { { 0, 0 }, { 1, 1 }, { 2, 2 } };
    EXPECT_EQ(settled, want);
    EXPECT_EQ(dearer.Node(2)->arc, cheap);
    }

TEST(TDijkstra, IsochroneLeavesOutNodesAtTheLimit)
    {
    GraphRouter graph(3);
    graph.AddArc(0, 1, 5);
    graph.AddArc(1, 2, 5);
    std::vector<uint32_t> seen;
    auto collect = [&](const Label* aNode) { seen.push_back(aNode->index); };

    graph.NewSearch();
    // With limit 0, the start itself costs 0, which is not below the limit. So nothing is
    // reported, yet the start is closed and nothing beyond it is reached.
    Search(graph).CalculateIsochrone(graph.Node(0), 0, collect);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(graph.Node(0)->closed);
    EXPECT_FALSE(graph.IsReached(graph.Node(1)));

    graph.NewSearch();
    // With limit 5, node 0 is reported; node 1 reaches exactly 5 and is closed but not reported;
    // node 2 is never reached.
    Search(graph).CalculateIsochrone(graph.Node(0), 5, collect);
    EXPECT_EQ(seen, std::vector<uint32_t> { 0 });
    EXPECT_TRUE(graph.Node(1)->closed);
    EXPECT_FALSE(graph.IsReached(graph.Node(2)));
    }

TEST(TDijkstra, ManyTargetsStopAtTheLastOne)
    {
    // 0 -> 1 -> 2 -> 3, and 4 cut off.
    GraphRouter graph(5);
    graph.AddArc(0, 1, 1);
    graph.AddArc(1, 2, 1);
    graph.AddArc(2, 3, 1);

    graph.NewSearch();
    Search search(graph);
    // Null entries are ignored and the start counts as already found, so the search ends without a
    // step.
    search.CalculateRoutesToManyNodes(graph.Node(0), { nullptr, graph.Node(0), nullptr });
    EXPECT_EQ(search.Steps(), 0u);
    EXPECT_TRUE(graph.Node(0)->closed);
    EXPECT_FALSE(graph.IsReached(graph.Node(1)));

    // Node 1 given twice counts once: the search stops when 1 and 2 are settled, before 3.
    graph.NewSearch();
    search.CalculateRoutesToManyNodes(graph.Node(0), { graph.Node(1), graph.Node(2), graph.Node(1) });
    EXPECT_TRUE(graph.Node(1)->reached);
    EXPECT_TRUE(graph.Node(2)->reached);
    EXPECT_EQ(graph.Node(2)->cost, 2u);
    EXPECT_EQ(search.Steps(), 2u);
    EXPECT_FALSE(graph.IsReached(graph.Node(3)));

    graph.NewSearch();
    // Node 4 can never be reached, so the search runs until the queue empties. It settles 3 along
    // the way, and both target flags end cleared.
    search.CalculateRoutesToManyNodes(graph.Node(0), { graph.Node(4), graph.Node(3) });
    EXPECT_TRUE(graph.Node(3)->reached);
    EXPECT_FALSE(graph.Node(4)->reached);
    EXPECT_FALSE(graph.Node(4)->target);
    EXPECT_FALSE(graph.Node(3)->target);
    }

TEST(TDijkstra, BidirectionalSearchMeetsOnTheCheapestRoute)
    {
    // Start and end on one node: the backward search steps first and the forward search's start
    // meets it at 0.
    GraphRouter graph(4);
    // The route 0 to 1 to 3 costs 8 and the route 0 to 2 to 3 costs 10, so the meeting chains must
    // add up to 8.
    graph.AddArc(0, 1, 4);
    graph.AddArc(1, 3, 4);
    graph.AddArc(0, 2, 1);
    graph.AddArc(2, 3, 9);
    const Label* meeting = nullptr;
    Search::CalculateRoutesBidirectionally(graph, graph.Node(0), graph.Node(0, false), meeting);
    ASSERT_NE(meeting, nullptr);
    EXPECT_EQ(meeting->index, 0u);
    EXPECT_TRUE(graph.IsForward(meeting));
    EXPECT_EQ(meeting->cost, 0u);

    graph.NewSearch();
    Search::CalculateRoutesBidirectionally(graph, graph.Node(0), graph.Node(3, false), meeting);
    ASSERT_NE(meeting, nullptr);
    EXPECT_EQ(graph.ChainCost(graph.Node(meeting->index, true), true) + graph.ChainCost(graph.Node(meeting->index, false), false), 8u);

    // No arc back: the searches never meet.
    graph.NewSearch();
    // Node 3 has no outgoing arcs, so the forward search stops at once.
    Search::CalculateRoutesBidirectionally(graph, graph.Node(3), graph.Node(0, false), meeting);
    EXPECT_EQ(meeting, nullptr);
    }

// A few hundred pairs in each; the Full tests go through thousands.
TEST(TDijkstraOptimality, RandomGrid100)
    {
    // A fixed seed makes the grid and the chosen pairs the same on every run, so a failure can be
    // repeated.
    GraphRouter graph = RandomGrid(100, 38);
    ExpectOptimal(graph, 3, 100, 1);
    }

TEST(TDijkstraOptimality, GothenburgRoads)
    {
    GraphRouter graph = OsmGraph();
    // This guards against a road set that is empty or cut short, which would leave the optimality
    // check testing little.
    ASSERT_GT(graph.NodeCount(), 10000u);
    ExpectOptimal(graph, 1, 20, 2);
    }

TEST(TDijkstraOptimalityFull, RandomGrids100To300)
    {
    for (uint32_t side: { 100u, 200u, 300u })
        {
        // The side length doubles as the seed, so each grid size gets its own grid that is the
        // same on every run.
        GraphRouter graph = RandomGrid(side, side);
        ExpectOptimal(graph, 10, 100, side);
        }
    }

TEST(TDijkstraOptimalityFull, GothenburgRoads)
    {
    GraphRouter graph = OsmGraph();
    ExpectOptimal(graph, 20, 50, 3);
    }

} // namespace
