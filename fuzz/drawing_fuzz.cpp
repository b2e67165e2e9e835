// Reads fuzzed bytes as a serialised bitmap and draws it through the 32-bit colour context every way
// a bitmap from outside is drawn: as a bitmap, as a monochrome icon, with a glow, and as the pattern
// that fills a shape. Drawing may only fail with KErrorUnimplemented (a type that is not drawn) or KErrorCorrupt (a palette
// index beyond the palette), and must leave every pixel outside the clip as it was.
//
// The bytes after the bitmap steer the drawing: the position, the paint's alpha, the clip's
// corners and the pattern's offset.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "canvas_fuzz_support.h"
#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/paint_server.h"
#include "graphics/text/engine.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

constexpr int KSize = HalvorineFuzz::KCanvasSize;

uint8_t Steer(const uint8_t* data, size_t size, size_t i)
    {
    return i < size ? data[i] : 0;
    }

/** Runs a drawing call; a Result it throws must be one of those a bitmap from outside may cause. */
template<class F> void Draw(F&& draw)
    {
    try
        {
        draw();
        }
    catch (const Result& r)
        {
        Check(r == Result(KErrorUnimplemented) || r == Result(KErrorCorrupt));
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size > 65536)
        return 0;
    static const std::shared_ptr<CEngine> engine = std::make_shared<CEngine>();
    const std::vector<uint8_t> bytes(input, input + size);
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    const std::shared_ptr<Bitmap> bitmap = HalvorineFuzz::ReadBitmap(in);
    if (!bitmap)
        return 0;
    // Bound the work: a blur for the glow costs a few operations a pixel of the bitmap.
    if (uint64_t(bitmap->Width()) * uint64_t(bitmap->Height()) > 0x10000 || bitmap->Width() > 4096 || bitmap->Height() > 4096)
        return 0;
    const uint8_t* steer = bytes.data() + in.Position();
    const size_t steerSize = bytes.size() - size_t(in.Position());
    auto s = [&](size_t i) { return Steer(steer, steerSize, i); };

    C32BitColorBitmapGraphicsContext gc(engine, KSize, KSize);
    // A background to blend over, then a clip.
    const std::vector<uint8_t> before = HalvorineFuzz::PaintBackground(gc);
    const Rect clip(s(0) % KSize, s(1) % KSize, s(2) % (KSize + 1), s(3) % (KSize + 1));
    gc.SetClip(clip);
    const Point at(int8_t(s(4)), int8_t(s(5)));
    gc.SetColor(Color(0x00306090 | uint32_t(s(6)) << 24));

    Draw([&] { gc.DrawBitmap(*bitmap, at); });
    Draw([&] { gc.DrawBitmapMonochrome(*bitmap, at); });
    gc.SetAlpha(255);
    gc.SetGlow(Color(0xFFFFFFFF), s(7) / 16.0, Point2<double>(int8_t(s(8)) / 8.0, int8_t(s(9)) / 8.0));
    Draw([&] { gc.DrawBitmap(*bitmap, at); });

    // As a pattern: the bitmap's colours are read whatever its type.
    gc.SetPaintServer(std::make_shared<Pattern>(bitmap, int8_t(s(10)), int8_t(s(11))));
    gc.SetAlpha(s(12));
    Contour shape(true);
    for (const Point& p: { Point(2, 3), Point(45, 9), Point(30, 46), Point(5, 40) })
        shape.AppendPointEvenIfSame(OutlinePoint(p.x * 64 + 17, p.y * 64 + 5));
    Draw([&] { gc.DrawShape(shape); });
    Draw([&] { gc.DrawRect(Rect(int8_t(s(13)), int8_t(s(14)), int8_t(s(15)), int8_t(s(16)))); });

    Check(HalvorineFuzz::OutsideClipUnchanged(gc, before));
    return 0;
    }
