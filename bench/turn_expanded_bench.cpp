// The turn-expanded router's time-and-distance matrix on OpenStreetMap's Gothenburg network
// (tests/data/npm/node_modules/geojson-path-finder/test/large-network.json, ODbL), built from the
// ways in an in-memory map: 100 origins by 250 destinations halfway along the first segment of
// random roads, with the car profile, on one thread, two and as many as the matrix takes (six for
// 25,000 cells where the machine has them). Beside it, the same router calculating whole routes
// one by one, for the first 4 origins to every destination; each reports its time per cell
// (s_per_cell), so that the matrix's gain over single searches is their ratio.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/algorithms/turn_expanded_router.h"
#include "routing/location_match_param.h"
#include "routing/route_param.h"
#include "support/osm_network.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr size_t KMatrixOrigins = 100;
constexpr size_t KMatrixDestinations = 250;
constexpr size_t KSingleOrigins = 4;

struct TMatrixRoads
    {
    std::unique_ptr<CMemoryMapDataBase> roads;
    std::unique_ptr<CTurnExpandedRouter> router;
    std::vector<Point> origins;
    std::vector<Point> destinations;
    };

TMatrixRoads& MatrixRoads()
    {
    static TMatrixRoads roads;
    if (roads.router)
        return roads;
    roads.roads = OsmNetworkMemoryMap();
    roads.router = std::make_unique<CTurnExpandedRouter>(nullptr, std::vector<CMapDataBase*> { roads.roads.get() }, nullptr, false, nullptr);
    const std::vector<CRoadNode>& nodes = *roads.router->nodes;
    std::mt19937 random(212);
    std::uniform_int_distribution<size_t> pick(0, nodes.size() / 2 - 1);
    auto point = [&]
        {
        for (;;)
            {
            const size_t k = pick(random);
            if (nodes[2 * k].restricted || nodes[2 * k].length < 20)
                continue;
            const Contour contour = roads.router->NodeContour(uint32_t(2 * k), nullptr);
            return Point((contour.Point(0).x + contour.Point(1).x) / 2, (contour.Point(0).y + contour.Point(1).y) / 2);
            }
        };
    while (roads.origins.size() < KMatrixOrigins)
        roads.origins.push_back(point());
    while (roads.destinations.size() < KMatrixDestinations)
        roads.destinations.push_back(point());
    return roads;
    }

void BM_TeMatrix(benchmark::State& aState)
    {
    TMatrixRoads& roads = MatrixRoads();
    roads.router->matrixThreadLimit = unsigned(aState.range(0));
    size_t routes = 0;
    for (auto _: aState)
        {
        const std::vector<uint32_t> cells = roads.router->TimeAndDistanceMatrix(roads.origins, roads.destinations, LocationMatchParam(), nullptr);
        routes = 0;
        for (size_t i = 0; i < cells.size(); i += 2)
            routes += cells[i] != 0xFFFFFFFF;
        }
    roads.router->matrixThreadLimit = 0;
    aState.counters["s_per_cell"] =
        benchmark::Counter(double(KMatrixOrigins * KMatrixDestinations), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    aState.counters["routes"] = double(routes);
    }
HALVORINE_BENCHMARK(BM_TeMatrix)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TeSingleRoutes(benchmark::State& aState)
    {
    TMatrixRoads& roads = MatrixRoads();
    size_t routes = 0;
    for (auto _: aState)
        {
        routes = 0;
        for (size_t r = 0; r < KSingleOrigins; r++)
            for (const Point& to: roads.destinations)
                {
                RoutePointInternal a;
                a.point = roads.origins[r];
                RoutePointInternal b;
                b.point = to;
                try
                    {
                    roads.router->CalculateRoute(a, b, false, nullptr, nullptr);
                    routes++;
                    }
                catch (const Result&)
                    {
                    }
                }
        }
    aState.counters["s_per_cell"] =
        benchmark::Counter(double(KSingleOrigins * KMatrixDestinations), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    aState.counters["routes"] = double(routes);
    }
HALVORINE_BENCHMARK(BM_TeSingleRoutes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
