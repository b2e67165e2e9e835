// Writing a map picture as PNG: the world map of the examples drawn at 1024 × 1024 with its
// labels, written by BitmapView::WritePng in colour (straight red, green, blue and alpha) into
// memory. The peer is libpng at its fastest settings (no filter, deflate level 1) writing the
// same straight samples, already converted, to memory. Each reports the size of its file: the
// target is ours close to the peer's time without a larger file than libpng's defaults give.
//
// Needs what bench/map_views.h needs.

#include <csetjmp>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include "bench_guard.h"
#include "core/stream.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "map_views.h"

using namespace HalvorineCore;
using namespace HalvorineBench;

namespace {

constexpr int KSize = 1024;

/** The world map drawn once. */
const Bitmap& WorldPicture()
    {
    static const Bitmap picture = []
        {
        std::unique_ptr<CMap> map = MapView(MapKind::KWorld, KSize);
        C32BitColorBitmapGraphicsContext gc(map->Engine(), KSize, KSize);
        map->Draw(gc, nullptr);
        return Bitmap(*gc.Bitmap());
        }();
    return picture;
    }

void OurPngWrite(benchmark::State& aState)
    {
    const Bitmap& picture = WorldPicture();
    size_t bytes = 0;
    for (auto _: aState)
        {
        MemoryOutputStream stream;
        stream.Data().reserve(1 << 20);
        if (picture.WritePng(stream, false) != KErrorNone)
            {
            aState.SkipWithError("WritePng failed");
            return;
            }
        bytes = stream.Data().size();
        benchmark::DoNotOptimize(stream.Data().data());
        }
    aState.counters["bytes"] = double(bytes);
    }

void AppendToVector(png_structp aPng, png_bytep aData, size_t aLength)
    {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(aPng));
    out->insert(out->end(), aData, aData + aLength);
    }

void LibpngFastestWrite(benchmark::State& aState)
    {
    const Bitmap& picture = WorldPicture();
    // Straight RGBA, as ours writes it; every pixel of a map picture is opaque.
    std::vector<uint8_t> samples(size_t(KSize) * KSize * 4);
    std::vector<png_bytep> rows(KSize);
    for (int y = 0; y < KSize; y++)
        {
        const uint8_t* in = picture.Data() + int64_t(y) * picture.RowBytes();
        uint8_t* out = samples.data() + size_t(y) * KSize * 4;
        rows[y] = out;
        for (int x = 0; x < KSize; x++, in += 4, out += 4)
            {
            out[0] = in[3];
            out[1] = in[2];
            out[2] = in[1];
            out[3] = in[0];
            }
        }
    size_t bytes = 0;
    for (auto _: aState)
        {
        std::vector<uint8_t> file;
        file.reserve(1 << 20);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
            {
            png_destroy_write_struct(&png, &info);
            aState.SkipWithError("libpng failed");
            return;
            }
        png_set_IHDR(png, info, KSize, KSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, Z_BEST_SPEED);
        png_set_rows(png, info, rows.data());
        png_set_write_fn(png, &file, AppendToVector, nullptr);
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        png_destroy_write_struct(&png, &info);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
        }
    aState.counters["bytes"] = double(bytes);
    }

} // namespace

HALVORINE_BENCHMARK(OurPngWrite)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(LibpngFastestWrite)->Unit(benchmark::kMillisecond);
