// The GPU path beside the raster engine on the examples' world map, 1024 x 640 pixels centred on
// 25 degrees north at 1 : 130,000,000: a whole frame drawn by MapRenderer in a headless llvmpipe
// context once its tiles are ready, beside Framework::MapBitmap drawing the same view afresh;
// and the 16 tiles of zoom 2 built as GPU draw data (loaded, grouped and turned into vertex
// arrays), beside the same 16 tiles drawn as raster tiles of 256 pixels.

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "map_views.h"
#include "framework/framework.h"
#include "render/gles/gles_helper.h"
#include "render/gles/map_renderer.h"
#include "render/gles/vector_tile_map_store.h"
#include "support/egl_context.h"

using namespace HalvorineCore;
using namespace HalvorineBench;

namespace {

constexpr int KGlesBenchWidth = 1024;
constexpr int KGlesBenchHeight = 640;

/** The world map as an SQLite map, a framework over it showing the view, and a GL context. */
class GlesBenchWorld
    {
    public:
    GlesBenchWorld()
        {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("halvorine_gles_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        map = (folder / "world.sqlite").string();
        MapOf(MapKind::KWorld).dataSet->MainDb()->Write(String(map.c_str()), FileType::KSqliteFile);
        const std::string sheet = (KSourceTree / "examples/world.xml").string();
        Result result = KErrorNone;
        framework = Framework::New(result, String(map.c_str()), String(sheet.c_str()), String(), KGlesBenchWidth, KGlesBenchHeight, nullptr);
        if (!framework)
            throw result;
        const std::string gpuSheet = (KSourceTree / "examples/world_gpu.xml").string();
        if (Result appended = framework->AppendStyleSheet(String(gpuSheet.c_str())))
            throw appended;
        framework->SetAnimateTransitions(false);
        framework->SetViewCenter(0, 25, CoordType::KDegrees);
        framework->SetScaleDenominator(130000000);
        context = std::make_unique<HalvorineTest::EglContext>(KGlesBenchWidth, KGlesBenchHeight);
        }

    std::string map;
    std::unique_ptr<Framework> framework;
    std::unique_ptr<HalvorineTest::EglContext> context;
    };

GlesBenchWorld& World()
    {
    static GlesBenchWorld* TheWorld = new GlesBenchWorld();
    TheWorld->context->MakeCurrent();
    return *TheWorld;
    }

void GpuFrame(benchmark::State& aState)
    {
    GlesBenchWorld& world = World();
    Result result = KErrorNone;
    std::unique_ptr<MapRenderer> renderer = MapRenderer::New(result, *world.framework, nullptr);
    if (!renderer)
        throw result;
    CVectorTileServer& server = *renderer->Implementation()->Server();
    for (int i = 0; i < 3; i++)
        {
        renderer->Draw();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        server.TileTasks().WaitUntilIdle(limit);
        server.LabelTasks().WaitUntilIdle(limit);
        }
    for (auto _: aState)
        {
        renderer->Draw();
        glFinish();
        }
    aState.counters["tiles"] = double(server.TileCacheSize());
    }

void RasterFrame(benchmark::State& aState)
    {
    Framework& framework = *World().framework;
    // A shift of the centre by a millionth of a degree, there and back, makes every call draw.
    bool shifted = false;
    for (auto _: aState)
        {
        shifted = !shifted;
        framework.SetViewCenter(0, shifted ? 25.000001 : 25, CoordType::KDegrees);
        Result result = KErrorNone;
        bool redrawn = false;
        const BitmapView* bitmap = framework.MapBitmap(result, &redrawn);
        if (result || !bitmap || !redrawn)
            throw result ? result : Result(KErrorGeneral);
        benchmark::DoNotOptimize(bitmap->Data());
        }
    framework.SetViewCenter(0, 25, CoordType::KDegrees);
    }

void GpuTileBuild(benchmark::State& aState)
    {
    GlesBenchWorld& world = World();
    Framework& framework = *world.framework;
    std::shared_ptr<CVectorTileServer> server = CreateOpenGLESVectorTileServer(framework);
    COpenGLESVectorTileHelper helper;
    size_t groups = 0;
    for (auto _: aState)
        for (int32_t x = 0; x < 4; x++)
            for (int32_t y = 0; y < 4; y++)
                {
                // An SQLite map is writable: its objects are in the tiles of the writable kind.
                const VectorTileSpec request { x, y, 2, VectorTileSpec::KWritableKind, server->StyleGeneration() };
                CVectorTileMapStore store(framework.MapDataSet(), request, server->GetStyleSheet(request, framework.MainDb()),
                                          CVectorTileMapStore::Mode::KTileLocal);
                std::unique_ptr<CTileDrawData> data = helper.CreateDrawData(store);
                groups += store.Groups().size();
                benchmark::DoNotOptimize(data.get());
                }
    aState.counters["object groups"] = benchmark::Counter(double(groups), benchmark::Counter::kAvgIterations);
    }

void RasterTiles(benchmark::State& aState)
    {
    Framework& framework = *World().framework;
    for (auto _: aState)
        for (int x = 0; x < 4; x++)
            for (int y = 0; y < 4; y++)
                {
                Result result = KErrorNone;
                Bitmap tile = framework.TileBitmap(result, 256, 2, x, y, nullptr);
                if (result)
                    throw result;
                benchmark::DoNotOptimize(tile.Data());
                }
    }

} // namespace

BENCHMARK(Guarded<GpuFrame>)->Name("GlesWorld/GpuFrame")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Guarded<RasterFrame>)->Name("GlesWorld/RasterFrame")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Guarded<GpuTileBuild>)->Name("GlesWorld/GpuTileBuild16")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Guarded<RasterTiles>)->Name("GlesWorld/RasterTiles16")->Unit(benchmark::kMillisecond)->UseRealTime();
