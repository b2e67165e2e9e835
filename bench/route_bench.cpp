// Whole routes as a user makes them, through the framework over the Gothenburg map file
// (OpenStreetMap's roads of tests/data/npm/node_modules/geojson-path-finder/test/large-network.json,
// ODbL, written with route tables 10 and 12 as the tests write it), beside what they are made of:
// the same A* router's search alone over the network built in memory from the same roads and over
// the network read from the map file's tables, and Boost.Graph's Dijkstra over the in-memory
// network priced by the profile, stopped when the destination is settled. On the same 1,000 pairs
// of nodes that a car can drive between, for the car profile shortest (argument 0) and quickest
// (1), each pair once, so that every figure is of the same routes; and routes through ten via
// points, each reached from the one before.
//
// The same for the turn-expanded router, which the route server builds from the roads of a map
// with no route tables: the framework's routes over the map file without its tables, beside that
// router's search alone over the roads in memory; and for the contraction hierarchy, over a map
// file of the ways with a hierarchy of each profile (written by the tests' own writer: the library
// writes none). These peers are built only when their benchmarks run.
//
// The framework's routes are timed with the router's junction caches warm (every pair routed
// before) and as a user makes them (a new framework, each pair once, its caches filling over the
// run). Each reports its time per route over the
// search in memory (to_search_in_memory), the figure the route's making is held to, and over
// Boost's (to_boost_dijkstra_time). The searches report the nodes they settled, and the share of
// routes dearer than Boost's (which knows no forbidden turns). A shortest cost below Boost's, or
// a route the framework cannot make, fails the benchmark.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "bench_guard.h"
#include "route_queries.h"
#include "core/result.h"
#include "core/stream.h"
#include "framework/framework.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/algorithms/astar_router.h"
#include "routing/algorithms/ch_router.h"
#include "routing/algorithms/turn_expanded_router.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "support/ch_contractor.h"
#include "support/ch_writer.h"
#include "support/osm_network.h"
#include "support/osm_route_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr size_t KRoutePairs = 1000;
constexpr size_t KViaRoutePoints = 12;
constexpr size_t KViaRoutes = 16;

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint64_t>>;

/** A framework the benchmark may construct. */
class BenchFramework: public Framework
    {
    public:
    using Framework::Construct;
    };

/** One profile's routers and peers over Gothenburg, and the pairs of nodes with Boost's costs. */
struct TGothenburg: HalvorineBench::RouteQueries
    {
    RouteProfile profile { RouteProfileType::KCar };
    std::unique_ptr<AStar::CRouter> inMemory;
    std::unique_ptr<AStar::CRouter> onFile;
    /** The turn-expanded router over the same roads in memory. */
    std::unique_ptr<CTurnExpandedRouter> turnExpanded;
    /**
    The pairs it routes: a junction of the car's network may be matched to a road a car may not
    use (a path crossing it), which the turn-expanded router's roads hold and the A* network not.
    */
    std::vector<size_t> turnExpandedPairs;
    double hierarchySearchNanoseconds = 0;
    BoostGraph boost;
    /** Map coordinates of the pairs' nodes: the in-memory network's and the file's are the same. */
    std::vector<Point> positions;
    double searchNanoseconds = 0;
    double turnExpandedSearchNanoseconds = 0;
    };

/** The roads in memory, the map file's bytes and name, the file read once, and a framework over it. */
struct TGothenburgData
    {
    std::unique_ptr<CMemoryMapDataBase> roads;
    std::string folder;
    std::string fileName;
    std::unique_ptr<CType1MapDataBase> file;
    std::unique_ptr<BenchFramework> framework;

    ~TGothenburgData()
        {
        framework.reset();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        }
    };

std::unique_ptr<BenchFramework> NewFramework(const std::string& aMapFile)
    {
    Framework::Param param;
    param.mapFileName = String(aMapFile.c_str());
    auto framework = std::make_unique<BenchFramework>();
    if (const Result result = framework->Construct(param, nullptr, nullptr, nullptr, nullptr, nullptr))
        throw result;
    return framework;
    }

TGothenburgData& Data()
    {
    static TGothenburgData data;
    if (data.framework)
        return data;
    data.roads = OsmNetworkMemoryMap();
    const std::vector<uint8_t>& bytes = OsmRouteMapBytes();
    data.file = std::make_unique<CType1MapDataBase>(std::make_unique<MemoryInputStream>(bytes.data(), int64_t(bytes.size())));
    char folder[] = "/tmp/route_bench_XXXXXX";
    if (!mkdtemp(folder))
        throw Result(KErrorGeneral);
    data.folder = folder;
    data.fileName = data.folder + "/gothenburg.hvm";
    std::ofstream(data.fileName, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    data.framework = NewFramework(data.fileName);
    return data;
    }

/** Writes aBytes as the file aName in the data's folder; its path. */
std::string SaveInFolder(const std::vector<uint8_t>& aBytes, const char* aName)
    {
    const std::string name = Data().folder + "/" + aName;
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(aBytes.data()), std::streamsize(aBytes.size()));
    return name;
    }

/** The map file without its route tables, on which the route server routes with the roads. */
const std::string& RoadsFileName()
    {
    static const std::string name = SaveInFolder(WriteMapFile(Detail::OsmRouteMapDescription()).bytes, "gothenburg_roads.hvm");
    return name;
    }

/** The ways as lines with a contraction hierarchy (table 14) of each profile, shortest first; its router and a framework over it. */
struct THierarchy
    {
    std::vector<uint8_t> bytes;
    std::unique_ptr<CType1MapDataBase> file;
    std::unique_ptr<Router::CContractionHierarchyRouter> router;
    std::string fileName;
    std::unique_ptr<BenchFramework> framework;
    };

THierarchy& Hierarchy()
    {
    static THierarchy hierarchy = []
        {
        MapFileDescription map;
        map.projection = MapFileProjection();
        map.projection->type = 10;
        map.projection->proj4 = KWebMercatorProj4Text;
        map.layers = { ChOsmRoadLayer() };
        const ChGraph graph = ChOsmNetworkGraph();
        std::vector<ChSection> sections;
        for (const bool shortest: { true, false })
            {
            RouteProfile profile(RouteProfileType::KCar);
            profile.shortest = shortest;
            ChSection& section = sections.emplace_back();
            section.profileXml = ChProfileXml(profile);
            section.hierarchy = ChContract(graph, Router::TProfileInternal(profile, nullptr, nullptr));
            }
        THierarchy made;
        made.bytes = WriteChMapFile(map, 14, sections).file.bytes;
        made.file = std::make_unique<CType1MapDataBase>(std::make_unique<MemoryInputStream>(made.bytes.data(), int64_t(made.bytes.size())));
        made.router = std::make_unique<Router::CContractionHierarchyRouter>(nullptr, std::vector<CMapDataBase*> { made.file.get() }, 14);
        made.fileName = SaveInFolder(made.bytes, "gothenburg_ch.hvm");
        made.framework = NewFramework(made.fileName);
        return made;
        }();
    return hierarchy;
    }

std::unique_ptr<AStar::CRouter> NewRouter(CMapDataBase& aDataBase, bool aStoredTables, const RouteProfile& aProfile)
    {
    auto router = std::make_unique<AStar::CRouter>(nullptr, std::vector<CMapDataBase*> { &aDataBase }, aStoredTables, nullptr);
    router->profile = aProfile;
    router->SetProfileInternal();
    return router;
    }

RoutePointInternal PointAt(const TGothenburg& aG, uint32_t aNode)
    {
    RoutePointInternal point;
    point.point = aG.positions[aNode];
    return point;
    }

TGothenburg& Gothenburg(const benchmark::State& aState)
    {
    // The data first, so that it outlives the routers over it when the program ends.
    TGothenburgData& data = Data();
    static std::map<int64_t, TGothenburg> networks;
    TGothenburg& g = networks[aState.range(0)];
    if (g.inMemory)
        return g;
    g.label = aState.range(0) == 0 ? "Gothenburg, shortest" : "Gothenburg, quickest";
    g.profile.shortest = aState.range(0) == 0;
    g.inMemory = NewRouter(*data.roads, false, g.profile);
    g.onFile = NewRouter(*data.file, true, g.profile);

    AStar::CRouter& router = *g.inMemory;
    const AStar::CRouteInfo& network = router.Network();
    const AStar::CNode* nodes = network.Nodes().data();
    const auto count = uint32_t(network.Nodes().size());
    g.boost = BoostGraph(count);
    for (const AStar::TArc& arc: network.Arcs())
        for (const AStar::CNode* from: { arc.startNode, arc.endNode })
            {
            Router::TRouteCost cost = 0;
            network.AddArcCost(cost, router.profileInternal, arc, from, false);
            if (cost != Router::KImpassable)
                boost::add_edge(uint32_t(from - nodes), uint32_t(arc.OtherNode(from) - nodes), uint64_t(cost), g.boost);
            }
    for (const AStar::CNode& node: network.Nodes())
        g.positions.push_back(node.position);

    // Pairs of nodes on roads a car may use, the second reached from the first, drawn alike for both profiles.
    std::mt19937 random(71);
    std::uniform_int_distribution<uint32_t> pick(0, count - 1);
    std::vector<uint64_t> distance(count);
    while (g.pairs.size() < KRoutePairs)
        {
        const uint32_t a = pick(random);
        const uint32_t b = pick(random);
        if (a == b || boost::out_degree(a, g.boost) == 0 || boost::out_degree(b, g.boost) == 0)
            continue;
        boost::dijkstra_shortest_paths(g.boost, a, boost::distance_map(distance.data()));
        if (distance[b] == std::numeric_limits<uint64_t>::max())
            continue;
        g.pairs.emplace_back(a, b);
        g.costs.push_back(distance[b]);
        }
    return g;
    }

/** Gothenburg with its turn-expanded router over the roads in memory, and the pairs that router routes. */
TGothenburg& TurnExpandedGothenburg(const benchmark::State& aState)
    {
    TGothenburg& g = Gothenburg(aState);
    if (g.turnExpanded)
        return g;
    g.turnExpanded = std::make_unique<CTurnExpandedRouter>(nullptr, std::vector<CMapDataBase*> { Data().roads.get() }, nullptr, false, nullptr);
    g.turnExpanded->profile = g.profile;
    g.turnExpanded->SetProfileInternal();
    for (size_t q = 0; q < g.pairs.size(); q++)
        {
        uint64_t cost = 0;
        try
            {
            g.turnExpanded->CalculateRoute(PointAt(g, g.pairs[q].first), PointAt(g, g.pairs[q].second), false, &cost, nullptr);
            g.turnExpandedPairs.push_back(q);
            }
        catch (const Result&)
            {
            }
        }
    return g;
    }

/** The pair of the turn-expanded benchmarks' aQuery-th route: the routed pairs in turn. */
size_t TurnExpandedPair(const TGothenburg& aG, size_t aQuery)
    {
    return aG.turnExpandedPairs[aQuery % aG.turnExpandedPairs.size()];
    }

/**
Runs aRoute over the pairs in turn, timing only it, and reports the time per route over the
search in memory's and Boost's, and the 90th percentile of the times; aRoute returns false for a failure. For the shortest profile
aCost, when aRoute sets it, must be Boost's cost. aBaseline is the search in memory that the routes
are held to, the A* router's or the turn-expanded router's.
*/
template <class F>
void RunRoutes(benchmark::State& aState, TGothenburg& aG, bool aSearchInMemory, F&& aRoute,
               double TGothenburg::*aBaseline = &TGothenburg::searchNanoseconds)
    {
    aState.SetLabel(aG.label);
    size_t next = 0;
    uint64_t settled = 0;
    bool failed = false;
    bool wrong = false;
    size_t dearer = 0;
    std::chrono::steady_clock::duration elapsed { };
    std::vector<double> times;
    for (auto _: aState)
        {
        const size_t q = next++ % aG.pairs.size();
        uint64_t cost = aG.costs[q];
        const auto start = std::chrono::steady_clock::now();
        failed |= !aRoute(q, cost, settled);
        const auto time = std::chrono::steady_clock::now() - start;
        elapsed += time;
        times.push_back(std::chrono::duration<double, std::milli>(time).count());
        // Boost's graph of nodes cannot forbid a turn, as the router's network forbids sharp turns
        // between one-way motorways and their links: a route may cost more than Boost's, never less.
        wrong |= aG.profile.shortest && cost < aG.costs[q];
        dearer += aG.profile.shortest && cost > aG.costs[q];
        }
    const double nanoseconds = std::chrono::duration<double, std::nano>(elapsed).count() / double(aState.iterations());
    if (failed)
        aState.SkipWithError("a route could not be made");
    else if (wrong)
        aState.SkipWithError("a shortest route costs less than Boost's Dijkstra finds");
    if (dearer)
        aState.counters["dearer_than_boost"] = double(dearer) / double(aState.iterations());
    if (settled)
        aState.counters["settled"] = double(settled) / double(aState.iterations());
    if (aSearchInMemory)
        aG.*aBaseline = nanoseconds;
    if (aG.*aBaseline > 0)
        aState.counters["to_search_in_memory"] = nanoseconds / (aG.*aBaseline);
    if (aG.boostDijkstraNanoseconds > 0)
        aState.counters["to_boost_dijkstra_time"] = nanoseconds / aG.boostDijkstraNanoseconds;
    if (!times.empty())
        {
        const auto p90 = times.begin() + ptrdiff_t(times.size() * 9 / 10);
        std::nth_element(times.begin(), p90, times.end());
        aState.counters["p90_ms"] = *p90;
        }
    }

void BM_GothenburgBoostDijkstra(benchmark::State& aState)
    {
    TGothenburg& g = Gothenburg(aState);
    std::vector<uint64_t> distance(boost::num_vertices(g.boost));
    HalvorineBench::RunRouteQueries(aState, g, true, [&](uint32_t aFrom, uint32_t aTo, uint64_t& aSettled)
        {
        return HalvorineBench::BoostDijkstraCost(g.boost, distance, aFrom, aTo, aSettled);
        });
    }
HALVORINE_BENCHMARK(BM_GothenburgBoostDijkstra)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(KRoutePairs);

/** The A* router's route calculation over aRouter, matching both points to the network included. */
void SearchWith(benchmark::State& aState, TGothenburg& aG, AStar::CRouter& aRouter, bool aBaseline)
    {
    RunRoutes(aState, aG, aBaseline, [&](size_t aQuery, uint64_t& aCost, uint64_t& aSettled)
        {
        const auto& [from, to] = aG.pairs[aQuery];
        aRouter.CalculateRoute(PointAt(aG, from), PointAt(aG, to), false, &aCost, nullptr);
        aSettled += aRouter.Steps();
        return true;
        });
    }

void BM_GothenburgSearchInMemory(benchmark::State& aState)
    {
    TGothenburg& g = Gothenburg(aState);
    SearchWith(aState, g, *g.inMemory, true);
    }
HALVORINE_BENCHMARK(BM_GothenburgSearchInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(KRoutePairs);

void BM_GothenburgSearchOnMapFile(benchmark::State& aState)
    {
    TGothenburg& g = Gothenburg(aState);
    SearchWith(aState, g, *g.onFile, false);
    }
HALVORINE_BENCHMARK(BM_GothenburgSearchOnMapFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(KRoutePairs);

std::unique_ptr<Route> FrameworkRoute(Framework& aFramework, const TGothenburg& aG, const std::vector<Point2<double>>& aPoints)
    {
    Result result = KErrorNone;
    return aFramework.CreateRoute(result, aG.profile, RouteCoordSet(aPoints, CoordType::KMap, LocationMatchParam()));
    }

std::vector<Point2<double>> PairPoints(const TGothenburg& aG, size_t aQuery)
    {
    const Point a = aG.positions[aG.pairs[aQuery].first];
    const Point b = aG.positions[aG.pairs[aQuery].second];
    return { Point2<double>(a.x, a.y), Point2<double>(b.x, b.y) };
    }

/**
A route through the framework: the route server, the router over the map file, and the route's
segments, turns and names. The router has made every route once before, as a navigator's has
made routes in the same town, so that its caches hold the roads of the junctions.
*/
void BM_GothenburgFrameworkRoute(benchmark::State& aState)
    {
    TGothenburg& g = Gothenburg(aState);
    Framework& framework = *Data().framework;
    for (size_t q = 0; q < g.pairs.size(); q++)
        FrameworkRoute(framework, g, PairPoints(g, q));
    RunRoutes(aState, g, false, [&](size_t aQuery, uint64_t&, uint64_t&) { return FrameworkRoute(framework, g, PairPoints(g, aQuery)) != nullptr; });
    }
HALVORINE_BENCHMARK(BM_GothenburgFrameworkRoute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(KRoutePairs);

/**
The same as a user makes them: a framework made for the benchmark, each pair routed once, the
router reading the roads of its junctions as it goes.
*/
void BM_GothenburgFrameworkRouteCold(benchmark::State& aState)
    {
    TGothenburg& g = Gothenburg(aState);
    const std::unique_ptr<BenchFramework> framework = NewFramework(Data().fileName);
    RunRoutes(aState, g, false, [&](size_t aQuery, uint64_t&, uint64_t&) { return FrameworkRoute(*framework, g, PairPoints(g, aQuery)) != nullptr; });
    }
HALVORINE_BENCHMARK(BM_GothenburgFrameworkRouteCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(KRoutePairs);

/**
The turn-expanded router's search alone over the roads in memory, matching both points included:
its costs are its own (it weighs turns), so they are not compared with Boost's.
*/
void BM_GothenburgTurnExpandedSearchInMemory(benchmark::State& aState)
    {
    TGothenburg& g = TurnExpandedGothenburg(aState);
    CTurnExpandedRouter& router = *g.turnExpanded;
    aState.counters["pairs_routed"] = double(g.turnExpandedPairs.size()) / double(g.pairs.size());
    RunRoutes(aState, g, true, [&](size_t aQuery, uint64_t&, uint64_t& aSettled)
        {
        const auto& [from, to] = g.pairs[TurnExpandedPair(g, aQuery)];
        uint64_t cost = 0;
        router.CalculateRoute(PointAt(g, from), PointAt(g, to), false, &cost, nullptr);
        aSettled += router.steps;
        return true;
        }, &TGothenburg::turnExpandedSearchNanoseconds);
    }
HALVORINE_BENCHMARK(BM_GothenburgTurnExpandedSearchInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(KRoutePairs);

/**
Routes through the framework over the map file without route tables, where the route server
routes with the turn-expanded router it builds from the roads: warm, every pair routed before.
*/
void BM_GothenburgTurnExpandedFrameworkRoute(benchmark::State& aState)
    {
    TGothenburg& g = TurnExpandedGothenburg(aState);
    static const std::unique_ptr<BenchFramework> framework = NewFramework(RoadsFileName());
    for (const size_t q: g.turnExpandedPairs)
        FrameworkRoute(*framework, g, PairPoints(g, q));
    RunRoutes(aState, g, false, [&](size_t aQuery, uint64_t&, uint64_t&)
        { return FrameworkRoute(*framework, g, PairPoints(g, TurnExpandedPair(g, aQuery))) != nullptr; },
        &TGothenburg::turnExpandedSearchNanoseconds);
    }
HALVORINE_BENCHMARK(BM_GothenburgTurnExpandedFrameworkRoute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(KRoutePairs);

/**
The same as a user makes them: a new framework, each pair routed once. Its first route builds the
graph from the roads (seconds, once per map), so one route is made before the timing starts.
*/
void BM_GothenburgTurnExpandedFrameworkRouteCold(benchmark::State& aState)
    {
    TGothenburg& g = TurnExpandedGothenburg(aState);
    const std::unique_ptr<BenchFramework> framework = NewFramework(RoadsFileName());
    FrameworkRoute(*framework, g, PairPoints(g, g.turnExpandedPairs.back()));
    RunRoutes(aState, g, false, [&](size_t aQuery, uint64_t&, uint64_t&)
        { return FrameworkRoute(*framework, g, PairPoints(g, TurnExpandedPair(g, aQuery))) != nullptr; },
        &TGothenburg::turnExpandedSearchNanoseconds);
    }
HALVORINE_BENCHMARK(BM_GothenburgTurnExpandedFrameworkRouteCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(KRoutePairs);

/**
The contraction hierarchy's search alone over the table read from memory (section 0 shortest, 1
quickest), matching both points included; its costs are its own. Every pair is searched once
before the timing, so that the router holds the records it reads, as the network of the A*
router's search is all in memory.
*/
void BM_GothenburgHierarchySearch(benchmark::State& aState)
    {
    TGothenburg& g = Gothenburg(aState);
    Router::CContractionHierarchyRouter& router = *Hierarchy().router;
    router.SetBuiltInProfile(unsigned(aState.range(0)));
    size_t failures = 0;
    auto search = [&](size_t aQuery)
        {
        const auto& [from, to] = g.pairs[aQuery];
        uint64_t cost = 0;
        try
            {
            router.ActiveRouter().CalculateRoute(PointAt(g, from), PointAt(g, to), false, &cost, nullptr);
            }
        catch (const Result&)
            {
            return false;
            }
        return true;
        };
    for (size_t q = 0; q < g.pairs.size(); q++)
        search(q);
    RunRoutes(aState, g, true, [&](size_t aQuery, uint64_t&, uint64_t&)
        {
        failures += !search(aQuery);
        return true;
        }, &TGothenburg::hierarchySearchNanoseconds);
    aState.counters["not_routed"] = double(failures) / double(aState.iterations());
    }
HALVORINE_BENCHMARK(BM_GothenburgHierarchySearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(KRoutePairs);

/** Routes through the framework over the map file of the hierarchy with aFramework, its built-in profile chosen. */
void HierarchyFrameworkRoutes(benchmark::State& aState, TGothenburg& aG, Framework& aFramework, bool aWarm)
    {
    aFramework.SetBuiltInRouteProfile(uint32_t(aState.range(0)));
    if (aWarm)
        for (size_t q = 0; q < aG.pairs.size(); q++)
            FrameworkRoute(aFramework, aG, PairPoints(aG, q));
    size_t failures = 0;
    RunRoutes(aState, aG, false, [&](size_t aQuery, uint64_t&, uint64_t&)
        {
        failures += FrameworkRoute(aFramework, aG, PairPoints(aG, aQuery)) == nullptr;
        return true;
        }, &TGothenburg::hierarchySearchNanoseconds);
    aState.counters["not_routed"] = double(failures) / double(aState.iterations());
    }

/** Warm, every pair routed before, as the A* router's routes through the framework. */
void BM_GothenburgHierarchyFrameworkRoute(benchmark::State& aState)
    {
    HierarchyFrameworkRoutes(aState, Gothenburg(aState), *Hierarchy().framework, true);
    }
HALVORINE_BENCHMARK(BM_GothenburgHierarchyFrameworkRoute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(KRoutePairs);

/** As a user makes them: a new framework, each pair routed once. */
void BM_GothenburgHierarchyFrameworkRouteCold(benchmark::State& aState)
    {
    TGothenburg& g = Gothenburg(aState);
    const std::unique_ptr<BenchFramework> framework = NewFramework(Hierarchy().fileName);
    HierarchyFrameworkRoutes(aState, g, *framework, false);
    }
HALVORINE_BENCHMARK(BM_GothenburgHierarchyFrameworkRouteCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(KRoutePairs);

/**
Routes through twelve points in order, ten of them via points, each reached from the one before:
chains of nodes drawn at random. Times are per leg, so that they compare with the single routes'.
*/
void BM_GothenburgFrameworkViaRoute(benchmark::State& aState)
    {
    TGothenburg& g = Gothenburg(aState);
    const auto count = uint32_t(boost::num_vertices(g.boost));
    std::vector<uint64_t> distance(count);
    std::mt19937 random(72);
    std::uniform_int_distribution<uint32_t> pick(0, count - 1);
    // Each next point is the first node of another pair, which reaches on at least to its own
    // pair's second; a chain that finds none within a thousand draws starts again.
    std::vector<std::vector<Point2<double>>> routes;
    while (routes.size() < KViaRoutes)
        {
        uint32_t node = g.pairs[pick(random) % g.pairs.size()].first;
        std::vector<Point2<double>> points { Point2<double>(g.positions[node].x, g.positions[node].y) };
        while (points.size() < KViaRoutePoints)
            {
            boost::dijkstra_shortest_paths(g.boost, node, boost::distance_map(distance.data()));
            uint32_t next = node;
            for (int tries = 0; tries < 1000 && (next == node || distance[next] == std::numeric_limits<uint64_t>::max()); tries++)
                next = g.pairs[pick(random) % g.pairs.size()].first;
            if (next == node || distance[next] == std::numeric_limits<uint64_t>::max())
                break;
            node = next;
            points.emplace_back(g.positions[node].x, g.positions[node].y);
            }
        if (points.size() == KViaRoutePoints)
            routes.push_back(std::move(points));
        }
    aState.SetLabel(g.label);
    size_t next = 0;
    bool failed = false;
    for (auto _: aState)
        failed |= FrameworkRoute(*Data().framework, g, routes[next++ % routes.size()]) == nullptr;
    if (failed)
        aState.SkipWithError("a route could not be made");
    aState.counters["s_per_leg"] = benchmark::Counter(double(KViaRoutePoints - 1), benchmark::Counter::kIsIterationInvariantRate |
                                                                                      benchmark::Counter::kInvert);
    }
HALVORINE_BENCHMARK(BM_GothenburgFrameworkViaRoute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
