// Reads fuzzed bytes as a font through FreeType and draws text with every typeface it gives (the
// first eight), straight and along a curved path, into a small 32-bit context, and measures it.
// Loading may only fail with a Result; drawing may only return KErrorNone, KSharpTurn, KPathTooShort
// (the path ran out) or KNoGlyph (a character no typeface has), and must ink nothing outside the context.
//
// Byte 0 chooses the pixel size (4 to 67), byte 1 the transform (bit 0 a rotation, bit 1 a
// slant, bit 2 a stretch) and the spacing (bit 3); the font's bytes follow.
//
// Seeds (fuzz/corpus/font_fuzz/): the built-in font; Bitstream Vera Sans Mono; a subset of Inter
// with its weight axis and named instances; and fontTools-made fonts: a collection of three faces,
// a face whose glyph reaches 30 ems from its origin, a face without H, x and p.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/flat_path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/text/engine.h"
#include "graphics/text/font.h"
#include "graphics/text/freetype_typeface.h"
#include "text_fuzz_support.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

constexpr int KWidth = 96;
constexpr int KHeight = 48;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 2 || size > 262144)
        return 0;
    static const String text(u"Hg \u00C5\u0160 \u0416\u03A9 \u0628\u064A \u4E2D\u6587 \uFFFD\u2003x\u200Dy \uF001z");
    static const CFlatPath arc = HalvorineFuzz::UpperHalfCircle(Point2<double>(48, 60), 40);
    const double pixels = 4 + input[0] % 64;
    const uint8_t steer = input[1];
    const std::vector<uint8_t> font(input + 2, input + size);

    auto engine = std::make_shared<CEngine>();
    engine->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
    try
        {
        engine->LoadTypefaceResource(font.data(), unsigned(font.size()), false);
        }
    catch (const Result&)
        {
        return 0;
        }

    C32BitColorBitmapGraphicsContext context(engine, KWidth, KHeight);
    context.SetClip(Rect(8, 8, KWidth - 8, KHeight - 8));
    int drawn = 0;
    for (const auto& resource: engine->TypefaceResources())
        for (const auto& typeface: resource->Typefaces())
            {
            if (drawn++ == 8)
                break;
            FontSpec request;
            request.family = typeface->Name();
            request.instance.SetToSize(pixels);
            AffineTransform& t = request.instance.transform;
            if (steer & 1)
                t.Rotate(0.7);
            if (steer & 2)
                t.Concat(AffineTransform(1, 0, -0.3, 1, 0, 0));
            if (steer & 4)
                t.Scale(1.5, 0.75);
            Font font(engine, request);
            TextParam param;
            if (steer & 8)
                {
                param.letterSpacing = 1.5;
                param.wordSpacing = 2;
                }
            try
                {
                font.CanDrawText(text);
                TextMetrics metrics;
                const Result straight = font.DrawText(&context, text, Point2<double>(10.3, 30.6), param, metrics);
                Check(straight == KErrorNone || straight == Font::KNoGlyph);
                param.path = &arc;
                param.pathStart = 3;
                param.flags = uint8_t(steer >> 4 & 3);
                const Result along = font.DrawText(&context, text, Point2<double>(), param, metrics);
                Check(along == KErrorNone || along == Font::KSharpTurn || along == Font::KPathTooShort || along == Font::KNoGlyph);
                font.DrawText(nullptr, text, Point2<double>(-5.5, -7.25), TextParam(), metrics);
                }
            catch (const Result&)
                {
                }
            }

    // The clip holds: nothing inked in the margin.
    const Bitmap& bitmap = *context.Bitmap();
    for (int y = 0; y < KHeight; y++)
        for (int x = 0; x < KWidth; x++)
            if (x < 8 || y < 8 || x >= KWidth - 8 || y >= KHeight - 8)
                Check(bitmap.Data()[y * bitmap.RowBytes() + 4 * x] == 0);
    return 0;
    }
