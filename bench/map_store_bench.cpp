// Combining nearby point icons of a map store: ours, which keeps only the grid cells that hold
// points (a hash of them, visited in column order after a radix sort), beside the plain dense grid
// over the whole view rectangle, on the same points in the same run. The dense grid's cost grows
// with the rectangle: a view in perspective, whose rectangle reaches towards the horizon, makes it
// allocate a cell for every icon-sized square of ground up to there. The counter "dense_cells"
// gives the size of that grid; "ratio" is our time over the dense grid's (below 1 ours is faster).

#include <time.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "geometry/map_transform.h"
#include "graphics/icons/icon.h"
#include "graphics/text/engine.h"
#include "mapdata/map_object.h"
#include "render/map_store.h"
#include "style/layer_style.h"
#include "style/map_style.h"

using namespace HalvorineCore;

namespace {

/** A view of 1000 by 800 pixels at one pixel a metre; the icon is 16 pixels across. */
constexpr int KViewWidth = 1000;
constexpr int KViewHeight = 800;
constexpr int KIconSize = 16;

std::shared_ptr<CMapStyle> Style()
    {
    static const std::shared_ptr<CMapStyle> style = []
        {
        const std::string sheet = "<HalvorineStyleSheet><layer name='poi'><shape fill='red'/></layer></HalvorineStyleSheet>";
        MapStyleParam param;
        param.engine = std::make_shared<CEngine>();
        param.styleSheets.push_back(std::make_shared<StyleSheetData>(sheet.data(), unsigned(sheet.size())));
        std::shared_ptr<CMapStyle> compiled = CMapStyle::New(param, nullptr, 0, 0, 10000, 0, nullptr, false);
        TObjectStyle& poi = compiled->layers[0]->conditionalStyles[0]->style;
        poi.icon = std::make_shared<CPathIcon>(String("M 0 0 L 15 0 L 15 15 z"), 1, Paint(), Paint(), 0, false);
        poi.canCombine = true;
        return compiled;
        }();
    return style;
    }

MapTransform OnePixelAMetre()
    {
    MapTransform transform;
    transform.Transform() = AffineTransform(2, 0, 0, 2, 0, 0);
    transform.Sync();
    return transform;
    }

/** Points scattered over the view (display 64ths), a third of them in tight clusters. */
std::vector<Point> Scatter(int aCount)
    {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, KViewWidth * 64 - 1);
    std::uniform_int_distribution<int> y(0, KViewHeight * 64 - 1);
    std::uniform_int_distribution<int> near(-200, 200);
    std::vector<Point> points;
    while (int(points.size()) < aCount)
        {
        const Point p(x(random), y(random));
        points.push_back(p);
        if (points.size() % 3 == 0 && int(points.size()) < aCount)
            points.emplace_back(p.x + near(random), p.y + near(random));
        }
    return points;
    }

void Fill(std::vector<std::unique_ptr<MapObject>>& aList, const std::vector<Point>& aPoints)
    {
    static const RefCountedString layer("poi");
    aList.clear();
    for (const Point& p: aPoints)
        aList.push_back(std::make_unique<CBasicMapObject>(p, layer, nullptr, 0, 1));
    }

/** The map rectangle of the view, and beyond it as far again as aReach times its height (a view in perspective). */
RectFP ViewRect(double aReach)
    {
    // Map units are 32nds of a metre, display units 64ths of a pixel: at one pixel a metre, 32 a pixel.
    return RectFP(0, 0, KViewWidth * 32.0, KViewHeight * 32.0 * (1 + aReach));
    }

/** The plain dense grid over the whole rectangle, merging positions, feature infos and colours as ours does, for comparison. */
size_t DenseCombine(std::vector<std::unique_ptr<MapObject>>& aList, const RectFP& aRect, const MapTransform& aTransform)
    {
    struct Cell
        {
        Point position;
        uint32_t count = 0;
        FeatureInfo featureInfo;
        Text color;
        int64_t entry = -1;
        };
    static const String colorKey("_color");
    std::vector<bool> removed(aList.size());
    const double unit = KIconSize / aTransform.PixelsPerMetre() * 32;
    const int64_t column0 = int64_t(std::floor(aRect.min.x / unit));
    const int64_t row0 = int64_t(std::floor(aRect.min.y / unit));
    const int64_t columns = int64_t(std::ceil(aRect.max.x / unit)) - column0;
    const int64_t rows = int64_t(std::ceil(aRect.max.y / unit)) - row0;
    std::vector<Cell> cells(size_t(columns * rows));
    const auto merge = [&removed](Cell& aT, Cell& aS)
        {
        if (aS.count == 0)
            return;
        if (aT.count == 0)
            aT = aS;
        else
            {
            const double total = double(aT.count) + aS.count;
            aT.position = Point(Round((double(aT.position.x) * aT.count + double(aS.position.x) * aS.count) / total),
                                Round((double(aT.position.y) * aT.count + double(aS.position.y) * aS.count) / total));
            aT.count += aS.count;
            if (aT.featureInfo != aS.featureInfo)
                aT.featureInfo = FeatureInfo();
            if (!(aT.color == aS.color))
                aT.color = Text();
            for (int64_t entry: { aT.entry, aS.entry })
                if (entry >= 0)
                    removed[size_t(entry)] = true;
            aT.entry = -1;
            }
        aS = Cell();
        };
    for (size_t i = 0; i < aList.size(); i++)
        {
        const Point display = aList[i]->ContourByIndex(0).Point(0).ToPoint();
        Point2<double> map;
        aTransform.Inverse(Point2<double>(display), map, true);
        const int64_t column = int64_t(std::floor(map.x / unit)) - column0;
        const int64_t row = int64_t(std::floor(map.y / unit)) - row0;
        if (column < 0 || column >= columns || row < 0 || row >= rows)
            continue;
        Cell one { display, 1, aList[i]->FeatureInfo(), aList[i]->StringAttributes().Attribute(colorKey), int64_t(i) };
        merge(cells[size_t(column * rows + row)], one);
        }
    const double limit = KIconSize * 64.0;
    for (int64_t x = 0; x < columns; x++)
        for (int64_t y = 0; y < rows; y++)
            {
            Cell& cell = cells[size_t(x * rows + y)];
            if (cell.count == 0)
                continue;
            const int64_t neighbours[4][2] = { { x + 1, y }, { x - 1, y + 1 }, { x, y + 1 }, { x + 1, y + 1 } };
            for (const auto& n: neighbours)
                {
                if (n[0] < 0 || n[0] >= columns || n[1] >= rows)
                    continue;
                Cell& other = cells[size_t(n[0] * rows + n[1])];
                const double dx = double(other.position.x) - cell.position.x;
                const double dy = double(other.position.y) - cell.position.y;
                if (other.count && dx * dx + dy * dy < limit * limit)
                    merge(cell, other);
                }
            }
    static const RefCountedString layer("poi");
    std::vector<std::unique_ptr<MapObject>> combined;
    for (const Cell& cell: cells)
        if (cell.count >= 2)
            {
            auto object = std::make_unique<CBasicMapObject>(cell.position, layer, nullptr, 0, 0);
            object->SetFeatureInfo(cell.featureInfo);
            object->SetStringAttribute(String("_combined"), String(std::to_string(cell.count)));
            if (cell.color.Length())
                object->SetStringAttribute(colorKey, cell.color);
            combined.push_back(std::move(object));
            }
    size_t kept = 0;
    for (size_t i = 0; i < aList.size(); i++)
        if (!removed[i])
            aList[kept++] = std::move(aList[i]);
    aList.resize(kept);
    for (std::unique_ptr<MapObject>& object: combined)
        aList.push_back(std::move(object));
    return cells.size();
    }

double CpuSeconds()
    {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
    }

/** Both on the same points and rectangle; each iteration refills the lists untimed. */
void BM_CombinePoints(benchmark::State& aState)
    {
    const std::shared_ptr<CMapStyle> style = Style();
    const std::vector<Point> points = Scatter(int(aState.range(0)));
    const RectFP rect = ViewRect(double(aState.range(1)));
    const MapTransform transform = OnePixelAMetre();
    CMapLayerStore ours(*style->layers[0], 0, 0);
    std::vector<std::unique_ptr<MapObject>> dense;
    double oursTime = 0;
    double denseTime = 0;
    size_t denseCells = 0;
    size_t kept = 0;
    for (auto _: aState)
        {
        aState.PauseTiming();
        Fill(ours.List(0, MapObjectType::KPoint), points);
        Fill(dense, points);
        aState.ResumeTiming();
        double start = CpuSeconds();
        ours.CombinePoints(*style, rect, transform);
        oursTime += CpuSeconds() - start;
        start = CpuSeconds();
        denseCells = DenseCombine(dense, rect, transform);
        denseTime += CpuSeconds() - start;
        kept = ours.List(0, MapObjectType::KPoint).size();
        if (kept != dense.size())
            aState.SkipWithError("the two combinings disagree");
        }
    aState.counters["points_after"] = double(kept);
    aState.counters["dense_cells"] = double(denseCells);
    aState.counters["ours_us"] = benchmark::Counter(oursTime * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["dense_us"] = benchmark::Counter(denseTime * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = denseTime > 0 ? oursTime / denseTime : 0;
    }

} // namespace

// Points; how far beyond the view the rectangle reaches, in view heights (0 a flat view).
HALVORINE_BENCHMARK(BM_CombinePoints)->Args({ 1000, 0 })->Args({ 20000, 0 })->Args({ 1000, 30 })->Args({ 20000, 30 })->Args({ 1000, 300 })
                           ->Unit(benchmark::kMicrosecond);
