// Redrawing the world map of the examples (Natural Earth's countries as tools/make_world_map.py
// writes them, under examples/world.xml) at 1024 × 1024 after a pan, at three scales: the whole
// world, Europe and one city. Ours is the whole redraw through the map view: loading the view's
// objects from the in-memory map, clipping and projecting them, the background and every fill and
// border. Cairo's is only the fills and strokes of the same projected polygons, in the same paints
// (the objects our painter loads for the same view, taken once before timing), into an image
// surface of the same size: the target is our whole redraw at least as fast as that.
//
// Needs tests/data/naturalearth (scripts/install-deps.sh) and python3 with pyshp.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include "bench_guard.h"
#include "core/file.h"
#include "core/result.h"
#include "framework/framework_engine.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/projection.h"
#include "graphics/context/color_bitmap_context.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/writable/memory_map_database.h"
#include "render/map.h"
#include "render/map_store.h"
#include "style/map_style.h"

using namespace HalvorineCore;

namespace {

constexpr int KSize = 1024;
const std::filesystem::path KSourceTree = HALVORINE_SOURCE_DIR;

/** The views: a centre in degrees and a scale; no centre for the whole world. */
struct View
    {
    const char* name;
    double longitude;
    double latitude;
    double scale;
    };
const View KViews[] = {
    { "world", 0, 0, 0 },
    { "Europe", 10, 50, 30000000 },
    { "Paris", 2.35, 48.85, 150000 },
};

/** The world map's data set and its engine. */
struct WorldMap
    {
    std::shared_ptr<FrameworkEngine> engine;
    std::shared_ptr<FrameworkMapDataSet> dataSet;
    };

/** Made once, from KML that the tool writes into a temporary folder. */
const WorldMap& World()
    {
    static const WorldMap world = []
        {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("halvorine_map_draw_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string kml = (folder / "world.kml").string();
        const std::string command = "/usr/bin/python3 '" + (KSourceTree / "tools/make_world_map.py").string() + "' --data '" +
                                    (KSourceTree / "tests/data/naturalearth").string() + "' '" + kml + "' > /dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error(command + " failed: run scripts/install-deps.sh");
        CWritableDataBaseParam param;
        param.projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
        auto db = std::make_unique<CMemoryMapDataBase>(param);
        SimpleFileInputStream stream(kml, 65536);
        db->Read(stream, FileType::KKmlFile);
        std::filesystem::remove_all(folder);
        // The built-in font: the style sheet labels countries and cities.
        auto engine = std::make_shared<FrameworkEngine>(String());
        return WorldMap { engine, std::make_shared<FrameworkMapDataSet>(engine, std::move(db)) };
        }();
    return world;
    }

/** A view of the world map of KSize pixels square under the examples' style sheet. */
std::unique_ptr<CMap> WorldView(const View& aView)
    {
    auto map = std::make_unique<CMap>(World().dataSet, KSize, KSize);
    const std::vector<std::shared_ptr<StyleSheetData>> sheets { std::make_shared<StyleSheetData>((KSourceTree / "examples/world.xml").c_str()) };
    map->SetStyleSheetData(&sheets, nullptr, nullptr, nullptr);
    if (aView.scale)
        {
        map->SetViewCenter(Point2<double>(aView.longitude, aView.latitude), CoordType::KDegrees, Point2<double>(), false, nullptr);
        map->SetScale(aView.scale);
        }
    return map;
    }

/** Pans by 8 pixels, to the right and back on alternate calls, so that every drawing shows a new view. */
void Pan(CMap& aMap, bool& aRight)
    {
    const double dx = aRight ? 8 : -8;
    aMap.Pan(512, 512, CoordType::KDisplay, 512 + dx, 512, CoordType::KDisplay, nullptr);
    aRight = !aRight;
    }

void OurRedraw(benchmark::State& aState)
    {
    const View& view = KViews[aState.range(0)];
    std::unique_ptr<CMap> map = WorldView(view);
    C32BitColorBitmapGraphicsContext gc(map->Engine(), KSize, KSize);
    bool right = true;
    for (auto _: aState)
        {
        Pan(*map, right);
        map->Draw(gc, nullptr);
        benchmark::DoNotOptimize(gc.Bitmap()->Data());
        }
    aState.SetLabel(view.name);
    }

/** One polygon as Cairo draws it: its contours in pixels and its style's paints. */
struct CairoPolygon
    {
    std::vector<std::vector<Point2<double>>> contours;
    Color fill;
    Color border;
    double borderWidth;
    };

void SetSource(cairo_t* aCairo, Color aColor)
    {
    cairo_set_source_rgba(aCairo, aColor.Red() / 255.0, aColor.Green() / 255.0, aColor.Blue() / 255.0, aColor.Alpha() / 255.0);
    }

void CairoFillsAndStrokes(benchmark::State& aState)
    {
    const View& view = KViews[aState.range(0)];
    std::unique_ptr<CMap> map = WorldView(view);
    // The polygons our painter draws for this view, as it loads them.
    std::vector<CairoPolygon> polygons;
    RectFP area;
    map->MapTransform().InverseRect(RectFP(0, 0, (KSize + 1) * 64.0, (KSize + 1) * 64.0), area, true);
    const double margin = map->MarginInMapUnits();
    area = RectFP(area.min.x - margin, area.min.y - margin, area.max.x + margin, area.max.y + margin);
    const CMapStore store(*map, nullptr, area, false, true);
    for (const CMapLevelStore& level: store.Levels())
        for (const std::unique_ptr<CMapLayerStore>& layer: level.layerStores)
            for (uint32_t s = 0; s < layer->styleCount; s++)
                {
                const TObjectStyle& style = store.Style()->layers[layer->layerIndex]->conditionalStyles[s]->style;
                for (const std::unique_ptr<MapObject>& object: layer->List(s, MapObjectType::KPolygon))
                    {
                    CairoPolygon polygon { { }, style.fill.color, style.border.color, style.borderWidth };
                    for (unsigned c = 0; c < object->Contours(); c++)
                        {
                        const ContourView contour = object->ContourByIndex(c);
                        std::vector<Point2<double>>& points = polygon.contours.emplace_back();
                        for (unsigned i = 0; i < contour.Points(); i++)
                            points.emplace_back(contour.Point(i).x / 64.0, contour.Point(i).y / 64.0);
                        }
                    polygons.push_back(std::move(polygon));
                    }
                }
    const Color background = store.Style()->border.color;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, KSize, KSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (auto _: aState)
        {
        SetSource(cr, background);
        cairo_paint(cr);
        for (const CairoPolygon& polygon: polygons)
            {
            for (const std::vector<Point2<double>>& contour: polygon.contours)
                {
                for (size_t i = 0; i < contour.size(); i++)
                    i ? cairo_line_to(cr, contour[i].x, contour[i].y) : cairo_move_to(cr, contour[i].x, contour[i].y);
                cairo_close_path(cr);
                }
            SetSource(cr, polygon.fill);
            if (polygon.borderWidth > 0)
                {
                cairo_fill_preserve(cr);
                SetSource(cr, polygon.border);
                cairo_set_line_width(cr, polygon.borderWidth);
                cairo_stroke(cr);
                }
            else
                cairo_fill(cr);
            }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    aState.SetLabel(view.name);
    size_t points = 0;
    for (const CairoPolygon& polygon: polygons)
        for (const std::vector<Point2<double>>& contour: polygon.contours)
            points += contour.size();
    aState.counters["polygons"] = double(polygons.size());
    aState.counters["points"] = double(points);
    }

} // namespace

// Each scale's pair together, so that the two share the machine's state.
HALVORINE_BENCHMARK(OurRedraw)->Arg(0)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(CairoFillsAndStrokes)->Arg(0)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(OurRedraw)->Arg(1)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(CairoFillsAndStrokes)->Arg(1)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(OurRedraw)->Arg(2)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(CairoFillsAndStrokes)->Arg(2)->Unit(benchmark::kMillisecond);
