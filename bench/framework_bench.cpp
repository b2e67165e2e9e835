// Asking the framework for its map bitmap when nothing has changed, beside the same call after a
// change (a full drawing of a small map at 1024 x 1024) and beside the least that any such call
// does: an uncontended lock of the automatic loader's mutex and an atomic load of the change
// count. The unchanged call is meant to stay under a microsecond.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "framework/framework.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"
#include "mapdata/feature_info.h"
#include "mapdata/writable/memory_map_database.h"

using namespace HalvorineCore;

namespace {

const char KStyleSheet[] = R"(<HalvorineStyleSheet background="#a6cbe3" border="#a6cbe3">
  <layer name="land"><shape fill="#f2efe6" border="#a3998b" borderWidth="1"/></layer>
</HalvorineStyleSheet>)";

/** A framework whose picture a benchmark can mark out of date. */
class BenchFramework: public Framework
    {
    public:
    using Framework::ClearMapDrawn;
    using Framework::Construct;
    };

/** An SQLite map in Web Mercator of 100 square islands, in a folder of its own that goes with it. */
class IslandMap
    {
    public:
    IslandMap()
        {
        char folder[] = "/tmp/framework_bench_XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        m_folder = folder;
        CWritableDataBaseParam param;
        param.projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
        CMemoryMapDataBase map(param);
        const int32_t km = 1000 * 32;
        for (int i = 0; i < 100; i++)
            {
            const int32_t x = (i % 10) * 300 * km;
            const int32_t y = (i / 10) * 300 * km;
            Contour island(true);
            for (const Point& p: { Point(x, y), Point(x + 200 * km, y), Point(x + 200 * km, y + 200 * km), Point(x, y + 200 * km) })
                island.AppendPoint(OutlinePoint(p));
            uint64_t id = 0;
            map.InsertMapObject(MapObjectType::KPolygon, String("land"), island, String(), FeatureInfo(), id, false);
            }
        name = m_folder + "/islands.hvsql";
        map.Write(String(name.c_str()), FileType::KSqliteFile);
        }
    ~IslandMap() { std::filesystem::remove_all(m_folder); }

    std::string name;

    private:
    std::string m_folder;
    };

std::unique_ptr<BenchFramework> NewFramework(benchmark::State& aState, const IslandMap& aMap)
    {
    Framework::Param param;
    param.mapFileName = String(aMap.name.c_str());
    param.styleSheetText = KStyleSheet;
    param.viewWidth = 1024;
    param.viewHeight = 1024;
    auto framework = std::make_unique<BenchFramework>();
    if (const Result result = framework->Construct(param, nullptr, nullptr, nullptr, nullptr, nullptr))
        {
        aState.SkipWithError(("the framework cannot be made: " + ResultString(result)).c_str());
        return nullptr;
        }
    Result result = KErrorNone;
    if (!framework->MapBitmap(result))
        {
        aState.SkipWithError(("the map cannot be drawn: " + ResultString(result)).c_str());
        return nullptr;
        }
    return framework;
    }

void BM_MapBitmapUnchanged(benchmark::State& aState)
    {
    const IslandMap map;
    const std::unique_ptr<BenchFramework> framework = NewFramework(aState, map);
    if (!framework)
        return;
    Result result = KErrorNone;
    bool redrawn = false;
    for (auto _: aState)
        {
        benchmark::DoNotOptimize(framework->MapBitmap(result, &redrawn));
        benchmark::DoNotOptimize(redrawn);
        }
    if (redrawn)
        aState.SkipWithError("an unchanged map was drawn again");
    }
HALVORINE_BENCHMARK(BM_MapBitmapUnchanged);

void BM_MapBitmapAfterAChange(benchmark::State& aState)
    {
    const IslandMap map;
    const std::unique_ptr<BenchFramework> framework = NewFramework(aState, map);
    if (!framework)
        return;
    Result result = KErrorNone;
    bool redrawn = false;
    for (auto _: aState)
        {
        framework->ClearMapDrawn();
        benchmark::DoNotOptimize(framework->MapBitmap(result, &redrawn));
        }
    if (!redrawn)
        aState.SkipWithError("a changed map was not drawn again");
    }
HALVORINE_BENCHMARK(BM_MapBitmapAfterAChange)->Unit(benchmark::kMillisecond);

void BM_LockAndLoadAlone(benchmark::State& aState)
    {
    std::mutex mutex;
    std::atomic<uint64_t> count = 1;
    uint64_t drawn = 1;
    for (auto _: aState)
        {
            {
            std::lock_guard lock(mutex);
            benchmark::ClobberMemory();
            }
        benchmark::DoNotOptimize(count.load(std::memory_order_acquire) != drawn);
        }
    }
HALVORINE_BENCHMARK(BM_LockAndLoadAlone);

} // namespace
