// Filling paths into a 32-bit pixel buffer: our 32-bit colour graphics context (the engine's
// rasteriser and the context's span rasters) against Cairo's image surface and FreeType's grey
// rasteriser, on the same paths, timed in the same loop. FreeType's spans (its direct mode: a span
// callback, the fairer of its two outputs since it skips FreeType's own 8-bit bitmap) go through a
// minimal source-over blender; Cairo blends with its own compositor. Strokes are stroked by each:
// ours through the context's DrawStroke, Cairo's by cairo_stroke; FreeType fills our envelope.
// Fill rates count the pixels the path touches; the ratios are of times, above 1 when ours is faster.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "bench_guard.h"
#include "geometry/envelope.h"
#include "geometry/path.h"
#include "geometry/pen.h"
#include "geometry/traverse.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/context/rasteriser.h"
#include "graphics/text/engine.h"

using namespace HalvorineCore;

namespace {

// This is the side length of every buffer, surface and clip. Path coordinates are in 64ths of a
// pixel, so the buffer spans 0..65535 in path units.
constexpr int KSize = 1024;
/** Opaque blue-grey, straight and premultiplied alike. */
constexpr uint8_t KRed = 0x30;
// The same three channels set our context's colour, Cairo's source and the FreeType blender's
// colour.
constexpr uint8_t KGreen = 0x60;
constexpr uint8_t KBlue = 0x90;

/** Premultiplied pixels 0xAARRGGBB, as Cairo keeps them, and the least source-over that writes them, for FreeType. */
class PixelBuffer
    {
    public:
    // Starting at zero, which is transparent black, the first source-over onto a pixel writes the
    // premultiplied source alone.
    PixelBuffer(): m_pixels(size_t(KSize) * KSize, 0) { }

    // y is the row, x the first column and coverage runs 0..255. Spans must lie inside the buffer;
    // the clip box that RunScene gives FreeType keeps them there.
    void Span(int y, int x, int length, int coverage)
        {
        uint32_t* p = m_pixels.data() + size_t(y) * KSize + size_t(x);
        if (coverage == 255)
            {
            // The C library's fill of 32-bit words: as fast as the fills Cairo makes.
            static_assert(sizeof(wchar_t) == sizeof(uint32_t));
            // The three channels are shifted and then ORed, giving 0xFF306090 for each fully
            // covered pixel.
            std::wmemset(reinterpret_cast<wchar_t*>(p), wchar_t(0xFF000000u | KRed << 16 | KGreen << 8 | KBlue), size_t(length));
            return;
            }
        const uint32_t a = uint32_t(coverage);
        // (v * a + 255) >> 8 stands in for v * a / 255. For example, red 0x30 (48) at coverage 128
        // gives (6144 + 255) >> 8 = 24.
        const uint32_t r = (KRed * a + 255) >> 8;
        const uint32_t g = (KGreen * a + 255) >> 8;
        const uint32_t b = (KBlue * a + 255) >> 8;
        const uint32_t keep = 255 - a;
        for (int i = 0; i < length; i++)
            {
            const uint32_t d = p[i];
            // Each destination channel is scaled by 255 - a and added to the premultiplied source.
            // For example, a = 128 over an opaque pixel gives alpha 128 + ((255 * 127 + 255) >> 8)
            // = 128 + 127 = 255, so the pixel stays opaque.
            p[i] = (a + (((d >> 24) * keep + 255) >> 8)) << 24
                 | (r + (((d >> 16 & 0xFF) * keep + 255) >> 8)) << 16
                 | (g + (((d >> 8 & 0xFF) * keep + 255) >> 8)) << 8
                 | (b + (((d & 0xFF) * keep + 255) >> 8));
            }
        }

    uint32_t* Data() { return m_pixels.data(); }

    private:
    std::vector<uint32_t> m_pixels;
    };

/** Counts the pixels a fill touches. */
class CountingRaster final: public MRaster
    {
    public:
    // The row is ignored and span lengths are summed, so partly covered pixels count as touched.
    // RunScene uses this count, taken once before timing, as the fill rate's pixel total.
    void DrawSpan(int, int count, const TRasterSpan* spans) override
        {
        for (int i = 0; i < count; i++)
            pixels += spans[i].length;
        }
    Rect Clip() const override { return Rect(0, 0, KSize, KSize); }
    int64_t pixels = 0;
    };

/** Cairo's path for one of ours: quadratic pieces become cubic ones. */
class CairoPathBuilder
    {
    public:
    explicit CairoPathBuilder(cairo_t* cr): m_cr(cr) { }
    // Our points are in 64ths of a pixel, and Cairo takes pixels as doubles, so 32768 becomes
    // 512.0.
    void MoveTo(const Point& p) { cairo_move_to(m_cr, p.x / 64.0, p.y / 64.0); m_last = p; }
    void LineTo(const Point& p) { cairo_line_to(m_cr, p.x / 64.0, p.y / 64.0); m_last = p; }
    void QuadraticTo(const Point& c, const Point& p)
        {
        // Raising the quadratic to a cubic puts its controls at (P0 + 2C) / 3 and (P + 2C) / 3,
        // and the 192 combines the 3 with the 64. For example, P0 = 0, C = 192 and P = 384 give
        // controls at 2.0 and 4.0 pixels and an end at 6.0 pixels.
        cairo_curve_to(m_cr, (m_last.x + 2.0 * c.x) / 192.0, (m_last.y + 2.0 * c.y) / 192.0,
                       (p.x + 2.0 * c.x) / 192.0, (p.y + 2.0 * c.y) / 192.0, p.x / 64.0, p.y / 64.0);
        m_last = p;
        }
    void CubicTo(const Point& c1, const Point& c2, const Point& p)
        {
        cairo_curve_to(m_cr, c1.x / 64.0, c1.y / 64.0, c2.x / 64.0, c2.y / 64.0, p.x / 64.0, p.y / 64.0);
        m_last = p;
        }

    private:
    cairo_t* m_cr;
    // The start of each piece is taken from here, not from Cairo's current point.
    Point m_last;
    };

/** A path in Cairo's own form, built once, for cairo_append_path; closed contours are closed. */
cairo_path_t* CairoPath(cairo_t* cr, const MPath& path)
    {
    // Clearing first means the copy holds only this path, and the second clear keeps it out of the
    // next fill or stroke.
    cairo_new_path(cr);
    CairoPathBuilder builder(cr);
    for (unsigned i = 0; i < path.Contours(); i++)
        {
        const ContourView view = path.ContourByIndex(i);
        // Traverse feeds the builder from the contour's outline points when it has them, otherwise
        // from its plain points.
        if (view.HasOutlinePoints())
            Traverse(builder, view.OutlinePointData(), view.Points(), view.Closed());
        else
            Traverse(builder, view.PointData(), view.Points(), view.Closed());
        if (view.Closed())
            cairo_close_path(cr);
        }
    // The path is converted once, outside the timed loop, so Cairo is timed appending and filling
    // only. The copy is freed with cairo_path_destroy at the end of RunScene.
    cairo_path_t* copy = cairo_copy_path(cr);
    cairo_new_path(cr);
    return copy;
    }

/** FreeType's outline of a path of closed contours; the storage lives with it. */
struct FreeTypePath
    {
    // All contours go into one outline, and contours of fewer than 2 points are dropped. Each
    // contour's entry in ends is the index of its last point, so contours of 4 and 3 points give
    // {3, 6}. Coordinates pass through unchanged in 64ths of a pixel.
    explicit FreeTypePath(const MPath& path)
        {
        for (unsigned c = 0; c < path.Contours(); c++)
            {
            const ContourView view = path.ContourByIndex(c);
            if (view.Points() < 2)
                continue;
            for (unsigned i = 0; i < view.Points(); i++)
                {
                const OutlinePoint p = view.Point(i);
                points.push_back(FT_Vector { p.x, p.y });
                tags.push_back(p.type == PointType::KOnCurve ? FT_CURVE_TAG_ON
                               : p.type == PointType::KQuadraticControl ? FT_CURVE_TAG_CONIC : FT_CURVE_TAG_CUBIC);
                }
            ends.push_back(short(points.size() - 1));
            }
        // FT_Outline counts are short, so the point total must fit in one. The 10,000-point star
        // does.
        outline.n_points = short(points.size());
        outline.n_contours = short(ends.size());
        // The outline points into the vectors' own buffers, so a copy of a FreeTypePath would
        // still point at the original's storage.
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = ends.data();
        // Without the even-odd flag FreeType fills by nonzero winding, as Cairo is set to in
        // RunScene.
        outline.flags = FT_OUTLINE_NONE;
        }

    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    FT_Outline outline {};
    };

// user is the PixelBuffer set in params.user, and every span of the row is blended into it.
void FreeTypeSpans(int y, int count, const FT_Span* spans, void* user)
    {
    PixelBuffer& buffer = *static_cast<PixelBuffer*>(user);
    for (int i = 0; i < count; i++)
        buffer.Span(y, spans[i].x, spans[i].len, spans[i].coverage);
    }

/** One scene: the paths to fill, and for strokes the line and pen that Cairo strokes itself. */
struct Scene
    {
    // For a stroke scene this holds only the stroke's envelope, which the counter and FreeType
    // fill. Ours and Cairo stroke strokeLine themselves.
    std::vector<Outline> fills;
    Contour strokeLine;
    CircularPen pen;
    bool stroke = false;
    };

// The star has 2 * spikes points that alternate between the outer and inner radius around (512,
// 512), one every π / spikes radians. Twenty spikes give 40 points, 9 degrees apart.
Outline Star(int spikes, double outer, double inner)
    {
    Outline path;
    Contour& c = path.AppendContour();
    c.SetClosed(true);
    for (int i = 0; i < 2 * spikes; i++)
        {
        const double angle = i * M_PI / spikes;
        const double r = i % 2 ? inner : outer;
        c.AppendPointEvenIfSame(OutlinePoint(Round(64 * (512 + r * std::cos(angle))), Round(64 * (512 + r * std::sin(angle)))));
        }
    return path;
    }

Scene LargePolygons()
    {
    // A 40-gon filling most of the buffer, and a random self-crossing polygon over all of it.
    Scene scene;
    scene.fills.push_back(Star(20, 500, 480));
    std::mt19937 random(3);
    // Any position in the buffer, in 64ths of a pixel.
    std::uniform_int_distribution<int> coordinate(0, KSize * 64 - 1);
    Outline& crossing = scene.fills.emplace_back();
    Contour& c = crossing.AppendContour();
    c.SetClosed(true);
    for (int i = 0; i < 12; i++)
        c.AppendPointEvenIfSame(OutlinePoint(coordinate(random), coordinate(random)));
    return scene;
    }

Scene Strokes()
    {
    // A meandering line of 2,000 steps of 8 pixels, stroked one pixel wide with round caps and joins.
    Scene scene;
    scene.stroke = true;
    scene.pen.width = 1;
    scene.pen.lineCap = 1;
    scene.pen.lineJoin = 0;
    scene.pen.miterLimit = 2;
    std::mt19937 random(4);
    std::uniform_real_distribution<double> turn(-0.8, 0.8);
    double x = 512;
    double y = 512;
    double heading = 0;
    scene.strokeLine.SetClosed(false);
    for (int i = 0; i < 2000; i++)
        {
        scene.strokeLine.AppendPointEvenIfSame(OutlinePoint(Round(64 * x), Round(64 * y)));
        heading += turn(random);
        // Turned back toward the middle near the edges.
        if (x < 50 || x > KSize - 50 || y < 50 || y > KSize - 50)
            heading = std::atan2(512 - y, 512 - x);
        x += 8 * std::cos(heading);
        y += 8 * std::sin(heading);
        }
    // The envelope is the outline of the line stroked with the pen, filled like any other path.
    CEnvelope envelope;
    envelope.Create(scene.strokeLine, scene.pen, nullptr);
    scene.fills.emplace_back(envelope);
    return scene;
    }

Scene BigStar()
    {
    Scene scene;
    // 5,000 spikes give 10,000 points between radii 500 and 250.
    scene.fills.push_back(Star(5000, 500, 250));
    return scene;
    }

/** Every printable ASCII glyph of a real font at 16 pixels, each a fill of its own; empty without the font. */
Scene Glyphs()
    {
    Scene scene;
    const char* const font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Any failure leaves the scene empty, and RunScene then skips with an error.
    if (!std::filesystem::exists(font) || FT_Init_FreeType(&library) || FT_New_Face(library, font, 0, &face))
        return scene;
    FT_Set_Pixel_Sizes(face, 0, 16);
    for (int code = 33; code < 127; code++)
        {
        // A glyph that fails to load is left out. Without hinting the outline keeps its unhinted
        // shape.
        if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
            continue;
        const FT_Outline& glyph = face->glyph->outline;
        // Glyphs are laid out in a grid of 48 columns, 20 pixels apart, on rows 40 pixels apart.
        // For example, code 65 lands at left 20 * 17 + 8 = 348 and baseline 40 * 1 + 30 = 70.
        const int left = 20 * (code % 48) + 8;
        const int baseline = 40 * (code / 48) + 30;
        Outline& path = scene.fills.emplace_back();
        for (int contour = 0, first = 0; contour < glyph.n_contours; contour++)
            {
            Contour& out = path.AppendContour();
            out.SetClosed(true);
            for (int i = first; i <= glyph.contours[contour]; i++)
                {
                const int tag = FT_CURVE_TAG(glyph.tags[i]);
                // FreeType's y grows upward and ours downward, so y is flipped about the baseline.
                // Both are in 64ths of a pixel at the size set above.
                out.AppendPointEvenIfSame(OutlinePoint(int32_t(glyph.points[i].x + left * 64), int32_t(baseline * 64 - glyph.points[i].y),
                                                       tag == FT_CURVE_TAG_ON ? PointType::KOnCurve
                                                       : tag == FT_CURVE_TAG_CONIC ? PointType::KQuadraticControl
                                                                                   : PointType::KCubicControl));
                }
            // FreeType's contours array holds last indices, so the next contour starts one past
            // this one.
            first = glyph.contours[contour] + 1;
            }
        }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return scene;
    }

double Seconds(std::chrono::steady_clock::duration d)
    {
    return std::chrono::duration<double>(d).count();
    }

// All setup runs before the timed loop. Each iteration then draws the whole scene with ours, Cairo
// and FreeType in turn, each under its own clock. No buffer is cleared between iterations, so each
// pass draws over the last.
void RunScene(benchmark::State& state, const Scene& scene)
    {
    if (scene.fills.empty())
        {
        state.SkipWithError("the scene's font is not installed");
        return;
        }
    // This renderer and its 65,536-byte pool serve only to count touched pixels; its output is not
    // drawn anywhere.
    std::vector<uint8_t> pool(65536);
    TAntiAliasRender render(pool.data(), pool.size());

    int64_t pixels = 0;
    for (const Outline& path: scene.fills)
        {
        CountingRaster counter;
        render.Render(path, counter);
        pixels += counter.pixels;
        }

    C32BitColorBitmapGraphicsContext ours(std::make_shared<CEngine>(), KSize, KSize);
    ours.SetColor(Color::FromRgba(KRed, KGreen, KBlue, 255));
    ours.SetPen(scene.pen);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, KSize, KSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, KRed / 255.0, KGreen / 255.0, KBlue / 255.0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_width(cr, scene.pen.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    std::vector<cairo_path_t*> cairoPaths;
    if (scene.stroke)
        {
        // Cairo strokes the line itself rather than filling the envelope.
        Outline line;
        line.AppendContour() = scene.strokeLine;
        cairoPaths.push_back(CairoPath(cr, line));
        }
    else
        for (const Outline& path: scene.fills)
            cairoPaths.push_back(CairoPath(cr, path));

    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    std::vector<FreeTypePath> freeTypePaths;
    freeTypePaths.reserve(scene.fills.size());
    for (const Outline& path: scene.fills)
        freeTypePaths.emplace_back(path);
    PixelBuffer theirs;
    FT_Raster_Params params {};
    // Direct mode sends spans to FreeTypeSpans instead of an 8-bit bitmap. The clip box bounds
    // those spans to the 1024-pixel square.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = FreeTypeSpans;
    params.user = &theirs;
    params.clip_box = FT_BBox { 0, 0, KSize, KSize };

    double ourTime = 0;
    double cairoTime = 0;
    double freeTypeTime = 0;
    for (auto _: state)
        {
        const auto start = std::chrono::steady_clock::now();
        if (scene.stroke)
            ours.DrawStroke(scene.strokeLine, nullptr, false);
        else
            for (const Outline& path: scene.fills)
                ours.DrawShape(path);
        const auto afterOurs = std::chrono::steady_clock::now();
        for (cairo_path_t* path: cairoPaths)
            {
            cairo_append_path(cr, path);
            if (scene.stroke)
                cairo_stroke(cr);
            else
                cairo_fill(cr);
            }
        // Flushing makes sure Cairo has finished drawing before the clock is read.
        cairo_surface_flush(surface);
        const auto afterCairo = std::chrono::steady_clock::now();
        for (FreeTypePath& path: freeTypePaths)
            {
            // The outline is handed over both in params and as the argument.
            params.source = &path.outline;
            FT_Outline_Render(library, &path.outline, &params);
            }
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ours.Bitmap()->Data());
        benchmark::DoNotOptimize(theirs.Data());
        ourTime += Seconds(afterOurs - start);
        cairoTime += Seconds(afterCairo - afterOurs);
        freeTypeTime += Seconds(end - afterCairo);
        }
    // For example, 500,000 touched pixels over 100 iterations make 50 megapixels, and over 0.5
    // seconds that is 100 Mpix/s.
    const double megapixels = double(pixels) * double(state.iterations()) / 1e6;
    state.counters["ours_Mpix_s"] = megapixels / ourTime;
    state.counters["cairo_Mpix_s"] = megapixels / cairoTime;
    state.counters["freetype_Mpix_s"] = megapixels / freeTypeTime;
    state.counters["cairo_to_ours_time"] = cairoTime / ourTime;
    state.counters["freetype_to_ours_time"] = freeTypeTime / ourTime;
    state.counters["pixels"] = double(pixels);

    // Cleanup runs after the counters are set. The copied paths are freed before the context and
    // surface they were made from.
    for (cairo_path_t* path: cairoPaths)
        cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    FT_Done_FreeType(library);
    }

// Each scene is built once per benchmark run, before RunScene's timed loop.
void BM_FillLargePolygons(benchmark::State& state) { RunScene(state, LargePolygons()); }
void BM_FillOnePixelStrokes(benchmark::State& state) { RunScene(state, Strokes()); }
void BM_FillTenThousandEdgeStar(benchmark::State& state) { RunScene(state, BigStar()); }
// Without the font this scene is empty and the benchmark reports a skip.
void BM_FillGlyphs(benchmark::State& state) { RunScene(state, Glyphs()); }

HALVORINE_BENCHMARK(BM_FillLargePolygons)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_FillOnePixelStrokes)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_FillTenThousandEdgeStar)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_FillGlyphs)->Unit(benchmark::kMillisecond);

} // namespace
