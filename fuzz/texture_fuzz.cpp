// Reads fuzzed bytes as a serialised bitmap and draws it as a texture through the 32-bit colour
// context under a transform made of the bytes after it, then tests it and the bitmap against the
// label bitmap. Drawing may only fail with KErrorUnimplemented (a kind of image or paint that is not drawn), KErrorCorrupt (an
// index beyond the palette), KErrorNoInverse (a singular transform) or KErrorInvalidParameter (one that is not finite); it must
// leave every pixel outside the clip as it was, and the tests must answer KFree, KOccupied or KOutside.
//
// The bytes after the bitmap steer: the paint (plain, a ramp or a pattern), its alpha, whether the
// texture mask protects the paint colour in a second drawing, the clip, the position, and each of the transform's six numbers, which a kind byte makes a
// small fraction, a whole number, a tiny or huge value, or any double at all.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "canvas_fuzz_support.h"
#include "core/result.h"
#include "core/stream.h"
#include "geometry/affine_transform.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/context/image_texture.h"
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

/** Reads steering bytes in turn, zeros once they run out. */
class Steering
    {
    public:
    Steering(const uint8_t* aData, size_t aSize): m_data(aData), m_size(aSize) { }

    uint8_t Byte() { return m_next < m_size ? m_data[m_next++] : 0; }
    int16_t Short() { return int16_t(uint16_t(Byte()) << 8 | Byte()); }
    double Number()
        {
        switch (Byte() % 5)
            {
            case 0:
                return Short() / 256.0;
            case 1:
                return Short();
            case 2:
                return Short() * 1e-9;
            case 3:
                return Short() * 1e12;
            default:
                {
                uint64_t bits = 0;
                for (int i = 0; i < 8; i++)
                    bits = bits << 8 | Byte();
                double value;
                std::memcpy(&value, &bits, sizeof value);
                return value;
                }
            }
        }

    private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_next = 0;
    };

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
    if (uint64_t(bitmap->Width()) * uint64_t(bitmap->Height()) > 0x10000)
        return 0;
    Steering steer(bytes.data() + in.Position(), bytes.size() - size_t(in.Position()));

    C32BitColorBitmapGraphicsContext gc(engine, KSize, KSize);
    const std::vector<uint8_t> before = HalvorineFuzz::PaintBackground(gc);

    const uint8_t flags = steer.Byte();
    if (flags & 1)
        {
        auto ramp = std::make_shared<CRampGradient>();
        const TGradientStop stops[] = { { 0, Color(0x80FF0000) }, { 0.5, Color(0) }, { 1, Color(0xFF00FFFF) } };
        ramp->SetStops(stops, 3);
        gc.SetPaintServer(ramp);
        }
    else if (flags & 2)
        gc.SetPaintServer(std::make_shared<Pattern>(bitmap, 0, 0));
    else
        gc.SetColor(Color(0xFF306090));
    gc.SetAlpha(steer.Byte());
    // Pixels the first drawing leaves in the opaque paint colour are protected in the second.
    if (flags & 4)
        gc.SetTextureMask(Color(0xFF306090));
    const uint8_t left = steer.Byte() % KSize;
    const uint8_t top = steer.Byte() % KSize;
    gc.SetClip(Rect(left, top, steer.Byte() % (KSize + 1), steer.Byte() % (KSize + 1)));
    const Point2<double> position(int8_t(steer.Byte()), int8_t(steer.Byte()));
    AffineTransform transform;
    for (double* number: { &transform.a, &transform.b, &transform.c, &transform.d, &transform.tx, &transform.ty })
        *number = steer.Number();

    const HalvorineTest::ImageTexture texture(*bitmap);
    for (int pass = 0; pass < 2; pass++)
        try
            {
            gc.DrawTexture(texture, position, transform);
            }
        catch (const Result& r)
            {
            Check(r == Result(KErrorUnimplemented) || r == Result(KErrorCorrupt) || r == Result(KErrorNoInverse) || r == Result(KErrorInvalidParameter));
            }
    Check(HalvorineFuzz::OutsideClipUnchanged(gc, before));

    const int tested = gc.TestTexture(texture, position, transform, flags & 8);
    Check(tested >= 0 && tested <= 2);
    try
        {
        const int bitmapTest = gc.TestBitmap(*bitmap, Point(int8_t(position.x), int8_t(position.y)), flags & 16);
        Check(bitmapTest >= 0 && bitmapTest <= 2);
        }
    catch (const Result& r)
        {
        Check(r == Result(KErrorUnimplemented));
        }
    return 0;
    }
