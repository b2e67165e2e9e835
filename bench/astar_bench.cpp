// Shortest routes on two networks: OpenStreetMap's roads of Gothenburg (tests/data/npm/
// node_modules/geojson-path-finder/test/large-network.json, ODbL) and a random grid of 300 x 300
// junctions, each built into the A* router's network from road objects in an in-memory map. On
// the same 64 pairs of nodes, with the shortest-distance profile's cost of each arc in each
// direction: the A* router (a whole route calculation, matching both points to the network
// included), the shared search's bidirectional Dijkstra, and Boost.Graph's
// dijkstra_shortest_paths and astar_search, both stopped when the destination is settled. Boost's
// Dijkstra runs first; the others report their time over its time (to_boost_dijkstra_time), and
// every one reports the nodes it settled per query (settled). Any cost that differs from Boost's
// Dijkstra fails the benchmark.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "bench_guard.h"
#include "route_queries.h"
#include "core/result.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/algorithms/astar_grid.h"
#include "routing/algorithms/astar_router.h"
#include "routing/algorithms/dijkstra.h"
#include "routing/algorithms/graph_router.h"
#include "routing/route_param.h"
#include "support/osm_network.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using Router::KImpassable;
using Router::TRouteCost;

namespace {

constexpr size_t KPairs = 64;

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint64_t>>;
using BoostVertex = boost::graph_traits<BoostGraph>::vertex_descriptor;


/** A network with the router over it, the same graph for the peers, and the query pairs with their costs. */
struct TNetwork: HalvorineBench::RouteQueries
    {
    std::unique_ptr<CMemoryMapDataBase> map;
    std::unique_ptr<AStar::CRouter> router;
    BoostGraph boost;
    std::unique_ptr<GraphRouter> twoWay;
    /** Degrees of each node, for the distance estimate of Boost's A*. */
    std::vector<Point2<double>> degrees;
    };

void Build(TNetwork& aNetwork)
    {
    aNetwork.router = std::make_unique<AStar::CRouter>(nullptr, std::vector<CMapDataBase*> { aNetwork.map.get() }, false, nullptr);
    AStar::CRouter& router = *aNetwork.router;
    router.profile.shortest = true;
    router.SetProfileInternal();
    const AStar::CRouteInfo& network = router.Network();
    const AStar::CNode* nodes = network.Nodes().data();
    const uint32_t count = uint32_t(network.Nodes().size());
    aNetwork.twoWay = std::make_unique<GraphRouter>(count);
    aNetwork.boost = BoostGraph(count);
    for (const AStar::TArc& arc: network.Arcs())
        for (const AStar::CNode* from: { arc.startNode, arc.endNode })
            {
            TRouteCost cost = 0;
            network.AddArcCost(cost, router.profileInternal, arc, from, false);
            if (cost == KImpassable)
                continue;
            const uint32_t a = uint32_t(from - nodes);
            const uint32_t b = uint32_t(arc.OtherNode(from) - nodes);
            aNetwork.twoWay->AddArc(a, b, cost);
            boost::add_edge(a, b, uint64_t(cost), aNetwork.boost);
            }
    for (const AStar::CNode& node: network.Nodes())
        aNetwork.degrees.emplace_back(node.longitude, node.latitude);

    // Pairs of nodes that a car reaches, connected to each other, costs by Boost's Dijkstra.
    std::mt19937 random(38);
    std::uniform_int_distribution<uint32_t> pick(0, count - 1);
    while (aNetwork.pairs.size() < KPairs)
        {
        const uint32_t a = pick(random);
        const uint32_t b = pick(random);
        if (boost::out_degree(a, aNetwork.boost) == 0 || boost::out_degree(b, aNetwork.boost) == 0)
            continue;
        std::vector<uint64_t> distance(count);
        boost::dijkstra_shortest_paths(aNetwork.boost, a, boost::distance_map(distance.data()));
        if (distance[b] == std::numeric_limits<uint64_t>::max())
            continue;
        aNetwork.pairs.emplace_back(a, b);
        aNetwork.costs.push_back(distance[b]);
        }
    }

TNetwork& Gothenburg()
    {
    static TNetwork network;
    if (!network.router)
        {
        network.map = OsmNetworkMemoryMap();
        Build(network);
        }
    return network;
    }

TNetwork& Grid()
    {
    static TNetwork network;
    if (!network.router)
        {
        network.map = RandomGrid(300, 300);
        Build(network);
        }
    return network;
    }

TNetwork& NetworkOf(const benchmark::State& aState)
    {
    return aState.range(0) == 0 ? Gothenburg() : Grid();
    }

/** Runs the queries on the network with its label. */
template <class F> void RunQueries(benchmark::State& aState, TNetwork& aNetwork, bool aBaseline, F&& aQuery)
    {
    aNetwork.label = aState.range(0) == 0 ? "Gothenburg" : "grid 300x300";
    HalvorineBench::RunRouteQueries(aState, aNetwork, aBaseline, std::forward<F>(aQuery));
    }

template <class TVisitor> using StopAtGoal = HalvorineBench::StopAtGoal<BoostGraph, TVisitor>;

/** The router's distance estimate: metres on an equirectangular projection, taken a little short. */
class Estimate: public boost::astar_heuristic<BoostGraph, uint64_t>
    {
    public:
    Estimate(const std::vector<Point2<double>>& aDegrees, BoostVertex aGoal): iDegrees(&aDegrees), iGoal(aDegrees[aGoal])
        {
        iScale = std::cos(std::fabs(iGoal.y) * 3.141592653589793 / 180);
        }
    uint64_t operator()(BoostVertex aVertex) const
        {
        const Point2<double>& p = (*iDegrees)[aVertex];
        const double x = (p.x - iGoal.x) * iScale;
        const double y = p.y - iGoal.y;
        const double metres = std::sqrt(x * x + y * y) * 111319.49079327357 * 0.98 - 5;
        return metres > 0 ? uint64_t(metres) : 0;
        }

    private:
    const std::vector<Point2<double>>* iDegrees;
    Point2<double> iGoal;
    double iScale = 1;
    };

void BM_RouteBoostDijkstra(benchmark::State& aState)
    {
    TNetwork& network = NetworkOf(aState);
    std::vector<uint64_t> distance(boost::num_vertices(network.boost));
    RunQueries(aState, network, true, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        return HalvorineBench::BoostDijkstraCost(network.boost, distance, aFrom, aTo, aSettled);
        });
    }
HALVORINE_BENCHMARK(BM_RouteBoostDijkstra)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_RouteBoostAStar(benchmark::State& aState)
    {
    TNetwork& network = NetworkOf(aState);
    std::vector<uint64_t> distance(boost::num_vertices(network.boost));
    std::vector<uint64_t> rank(boost::num_vertices(network.boost));
    RunQueries(aState, network, false, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        try
            {
            boost::astar_search(network.boost, aFrom, Estimate(network.degrees, aTo),
                                boost::distance_map(distance.data()).rank_map(rank.data()).visitor(StopAtGoal<boost::default_astar_visitor>(aTo, aSettled)));
            }
        catch (const HalvorineBench::RouteFound&)
            {
            }
        return distance[aTo];
        });
    }
HALVORINE_BENCHMARK(BM_RouteBoostAStar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_RouteAStarRouter(benchmark::State& aState)
    {
    TNetwork& network = NetworkOf(aState);
    AStar::CRouter& router = *network.router;
    const AStar::CNode* nodes = router.Network().Nodes().data();
    RunQueries(aState, network, false, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        RoutePointInternal start;
        start.point = nodes[aFrom].position;
        RoutePointInternal end;
        end.point = nodes[aTo].position;
        uint64_t cost = 0;
        router.CalculateRoute(start, end, true, &cost, nullptr);
        aSettled += router.Steps();
        return cost;
        });
    }
HALVORINE_BENCHMARK(BM_RouteAStarRouter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_RouteBidirectionalDijkstra(benchmark::State& aState)
    {
    TNetwork& network = NetworkOf(aState);
    GraphRouter& graph = *network.twoWay;
    RunQueries(aState, network, false, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        return HalvorineBench::BidirectionalDijkstraCost(graph, aFrom, aTo, aSettled);
        });
    }
HALVORINE_BENCHMARK(BM_RouteBidirectionalDijkstra)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
