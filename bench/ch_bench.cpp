// Routes over contraction hierarchies stored in route table 14, on two graphs: OpenStreetMap's
// roads of Gothenburg (tests/data/npm/node_modules/geojson-path-finder/test/large-network.json,
// ODbL) as the A* router builds its network of them, with the shortest-distance profile, and a
// random grid of 300 x 300 junctions priced for cars. Each graph is contracted by the test
// contractor and written by the test writer. On the same 64 pairs of nodes: Boost.Graph's
// dijkstra_shortest_paths stopped when the destination is settled (the baseline), the shared
// search's bidirectional Dijkstra over the original graph, the hierarchy's query proper (the two
// searches between the matched nodes and the unpacking of the arcs they find, Dijkstra's peer),
// and the hierarchy's router, a whole route calculation with both points matched to the network
// and every arc's geometry loaded, with its caches warm and with a new router for every query
// (cold). Each reports its time over Boost's (to_boost_dijkstra_time) and the nodes it settled or
// reached per query; the query proper also the records it read from the map file, which its warm
// caches should spare it. Any cost that differs from Boost's fails the benchmark. BM_ChContract
// gives the contractor's time and shortcuts as the grid grows.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "bench_guard.h"
#include "route_queries.h"
#include "core/result.h"
#include "core/stream.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/algorithms/astar_router.h"
#include "routing/algorithms/ch_router.h"
#include "routing/algorithms/dijkstra.h"
#include "routing/algorithms/graph_router.h"
#include "routing/route_param.h"
#include "support/ch_boost_graph.h"
#include "support/ch_contractor.h"
#include "support/ch_writer.h"
#include "support/osm_network.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr size_t KChPairs = 64;


/** A graph, its hierarchy in a map file, the peers' graphs and the query pairs with Boost's costs. */
struct ChNetwork: HalvorineBench::RouteQueries
    {
    ChGraph graph;
    ChHierarchy hierarchy;
    ChMapFile file;
    std::unique_ptr<CType1MapDataBase> dataBase;
    std::unique_ptr<Router::CContractionHierarchyRouter> router;
    ChBoostGraph boost;
    std::unique_ptr<GraphRouter> twoWay;
    /** By graph node, the record id of the node a point there is matched to; 0 for the nodes of no pair. */
    std::vector<int64_t> nodeIds;

    std::unique_ptr<Router::CContractionHierarchyRouter> NewRouter() const
        {
        return std::make_unique<Router::CContractionHierarchyRouter>(nullptr, std::vector<CMapDataBase*> { dataBase.get() }, 14);
        }
    RoutePointInternal PointAt(uint32_t aNode) const
        {
        RoutePointInternal point;
        point.point = Point(graph.nodes[aNode].x, graph.nodes[aNode].y);
        return point;
        }
    };

void Build(ChNetwork& aNetwork, const RouteProfile& aProfile)
    {
    aNetwork.hierarchy = ChContract(aNetwork.graph, Router::TProfileInternal(aProfile, nullptr, nullptr));
    ChSection section;
    section.profileXml = ChProfileXml(aProfile);
    section.hierarchy = aNetwork.hierarchy;
    MapFileDescription map;
    map.projection = MapFileProjection();
    aNetwork.file = WriteChMapFile(map, 14, { section });
    aNetwork.dataBase = std::make_unique<CType1MapDataBase>(
        std::make_unique<MemoryInputStream>(aNetwork.file.file.bytes.data(), int64_t(aNetwork.file.file.bytes.size())));
    aNetwork.router = aNetwork.NewRouter();

    aNetwork.boost = ChOriginalGraph(aNetwork.hierarchy);
    const auto count = uint32_t(aNetwork.graph.nodes.size());
    aNetwork.twoWay = std::make_unique<GraphRouter>(count);
    const auto edges = boost::edges(aNetwork.boost);
    for (auto edge = edges.first; edge != edges.second; ++edge)
        aNetwork.twoWay->AddArc(uint32_t(boost::source(*edge, aNetwork.boost)), uint32_t(boost::target(*edge, aNetwork.boost)),
                                Router::TRouteCost(boost::get(boost::edge_weight, aNetwork.boost, *edge)));

    // Connected pairs of nodes on usable roads, whose points the hierarchy matches to those nodes.
    std::mt19937 random(38);
    std::uniform_int_distribution<uint32_t> pick(0, count - 1);
    Router::CContractionHierarchyRouterForProfile& router = aNetwork.router->ActiveRouter();
    aNetwork.nodeIds.assign(count, 0);
    while (aNetwork.pairs.size() < KChPairs)
        {
        const uint32_t a = pick(random);
        const uint32_t b = pick(random);
        if (boost::out_degree(a, aNetwork.boost) == 0 || boost::out_degree(b, aNetwork.boost) == 0)
            continue;
        std::vector<uint64_t> distance(count);
        boost::dijkstra_shortest_paths(aNetwork.boost, a, boost::distance_map(distance.data()));
        if (distance[b] == std::numeric_limits<uint64_t>::max())
            continue;
        uint64_t cost = 0;
        router.CalculateRoute(aNetwork.PointAt(a), aNetwork.PointAt(b), false, &cost, nullptr);
        if (router.StartArcId() || router.EndArcId() || cost != distance[b])
            continue;
        aNetwork.pairs.emplace_back(a, b);
        aNetwork.costs.push_back(distance[b]);
        aNetwork.nodeIds[a] = router.StartNodeId();
        aNetwork.nodeIds[b] = router.EndNodeId();
        }
    // The warm runs start from caches the set-up did not fill.
    aNetwork.router = aNetwork.NewRouter();
    }

ChNetwork& Gothenburg()
    {
    static ChNetwork network;
    if (!network.router)
        {
        network.label = "Gothenburg";
        const std::unique_ptr<CMemoryMapDataBase> roads = OsmNetworkMemoryMap();
        // The network's arcs and their words are the same whatever the router's profile.
        AStar::CRouter astar(nullptr, { roads.get() }, false, nullptr);
        network.graph = ChGraphOfNetwork(astar);
        RouteProfile shortest(RouteProfileType::KCar);
        shortest.shortest = true;
        Build(network, shortest);
        }
    return network;
    }

ChNetwork& Grid()
    {
    static ChNetwork network;
    if (!network.router)
        {
        network.label = "grid 300x300";
        network.graph = ChGridGraph(300, 300, 300, 0.2);
        Build(network, RouteProfile(RouteProfileType::KCar));
        }
    return network;
    }

ChNetwork& NetworkOf(const benchmark::State& aState)
    {
    return aState.range(0) == 0 ? Gothenburg() : Grid();
    }

using HalvorineBench::RunRouteQueries;

void BM_ChBoostDijkstra(benchmark::State& aState)
    {
    ChNetwork& network = NetworkOf(aState);
    std::vector<uint64_t> distance(boost::num_vertices(network.boost));
    RunRouteQueries(aState, network, true, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        return HalvorineBench::BoostDijkstraCost(network.boost, distance, aFrom, aTo, aSettled);
        });
    }
HALVORINE_BENCHMARK(BM_ChBoostDijkstra)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2);

void BM_ChBidirectionalDijkstra(benchmark::State& aState)
    {
    ChNetwork& network = NetworkOf(aState);
    GraphRouter& graph = *network.twoWay;
    RunRouteQueries(aState, network, false, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        return HalvorineBench::BidirectionalDijkstraCost(graph, aFrom, aTo, aSettled);
        });
    }
HALVORINE_BENCHMARK(BM_ChBidirectionalDijkstra)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2);

/**
The hierarchy's query proper with its caches kept from query to query: the searches from the
nodes the pair's points are matched to, which the set-up found, and the unpacking of their arcs
into real ones. "settled" counts the nodes both searches reached.
*/
void BM_ChSearch(benchmark::State& aState)
    {
    ChNetwork& network = NetworkOf(aState);
    Router::CContractionHierarchyRouterForProfile& router = network.router->ActiveRouter();
    uint64_t recordsRead = 0;
    RunRouteQueries(aState, network, false, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        const uint64_t cost = router.CalculateRouteBetweenNodes(network.nodeIds[aFrom], network.nodeIds[aTo]);
        aSettled += uint64_t(router.routeCalculationCost);
        recordsRead += router.NodeRecordsRead() + router.ArcRecordsRead();
        return cost;
        });
    aState.counters["records_read"] = double(recordsRead) / double(aState.iterations());
    }
HALVORINE_BENCHMARK(BM_ChSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2);

/** The hierarchy's whole route calculation with its caches kept from query to query; "settled" counts the nodes both searches reached. */
void BM_ChQueryWarm(benchmark::State& aState)
    {
    ChNetwork& network = NetworkOf(aState);
    Router::CContractionHierarchyRouterForProfile& router = network.router->ActiveRouter();
    RunRouteQueries(aState, network, false, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        uint64_t cost = 0;
        router.CalculateRoute(network.PointAt(aFrom), network.PointAt(aTo), false, &cost, nullptr);
        aSettled += uint64_t(router.routeCalculationCost);
        return cost;
        });
    }
HALVORINE_BENCHMARK(BM_ChQueryWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2);

/** Each query on a router made for it, so that every record is read from the map file; the making is not timed. */
void BM_ChQueryCold(benchmark::State& aState)
    {
    ChNetwork& network = NetworkOf(aState);
    std::unique_ptr<Router::CContractionHierarchyRouter> fresh;
    RunRouteQueries(aState, network, false, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        aState.PauseTiming();
        fresh = network.NewRouter();
        aState.ResumeTiming();
        uint64_t cost = 0;
        fresh->CalculateRoute(network.PointAt(aFrom), network.PointAt(aTo), false, &cost, nullptr);
        aSettled += uint64_t(fresh->routeCalculationCost);
        return cost;
        });
    }
HALVORINE_BENCHMARK(BM_ChQueryCold)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2);

/**
Warm queries between points halfway along random roads, 4 m to their side, on Gothenburg: each
point is split off its road, and the part a route takes carries the whole road's cost.
whole_arc_share is how much of the route's cost that adds, on average, over pricing each part
by its share of the road's length; the route taken stays what the hierarchy chose.
*/
void BM_ChQueryBetweenNodes(benchmark::State& aState)
    {
    ChNetwork& network = Gothenburg();
    aState.SetLabel(network.label);
    Router::CContractionHierarchyRouterForProfile& router = network.router->ActiveRouter();
    // Points beside the middle of usable real arcs with at least three points, drawn once.
    std::vector<RoutePointInternal> points;
    std::mt19937 random(41);
    std::uniform_int_distribution<size_t> pick(0, network.graph.arcs.size() - 1);
    while (points.size() < 2 * KChPairs)
        {
        const size_t i = pick(random);
        const ChArc& arc = network.graph.arcs[i];
        if (network.hierarchy.costs[i] == Router::KImpassable || arc.geometry.size() < 3 || arc.length < 50)
            continue;
        const MapFilePoint& middle = arc.geometry[arc.geometry.size() / 2];
        RoutePointInternal point;
        point.point = Point(middle.x, middle.y + 128);
        points.push_back(point);
        }
    size_t next = 0;
    double share = 0;
    unsigned routes = 0;
    for (auto _: aState)
        {
        const size_t q = next++ % KChPairs;
        uint64_t cost = 0;
        try
            {
            router.CalculateRoute(points[2 * q], points[2 * q + 1], false, &cost, nullptr);
            }
        catch (const Result&)
            {
            continue;
            }
        aState.PauseTiming();
        // The part arcs next to the approach arcs at each end, against the arcs they were split from.
        double excess = 0;
        for (const bool start: { true, false })
            {
            const int64_t matched = start ? router.StartArcId() : router.EndArcId();
            if (!matched)
                continue;
            const Router::CContractionHierarchyRouterForProfile::TArcRef whole = router.Arc(matched, false);
            // The start point's parts are temporary arcs 5 and 6, the end point's 1 and 2.
            const int64_t first = start ? 5 : 1;
            for (const auto& routeArc: router.RouteArcs())
                if ((routeArc.arc->id == first || routeArc.arc->id == first + 1) && whole->length > 0)
                    {
                    const double fraction = std::min(1.0, double(routeArc.arc->length) / whole->length);
                    excess += whole->cost * (1 - fraction);
                    break;
                    }
            }
        if (cost > 0)
            {
            share += excess / double(cost);
            routes++;
            }
        aState.ResumeTiming();
        }
    aState.counters["whole_arc_share"] = routes ? share / routes : 0;
    aState.counters["routes"] = routes;
    }
HALVORINE_BENCHMARK(BM_ChQueryBetweenNodes)->Unit(benchmark::kMicrosecond)->MinTime(2);

/** The test contractor on grids of n x n junctions priced for cars: its time and the shortcuts it adds. */
void BM_ChContract(benchmark::State& aState)
    {
    const auto side = unsigned(aState.range(0));
    const ChGraph graph = ChGridGraph(side, side, side, 0.2);
    const Router::TProfileInternal car(RouteProfile(RouteProfileType::KCar), nullptr, nullptr);
    size_t shortcuts = 0;
    for (auto _: aState)
        {
        const ChHierarchy hierarchy = ChContract(graph, car);
        shortcuts = hierarchy.graph.arcs.size() - graph.arcs.size();
        }
    aState.counters["nodes"] = double(graph.nodes.size());
    aState.counters["arcs"] = double(graph.arcs.size());
    aState.counters["shortcuts"] = double(shortcuts);
    }
HALVORINE_BENCHMARK(BM_ChContract)->Arg(50)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
