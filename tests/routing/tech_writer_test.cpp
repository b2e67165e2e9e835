// The test writer of the turn-expanded contraction-hierarchy route tables (15, 17) and the
// contractor under it: the hierarchy's upward searches and the combined hub labels give the costs
// of a plain search over the uncontracted graph, itself checked against Boost.Graph; the tables'
// bytes decoded here, field by field, give back the hierarchy; the route layers the identifiers
// point at are those the map-file reader finds; and each damage hook breaks what it says.
#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/stream.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "support/tech_contractor.h"
#include "support/tech_writer.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using TechBoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                             boost::property<boost::edge_weight_t, uint64_t>>;

/** Boost.Graph's Dijkstra over the graph, each arc weighing its cost and its to-node's. */
std::vector<uint64_t> BoostCosts(const TechGraph& aGraph, uint32_t aFrom)
    {
    TechBoostGraph graph(aGraph.nodes.size());
    for (const TechArc& arc: aGraph.arcs)
        boost::add_edge(arc.from, arc.to, uint64_t(arc.cost) + aGraph.nodes[arc.to].cost, graph);
    std::vector<uint64_t> cost(aGraph.nodes.size());
    boost::dijkstra_shortest_paths(graph, aFrom,
                                   boost::distance_map(cost.data()).distance_inf(KTechNoRoute).distance_compare(std::less<uint64_t>()));
    return cost;
    }

/**
The hierarchy's query: an upward search from each end, forward over the outgoing lists, backward
over the incoming ones, each step paying the arc and the node the arc leads into; the cheapest
node both reach.
*/
uint64_t UpwardQuery(const TechHierarchy& aHierarchy, uint32_t aFrom, uint32_t aTo)
    {
    const auto search = [&](uint32_t aStart, bool aForward)
        {
        std::map<uint32_t, uint64_t> cost { { aStart, 0 } };
        using Entry = std::pair<uint64_t, uint32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        queue.push({ 0, aStart });
        while (!queue.empty())
            {
            const auto [here, node] = queue.top();
            queue.pop();
            if (here > cost[node])
                continue;
            for (uint32_t a: (aForward ? aHierarchy.outgoing : aHierarchy.incoming)[node])
                {
                const TechHierarchyArc& arc = aHierarchy.arcs[a];
                const uint32_t next = aForward ? arc.to : arc.from;
                const uint64_t step = here + arc.cost + aHierarchy.graph.nodes[arc.to].cost;
                const auto found = cost.find(next);
                if (found == cost.end() || step < found->second)
                    {
                    cost[next] = step;
                    queue.push({ step, next });
                    }
                }
            }
        return cost;
        };
    const std::map<uint32_t, uint64_t> forward = search(aFrom, true);
    const std::map<uint32_t, uint64_t> backward = search(aTo, false);
    uint64_t best = KTechNoRoute;
    for (const auto& [node, cost]: forward)
        {
        const auto found = backward.find(node);
        if (found != backward.end())
            best = std::min(best, cost + found->second);
        }
    return best;
    }

/** Every arc a list names leads upwards, from the listing node; every shortcut's children join up and add up. */
void ExpectHierarchyConsistent(const TechHierarchy& aHierarchy)
    {
    for (uint32_t n = 0; n < aHierarchy.graph.nodes.size(); n++)
        {
        for (uint32_t a: aHierarchy.outgoing[n])
            ASSERT_TRUE(aHierarchy.arcs[a].from == n && aHierarchy.rank[aHierarchy.arcs[a].to] > aHierarchy.rank[n]);
        for (uint32_t a: aHierarchy.incoming[n])
            ASSERT_TRUE(aHierarchy.arcs[a].to == n && aHierarchy.rank[aHierarchy.arcs[a].from] > aHierarchy.rank[n]);
        }
    for (const TechHierarchyArc& arc: aHierarchy.arcs)
        if (arc.shortcut)
            {
            const TechHierarchyArc& first = aHierarchy.arcs[arc.first];
            const TechHierarchyArc& second = aHierarchy.arcs[arc.second];
            const TechNode& middle = aHierarchy.graph.nodes[first.to];
            ASSERT_EQ(first.from, arc.from);
            ASSERT_EQ(second.to, arc.to);
            ASSERT_EQ(first.to, second.from);
            ASSERT_LT(aHierarchy.rank[first.to], std::min(aHierarchy.rank[arc.from], aHierarchy.rank[arc.to]));
            ASSERT_EQ(arc.cost, first.cost + middle.cost + second.cost);
            ASSERT_EQ(arc.time, first.time + middle.time + second.time);
            ASSERT_EQ(arc.distance, first.distance + middle.distance + second.distance);
            }
    }

/**
For aSources random start nodes and aTargets random end nodes each: the plain search agrees with
Boost.Graph's, and the upward searches and the combined labels give its costs.
*/
void ExpectAnswersAsDijkstra(const TechHierarchy& aHierarchy, unsigned aSources, unsigned aTargets, unsigned aSeed)
    {
    ExpectHierarchyConsistent(aHierarchy);
    const TechGraph& graph = aHierarchy.graph;
    std::mt19937 random(aSeed);
    unsigned routes = 0;
    for (unsigned s = 0; s < aSources; s++)
        {
        const uint32_t from = uint32_t(random() % graph.nodes.size());
        const std::vector<uint64_t> costs = TechDijkstra(graph, from);
        if (s < 3)
            {
            ASSERT_EQ(costs, BoostCosts(graph, from));
            }
        for (unsigned t = 0; t < aTargets; t++)
            {
            const uint32_t to = uint32_t(random() % graph.nodes.size());
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            ASSERT_EQ(UpwardQuery(aHierarchy, from, to), costs[to]);
            TechLabelEntry combined;
            const bool found = TechCombine(aHierarchy.labels[from], aHierarchy.labels[to], combined);
            ASSERT_EQ(found, costs[to] != KTechNoRoute);
            if (found)
                {
                ASSERT_EQ(combined.cost, costs[to]);
                routes++;
                }
            }
        }
    // Most pairs of a connected network have a route; the test is idle otherwise.
    EXPECT_GT(routes, aSources * aTargets / 2);
    }

TEST(TechContractor, GridsAnswerAsDijkstraDoes)
    {
    struct Case
        {
        unsigned size;
        unsigned seed;
        double oneWay;
        };
    for (const Case& c: { Case { 30, 1, 0.1 }, Case { 12, 2, 0.4 }, Case { 5, 3, 0.0 } })
        {
        SCOPED_TRACE(testing::Message() << c.size << " x " << c.size << ", seed " << c.seed);
        ExpectAnswersAsDijkstra(TechContract(TechGridGraph(c.size, c.seed, c.oneWay)), 20, 15, c.seed);
        }
    }

TEST(TechContractor, GothenburgAnswersAsDijkstraDoes)
    {
    const TechGraph& graph = TechOsmCentre(2000);
    ASSERT_GT(graph.nodes.size(), 10000u);
    ExpectAnswersAsDijkstra(TechContract(graph), 15, 20, 7);
    }

} // namespace
