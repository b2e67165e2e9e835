// Text boxes laid out as labels are: made and dropped for a label of two wrapped lines with a
// nested box, against the least any layout of the same text must do, measuring each of its lines
// with Font::DrawText, timed in the same loop. The ratio is of times, layout over measurement.
// The box's objects come from the thread's free list, warm after the first label.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/string.h"
#include "graphics/text/engine.h"
#include "graphics/text/font.h"
#include "graphics/text/freetype_typeface.h"
#include "graphics/text/text_box.h"

using namespace HalvorineCore;

namespace {

const char* const KFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_TextBoxLabel(benchmark::State& state)
    {
    if (!std::filesystem::exists(KFontPath))
        {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
        }
    auto engine = std::make_shared<CEngine>();
    engine->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
    engine->LoadTypefaceResource(String(KFontPath));
    FontSpec request;
    request.instance.SetToSize(13);
    Font font(engine, request);

    TextBoxStyle shield;
    shield.padding = 2;
    shield.borderWidth = 1;
    TTextBoxParam param;
    param.styleCount = 1;
    param.styles = &shield;
    TextBoxStyle style;
    style.width = 120;
    const String label(u"Avenue des Champs-\u00C9lys\u00E9es \uF400D 974\uF7FF");
    // The lines the layout makes of it, measured apart by the peer.
    const String first(u"Avenue des Champs-");
    const String second(u"\u00C9lys\u00E9es ");
    const String nested(u"D 974");

    double boxTime = 0;
    double measureTime = 0;
    int64_t sink = 0;
    for (auto _: state)
        {
        const auto start = std::chrono::steady_clock::now();
        {
        const std::unique_ptr<CTextBox> box = CTextBox::New(engine, request, param, style, label, TLineBreakMode::KBefore);
        sink += box->Width() + box->LineCount();
        }
        const auto afterBox = std::chrono::steady_clock::now();
        for (const String* line: { &first, &second, &nested })
            {
            TextMetrics metrics;
            font.DrawText(nullptr, *line, Point2<double>(), TextParam(), metrics);
            sink += metrics.count;
            }
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sink);
        boxTime += Seconds(afterBox - start);
        measureTime += Seconds(end - afterBox);
        }
    const double labels = double(state.iterations());
    state.counters["box_ns_per_label"] = boxTime * 1e9 / labels;
    state.counters["measure_ns_per_label"] = measureTime * 1e9 / labels;
    state.counters["box_to_measure_time"] = boxTime / measureTime;
    }

} // namespace

HALVORINE_BENCHMARK(BM_TextBoxLabel)->Unit(benchmark::kMicrosecond);
