// Decodes fuzzed bytes into a contour of an area (plain or curved points, coordinates near one
// another or anywhere in 32 bits), a clip and the flags of a central path, and finds the path. The
// path and the chord must lie within the box of what is left of the contour after clipping, and
// nothing may be thrown: a damaged area gives a short or empty path, never a failure.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "byte_reader_fuzz_support.h"
#include "geometry/path.h"
#include "graphics/text/engine.h"

using namespace HalvorineCore;
using HalvorineFuzz::TBytes;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

/** The point's coordinate within a unit either way of the box, after the fractional shift. */
bool Near(int64_t aValue, int32_t aMin, int32_t aMax)
    {
    return aValue >= int64_t(aMin) - 1 && aValue <= int64_t(aMax) + 1;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 2 || size > 4096)
        return 0;
    static const std::shared_ptr<CEngine> engine = std::make_shared<CEngine>();
    TBytes in { input, size };
    const uint8_t flags = in.Next();
    const bool fractional = flags & 1;
    const bool horizontal = flags & 2;
    const bool closed = !(flags & 4);
    // Coordinates in 64ths of a pixel for fractional paths, scaled up by the flags otherwise;
    // products wrap round the 32-bit range.
    const int64_t factor = fractional ? 64 : int64_t(1) << (((flags >> 3) & 7) * 3);
    const auto scale = [factor](int64_t aValue) { return int32_t(uint32_t(uint64_t(aValue * factor))); };
    Rect clip = Rect::Largest();
    if (flags & 0x40)
        {
        const int32_t left = scale(in.Next16());
        const int32_t top = scale(in.Next16());
        clip = Rect(left, top, int32_t(uint32_t(left) + uint32_t(scale(in.Next() + 1))), int32_t(uint32_t(top) + uint32_t(scale(in.Next() + 1))));
        }

    Contour contour(closed);
    int32_t x = 0;
    int32_t y = 0;
    while (in.size)
        {
        const uint8_t header = in.Next();
        switch (header & 3)
            {
            case 0:     // a step
                x = int32_t(uint32_t(x) + uint32_t(scale(int8_t(in.Next()))));
                y = int32_t(uint32_t(y) + uint32_t(scale(int8_t(in.Next()))));
                break;
            case 1:     // a point on a grid
                x = scale(in.Next16());
                y = scale(in.Next16());
                break;
            default:    // anywhere
                x = in.Next32();
                y = in.Next32();
                break;
            }
        contour.AppendPointEvenIfSame(OutlinePoint(x, y, PointType((header >> 2) % 3)));
        }

    LineFP line;
    Contour path;
    try
        {
        path = contour.CentralPath(engine, clip, fractional, line, horizontal);
        }
    catch (...)
        {
        Check(false);
        }

    if (path.Points() == 0 && line.start == Point2<double>() && line.end == Point2<double>())
        return 0;
    Outline clipped;
    contour.AppendClippedContour(clipped, clip);
    Check(clipped.Contours() > 0);
    Rect box = clipped.ContourAt(0).CBox();
    const int shift = fractional ? 6 : 0;
    box = Rect(box.min.x >> shift, box.min.y >> shift, box.max.x >> shift, box.max.y >> shift);
    const int64_t unit = fractional ? 64 : 1;
    for (unsigned i = 0; i < path.Points(); i++)
        {
        const OutlinePoint p = path.Point(i);
        Check(p.type == PointType::KOnCurve);
        Check(p.x % unit == 0 && p.y % unit == 0);
        Check(Near(p.x / unit, box.min.x, box.max.x) && Near(p.y / unit, box.min.y, box.max.y));
        }
    // A chord, when one was tried, joins two crossings of the contour.
    const bool chord = line.start != Point2<double>() || line.end != Point2<double>();
    for (const Point2<double>& end: { line.start, line.end })
        Check(!chord || Near(int64_t(end.x) / unit, box.min.x, box.max.x) && Near(int64_t(end.y) / unit, box.min.y, box.max.y));
    return 0;
    }
