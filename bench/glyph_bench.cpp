// Glyphs ready to draw: ours from the engine's glyph cache, warm (the glyph and its bitmap for the
// instance and sub-pixel position are there), against FreeType's plain load-and-render of the same
// glyphs at the same size and sub-pixel positions, timed in the same loop. A second run makes ours
// render every glyph afresh (the sub-pixel position changes each time), our outline fill against
// FreeType's. The glyphs are Bitstream Vera Sans's printable ASCII at 16 pixels, unhinted.
//
// Allocations are counted by a global operator new that counts only while a benchmark asks it to;
// a warm glyph must allocate nothing. The ratios are of times, above 1 when ours is faster.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "bench_guard.h"
#include "core/string.h"
#include "graphics/text/engine.h"
#include "graphics/text/font.h"
#include "graphics/text/freetype_typeface.h"

namespace {

thread_local bool t_countAllocations = false;
thread_local uint64_t t_allocations = 0;

} // namespace

// The standard operator delete frees with free, as this new allocates with malloc.
void* operator new(std::size_t size)
    {
    if (t_countAllocations)
        t_allocations++;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
    }

using namespace HalvorineCore;

namespace {

const char* const KFontPath = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
constexpr double KSize = 16;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void RunGlyphs(benchmark::State& state, bool warm)
    {
    if (!std::filesystem::exists(KFontPath))
        {
        state.SkipWithError("Bitstream Vera Sans is not installed");
        return;
        }
    auto engine = std::make_shared<CEngine>();
    engine->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
    engine->LoadTypefaceResource(String(KFontPath));
    FontSpec request;
    request.instance.SetToSize(KSize);
    Font font(engine, request);
    TypefaceInstance instance = request.instance;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, KFontPath, 0, &face))
        {
        state.SkipWithError("FreeType cannot open the font");
        return;
        }
    FT_Set_Char_Size(face, FT_F26Dot6(KSize * 64), FT_F26Dot6(KSize * 64), 0, 0);

    // Each glyph at its own sub-pixel position; for the cold run the positions move on every pass.
    std::vector<uint32_t> codes;
    std::vector<double> xs;
    for (uint32_t c = 0x21; c < 0x7F; c++)
        {
        codes.push_back(c);
        xs.push_back(10 + (c % 7) * 0.125);
        }
    TGlyphKey key;
    key.typeface = font.MainTypeface();
    Rect bounds;
    for (size_t i = 0; i < codes.size(); i++)
        {
        key.code = codes[i];
        font.Glyph(key)->Draw(nullptr, instance, xs[i], 20.5, &bounds);
        }

    double ourTime = 0;
    double freeTypeTime = 0;
    uint64_t allocations = 0;
    int64_t coverage = 0;
    int pass = 0;
    for (auto _: state)
        {
        const double shift = warm ? 0 : (++pass & 1) * 0.25;
        t_allocations = 0;
        t_countAllocations = true;
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < codes.size(); i++)
            {
            key.code = codes[i];
            const std::shared_ptr<CGlyph> glyph = font.Glyph(key);
            glyph->Draw(nullptr, instance, xs[i] + shift, 20.5, &bounds);
            coverage += bounds.max.x;
            }
        const auto afterOurs = std::chrono::steady_clock::now();
        t_countAllocations = false;
        allocations += t_allocations;
        for (size_t i = 0; i < codes.size(); i++)
            {
            FT_Vector delta { FT_Pos((xs[i] + shift) * 64) & 63, -32 };
            FT_Set_Transform(face, nullptr, &delta);
            FT_Load_Char(face, codes[i], FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
            coverage += face->glyph->bitmap.width;
            }
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(coverage);
        ourTime += Seconds(afterOurs - start);
        freeTypeTime += Seconds(end - afterOurs);
        }
    const double glyphs = double(codes.size()) * double(state.iterations());
    state.counters["ours_ns_per_glyph"] = ourTime * 1e9 / glyphs;
    state.counters["freetype_ns_per_glyph"] = freeTypeTime * 1e9 / glyphs;
    state.counters["freetype_to_ours_time"] = freeTypeTime / ourTime;
    state.counters["ours_allocations_per_glyph"] = double(allocations) / glyphs;

    FT_Done_Face(face);
    FT_Done_FreeType(library);
    }

void BM_GlyphsWarmCache(benchmark::State& state) { RunGlyphs(state, true); }
void BM_GlyphsRenderedAfresh(benchmark::State& state) { RunGlyphs(state, false); }

} // namespace

HALVORINE_BENCHMARK(BM_GlyphsWarmCache)->Unit(benchmark::kMicrosecond);
HALVORINE_BENCHMARK(BM_GlyphsRenderedAfresh)->Unit(benchmark::kMicrosecond);
