// Makes an icon from fuzzed style-sheet values and draws it at a point and repeated along a fuzzed
// path, with and without the label test and a label handler, into 64 x 64 contexts. Making an
// icon may fail only with a Result (KErrorEndOfData, KErrorCorrupt, KErrorInvalidParameter or KErrorOverflow, as the kind
// allows); drawing with KErrorCorrupt (source that draws nothing) or the rasteriser's overflow. Tests answer KFree, KOccupied or KOutside, and a label context
// has its own bitmap and clip back after every drawing.
//
// Byte 0: bits 0-1 the kind (0 path, 1 bitmap from SVG, 2 text), bit 2 reversed, bit 3 label
// test, bit 4 no bounds test, bit 5 a label handler, bit 6 mirror (path icons), bit 7 a colour.
// Byte 1: the interval in quarter pixels, less 16. Byte 2: for path icons bits 0-2 the size,
// 2^(b - 3), the rest the border width in quarters of path units; for bitmap icons the rendering
// is (b & 31) + 1 pixels square; for text icons the font is 8 x 2^(b & 3) pixels. Byte 3: the
// number of path points, up to 15, then for each its x and y as big-endian 16-bit eighths of a
// pixel. Then, for bitmap icons, the start and end of the source as big-endian 16-bit positions
// and four dimension texts ended by '|'. The rest is the path data, the text, or the stream the
// source is read from.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "geometry/path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/context/rasteriser.h"
#include "graphics/icons/icon.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "graphics/context/label_handler.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

class TCountingHandler final: public MLabelHandler
    {
    public:
    void operator()(const BitmapView& aBitmap, const Point&) override
        {
        Check(aBitmap.Type() == K32BitColorBitmap);
        count++;
        }
    unsigned count = 0;
    };

class TReader
    {
    public:
    TReader(const uint8_t* aData, size_t aSize): m_data(aData), m_size(aSize) { }
    bool Has(size_t aCount) const { return m_size - m_position >= aCount; }
    uint8_t Byte() { return Has(1) ? m_data[m_position++] : 0; }
    int16_t Int16() { return int16_t(uint16_t(Byte() << 8 | Byte())); }
    uint16_t Uint16() { return uint16_t(Byte() << 8 | Byte()); }
    /** The bytes up to the next '|', which is passed over, or to the end. */
    String Field()
        {
        const size_t start = m_position;
        while (m_position < m_size && m_data[m_position] != '|')
            m_position++;
        const String field(reinterpret_cast<const char*>(m_data + start), unsigned(m_position - start));
        if (m_position < m_size)
            m_position++;
        return field;
        }
    const uint8_t* Rest() const { return m_data + m_position; }
    size_t RestSize() const { return m_size - m_position; }

    private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    };

std::shared_ptr<CEngine> FontEngine()
    {
    auto engine = std::make_shared<CEngine>();
    engine->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
    engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
    return engine;
    }

std::unique_ptr<CIcon> MakeIcon(TReader& aReader, uint8_t aFlags, uint8_t aSizes, const std::shared_ptr<CEngine>& aEngine)
    {
    const int kind = aFlags & 3;
    if (kind == 1)
        {
        const unsigned start = aReader.Uint16();
        const unsigned end = aReader.Uint16();
        CBitmapIcon::TDimensionText dimensions;
        dimensions.hotSpotX = aReader.Field();
        dimensions.hotSpotY = aReader.Field();
        dimensions.labelX = aReader.Field();
        dimensions.labelY = aReader.Field();
        MemoryInputStream stream(aReader.Rest(), int64_t(aReader.RestSize()));
        const int side = (aSizes & 31) + 1;
        auto icon = std::make_unique<CBitmapIcon>(aEngine, stream, start, end, side, side, dimensions);
        Check(stream.Position() == 0);
        Check(icon->Source().size() == end - start + 6);
        return icon;
        }
    const String text(reinterpret_cast<const char*>(aReader.Rest()), unsigned(aReader.RestSize()));
    if (kind == 2)
        {
        FontSpec request;
        // Glyphs of hundreds of pixels are the fonts' own cost, not the icon's.
        request.instance.SetToSize(std::ldexp(8.0, aSizes & 3));
        request.color = Color(0xFF000000);
        return std::make_unique<CTextIcon>(text, Font(aEngine, request));
        }
    const double size = std::ldexp(1.0, (aSizes & 7) - 3);
    const Paint fill { Color(0xFF0000FF), nullptr };
    const Paint border { Color(0x8000FF00), nullptr };
    return std::make_unique<CPathIcon>(text, size, fill, border, (aSizes >> 3) / 4.0, (aFlags & 64) != 0);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 4 || size > 4096)
        return 0;
    static const std::shared_ptr<CEngine> engine = FontEngine();
    TReader reader(input, size);
    const uint8_t flags = reader.Byte();
    if ((flags & 3) == 3)
        return 0;
    const double interval = (int(reader.Byte()) - 16) / 4.0;
    const uint8_t sizes = reader.Byte();
    const unsigned points = reader.Byte() & 15;
    Outline path;
    Contour& contour = path.AppendContour();
    for (unsigned i = 0; i < points; i++)
        {
        const int32_t x = reader.Int16() * 8;
        const int32_t y = reader.Int16() * 8;
        contour.AppendPoint(OutlinePoint(x, y));
        }

    std::unique_ptr<CIcon> icon;
    try
        {
        icon = MakeIcon(reader, flags, sizes, engine);
        }
    catch (const Result& result)
        {
        const int kind = flags & 3;
        Check(kind == 0 ? result == Result(KErrorCorrupt) || result == Result(KErrorOverflow) : kind == 1 ? result == Result(KErrorEndOfData) || result == Result(KErrorInvalidParameter) : false);
        return 0;
        }

    C32BitColorBitmapGraphicsContext gc(engine, 64, 64);
    C32BitColorBitmapGraphicsContext labels(engine, 64, 64);
    labels.SetColor(Color(0xFF808080));
    labels.DrawRect(Rect(28, 28, 36, 36));
    labels.DrawRectZ(Rect(4, 40, 20, 44), 1);
    labels.SetClip(Rect(2, 2, 62, 62));
    TCountingHandler handler;
    if (flags & 32)
        labels.SetLabelHandler(&handler);
    const Bitmap* const own = labels.Bitmap();
    const Color color = flags & 128 ? Color(0xFFFF0000) : Color();
    unsigned repeatedFlags = 0;
    if (flags & 8)
        repeatedFlags |= CIcon::KLabelTest;
    if (flags & 16)
        repeatedFlags |= CIcon::KNoBoundsTest;
    try
        {
        Rect bounds;
        icon->GetBounds(bounds);
        const double reach = icon->MaxDistanceFromOrigin();
        Check(!(reach < 0));
        icon->Draw(gc, Point(32, 32), color);
        for (const bool clip: { false, true })
            {
            const Result tested = icon->Test(labels, Point(30, 40), clip);
            Check(tested == CLabelGraphicsContext::KFree || tested == CLabelGraphicsContext::KOccupied || tested == CLabelGraphicsContext::KOutside);
            }
        icon->DrawRepeated(gc, &labels, path, (flags & 4) != 0, repeatedFlags, interval, color);
        }
    catch (const Result& result)
        {
        Check(result == Result(KErrorCorrupt) && (flags & 3) == 1);
        }
    catch (int code)
        {
        Check(code == TAntiAliasRender::KPoolOverflow);
        }
    Check(labels.Bitmap() == own);
    Check(labels.Clip() == Rect(2, 2, 62, 62));
    return 0;
    }
