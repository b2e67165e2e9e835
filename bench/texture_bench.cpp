// Drawing 8-bit images through affine transforms into a 32-bit pixel buffer: our 32-bit colour
// context's DrawTexture against Cairo's image surface drawing the same bytes through the same
// transform, timed in the same loop. Coverage images are Cairo masks of a solid colour
// (cairo_mask with an A8 surface); palette images are Cairo ARGB32 images of the palette's colours
// (cairo_paint). Nearest-pixel sampling for reduced images and palettes, bilinear for enlarged
// coverage, in both. Cairo samples at pixel centres and we at pixel corners, so the pictures are
// shifted against each other by half a pixel; the work is the same. Rates count destination
// pixels inside the image's box; the ratios are of times, above 1 when ours is faster.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include "bench_guard.h"
#include "geometry/affine_transform.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/context/texture.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"

using namespace HalvorineCore;

namespace {

constexpr int KSize = 1024;
/** The paint, opaque and straight: Cairo's colour in 0 to 1 and ours as a word. */
constexpr uint32_t KRed = 0x20;
constexpr uint32_t KGreen = 0x50;
constexpr uint32_t KBlue = 0xA0;
/** The background, opaque light grey, as maps mostly are under their textures. */
constexpr uint32_t KBackground = 0xE8;

class ImageTexture final: public Texture
    {
    public:
    explicit ImageTexture(const BitmapView& aImage): m_image(aImage) { }
    const BitmapView* Bitmap() const override { return &m_image; }
    Rect Bounds() const override { return Rect(0, 0, m_image.Width(), m_image.Height()); }
    bool IsEmpty() const override { return false; }

    private:
    BitmapView m_image;
    };

/** An image of soft discs and rings over empty and full areas, rows Cairo's stride apart. */
std::vector<uint8_t> Pattern(int aSize, int aStride, int aLevels)
    {
    std::vector<uint8_t> bytes(size_t(aStride) * size_t(aSize), 0);
    const double cell = aSize / 6.0;
    for (int y = 0; y < aSize; y++)
        for (int x = 0; x < aSize; x++)
            {
            const double cx = std::fmod(x, cell) - cell / 2;
            const double cy = std::fmod(y, cell) - cell / 2;
            const double r = std::sqrt(cx * cx + cy * cy) / (cell / 2);
            const double v = r < 0.5 ? 1 : r < 0.9 ? 0.5 + 0.5 * std::cos((r - 0.5) * 25) : 0;
            bytes[size_t(y) * size_t(aStride) + size_t(x)] = uint8_t(std::lround(v * (aLevels - 1)));
            }
    return bytes;
    }

struct Scene
    {
    int imageSize;
    double scale;
    bool palette;
    };

void RunScene(benchmark::State& state, const Scene& scene)
    {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, scene.imageSize);
    std::vector<uint8_t> bytes = Pattern(scene.imageSize, stride, scene.palette ? 200 : 256);

    // The image's centre at the buffer's centre, turned by 17 degrees, filling most of the buffer.
    const double angle = 17 * M_PI / 180;
    AffineTransform transform(scene.scale * std::cos(angle), scene.scale * std::sin(angle), -scene.scale * std::sin(angle),
                              scene.scale * std::cos(angle), 0, 0);
    Point2<double> centre(scene.imageSize / 2.0, scene.imageSize / 2.0);
    transform.Transform(centre);
    transform.tx = KSize / 2.0 - centre.x;
    transform.ty = KSize / 2.0 - centre.y;

    // Premultiplied palette colours, ours 0xAABBGGRR and Cairo's 0xAARRGGBB: a ramp of hues at
    // alpha from 128 to 255, index 0 transparent.
    auto palette = std::make_shared<Palette>(256);
    std::vector<uint32_t> cairoColours(256, 0);
    for (uint32_t i = 1; i < 256; i++)
        {
        const uint32_t a = 128 + i / 2;
        const uint32_t r = (i * 7 % 256 * a + 255) >> 8;
        const uint32_t g = (i * 3 % 256 * a + 255) >> 8;
        const uint32_t b = ((255 - i) * a + 255) >> 8;
        (*palette)[i] = Color::FromRgba(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
        cairoColours[i] = a << 24 | r << 16 | g << 8 | b;
        }

    const BitmapView view(scene.palette ? K8BitPaletteBitmap : K8BitMonoBitmap, scene.imageSize, scene.imageSize, stride, bytes.data(),
                          scene.palette ? palette : nullptr);
    const ImageTexture texture(view);
    C32BitColorBitmapGraphicsContext ours(std::make_shared<CEngine>(), KSize, KSize);
    ours.SetColor(Color(0xFF000000 | KBackground << 16 | KBackground << 8 | KBackground));
    ours.DrawRect(Rect(0, 0, KSize, KSize));
    ours.SetColor(Color(0xFF000000 | KBlue << 16 | KGreen << 8 | KRed));

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, KSize, KSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, KBackground / 255.0, KBackground / 255.0, KBackground / 255.0);
    cairo_paint(cr);
    cairo_surface_t* image = nullptr;
    std::vector<uint32_t> colours;
    if (scene.palette)
        {
        colours.resize(size_t(scene.imageSize) * size_t(scene.imageSize));
        for (int y = 0; y < scene.imageSize; y++)
            for (int x = 0; x < scene.imageSize; x++)
                colours[size_t(y) * size_t(scene.imageSize) + size_t(x)] = cairoColours[bytes[size_t(y) * size_t(stride) + size_t(x)]];
        image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(colours.data()), CAIRO_FORMAT_ARGB32,
                                                    scene.imageSize, scene.imageSize, 4 * scene.imageSize);
        }
    else
        image = cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_A8, scene.imageSize, scene.imageSize, stride);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
    cairo_matrix_invert(&matrix);   // Cairo's pattern matrix maps the surface into the image
    cairo_pattern_set_matrix(pattern, &matrix);
    const bool enlarged = scene.scale > 1;
    cairo_pattern_set_filter(pattern, enlarged && !scene.palette ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);

    // The destination pixels in the image's box.
    Rect box(0, 0, scene.imageSize, scene.imageSize);
    transform.Transform(box);
    box.Intersection(Rect(0, 0, KSize, KSize));
    const double pixels = double(box.Width()) * double(box.Height());

    double ourTime = 0;
    double cairoTime = 0;
    for (auto _: state)
        {
        const auto start = std::chrono::steady_clock::now();
        ours.DrawTexture(texture, Point2<double>(0, 0), transform);
        const auto afterOurs = std::chrono::steady_clock::now();
        if (scene.palette)
            {
            cairo_set_source(cr, pattern);
            cairo_paint(cr);
            }
        else
            {
            cairo_set_source_rgb(cr, KRed / 255.0, KGreen / 255.0, KBlue / 255.0);
            cairo_mask(cr, pattern);
            }
        cairo_surface_flush(surface);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ours.Bitmap()->Data());
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        ourTime += std::chrono::duration<double>(afterOurs - start).count();
        cairoTime += std::chrono::duration<double>(end - afterOurs).count();
        }
    const double megapixels = pixels * double(state.iterations()) / 1e6;
    state.counters["ours_Mpix_s"] = megapixels / ourTime;
    state.counters["cairo_Mpix_s"] = megapixels / cairoTime;
    state.counters["cairo_to_ours_time"] = cairoTime / ourTime;

    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(image);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    }

// Reduced: a 2,048-pixel image to 860 pixels. Enlarged: 96 pixels to 900.
void BM_TextureCoverageNearestReduced(benchmark::State& state) { RunScene(state, Scene { 2048, 0.42, false }); }
void BM_TextureCoverageBilinearEnlarged(benchmark::State& state) { RunScene(state, Scene { 96, 9.4, false }); }
void BM_TexturePaletteNearestReduced(benchmark::State& state) { RunScene(state, Scene { 2048, 0.42, true }); }
void BM_TexturePaletteNearestEnlarged(benchmark::State& state) { RunScene(state, Scene { 96, 9.4, true }); }

HALVORINE_BENCHMARK(BM_TextureCoverageNearestReduced)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_TextureCoverageBilinearEnlarged)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_TexturePaletteNearestReduced)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_TexturePaletteNearestEnlarged)->Unit(benchmark::kMillisecond);

} // namespace
