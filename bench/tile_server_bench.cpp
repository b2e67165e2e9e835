// Drawing a block of four neighbouring raster tiles of 256 pixels at zoom level 6, over a map of
// 2,500 square islands with borders: cut out of one over-size drawing of 512 pixels (over-size
// level 1, what a framework's tile server does by default), beside drawing each of the four on
// its own (over-size level 0), the peer. Each iteration draws the block afresh: a change of the
// layers before it makes the server forget its large tile. Over-size drawing is there to place
// labels once across tile edges; the target is that it costs no more than the four tiles alone,
// whose pixels it fills as many of.

#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "framework/framework_engine.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "geometry/tile.h"
#include "graphics/text/engine.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/feature_info.h"
#include "mapdata/writable/memory_map_database.h"
#include "render/map.h"
#include "framework/tile_server.h"
#include "style/draw_param.h"
#include "style/map_style.h"

using namespace HalvorineCore;

namespace {

const char KStyleSheet[] = R"(<HalvorineStyleSheet background="#a6cbe3" border="#a6cbe3">
  <layer name="land"><shape fill="#f2efe6" border="#a3998b" borderWidth="1"/></layer>
</HalvorineStyleSheet>)";

// Tiles 6/32/24 to 6/33/25: 0 to 11.25 degrees east, 0 to 11.2 degrees south.
constexpr int KZoom = 6;
constexpr int KX = 32;
constexpr int KY = 24;

/** A view of islands, 50 by 50, filling the block of four tiles. */
std::shared_ptr<CMap> IslandView()
    {
    static const std::shared_ptr<CMap> view = []
        {
        CWritableDataBaseParam param;
        param.projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
        auto db = std::make_unique<CMemoryMapDataBase>(param);
        RectFP block = TileBounds(KTileSchemeWebMercator, KX, KY, KZoom);
        block.max.x += block.max.x - block.min.x;
        block.min.y -= block.max.y - block.min.y;
        const double step = (block.max.x - block.min.x) / 50;
        for (int i = 0; i < 2500; i++)
            {
            const double x = block.min.x + (i % 50) * step;
            const double y = block.min.y + (i / 50) * step;
            Contour island(true);
            for (const Point2<double>& p: { Point2<double>(x, y), Point2<double>(x + step * 0.7, y + step * 0.1),
                                            Point2<double>(x + step * 0.6, y + step * 0.8), Point2<double>(x + step * 0.1, y + step * 0.6) })
                island.AppendPoint(OutlinePoint(Rounded(p)));
            uint64_t id = 0;
            db->InsertMapObject(MapObjectType::KPolygon, String("land"), island, String(), FeatureInfo(), id, false);
            }
        auto engine = std::make_shared<FrameworkEngine>(std::make_shared<CEngine>());
        auto dataSet = std::make_shared<FrameworkMapDataSet>(engine, std::move(db));
        auto map = std::make_shared<CMap>(dataSet, 256, 256);
        const std::vector<std::shared_ptr<StyleSheetData>> sheets { std::make_shared<StyleSheetData>(KStyleSheet, unsigned(sizeof KStyleSheet - 1)) };
        map->SetStyleSheetData(&sheets, nullptr, nullptr, nullptr);
        return map;
        }();
    return view;
    }

void DrawBlock(benchmark::State& aState, int aOverSizeLevels)
    {
    CTileServer server(IslandView(), std::make_shared<CMapDrawParam>(), 256, aOverSizeLevels);
    for (auto _: aState)
        {
        server.OnLayerChange();
        for (int i = 0; i < 4; i++)
            {
            const Bitmap tile = server.DrawTile(KZoom, KX + (i & 1), KY + (i >> 1), nullptr);
            benchmark::DoNotOptimize(tile.Data());
            }
        }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * 4);
    }

void BM_TileBlockOverSize(benchmark::State& aState)
    {
    DrawBlock(aState, 1);
    }
HALVORINE_BENCHMARK(BM_TileBlockOverSize)->Unit(benchmark::kMillisecond);

void BM_TileBlockEachTileAlone(benchmark::State& aState)
    {
    DrawBlock(aState, 0);
    }
HALVORINE_BENCHMARK(BM_TileBlockEachTileAlone)->Unit(benchmark::kMillisecond);

} // namespace
