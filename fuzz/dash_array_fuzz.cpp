// Reads fuzzed text as a dash pattern, as style sheets and SVG give them, and strokes a fuzzed line
// with it through the 32-bit colour context. Reading may only fail with KErrorCorrupt; a pattern read must
// be the numbers of the text. Stroking may only fail with the rasteriser's overflow, and must leave
// every pixel outside the clip empty.
//
// The bytes: the text up to the first NUL; then the pen's width in eighths of a pixel, a byte whose
// low two bits are the cap, the next bit the join (round or miter) and the next whether the line is
// closed; then the line's points as pairs of big-endian 16-bit coordinates in 64ths of a pixel.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/path.h"
#include "geometry/pen.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/context/rasteriser.h"
#include "graphics/text/engine.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

constexpr int KSize = 64;
const Rect KClip(8, 8, 56, 56);

/** The dashes and gaps a stroke of this length walks through, roughly; the walk costs one stroke a dash. */
double Elements(const DashArray& dashes, double length, unsigned contours)
    {
    // As the walk counts them: too short to move on by is nothing for a dash and a pixel for a gap.
    double period = 0;
    for (size_t i = 0; i < 2 * dashes.size(); i++)
        {
        const double v = dashes[i % dashes.size()];
        period += v >= 0.00001 ? std::min(v, 1e9) : i % 2 ? 1 : 0;
        }
    return (length / period + contours) * 2 * double(dashes.size());
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size > 4096)
        return 0;
    static const std::shared_ptr<CEngine> engine = std::make_shared<CEngine>();

    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(input, 0, size));
    const size_t textLength = nul ? size_t(nul - input) : size;
    const String text(reinterpret_cast<const char*>(input), unsigned(textLength));
    auto dashes = std::make_shared<DashArray>();
    try
        {
        *dashes = DashArray(text);
        }
    catch (const Result& r)
        {
        Check(r == Result(KErrorCorrupt));
        return 0;
        }
    // Every number takes a character and needs one more to part it from the next.
    Check(dashes->size() <= (textLength + 1) / 2);
    if (!nul || dashes->empty())
        return 0;

    const uint8_t* rest = nul + 1;
    const size_t restSize = size - textLength - 1;
    if (restSize < 2)
        return 0;
    CircularPen pen;
    pen.width = rest[0] / 8.0;
    pen.lineCap = rest[1] & 3;
    pen.lineJoin = rest[1] & 4 ? 2 : 0;
    pen.miterLimit = 2;
    pen.dashArray = dashes;
    Contour line(bool(rest[1] & 8));
    double length = 0;
    for (size_t i = 2; i + 3 < restSize && line.Points() < 64; i += 4)
        {
        const OutlinePoint p(int16_t(rest[i] << 8 | rest[i + 1]), int16_t(rest[i + 2] << 8 | rest[i + 3]));
        if (line.Points())
            {
            const OutlinePoint q = line.Point(line.Points() - 1);
            length += std::hypot(double(p.x) - q.x, double(p.y) - q.y) / 64;
            }
        line.AppendPointEvenIfSame(p);
        }
    if (line.Points() > 1)
        length += std::hypot(double(line.Point(0).x) - line.Point(line.Points() - 1).x,
                             double(line.Point(0).y) - line.Point(line.Points() - 1).y) / 64;
    // Bound the work: a pattern of tiny steps along a long line is slow, not wrong.
    if (Elements(*dashes, length, 1) > 20000)
        return 0;

    C32BitColorBitmapGraphicsContext gc(engine, KSize, KSize);
    gc.SetClip(KClip);
    gc.SetPen(pen);
    try
        {
        gc.DrawStroke(line, nullptr, rest[1] & 16);
        }
    catch (int code)
        {
        Check(code == TAntiAliasRender::KPoolOverflow);
        }
    // The pen keeps its dashes, and nothing is drawn outside the clip.
    Check(gc.Pen().dashArray == dashes);
    const BitmapView& pixels = *gc.Bitmap();
    for (int y = 0; y < KSize; y++)
        for (int x = 0; x < KSize; x++)
            if (!KClip.Contains(Point(x, y)))
                Check(Read32BitPixel(pixels.Data() + y * pixels.RowBytes() + 4 * x).Value() == 0);
    return 0;
    }
