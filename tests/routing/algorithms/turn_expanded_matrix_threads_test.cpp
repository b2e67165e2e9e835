// The turn-expanded router's time-and-distance matrix: every cell is the time and distance of a
// cheapest route as Boost.Graph's Dijkstra finds it over the same turn-expanded arcs, on random
// grids and on OpenStreetMap's Gothenburg network, on one thread or several; its progress reports
// and its threads, joined whatever is thrown.
#include "routing/algorithms/turn_expanded_router.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "mapdata/writable/memory_map_database.h"
#include "routing/location_match_param.h"
#include "support/osm_network.h"
#include "support/sample_size.h"
#include "astar_grid.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint64_t>>;
constexpr uint64_t KUnreached = std::numeric_limits<uint64_t>::max();
constexpr uint32_t KNone = 0xFFFFFFFF;

/** The least and most time and distance over the cheapest routes to a node. */
struct TSpan
    {
    uint64_t minTime = KUnreached;
    uint64_t maxTime = 0;
    uint64_t minDistance = KUnreached;
    uint64_t maxDistance = 0;
    };

/**
The cheapest routes from a route-point node over the router's nodes and arcs as the matrix left
them: an arc costs its from-node's cost and its own. A route may use restricted nodes (route-point
nodes among them) only before its first unrestricted node and after its last, so each node
stands three times, for the states before, among and after the unrestricted nodes. Every node
gets the span of time and distance over all its cheapest routes, so that ties between them do
not decide the comparison.
*/
class TBoostSpans
    {
    public:
    /** The graph of the router's nodes and arcs as they are now, made once for every source. */
    explicit TBoostSpans(const CTurnExpandedRouter& aRouter):
        nodes(*aRouter.nodes),
        count(nodes.size()),
        graph(3 * count),
        arrivals(3 * count)
        {
        // A node's turns are those of its list: a split hands the stretch's turns to its second half.
        for (uint32_t from = 0; from < count; from++)
            for (size_t i = 0; i < nodes[from].outArcs.size(); i++)
                {
                const CTurnArc& arc = aRouter.turnArcs[nodes[from].outArcs[i]];
                if (arc.cost == Router::KImpassable || nodes[from].cost == Router::KImpassable || nodes[arc.toNode].cost == Router::KImpassable)
                    continue;
                const bool restricted = nodes[arc.toNode].restricted;
                for (uint32_t state = 0; state < 3; state++)
                    {
                    if (state == 2 && !restricted)
                        continue;
                    const uint32_t next = state + ((state % 2 == 0) != restricted ? 1 : 0);
                    boost::add_edge(Vertex(from, state), Vertex(arc.toNode, next), uint64_t(nodes[from].cost) + arc.cost, graph);
                    arrivals[Vertex(arc.toNode, next)].push_back({ Vertex(from, state), &arc });
                    }
                }
        }

    std::vector<TSpan> From(uint32_t aSource) const;

    private:
    struct TArrival
        {
        size_t from;
        const CTurnArc* arc;
        };

    size_t Vertex(uint32_t aNode, uint32_t aState) const
        {
        return aState * count + aNode;
        }

    const std::vector<CRoadNode>& nodes;
    const size_t count;
    BoostGraph graph;
    std::vector<std::vector<TArrival>> arrivals;
    };

std::vector<TSpan> TBoostSpans::From(uint32_t aSource) const
    {
    auto vertex = [this](uint32_t aNode, uint32_t aState) { return Vertex(aNode, aState); };
    std::vector<uint64_t> cost(3 * count);
    const size_t source = vertex(aSource, nodes[aSource].restricted ? 0 : 1);
    boost::dijkstra_shortest_paths(graph, source, boost::distance_map(cost.data()).distance_inf(KUnreached).distance_zero(uint64_t(0)));

    std::vector<size_t> order;
    for (size_t v = 0; v < cost.size(); v++)
        if (cost[v] != KUnreached)
            order.push_back(v);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost[a] < cost[b]; });
    std::vector<TSpan> spans(3 * count);
    spans[source] = { nodes[aSource].time, nodes[aSource].time, nodes[aSource].length, nodes[aSource].length };
    // Twice over, for turns that cost nothing between nodes of equal cost.
    for (int pass = 0; pass < 2; pass++)
        for (const size_t v: order)
            for (const TArrival& arrival: arrivals[v])
                {
                const size_t u = arrival.from;
                const CRoadNode& node = nodes[v % count];
                if (cost[u] == KUnreached || spans[u].minTime == KUnreached || cost[u] + nodes[u % count].cost + arrival.arc->cost != cost[v])
                    continue;
                TSpan& span = spans[v];
                span.minTime = std::min(span.minTime, spans[u].minTime + arrival.arc->time + node.time);
                span.maxTime = std::max(span.maxTime, spans[u].maxTime + arrival.arc->time + node.time);
                span.minDistance = std::min(span.minDistance, spans[u].minDistance + node.length);
                span.maxDistance = std::max(span.maxDistance, spans[u].maxDistance + node.length);
                }
    // By node: the spans of the cheapest state.
    std::vector<TSpan> result(count);
    for (uint32_t n = 0; n < count; n++)
        {
        uint64_t best = KUnreached;
        for (uint32_t state = 0; state < 3; state++)
            best = std::min(best, cost[vertex(n, state)]);
        for (uint32_t state = 0; state < 3 && best != KUnreached; state++)
            if (cost[vertex(n, state)] == best)
                {
                const TSpan& span = spans[vertex(n, state)];
                TSpan& merged = result[n];
                merged.minTime = std::min(merged.minTime, span.minTime);
                merged.maxTime = std::max(merged.maxTime, span.maxTime);
                merged.minDistance = std::min(merged.minDistance, span.minDistance);
                merged.maxDistance = std::max(merged.maxDistance, span.maxDistance);
                }
        }
    return result;
    }

/** Computes the matrix and checks every cell against Boost; returns how many cells have a route. */
size_t ExpectMatrixAgrees(CTurnExpandedRouter& aRouter, const std::vector<Point>& aFrom, const std::vector<Point>& aTo)
    {
    const std::vector<uint32_t> matrix = aRouter.TimeAndDistanceMatrix(aFrom, aTo, LocationMatchParam(), nullptr);
    EXPECT_EQ(matrix.size(), 2 * aFrom.size() * aTo.size());
    EXPECT_EQ(aRouter.matrixOrigins.size(), aFrom.size());
    EXPECT_EQ(aRouter.matrixDestinations.size(), aTo.size());
    const TBoostSpans reference(aRouter);
    size_t routes = 0;
    for (size_t r = 0; r < aFrom.size(); r++)
        {
        const uint32_t s = aRouter.matrixOrigins[r];
        EXPECT_NE(s, KNone) << "every point on a road";
        if (s == KNone)
            continue;
        const std::vector<TSpan> spans = reference.From(s);
        for (size_t c = 0; c < aTo.size(); c++)
            {
            const uint32_t t = aRouter.matrixDestinations[c];
            if (t == KNone)
                continue;
            const uint32_t time = matrix[2 * (r * aTo.size() + c)];
            const uint32_t distance = matrix[2 * (r * aTo.size() + c) + 1];
            SCOPED_TRACE(testing::Message() << "cell " << r << ", " << c);
            if (s == t)
                {
                EXPECT_EQ(time, 0u);
                EXPECT_EQ(distance, 0u);
                continue;
                }
            const TSpan& span = spans[t];
            if (span.minTime == KUnreached)
                {
                EXPECT_EQ(time, KNone);
                EXPECT_EQ(distance, KNone);
                continue;
                }
            routes++;
            EXPECT_GE(time, span.minTime);
            EXPECT_LE(time, span.maxTime);
            EXPECT_GE(distance, span.minDistance);
            EXPECT_LE(distance, span.maxDistance);
            }
        }
    return routes;
    }

/** Points halfway along random roads of the router's graph that are not restricted. */
std::vector<Point> RandomRoadPoints(const CTurnExpandedRouter& aRouter, size_t aCount, uint32_t aSeed)
    {
    const std::vector<CRoadNode>& nodes = *aRouter.nodes;
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<size_t> pick(0, nodes.size() / 2 - 1);
    std::vector<Point> points;
    while (points.size() < aCount)
        {
        const size_t k = pick(random);
        const CRoadNode& a = nodes[2 * k];
        const CRoadNode& b = nodes[2 * k + 1];
        if (a.restricted || b.restricted || a.length < 20)
            continue;
        // Halfway along the stretch's first segment, on the road however it bends.
        const Contour contour = aRouter.NodeContour(uint32_t(2 * k), nullptr);
        points.emplace_back((contour.Point(0).x + contour.Point(1).x) / 2, (contour.Point(0).y + contour.Point(1).y) / 2);
        }
    return points;
    }

} // namespace

TEST(TurnExpandedMatrixThreads, RowsAndThreadsAsTheMatrixDividesThem)
    {
    using Rows = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(CTurnExpandedRouter::MatrixRows(10, 3), (Rows { { 0, 3 }, { 3, 6 }, { 6, 10 } }));
    EXPECT_EQ(CTurnExpandedRouter::MatrixRows(2, 3), (Rows { { 0, 0 }, { 0, 0 }, { 0, 2 } }));
    EXPECT_EQ(CTurnExpandedRouter::MatrixRows(7, 1), (Rows { { 0, 7 } }));
    struct Case { size_t values; unsigned hardware; uint32_t threads; };
    const Case cases[] = { { 0, 8, 1 }, { 9998, 8, 1 }, { 10000, 8, 2 }, { 35000, 8, 4 }, { 1000000, 8, 8 }, { 1000000, 0, 1 } };
    for (const Case& c: cases)
        EXPECT_EQ(CTurnExpandedRouter::MatrixThreadCount(c.values, c.hardware), c.threads) << c.values << " " << c.hardware;
    }

TEST(TurnExpandedMatrixThreads, CellsAreCheapestRoutesOnRandomGrids)
    {
    for (const uint32_t seed: { 4u, 5u })
        {
        SCOPED_TRACE(seed);
        const std::unique_ptr<CMemoryMapDataBase> grid = RandomGrid(16, seed);
        CTurnExpandedRouter router(nullptr, { grid.get() }, nullptr, false, nullptr);
        // 75 x 75 cells: two threads where the machine has them.
        const std::vector<Point> from = RandomRoadPoints(router, 75, seed);
        std::vector<Point> to = RandomRoadPoints(router, 74, seed + 100);
        to.push_back(from[3]);
        EXPECT_GT(ExpectMatrixAgrees(router, from, to), 75u * 75 / 2);
        // A small matrix on the calling thread.
        EXPECT_GT(ExpectMatrixAgrees(router, { from[0], from[1], to[5] }, { to[0], from[1], to[2], to[5] }), 0u);
        }
    }

TEST(TurnExpandedMatrixThreads, CellsAreCheapestRoutesInGothenburg)
    {
    const std::unique_ptr<CMemoryMapDataBase> map = OsmNetworkMemoryMap();
    CTurnExpandedRouter router(nullptr, { map.get() }, nullptr, false, nullptr);
    // Three origins and 1700 destinations, 5100 cells (400 destinations under the sanitizers), on
    // two threads where the machine has them.
    const unsigned destinations = SampleSize(1700, 400);
    const std::vector<Point> from = RandomRoadPoints(router, 3, 11);
    const std::vector<Point> to = RandomRoadPoints(router, destinations, 12);
    EXPECT_GT(ExpectMatrixAgrees(router, from, to), 3u * destinations / 2);
    EXPECT_GT(ExpectMatrixAgrees(router, RandomRoadPoints(router, 12, 13), RandomRoadPoints(router, 12, 14)), 12u * 12 / 2);
    }

TEST(TurnExpandedMatrixThreads, PointsOffTheRoadsAndEmptyLists)
    {
    const std::unique_ptr<CMemoryMapDataBase> grid = RandomGrid(6, 7);
    CTurnExpandedRouter router(nullptr, { grid.get() }, nullptr, false, nullptr);
    const std::vector<Point> on = RandomRoadPoints(router, 2, 8);
    EXPECT_TRUE(router.TimeAndDistanceMatrix({ }, on, LocationMatchParam(), nullptr).empty());
    EXPECT_TRUE(router.TimeAndDistanceMatrix(on, { }, LocationMatchParam(), nullptr).empty());
    const Point off(0, 0);
    const std::vector<uint32_t> matrix = router.TimeAndDistanceMatrix({ off, on[0] }, { on[0], off }, LocationMatchParam(), nullptr);
    EXPECT_EQ(matrix, (std::vector<uint32_t> { KNone, KNone, KNone, KNone, 0, 0, KNone, KNone }));
    }

TEST(TurnExpandedMatrixThreads, ProgressEndsWithTheWholeMatrix)
    {
    const std::unique_ptr<CMemoryMapDataBase> grid = RandomGrid(16, 9);
    CTurnExpandedRouter router(nullptr, { grid.get() }, nullptr, false, nullptr);
    const std::vector<Point> from = RandomRoadPoints(router, 75, 10);
    std::vector<std::pair<double, double>> reports;
    std::thread::id caller = std::this_thread::get_id();
    std::thread::id reporter;
    std::function<void(double, double)> progress = [&](double aFraction, double aLeft)
        {
        reporter = std::this_thread::get_id();
        reports.emplace_back(aFraction, aLeft);
        };
    router.TimeAndDistanceMatrix(from, from, LocationMatchParam(), &progress);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reporter, caller);
    EXPECT_EQ(reports.back().first, 1.0);
    EXPECT_EQ(reports.back().second, 0.0);
    if (reports.front().first == 0)
        EXPECT_EQ(reports.front().second, 75.0 * 75 / 8800);
    for (size_t i = 1; i < reports.size(); i++)
        EXPECT_GE(reports[i].first, reports[i - 1].first);
    }

// What a progress callback throws reaches the caller once every thread has ended, instead of
// ending the process.
TEST(TurnExpandedMatrixThreads, ACallbackThatThrowsReachesTheCaller)
    {
    const std::unique_ptr<CMemoryMapDataBase> grid = RandomGrid(16, 9);
    CTurnExpandedRouter router(nullptr, { grid.get() }, nullptr, false, nullptr);
    const std::vector<Point> from = RandomRoadPoints(router, 75, 10);
    std::function<void(double, double)> progress = [](double, double) { throw std::runtime_error("no more"); };
    EXPECT_THROW(router.TimeAndDistanceMatrix(from, from, LocationMatchParam(), &progress), std::runtime_error);
    // The router is as usable as before.
    EXPECT_EQ(router.TimeAndDistanceMatrix({ from[0] }, { from[0] }, LocationMatchParam(), nullptr), (std::vector<uint32_t> { 0, 0 }));
    }
