// What the route benchmarks share: the pairs of nodes each runs its searches on with the costs
// Boost.Graph's Dijkstra finds, the loop that times the searches against it, and the Boost
// visitor that stops a search at its destination.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "routing/algorithms/dijkstra.h"
#include "routing/algorithms/graph_router.h"

namespace HalvorineBench {

/** Query pairs with their costs by Boost's Dijkstra, and its time per query once measured. */
struct RouteQueries
    {
    const char* label = "";
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::vector<uint64_t> costs;
    double boostDijkstraNanoseconds = 0;
    };

/**
Runs aQuery on the pairs in turn; it returns the route's cost and adds the nodes it settled. Only
the queries are timed. A cost that differs from Boost's fails the benchmark; the baseline's time
is kept, and the others report theirs over it (to_boost_dijkstra_time).
*/
template <class F> void RunRouteQueries(benchmark::State& aState, RouteQueries& aQueries, bool aBaseline, F&& aQuery)
    {
    aState.SetLabel(aQueries.label);
    size_t next = 0;
    uint64_t settled = 0;
    bool wrong = false;
    std::chrono::steady_clock::duration elapsed { };
    for (auto _: aState)
        {
        const size_t q = next++ % aQueries.pairs.size();
        const auto start = std::chrono::steady_clock::now();
        const uint64_t cost = aQuery(aQueries.pairs[q].first, aQueries.pairs[q].second, settled);
        elapsed += std::chrono::steady_clock::now() - start;
        wrong |= cost != aQueries.costs[q];
        }
    const double nanoseconds = std::chrono::duration<double, std::nano>(elapsed).count() / double(aState.iterations());
    if (wrong)
        aState.SkipWithError("a route cost differs from Boost's Dijkstra");
    aState.counters["settled"] = double(settled) / double(aState.iterations());
    if (aBaseline)
        aQueries.boostDijkstraNanoseconds = nanoseconds;
    else if (aQueries.boostDijkstraNanoseconds > 0)
        aState.counters["to_boost_dijkstra_time"] = nanoseconds / aQueries.boostDijkstraNanoseconds;
    }

/** Thrown to stop a Boost search once the destination is settled. */
struct RouteFound { };

/** Counts the settled vertices and stops at the destination; over Boost's Dijkstra or A* visitor. */
template <class TGraph, class TVisitor> class StopAtGoal: public TVisitor
    {
    public:
    using Vertex = typename TGraph::vertex_descriptor;
    StopAtGoal(Vertex aGoal, uint64_t& aSettled): iGoal(aGoal), iSettled(&aSettled) { }
    void examine_vertex(Vertex aVertex, const TGraph&) const
        {
        ++*iSettled;
        if (aVertex == iGoal)
            throw RouteFound();
        }

    private:
    Vertex iGoal;
    uint64_t* iSettled;
    };

/** The cost from aFrom to aTo by Boost's Dijkstra, stopped once aTo is settled; aDistance is as long as the graph has vertices. */
template <class TGraph> uint64_t BoostDijkstraCost(const TGraph& aGraph, std::vector<uint64_t>& aDistance, uint32_t aFrom, uint32_t aTo,
                                                  uint64_t& aSettled)
    {
    try
        {
        boost::dijkstra_shortest_paths(aGraph, aFrom,
                                       boost::distance_map(aDistance.data()).visitor(StopAtGoal<TGraph, boost::default_dijkstra_visitor>(aTo, aSettled)));
        }
    catch (const RouteFound&)
        {
        }
    return aDistance[aTo];
    }

/** The cost from aFrom to aTo by the shared search's bidirectional Dijkstra over aGraph; the largest value for none. */
inline uint64_t BidirectionalDijkstraCost(HalvorineTest::GraphRouter& aGraph, uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
    {
    using Search = HalvorineCore::TDijkstra<HalvorineTest::GraphRouter, HalvorineTest::GraphRouter::Label, uint32_t, HalvorineTest::KNoArc>;
    aGraph.NewSearch();
    const HalvorineTest::GraphRouter::Label* meeting = nullptr;
    Search::CalculateRoutesBidirectionally(aGraph, aGraph.Node(aFrom, true), aGraph.Node(aTo, false), meeting);
    aSettled += aGraph.Settled();
    if (!meeting)
        return std::numeric_limits<uint64_t>::max();
    return uint64_t(aGraph.Node(meeting->index, true)->cost) + aGraph.Node(meeting->index, false)->cost;
    }

} // namespace HalvorineBench
