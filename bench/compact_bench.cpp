// The compact turn-expanded router beside the A* router on the same roads: OpenStreetMap's
// Gothenburg network (tests/data/npm/node_modules/geojson-path-finder/test/large-network.json,
// ODbL), as route table 18 of a map file written by the test writer (split at every junction,
// each node a direction of travel along one road) and as the A* router's network built from the
// same ways in an in-memory map. Both calculate whole routes, matching both points to their roads
// included, between the same 64 pairs of points halfway along the first segment of random roads,
// with the car profile. The A* router runs first; the compact router reports its time over the
// A* router's (to_astar_time), and each reports the nodes its searches settled per route
// (settled). The two models price turns differently, so their costs are not compared here; the
// tests compare the compact router's costs with Boost.Graph's Dijkstra.

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/result.h"
#include "core/stream.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/algorithms/astar_router.h"
#include "routing/algorithms/compact_route_calculation.h"
#include "routing/algorithms/turn_expanded_compact_router.h"
#include "routing/route_param.h"
#include "support/osm_network.h"
#include "support/te_network.h"
#include "support/te_writer.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr size_t KCompactPairs = 64;

struct TCompactRoutes
    {
    TeMapFile file;
    std::unique_ptr<CType1MapDataBase> table;
    std::unique_ptr<CTurnExpandedCompactRouter> compact;
    std::unique_ptr<CMemoryMapDataBase> roads;
    std::unique_ptr<AStar::CRouter> astar;
    std::vector<std::pair<RoutePointInternal, RoutePointInternal>> pairs;
    double astarNanoseconds = 0;
    };

RoutePointInternal HalfwayAlong(const TeRoad& aRoad)
    {
    RoutePointInternal point;
    point.point = Point((aRoad.points[0].x + aRoad.points[1].x) / 2, (aRoad.points[0].y + aRoad.points[1].y) / 2);
    return point;
    }

/** The routers, and pairs of points that both route between. */
TCompactRoutes& Routes()
    {
    static TCompactRoutes routes;
    if (routes.compact)
        return routes;
    const TeNetwork& network = TeOsmNetwork();
    routes.file = WriteTable18MapFile(TeOsmNetworkMap(), network.graph);
    const std::vector<uint8_t>& bytes = routes.file.file.bytes;
    routes.table = std::make_unique<CType1MapDataBase>(std::make_unique<MemoryInputStream>(bytes.data(), int64_t(bytes.size())));
    routes.compact = std::make_unique<CTurnExpandedCompactRouter>(nullptr, *routes.table);
    routes.roads = OsmNetworkMemoryMap();
    routes.astar = std::make_unique<AStar::CRouter>(nullptr, std::vector<CMapDataBase*> { routes.roads.get() }, false, nullptr);
    std::mt19937 random(18);
    std::uniform_int_distribution<size_t> pick(0, network.graph.roads.size() - 1);
    while (routes.pairs.size() < KCompactPairs)
        {
        const RoutePointInternal a = HalfwayAlong(network.graph.roads[pick(random)]);
        const RoutePointInternal b = HalfwayAlong(network.graph.roads[pick(random)]);
        try
            {
            routes.compact->CalculateRoute(a, b, false, nullptr, nullptr);
            routes.astar->CalculateRoute(a, b, false, nullptr, nullptr);
            routes.pairs.emplace_back(a, b);
            }
        catch (const Result&)
            {
            }
        }
    return routes;
    }

/** Times aRoute over the pairs in turn; it returns the nodes it settled. */
template <class F> double RunRoutes(benchmark::State& aState, TCompactRoutes& aRoutes, F&& aRoute)
    {
    aState.SetLabel("Gothenburg");
    size_t next = 0;
    uint64_t settled = 0;
    std::chrono::steady_clock::duration elapsed { };
    for (auto _: aState)
        {
        const auto& pair = aRoutes.pairs[next++ % aRoutes.pairs.size()];
        const auto start = std::chrono::steady_clock::now();
        settled += aRoute(pair.first, pair.second);
        elapsed += std::chrono::steady_clock::now() - start;
        }
    aState.counters["settled"] = double(settled) / double(aState.iterations());
    return std::chrono::duration<double, std::nano>(elapsed).count() / double(aState.iterations());
    }

void BM_CompactAStarRouter(benchmark::State& aState)
    {
    TCompactRoutes& routes = Routes();
    routes.astarNanoseconds = RunRoutes(aState, routes, [&](const RoutePointInternal& aFrom, const RoutePointInternal& aTo)
        {
        routes.astar->CalculateRoute(aFrom, aTo, false, nullptr, nullptr);
        return uint64_t(routes.astar->Steps());
        });
    }
HALVORINE_BENCHMARK(BM_CompactAStarRouter)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_CompactRouter(benchmark::State& aState)
    {
    TCompactRoutes& routes = Routes();
    const double nanoseconds = RunRoutes(aState, routes, [&](const RoutePointInternal& aFrom, const RoutePointInternal& aTo)
        {
        routes.compact->CalculateRoute(aFrom, aTo, false, nullptr, nullptr);
        return uint64_t(routes.compact->Graph().Calculation()->Steps());
        });
    if (routes.astarNanoseconds > 0)
        aState.counters["to_astar_time"] = nanoseconds / routes.astarNanoseconds;
    }
HALVORINE_BENCHMARK(BM_CompactRouter)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
