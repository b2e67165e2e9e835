// Label placement on the world map of the examples (Natural Earth's countries and populated
// places under examples/world.xml, 1024 by 1024 pixels centred on 10 E 40 N) at three scales.
// The peer is the same drawing without labels, timed in the same loop on the same view: the
// difference is what placing and drawing the labels costs. The counters give the labels placed,
// the labels placed a second of that difference, and the ratio of the whole drawing to the map
// alone.

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/context/label_handler.h"
#include "render/map.h"
#include "render/world_demo.h"
#include "style/draw_param.h"

using namespace HalvorineCore;

namespace {

constexpr int KSize = 1024;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

/** Counts what label placement hands it. */
class CountingHandler: public MLabelHandler
    {
    public:
    void operator()(const BitmapView&, const Point&) override { count++; }
    int count = 0;
    };

void LabelPlacement(benchmark::State& state)
    {
    HalvorineTest::TWorldDemo demo(HALVORINE_SOURCE_DIR, KSize);
    if (!demo.Ok())
        {
        state.SkipWithError(demo.Error().c_str());
        return;
        }
    demo.Show(10, 40, double(state.range(0)));
    C32BitColorBitmapGraphicsContext gc(demo.engine, KSize, KSize);
    auto withLabels = std::make_shared<CMapDrawParam>();
    auto mapAlone = std::make_shared<CMapDrawParam>();
    mapAlone->drawLabels = false;

    // The labels and dots a drawing places, counted once through a label handler.
    CountingHandler counter;
    demo.map->LabelGc()->SetLabelHandler(&counter);
    demo.map->Draw(gc, withLabels);
    demo.map->LabelGc()->SetLabelHandler(nullptr);

    double labelled = 0;
    double alone = 0;
    for (auto _: state)
        {
        const auto start = std::chrono::steady_clock::now();
        demo.map->Draw(gc, withLabels);
        const auto middle = std::chrono::steady_clock::now();
        demo.map->Draw(gc, mapAlone);
        const auto end = std::chrono::steady_clock::now();
        labelled += Seconds(middle - start);
        alone += Seconds(end - middle);
        benchmark::DoNotOptimize(gc.Bitmap());
        }
    const double iterations = double(state.iterations());
    state.counters["labels"] = counter.count;
    state.counters["labels_per_s"] = labelled > alone ? counter.count * iterations / (labelled - alone) : 0;
    state.counters["ms_with_labels"] = 1000 * labelled / iterations;
    state.counters["ms_map_alone"] = 1000 * alone / iterations;
    state.counters["ratio"] = alone > 0 ? labelled / alone : 0;
    }

} // namespace

HALVORINE_BENCHMARK(LabelPlacement)->Arg(100000000)->Arg(50000000)->Arg(20000000)->Unit(benchmark::kMillisecond);
