// Redrawing maps at 1024 × 1024 after a pan: the world map of the examples (Natural Earth's
// countries as tools/make_world_map.py writes them, under examples/world.xml) at three scales,
// the whole world, Europe and one city, and New York City's five boroughs (76,000 points of
// outline, tools/make_nybb_map.py) under a style of the same look; each with and without labels.
// Ours is the whole redraw through the map view: loading the view's objects from the in-memory
// map, clipping and projecting them, the background, every fill and border, dots and labels.
// Cairo's is only the fills and strokes of the same projected polygons, in the same paints (the
// objects our painter loads for the same view, taken once before timing), into an image surface
// of the same size: the target is our whole redraw at least as fast as that. Raster tiles of 256
// pixels of the world map (3/4/2 and 4/8/5, drawn by the tile server one at a time) are measured
// the same way.
//
// Needs tests/data/naturalearth (scripts/install-deps.sh), python3 with pyshp and PROJ's cs2cs.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include "bench_guard.h"
#include "core/result.h"
#include "framework/tile_server.h"
#include "geometry/tile.h"
#include "graphics/context/color_bitmap_context.h"
#include "map_views.h"
#include "render/map_store.h"
#include "style/draw_param.h"

using namespace HalvorineCore;
using namespace HalvorineBench;

namespace {

constexpr int KSize = 1024;
constexpr int KTileSize = 256;

/** The views: a map, a centre in degrees and a scale; no scale for the map's default view. */
struct View
    {
    const char* name;
    MapKind map;
    double longitude;
    double latitude;
    double scale;
    };
const View KViews[] = {
    { "world", MapKind::KWorld, 0, 0, 0 },
    { "Europe", MapKind::KWorld, 10, 50, 30000000 },
    { "Paris", MapKind::KWorld, 2.35, 48.85, 150000 },
    { "NYC boroughs", MapKind::KBoroughs, 0, 0, 0 },
};

/** The tiles of the world map. */
struct TileAddress
    {
    const char* name;
    int zoom;
    int x;
    int y;
    };
const TileAddress KTiles[] = { { "tile 3/4/2", 3, 4, 2 }, { "tile 4/8/5", 4, 8, 5 } };

/** A view aSize pixels square; the boroughs' default view is all of them. */
std::unique_ptr<CMap> ViewOf(const View& aView, int aSize = KSize)
    {
    std::unique_ptr<CMap> map = MapView(aView.map, aSize);
    if (aView.scale)
        {
        map->SetViewCenter(Point2<double>(aView.longitude, aView.latitude), CoordType::KDegrees, Point2<double>(), false, nullptr);
        map->SetScale(aView.scale);
        }
    else if (aView.map == MapKind::KBoroughs)
        map->SetViewToWholeMap(nullptr);
    return map;
    }

/** A view of the world map showing the tile as the tile server draws it. */
std::unique_ptr<CMap> TileView(const TileAddress& aTile)
    {
    std::unique_ptr<CMap> map = MapView(MapKind::KWorld, KTileSize);
    const RectFP bounds = TileBounds(KTileSchemeWebMercator, aTile.x, aTile.y, aTile.zoom);
    const double scale = KTileSize / (bounds.max.x - bounds.min.x) * 64;
    MapTransform transform;
    transform.Transform() = AffineTransform(scale, 0, 0, -scale, KTileSize * 32 - scale * (bounds.min.x + bounds.max.x) / 2,
                                            KTileSize * 32 + scale * (bounds.min.y + bounds.max.y) / 2);
    transform.Sync();
    map->SetMapTransform(transform);
    return map;
    }

std::shared_ptr<CMapDrawParam> DrawParam(bool aLabels)
    {
    auto param = std::make_shared<CMapDrawParam>();
    param->drawLabels = aLabels;
    return param;
    }

std::string Label(const char* aName, bool aLabels)
    {
    return std::string(aName) + (aLabels ? ", labels" : ", no labels");
    }

/** Pans by 8 pixels, to the right and back on alternate calls, so that every drawing shows a new view. */
void Pan(CMap& aMap, bool& aRight)
    {
    const double dx = aRight ? 8 : -8;
    const double centre = aMap.Width() / 2.0;
    aMap.Pan(centre, centre, CoordType::KDisplay, centre + dx, centre, CoordType::KDisplay, nullptr);
    aRight = !aRight;
    }

void OurRedraw(benchmark::State& aState)
    {
    const View& view = KViews[aState.range(0)];
    const bool labels = aState.range(1);
    // Other sizes than KSize show what does not shrink with the picture.
    const int size = int(aState.range(2));
    std::unique_ptr<CMap> map = ViewOf(view, size);
    const std::shared_ptr<CMapDrawParam> param = DrawParam(labels);
    C32BitColorBitmapGraphicsContext gc(map->Engine(), size, size);
    bool right = true;
    for (auto _: aState)
        {
        Pan(*map, right);
        map->Draw(gc, param);
        benchmark::DoNotOptimize(gc.Bitmap()->Data());
        }
    aState.SetLabel(Label(view.name, labels) + (size != KSize ? ", " + std::to_string(size) + " px" : ""));
    }

void OurTile(benchmark::State& aState)
    {
    const TileAddress& tile = KTiles[aState.range(0)];
    TileBitmapParam param;
    param.drawLabels = aState.range(1);
    // The framework's view that the server serves; its own view and context draw the tiles.
    const std::shared_ptr<CMap> map = MapView(MapKind::KWorld, KSize);
    CTileServer server(map, std::make_shared<CMapDrawParam>(), KTileSize, 0);
    for (auto _: aState)
        {
        Bitmap bitmap = server.DrawTile(tile.zoom, tile.x, tile.y, &param);
        benchmark::DoNotOptimize(bitmap.Data());
        }
    aState.SetLabel(Label(tile.name, param.drawLabels));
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

/** The polygons our painter draws in the map's view, as it loads them, in pixels. */
std::vector<CairoPolygon> PolygonsInView(CMap& aMap, int aSize, Color& aBackground)
    {
    std::vector<CairoPolygon> polygons;
    RectFP area;
    aMap.MapTransform().InverseRect(RectFP(0, 0, (aSize + 1) * 64.0, (aSize + 1) * 64.0), area, true);
    const double margin = aMap.MarginInMapUnits();
    area = RectFP(area.min.x - margin, area.min.y - margin, area.max.x + margin, area.max.y + margin);
    const CMapStore store(aMap, nullptr, area, false, true);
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
    aBackground = store.Style()->border.color;
    return polygons;
    }

/** Cairo's fills and strokes of the polygons in the map's view, into a surface aSize pixels square. */
void CairoDraw(benchmark::State& aState, CMap& aMap, int aSize)
    {
    Color background;
    const std::vector<CairoPolygon> polygons = PolygonsInView(aMap, aSize, background);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, aSize, aSize);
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
    size_t points = 0;
    for (const CairoPolygon& polygon: polygons)
        for (const std::vector<Point2<double>>& contour: polygon.contours)
            points += contour.size();
    aState.counters["polygons"] = double(polygons.size());
    aState.counters["points"] = double(points);
    }

void CairoFillsAndStrokes(benchmark::State& aState)
    {
    const View& view = KViews[aState.range(0)];
    std::unique_ptr<CMap> map = ViewOf(view);
    CairoDraw(aState, *map, KSize);
    aState.SetLabel(view.name);
    }

void CairoTile(benchmark::State& aState)
    {
    const TileAddress& tile = KTiles[aState.range(0)];
    std::unique_ptr<CMap> map = TileView(tile);
    CairoDraw(aState, *map, KTileSize);
    aState.SetLabel(tile.name);
    }

} // namespace

// Each view's benchmarks together, so that they share the machine's state.
HALVORINE_BENCHMARK(OurRedraw)->Args({ 0, 0, KSize })->Args({ 0, 1, KSize })->Args({ 0, 0, 512 })->Args({ 0, 0, 2048 })->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(CairoFillsAndStrokes)->Arg(0)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(OurRedraw)->Args({ 1, 0, KSize })->Args({ 1, 1, KSize })->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(CairoFillsAndStrokes)->Arg(1)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(OurRedraw)->Args({ 2, 0, KSize })->Args({ 2, 1, KSize })->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(CairoFillsAndStrokes)->Arg(2)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(OurRedraw)->Args({ 3, 0, KSize })->Args({ 3, 1, KSize })->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(CairoFillsAndStrokes)->Arg(3)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(OurTile)->Args({ 0, 0 })->Args({ 0, 1 })->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(CairoTile)->Arg(0)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(OurTile)->Args({ 1, 0 })->Args({ 1, 1 })->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(CairoTile)->Arg(1)->Unit(benchmark::kMillisecond);
