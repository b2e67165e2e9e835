// The TECH router's time-and-distance matrix from hub labels: its shape and special cells, the
// points that share a road, and every cell against Boost.Graph's Dijkstra over the uncontracted
// graph, whose cheapest paths give the times and distances the labels must give.
#include "routing/algorithms/tech_router.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <unordered_map>
#include <vector>

#include "routing/algorithms/tech_test_tables.h"
#include "routing/location_match_param.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr uint32_t KNone = 0xFFFFFFFF;
constexpr int32_t KRoad = 32000;

/** A ring of two one-way roads, 0 along the x axis and 1 back over a bend, each with one node along its points. */
TechGraph Ring()
    {
    TechGraph graph;
    graph.roads.push_back({ { { 0, 0 }, { KRoad, 0 } }, std::nullopt, 0 });
    graph.roads.push_back({ { { KRoad, 0 }, { KRoad, KRoad }, { 0, KRoad }, { 0, 0 } }, std::nullopt, 0 });
    graph.nodes.push_back({ 0, false, false, 0, 1000, 100, 1000 });
    graph.nodes.push_back({ 1, false, false, 0, 3000, 300, 3000 });
    graph.arcs = { { 0, 1, 0, 0 }, { 1, 0, 0, 0 } };
    return graph;
    }

/** The ring contracted by hand, road 0's node below road 1's, with the labels that gives. */
TechSection RingSection()
    {
    const TechGraph graph = Ring();
    TechHierarchy hierarchy;
    hierarchy.graph = graph;
    hierarchy.arcs = { { 0, 1, 0, false, 0, 0, 0, 0 }, { 1, 0, 0, false, 0, 0, 0, 0 } };
    hierarchy.rank = { 0, 1 };
    hierarchy.outgoing = { { 0 }, { } };
    hierarchy.incoming = { { 1 }, { } };
    // A forward entry counts the hub's node and not the labelled one, a backward entry the reverse.
    hierarchy.labels = { { { { 0, 0, 0, 0 }, { 1, 3000, 300, 3000 } }, { { 0, 0, 0, 0 }, { 1, 1000, 100, 1000 } } },
                         { { { 1, 0, 0, 0 } }, { { 1, 0, 0, 0 } } } };
    return TechSection { ChProfileXml(RouteProfile(RouteProfileType::KCar)), hierarchy };
    }

Point At(double aX, double aY)
    {
    return Point(int32_t(std::lround(aX)), int32_t(std::lround(aY)));
    }

} // namespace

TEST(TechMatrix, ShapeAndSpecialCells)
    {
    TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { RingSection() });
    auto router = tables.Router();
    CTECHRouterForProfile& active = router->ActiveRouter();
    LocationMatchParam match;
    const Point a = At(KRoad * 0.3, 0);
    const Point b = At(KRoad * 0.7, 0);
    const Point c = At(KRoad, KRoad * 0.5);
    const Point nowhere = At(-KRoad * 10, -KRoad * 10);
    EXPECT_TRUE(router->TimeAndDistanceMatrix({ }, { a, b }, match, nullptr).empty());
    EXPECT_TRUE(router->TimeAndDistanceMatrix({ a, b }, { }, match, nullptr).empty());

    const std::vector<uint32_t> m = router->TimeAndDistanceMatrix({ a, b, c }, { a, nowhere }, match, nullptr);
    ASSERT_EQ(m.size(), 12u);
    const auto cell = [&](size_t i, size_t j) { return std::make_pair(m[(i * 2 + j) * 2], m[(i * 2 + j) * 2 + 1]); };
    // The same point; a destination that matches no road.
    EXPECT_EQ(cell(0, 0), std::make_pair(0u, 0u));
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(cell(i, 1), std::make_pair(KNone, KNone)) << i;

    const CTECHRouterForProfile::THubLabelInfo ia = active.HubLabel(TechPoint(a.x, a.y));
    const CTECHRouterForProfile::THubLabelInfo ib = active.HubLabel(TechPoint(b.x, b.y));
    const CTECHRouterForProfile::THubLabelInfo ic = active.HubLabel(TechPoint(c.x, c.y));
    EXPECT_EQ(ia.node, ib.node);
    EXPECT_EQ(ia.connectorTime, 0u);
    // Different roads: the labels' best route and the connectors.
    EXPECT_EQ(cell(2, 0), std::make_pair(100 + ic.connectorTime, 1000 + ic.connectorDistance));

    // Ahead along the one road: the difference of the points' times and distances.
    const std::vector<uint32_t> ahead = router->TimeAndDistanceMatrix({ a }, { b }, match, nullptr);
    EXPECT_EQ(ahead, (std::vector<uint32_t> { ib.timeToPoint - ia.timeToPoint, ib.distanceToPoint - ia.distanceToPoint }));
    // Behind on a one-way road: round the ring, as the labels know it, not unreachable.
    const std::vector<uint32_t> behind = router->TimeAndDistanceMatrix({ b }, { a }, match, nullptr);
    EXPECT_EQ(behind, (std::vector<uint32_t> { 400, 4000 }));
    }

TEST(TechMatrix, WithoutHubLabelsEveryRouteIsUnknown)
    {
    TechTableOptions options;
    options.hubLabels = false;
    TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { RingSection() }, options);
    auto router = tables.Router();
    const std::vector<uint32_t> m = router->TimeAndDistanceMatrix({ At(KRoad * 0.3, 0) }, { At(KRoad * 0.7, 0), At(KRoad, KRoad * 0.5) },
                                                                   LocationMatchParam(), nullptr);
    EXPECT_EQ(m, std::vector<uint32_t>(4, KNone));
    }

namespace {

struct TechTimedEdge
    {
    uint64_t cost = 0;
    uint32_t time = 0;
    uint32_t distance = 0;
    };

using TechTimedGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property, TechTimedEdge>;

/**
The cost of Dijkstra's cheapest paths from one node to each (KTechNoRoute where none leads), and
the least and most time and distance among those paths: cheapest paths of equal cost may differ
in them, and the labels may take any.
*/
struct TechTimedCost
    {
    uint64_t cost = KTechNoRoute;
    uint64_t time[2] = { KTechNoRoute, 0 };
    uint64_t distance[2] = { KTechNoRoute, 0 };
    };

std::vector<TechTimedCost> TimedCosts(const TechTimedGraph& aGraph, uint32_t aFrom)
    {
    const size_t n = boost::num_vertices(aGraph);
    std::vector<uint64_t> distances(n);
    boost::dijkstra_shortest_paths(aGraph, aFrom,
                                   boost::weight_map(boost::get(&TechTimedEdge::cost, aGraph))
                                       .distance_map(distances.data())
                                       .distance_inf(KTechNoRoute));
    std::vector<size_t> order;
    for (size_t v = 0; v < n; v++)
        if (distances[v] != KTechNoRoute)
            order.push_back(v);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return distances[a] < distances[b]; });
    std::vector<TechTimedCost> result(n);
    result[aFrom] = { 0, { 0, 0 }, { 0, 0 } };
    // Costs are positive, so a node's cheapest predecessors come before it in cost order.
    for (const size_t u: order)
        {
        result[u].cost = distances[u];
        for (const auto& edge: boost::make_iterator_range(boost::out_edges(u, aGraph)))
            {
            const size_t w = boost::target(edge, aGraph);
            const TechTimedEdge& e = aGraph[edge];
            if (w == aFrom || distances[u] + e.cost != distances[w])
                continue;
            TechTimedCost& t = result[w];
            t.time[0] = std::min(t.time[0], result[u].time[0] + e.time);
            t.time[1] = std::max(t.time[1], result[u].time[1] + e.time);
            t.distance[0] = std::min(t.distance[0], result[u].distance[0] + e.distance);
            t.distance[1] = std::max(t.distance[1], result[u].distance[1] + e.distance);
            }
        }
    return result;
    }

/** A matrix between random points of aGraph gives, for points on different roads, the cheapest route's time and distance plus the connectors'. */
void ExpectMatrixAsDijkstra(TechTables& aTables, const TechGraph& aGraph, unsigned aPoints, unsigned aSeed)
    {
    TechTimedGraph graph(aGraph.nodes.size());
    for (const TechArc& arc: aGraph.arcs)
        {
        const TechNode& to = aGraph.nodes[arc.to];
        boost::add_edge(arc.from, arc.to, TechTimedEdge { uint64_t(arc.cost) + to.cost, arc.time + to.time, to.distance }, graph);
        }
    auto router = aTables.Router();
    CTECHRouterForProfile& active = router->ActiveRouter();
    const std::unordered_map<int64_t, uint32_t> indexes = aTables.NodeIndexes();
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<size_t> road(0, aGraph.roads.size() - 1);
    std::uniform_real_distribution<double> fraction(0.1, 0.9);
    std::vector<Point> points;
    std::vector<CTECHRouterForProfile::THubLabelInfo> infos;
    std::vector<std::pair<int64_t, int64_t>> nodes;
    for (unsigned i = 0; i < aPoints; i++)
        {
        const RoutePointInternal point = TechPointOnRoad(aGraph.roads[road(random)], fraction(random));
        points.push_back(point.point);
        infos.push_back(active.HubLabel(point));
        const CTECHRouterForProfile::TRoadMatch match = active.NearestNodes(point, true);
        nodes.emplace_back(match.nodeA, match.nodeB);
        }
    const std::vector<uint32_t> m = router->TimeAndDistanceMatrix(points, points, LocationMatchParam(), nullptr);
    unsigned reached = 0;
    for (size_t i = 0; i < aPoints; i++)
        {
        std::vector<std::vector<TechTimedCost>> from;
        for (const int64_t node: { nodes[i].first, nodes[i].second })
            from.push_back(node ? TimedCosts(graph, indexes.at(node)) : std::vector<TechTimedCost>());
        for (size_t j = 0; j < aPoints; j++)
            {
            if (infos[i].node == infos[j].node)
                continue;
            // The cheapest of the four ways between the two roads' nodes.
            const TechTimedCost* best = nullptr;
            for (size_t x = 0; x < 2; x++)
                for (const int64_t to: { nodes[j].first, nodes[j].second })
                    if (!from[x].empty() && to && from[x][indexes.at(to)].cost != KTechNoRoute &&
                        (!best || from[x][indexes.at(to)].cost < best->cost))
                        best = &from[x][indexes.at(to)];
            const uint32_t time = m[(i * aPoints + j) * 2];
            const uint32_t distance = m[(i * aPoints + j) * 2 + 1];
            if (!best)
                {
                EXPECT_EQ(time, KNone) << i << " to " << j;
                EXPECT_EQ(distance, KNone) << i << " to " << j;
                continue;
                }
            reached++;
            // Ties of cost between the ways may take any of them.
            uint64_t times[2] = { KTechNoRoute, 0 };
            uint64_t distances[2] = { KTechNoRoute, 0 };
            for (size_t x = 0; x < 2; x++)
                for (const int64_t to: { nodes[j].first, nodes[j].second })
                    if (!from[x].empty() && to && from[x][indexes.at(to)].cost == best->cost)
                        {
                        const TechTimedCost& c = from[x][indexes.at(to)];
                        times[0] = std::min(times[0], c.time[0]);
                        times[1] = std::max(times[1], c.time[1]);
                        distances[0] = std::min(distances[0], c.distance[0]);
                        distances[1] = std::max(distances[1], c.distance[1]);
                        }
            const uint64_t tc = infos[i].connectorTime + infos[j].connectorTime;
            const uint64_t dc = infos[i].connectorDistance + infos[j].connectorDistance;
            EXPECT_GE(time, times[0] + tc) << i << " to " << j;
            EXPECT_LE(time, times[1] + tc) << i << " to " << j;
            EXPECT_GE(distance, distances[0] + dc) << i << " to " << j;
            EXPECT_LE(distance, distances[1] + dc) << i << " to " << j;
            }
        }
    EXPECT_GT(reached, aPoints * aPoints / 2);
    }

} // namespace

TEST(TechMatrix, GridCellsAreDijkstrasRoutes)
    {
    const TechGraph grid = TechGridGraph(15, 11);
    TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { TechCarSection(grid) });
    ExpectMatrixAsDijkstra(tables, grid, 20, 12);
    }

TEST(TechMatrixFull, GothenburgCellsAreDijkstrasRoutes)
    {
    TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { TechCarSection(TechOsmGraph()) });
    ExpectMatrixAsDijkstra(tables, TechOsmGraph(), 24, 13);
    }
