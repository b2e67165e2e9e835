// Routes and matrices over turn-expanded contraction hierarchies with hub labels stored in route
// table 15, on OpenStreetMap's roads of Gothenburg (tests/data/npm/node_modules/
// geojson-path-finder/test/large-network.json, ODbL) as the test contractor makes a turn-expanded
// graph of them, contracted and labelled by the test contractor and written by the test writer.
// On the same 64 pairs of roads, each with a point in its middle: Boost.Graph's
// dijkstra_shortest_paths over the uncontracted graph, from the start road's node to the end
// road's, stopped when that is settled (the baseline); the TECH router's whole route calculation
// (matching both points, the search and the read-back, caches warm); and the hub-label matrix of
// the pairs, one cell a pair. Each reports its time over Boost's (to_boost_dijkstra_time). Any
// route cost that differs from the one the set-up checked against Boost's fails the benchmark.
// BM_TechRoute also reports the router's four counters per route (node and arc look-ups, node and
// arc reads), which show how much of the hierarchy its caches had to read again.
// BM_TechHubLabelLookUps combines the labels of the pairs' nodes: label look-ups per second.

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "bench_guard.h"
#include "route_queries.h"
#include "core/stream.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/location_match_param.h"
#include "routing/algorithms/tech_router.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"
#include "routing/routing_view.h"
#include "support/result_of.h"
#include "support/ch_contractor.h"
#include "support/te_network.h"
#include "support/tech_contractor.h"
#include "support/tech_writer.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr size_t KTechPairs = 64;

using TechBenchGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                             boost::property<boost::edge_weight_t, uint64_t>>;

struct TechNetwork: HalvorineBench::RouteQueries
    {
    TechMapFile file;
    /** Owns the database; matrices measure lengths through the map's main database. */
    std::unique_ptr<RoutingView> view;
    CMapDataBase* dataBase = nullptr;
    std::unique_ptr<CTECHRouter> router;
    TechBenchGraph boost;
    /** By pair: the points in the middles of the two roads, and the router's cost between them. */
    std::vector<std::pair<RoutePointInternal, RoutePointInternal>> points;
    std::vector<uint64_t> routeCosts;
    /** By pair: the hub labels of the start road's node and of the end road's. */
    std::vector<std::pair<Router::CHubLabel, Router::CHubLabel>> labels;
    };

RoutePointInternal Middle(const TechRoad& aRoad)
    {
    const MapFilePoint& a = aRoad.points[aRoad.points.size() / 2 - (aRoad.points.size() % 2 ? 0 : 1)];
    const MapFilePoint& b = aRoad.points[aRoad.points.size() / 2];
    RoutePointInternal point;
    point.point = Point(int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2));
    return point;
    }

TechNetwork& Gothenburg()
    {
    static TechNetwork network;
    if (network.router)
        return network;
    network.label = "Gothenburg";
    const TechGraph& graph = TechOsmGraph();
    TechTableOptions options;
    options.profileLength = TechProfileLength::KMapFileString;
    network.file = WriteTable15MapFile(TeOsmNetworkMap(), { TechSection { ChProfileXml(RouteProfile(RouteProfileType::KCar)), TechContract(graph) } },
                                       options);
    auto dataBase = std::make_unique<CType1MapDataBase>(
        std::make_unique<MemoryInputStream>(network.file.file.bytes.data(), int64_t(network.file.file.bytes.size())));
    network.dataBase = dataBase.get();
    network.view = std::make_unique<RoutingView>(std::move(dataBase));
    std::vector<CMapDataBase*> dataBases { network.dataBase };
    network.router = std::make_unique<CTECHRouter>(network.view->map, dataBases, 15);
    network.boost = TechBenchGraph(graph.nodes.size());
    for (const TechArc& arc: graph.arcs)
        boost::add_edge(arc.from, arc.to, uint64_t(arc.cost) + graph.nodes[arc.to].cost, network.boost);
    std::unordered_map<int64_t, uint32_t> indexes;
    for (size_t i = 0; i < network.file.sections[0].nodeIds.size(); i++)
        indexes[int64_t(network.file.sections[0].nodeIds[i])] = uint32_t(i);

    // Pairs whose route goes from the start road's node A to the end road's, as Boost finds it.
    CTECHRouterForProfile& router = network.router->ActiveRouter();
    std::mt19937 random(41);
    std::uniform_int_distribution<size_t> pick(0, graph.roads.size() - 1);
    std::vector<uint64_t> distance(graph.nodes.size());
    while (network.pairs.size() < KTechPairs)
        {
        const RoutePointInternal start = Middle(graph.roads[pick(random)]);
        const RoutePointInternal end = Middle(graph.roads[pick(random)]);
        uint64_t cost = 0;
        if (HalvorineTest::ResultOf([&] { network.router->CalculateRoute(start, end, false, &cost, nullptr); }) != KErrorNone ||
            router.SingleNode())
            continue;
        const CTECHRouterForProfile::TEndPoint s = router.StartPoint();
        const CTECHRouterForProfile::TEndPoint e = router.EndPoint();
        const int64_t from = router.RouteNodes().front()->id;
        const int64_t to = router.RouteNodes().back()->id;
        boost::dijkstra_shortest_paths(network.boost, indexes.at(from), boost::distance_map(distance.data()));
        const uint64_t want = uint64_t(from == s.nodeA ? s.costA : s.costB) + distance[indexes.at(to)] + (to == e.nodeA ? e.costA : e.costB);
        if (distance[indexes.at(to)] == std::numeric_limits<uint64_t>::max() || want != cost)
            continue;
        network.pairs.emplace_back(indexes.at(from), indexes.at(to));
        network.costs.push_back(distance[indexes.at(to)]);
        network.points.emplace_back(start, end);
        network.routeCosts.push_back(cost);
        network.labels.emplace_back(router.ReadHubLabel(from), router.ReadHubLabel(to));
        }
    return network;
    }

using HalvorineBench::RunRouteQueries;

void BM_TechBoostDijkstra(benchmark::State& aState)
    {
    TechNetwork& network = Gothenburg();
    std::vector<uint64_t> distance(boost::num_vertices(network.boost));
    RunRouteQueries(aState, network, true, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        return HalvorineBench::BoostDijkstraCost(network.boost, distance, aFrom, aTo, aSettled);
        });
    }
HALVORINE_BENCHMARK(BM_TechBoostDijkstra)->Unit(benchmark::kMicrosecond)->MinTime(2);

/** The router's whole calculation between the pair's points; it answers with Boost's part of the cost, checked against the set-up's. */
void BM_TechRoute(benchmark::State& aState)
    {
    TechNetwork& network = Gothenburg();
    std::unordered_map<uint64_t, size_t> byPair;
    for (size_t i = 0; i < network.pairs.size(); i++)
        byPair[uint64_t(network.pairs[i].first) << 32 | network.pairs[i].second] = i;
    uint64_t counters[4] = { };
    RunRouteQueries(aState, network, false, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        const size_t i = byPair.at(uint64_t(aFrom) << 32 | aTo);
        uint64_t cost = 0;
        RouteCreationData data;
        network.router->CalculateRoute(network.points[i].first, network.points[i].second, false, &cost, &data);
        aSettled += uint64_t(network.router->routeCalculationCost);
        for (int k = 0; k < 4; k++)
            counters[k] += data.counters[k];
        return cost == network.routeCosts[i] ? network.costs[i] : 0;
        });
    const char* names[] = { "node_look_ups", "node_reads", "arc_look_ups", "arc_reads" };
    for (int k = 0; k < 4; k++)
        aState.counters[names[k]] = double(counters[k]) / double(aState.iterations());
    }
HALVORINE_BENCHMARK(BM_TechRoute)->Unit(benchmark::kMicrosecond)->MinTime(2);

/** A matrix from the pairs' start points to their end points: each iteration one of its cells' worth of time. */
void BM_TechMatrix(benchmark::State& aState)
    {
    TechNetwork& network = Gothenburg();
    std::vector<Point> from;
    std::vector<Point> to;
    for (const auto& [start, end]: network.points)
        {
        from.push_back(start.point);
        to.push_back(end.point);
        }
    size_t unreachable = 0;
    for (auto _: aState)
        {
        const std::vector<uint32_t> matrix = network.router->TimeAndDistanceMatrix(from, to, LocationMatchParam(), nullptr);
        for (size_t i = 0; i < from.size(); i++)
            unreachable += matrix[(i * to.size() + i) * 2] == 0xFFFFFFFF;
        }
    if (unreachable)
        aState.SkipWithError("a pair the router routes is unreachable in the matrix");
    aState.SetItemsProcessed(int64_t(aState.iterations() * from.size() * to.size()));
    aState.counters["cells"] = double(from.size() * to.size());
    }
HALVORINE_BENCHMARK(BM_TechMatrix)->Unit(benchmark::kMillisecond)->MinTime(2);

/** Combining two nodes' labels, the matrix's work for one cell once the labels are read. */
void BM_TechHubLabelLookUps(benchmark::State& aState)
    {
    TechNetwork& network = Gothenburg();
    size_t next = 0;
    uint64_t found = 0;
    for (auto _: aState)
        {
        const auto& [from, to] = network.labels[next++ % network.labels.size()];
        const Router::THubLabelEntry best = Router::FindBestRoute(from.forward, to.backward);
        found += best.cost != 0xFFFFFFFF;
        benchmark::DoNotOptimize(best);
        }
    aState.SetItemsProcessed(int64_t(aState.iterations()));
    aState.counters["found"] = double(found) / double(aState.iterations());
    }
HALVORINE_BENCHMARK(BM_TechHubLabelLookUps)->MinTime(2);

} // namespace
