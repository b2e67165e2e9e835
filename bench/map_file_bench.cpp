// Loading every object of a large map file through the arena a bulk load lends, beside building
// the same objects on the heap one by one, in the same run. The map (200,000 lines, areas and
// points with labels over four layers) is written once by the test writer. The counter
// arena_to_heap_time is the arena's time over the heap's: below 1 the arena is the faster.

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/stream.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "support/map_file_writer.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr int KObjects = 200000;
constexpr int32_t KWorld = 1 << 24;

const std::vector<uint8_t>& LargeMap()
    {
    static const std::vector<uint8_t> bytes = []
        {
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> corner(0, KWorld - 20000);
        std::uniform_int_distribution<int32_t> step(-2000, 2000);
        MapFileDescription map;
        map.global.extent = MapFileBox { 0, 0, KWorld, KWorld };
        map.projection = MapFileProjection();
        map.tree = MapFileTreeOptions { 64, 3, 24, MapFileNodeOrder::KDepthFirst };
        const char* names[] = { "road/major", "road/minor", "water", "poi" };
        for (const char* name: names)
            map.layers.emplace_back(name);
        for (int i = 0; i < KObjects; i++)
            {
            const int kind = i % 4;
            std::vector<MapFilePoint> points { { corner(random) + 10000, corner(random) + 10000 } };
            const size_t count = kind == 3 ? 1 : 3 + size_t(random() % 12);
            while (points.size() < count)
                points.push_back({ points.back().x + step(random), points.back().y + step(random) });
            MapFileObject object = kind == 3 ? MapFileObject::Point(points[0].x, points[0].y)
                                 : kind == 2 ? MapFileObject::Polygon({ points })
                                             : MapFileObject::Line(points);
            object.deltaCoded = kind != 3;
            object.featureInfo = uint32_t(random());
            object.attributes = "Name " + std::to_string(i) + std::string(1, '\0') + "ref=" + std::to_string(i % 977);
            map.layers[size_t(kind)].full.objects.push_back(std::move(object));
            }
        return WriteMapFile(map).bytes;
        }();
    return bytes;
    }

double Milliseconds(std::chrono::steady_clock::duration aDuration)
    {
    return std::chrono::duration<double, std::milli>(aDuration).count();
    }

/** Every layer loaded, the objects kept until the end of the load as a drawing keeps them; milliseconds a load. */
double LoadAll(benchmark::State& aState, bool aArena)
    {
    const std::vector<uint8_t>& bytes = LargeMap();
    CType1MapDataBase db(std::make_unique<MemoryInputStream>(bytes.data(), int64_t(bytes.size())));
    MultiLayerDataParam params;
    for (unsigned layer = 0; layer < db.Layers(); layer++)
        params.emplace_back().layer = *db.Layer(layer);
    std::vector<std::unique_ptr<MapObject>> objects;
    objects.reserve(KObjects);
    double time = 0;
    for (auto _: aState)
        {
        const auto start = std::chrono::steady_clock::now();
        auto arena = aArena ? std::make_shared<MapObjectArena>() : nullptr;
        db.LoadObjects([&](std::unique_ptr<MapObject> aObject) { objects.push_back(std::move(aObject)); return true; }, params, nullptr, arena);
        const bool complete = objects.size() == KObjects;
        objects.clear();
        arena.reset();
        time += Milliseconds(std::chrono::steady_clock::now() - start);
        if (!complete)
            aState.SkipWithError("objects were lost");
        }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * KObjects);
    return time / double(aState.iterations());
    }

// The heap case runs first; the arena case compares itself with it. Each alone, so that
// neither pays for the other's freed memory (the heap case leaves many small free chunks that
// the allocator merges when the arena next asks for a block).
double TheHeapMilliseconds = 0;

void BM_MapFileLoadOnHeap(benchmark::State& aState)
    {
    TheHeapMilliseconds = LoadAll(aState, false);
    }
HALVORINE_BENCHMARK(BM_MapFileLoadOnHeap)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_MapFileLoadInArena(benchmark::State& aState)
    {
    const double arena = LoadAll(aState, true);
    // Below 1 the arena is the faster.
    if (TheHeapMilliseconds > 0)
        aState.counters["arena_to_heap_time"] = arena / TheHeapMilliseconds;
    }
HALVORINE_BENCHMARK(BM_MapFileLoadInArena)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
