// Reads fuzzed text as SVG path data at a fuzzed scale, then fills and strokes what it read
// through the 32-bit colour context. Reading may fail only with 10, and then leaves the outline as
// it was; every contour read has two points or more, the closed ones ending on their first.
//
// The first byte chooses the scale: 64 times 2^((b & 15) - 8), negative when bit 4 is set; and by
// bits 5-6 the pen: 0 round caps and joins, 2 square caps, others butt caps, miter joins but for 0.
// The path data is the rest.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/result.h"
#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "geometry/pen.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/context/rasteriser.h"
#include "graphics/icons/svg_values.h"
#include "graphics/text/engine.h"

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
    if (size < 1 || size > 8192)
        return 0;
    static const std::shared_ptr<CEngine> engine = std::make_shared<CEngine>();
    double scale = 64 * std::ldexp(1.0, (input[0] & 15) - 8);
    if (input[0] & 16)
        scale = -scale;
    const String data(reinterpret_cast<const char*>(input + 1), unsigned(size - 1));

    Outline outline;
    outline.AppendContour().AppendPoint(OutlinePoint(1, 2));
    try
        {
        Svg::AppendPathToOutline(outline, data, scale);
        }
    catch (const Result& result)
        {
        Check(result == Result(KErrorCorrupt));
        Check(outline.Contours() == 1 && outline.ContourAt(0).Points() == 1);
        return 0;
        }
    for (unsigned i = 1; i < outline.Contours(); i++)
        {
        const Contour& contour = outline.ContourAt(i);
        Check(contour.Points() >= 2);
        Check(!contour.Closed() || contour.Point(contour.Points() - 1) == contour.Point(0));
        }

    // Drawn scaled down from the 64ths of user units, so that a path of a few units fills the bitmap.
    C32BitColorBitmapGraphicsContext gc(engine, 64, 64);
    CircularPen pen;
    pen.width = 1.5;
    const int penKind = input[0] >> 5 & 3;
    pen.lineCap = penKind == 0 ? 1 : penKind == 2 ? 2 : 0;
    pen.lineJoin = penKind == 0 ? 0 : 2;
    pen.miterLimit = 4;
    gc.SetPen(pen);
    const AffineTransform transform(4, 0, 0, 4, 0, 0);
    try
        {
        gc.SetColor(Color(0xFF0000FF));
        gc.DrawShapeAndStroke(outline, Paint { Color(0xFF000000), nullptr }, &transform);
        }
    catch (int code)
        {
        Check(code == TAntiAliasRender::KPoolOverflow);
        }
    return 0;
    }
