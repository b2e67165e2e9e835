// Reads fuzzed bytes as an SVG document: into a bitmap of the document's own size or of a size
// asked for, turned or not, and into a given 32-bit context. A document may fail only with a
// Result (the bitmap is then null), or in the rasteriser with its overflow; a bitmap made keeps
// within the reader's bounds.
//
// The first byte chooses: bits 0-1 the form (own size, 48 x 48, 0 x 40, into a 64 x 64 context),
// bit 2 a turn by 30 degrees about the centre. The document is the rest. Text is drawn in the
// built-in font.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/affine_transform.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/context/rasteriser.h"
#include "graphics/icons/svg_reader.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "text_fuzz_support.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 1 || size > 65536)
        return 0;
    // With the built-in font, so that text is laid out and drawn too.
    static const std::shared_ptr<CEngine> engine = HalvorineFuzz::EngineWithDefaultFont();
    const int form = input[0] & 3;
    AffineTransform transform;
    if (input[0] & 4)
        transform.Rotate(std::acos(-1.0) / 6);
    MemoryInputStream stream(input + 1, int64_t(size - 1));
    try
        {
        if (form == 3)
            {
            C32BitColorBitmapGraphicsContext gc(engine, 64, 64);
            CSvgXmlHandler handler(engine, 0, 0);
            Result result;
            handler.Parse(result, stream, transform, gc);
            return 0;
            }
        CSvgXmlHandler handler(engine, form == 1 ? 48 : 0, form == 0 ? 0 : form == 1 ? 48 : 40);
        FileLocation location;
        const std::unique_ptr<Bitmap> bitmap = handler.Parse(stream, transform, &location);
        if (!bitmap)
            return 0;
        Check(location.lineNumber == -1);
        Check(bitmap->Type() == K32BitColorBitmap);
        Check(bitmap->Width() <= CSvgInterpreter::KMaxSide && bitmap->Height() <= CSvgInterpreter::KMaxSide);
        Check(int64_t(bitmap->Width()) * bitmap->Height() <= CSvgInterpreter::KMaxPixels);
        if (form == 1)
            Check(bitmap->Width() == 48 && bitmap->Height() == 48);
        if (form == 2)
            Check(bitmap->Height() == 40);
        }
    catch (int code)
        {
        Check(code == TAntiAliasRender::KPoolOverflow);
        }
    return 0;
    }
