// Compiling a generated style sheet of 500 layers (lines and shapes with borders, dashes and
// highlights, conditions three deep, labels with shared and inline-styled formats, bridges,
// tunnels, hachures, scale sections and macros, under variables) against the XML parse of the
// same sheet alone, which every compilation includes: the ratio is what compiling costs beyond
// reading the XML. Both report the time per layer.

#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/sax.h"
#include "core/stream.h"
#include "style/map_style.h"

using namespace HalvorineCore;

namespace {

constexpr int KLayers = 500;

// Builds the same text on every call, so the compile and parse-only benchmarks read identical
// bytes. The &border; and &lang; entity references are declared only through the variables given
// in Param.
std::string GeneratedSheet()
    {
    // The casing macro's ~w~ and ~fill~ placeholders take their values from the w and fill
    // attributes of each road layer's macro reference.
    std::string sheet =
        "<HalvorineStyleSheet border='&border;' background='#e0f0ff' labelFormat='name:&lang;;name;ref'>\n"
        "<defs>\n"
        "  <hachure id='hatch' color='#40804080' width='1' interval='6' angle='30'/>\n"
        "  <macro id='casing'><line width='~w~' fill='~fill~' border='#606060' borderWidth='12%'/></macro>\n"
        "  <def id='mouth' string='M -512 0 L 512 0'/>\n"
        "</defs>\n";
    for (int i = 0; i < KLayers; i++)
        {
        const std::string n = std::to_string(i);
        // Widths cycle through 1 to 7. For example, i = 9 gives 1 + 9 % 7 = 3.
        const std::string width = std::to_string(1 + i % 7);
        // Layers are grouped in tens: a group opens at i % 10 == 0 and closes at i % 10 == 9.
        // Because 500 is a multiple of ten, every group is closed, and the last one holds layers
        // 490 to 499.
        if (i % 10 == 0)
            sheet += "<layerGroup>\n";
        // The three kinds alternate by i % 3. Over 500 layers that gives 167 road layers, 167
        // landuse layers and 166 water layers. Each i adds exactly one layer element, which is
        // what the check against KLayers relies on.
        if (i % 3 == 0)
            {
            sheet += "<layer name='road/class" + n + "' road='yes'>\n"
                     "  <macro ref='casing' w='" + width + "' fill='#ffffff'/>\n"
                     "  <label font-size='11' glow='white' glowWidth='2' labelFormat='ref {[background-color:#ffcc00;padding:2}name{]}'/>\n"
                     "  <condition exp='@bridge'><bridge width='150%' border='black' borderWidth='1' maxScale='100000'/></condition>\n"
                     "  <condition exp='@tunnel'><tunnel fade='0.5' dashArray='2,1'/></condition>\n"
                     "  <condition exp='@feature_type in {\"mwy\", \"trk\", \"pri\"}'><line fill='#e07030'/>\n"
                     "    <condition exp='@one_way'><highlight width='30%' fill='#ffffff80' distance='25%'/>\n"
                     "      <condition exp='lanes > 2'><line width='" + std::to_string(3 + i % 7) + "'/></condition></condition>\n"
                     "  </condition>\n"
                     "  <scale max='50000'><label font-size='12' case='upper'/></scale>\n"
                     "</layer>\n";
            }
        else if (i % 3 == 1)
            {
            sheet += "<layer name='landuse/kind" + n + "'>\n"
                     "  <shape fill='#c0e0a0' border='#80a060' borderWidth='1' dashArray='4,2'/>\n"
                     "  <condition exp='@feature_type = \"prk\"'><shape fill='#a0d080'/><hachure color='#608040' interval='8'/></condition>\n"
                     "  <condition exp='@area > 10000'><label font-size='10' labelFormat='name' position='centralpath'/></condition>\n"
                     "  <zoom min='12'><label font-size='9' color='#305020' wrap='yes' wrapWidth='8em'/></zoom>\n"
                     "</layer>\n";
            }
        else
            {
            sheet += "<layer name='water/way" + n + "' enableDefault='yes'>\n"
                     "  <line width='2m@10000_8m@100000' fill='#80a0ff' dashArray='none' centerLine='#ffffff' centerLineWidth='0.5'/>\n"
                     "  <if exp='night'><line fill='#203060'/></if>\n"
                     "  <condition exp='width'><line width='" + width + "'/><label labelFormat='name' position='abovepath'/></condition>\n"
                     "</layer>\n";
            }
        if (i % 10 == 9)
            sheet += "</layerGroup>\n";
        }
    sheet += "</HalvorineStyleSheet>\n";
    return sheet;
    }

const std::string& Sheet()
    {
    // A function-local static, generated on first use and kept for the program's life. This keeps
    // the pointer handed to StyleSheetData valid for as long as any param refers to it.
    static const std::string sheet = GeneratedSheet();
    return sheet;
    }

MapStyleParam Param()
    {
    MapStyleParam param;
    param.pixelSize = 0.5;
    // These two variables supply the sheet's &border; and &lang; references. The parse-only
    // benchmark builds its DTD from the same variables, so both benchmarks resolve the same
    // entities.
    param.variables.Set(String("border"), String("#d3d3d3"));
    param.variables.Set(String("lang"), String("en"));
    param.styleSheets.push_back(std::make_shared<StyleSheetData>(Sheet().data(), unsigned(Sheet().size())));
    param.SetScale(25000);
    return param;
    }

void BM_CompileStyleSheet(benchmark::State& aState)
    {
    // The parameters are built once, outside the timed loop, so each iteration times only the
    // construction of CMapStyle.
    const MapStyleParam param = Param();
    size_t layers = 0;
    for (auto _: aState)
        {
        CMapStyle style(param, nullptr);
        // Only the last iteration's count survives the loop. It is checked afterwards, which keeps
        // the comparison out of the timed work.
        layers = style.layers.size();
        benchmark::DoNotOptimize(style.layers.data());
        }
    if (layers != KLayers)
        aState.SkipWithError("the sheet did not compile to every layer");
    // kIsRate divides iterations × 500 by the elapsed time, and kInvert turns that rate into time
    // per layer. For example, 10 iterations in 1 s give 5000 layers/s, reported as 0.2 ms per
    // layer.
    aState.counters["per_layer"] = benchmark::Counter(double(aState.iterations()) * KLayers,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
HALVORINE_BENCHMARK(BM_CompileStyleSheet)->Unit(benchmark::kMillisecond);

/** Takes every element and does nothing with it. */
class TIgnoringHandler: public Sax::TDefaultHandler
    {
    public:
    // Both callbacks are empty, so the timing covers the reader alone.
    void StartElement(const MString&, const MString&, const MString&, const Sax::MAttributes&) override { }
    void EndElement(const MString&, const MString&, const MString&) override { }
    };

/** The same sheet through the XML reader alone, with the compilation's foreign DTD. */
void BM_ParseStyleSheetOnly(benchmark::State& aState)
    {
    // The DTD is built once, outside the timed loop.
    const std::string dtd = StyleSheetVariablesDtd(Param().variables);
    TIgnoringHandler handler;
    for (auto _: aState)
        {
        // Each iteration gets a new stream and reader, so every parse starts at the first byte
        // with no state left over from the previous one.
        MemoryInputStream stream(reinterpret_cast<const uint8_t*>(Sheet().data()), int64_t(Sheet().size()));
        Sax::CXmlReader reader;
        reader.SetContentHandler(&handler);
        // The foreign DTD declares the entities the sheet references, the same declarations the
        // compilation works from.
        reader.SetFeature(Sax::CXmlReader::TFeature::KUseForeignDtd, true);
        reader.SetExternalDTD(dtd.c_str());
        reader.Parse(stream);
        }
    // This uses the same per-layer counter as the compile benchmark, so dividing one benchmark's
    // value by the other's gives the ratio directly.
    aState.counters["per_layer"] = benchmark::Counter(double(aState.iterations()) * KLayers,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
HALVORINE_BENCHMARK(BM_ParseStyleSheetOnly)->Unit(benchmark::kMillisecond);

} // namespace
