/*
 * Replays the engine's glyph log onto a label context and defines the contexts over a map view's
 * label bitmap. A replay walks the circular glyph log from a caller's start index up to the
 * engine's write index and draws each glyph that has a bitmap, either in the current paint or in
 * each glyph's own colour. When a label handler is set, the replay also draws the glyphs again
 * into a canvas cropped to their extent plus the glow margin and passes the image to the handler.
 * The bitmap context remembers when its bitmap was last cleared, so a repeated clear is skipped.
 * The two test contexts turn drawing calls into collision tests or depth reservations on a
 * CLabelGraphicsContext.
 */
#include "render/label_graphics.h"

#include <cmath>

#include "core/result.h"
#include "graphics/icons/detail/icon_drawing.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/context/label_handler.h"

namespace HalvorineCore {

namespace {

/** Calls aVisit(entry) for each glyph logged from aStart up to the engine's write index that has a bitmap. */
template<class F> void ForEachLoggedGlyph(const CEngine& aEngine, int aStart, F&& aVisit)
    {
    constexpr int size = CEngine::KGlyphLogSize;
    // Brings aStart into 0 to size - 1, even when negative: with size 256, aStart -1 gives ((-1 %
    // 256) + 256) % 256 = 255.
    int index = (aStart % size + size) % size;
    // The distance forward to the write index, wrapping the log: with size 256, index 255 and
    // write index 3, count is 3 - 255 + 256 = 4, visiting 255, 0, 1 and 2. A start equal to the
    // write index visits nothing.
    int count = aEngine.GlyphLogIndex() - index;
    if (count < 0)
        count += size;
    for (; count > 0; count--, index = index == size - 1 ? 0 : index + 1)
        {
        const TLoggedGlyph& entry = aEngine.LoggedGlyph(index);
        // Entries without a bitmap are skipped, so every visitor may dereference entry.bitmap.
        if (entry.bitmap)
            aVisit(entry);
        }
    }

/**
Sets the colour of each glyph of a coloured replay: its own where it has alpha, the paint of the
replay's start where it has none. The paint changes only when the colour does, and comes back
when this goes.
*/
class TGlyphColours
    {
    public:
    explicit TGlyphColours(GraphicsContext& aContext): m_context(aContext), m_paint(aContext.Paint()) { }
    // Restores the starting paint however the replay ends, including by an exception.
    ~TGlyphColours() { m_context.SetPaint(m_paint); }
    TGlyphColours(const TGlyphColours&) = delete;
    TGlyphColours& operator=(const TGlyphColours&) = delete;

    void Apply(Color aColor)
        {
        // A run of glyphs in the same colour sets the context once.
        if (aColor == m_last)
            return;
        // Zero alpha marks a glyph with no colour of its own; it takes the replay's starting
        // paint.
        if (aColor.Alpha())
            m_context.SetColor(aColor);
        else
            m_context.SetPaint(m_paint);
        m_last = aColor;
        }

    private:
    GraphicsContext& m_context;
    const Paint m_paint;
    Color m_last;
    };

} // namespace

// CLabelGraphicsContext: the glyph log replays.

void CLabelGraphicsContext::DrawLoggedText(int aStart)
    {
    // With a handler, the glyphs still reach this context, through the handler path, which also
    // builds the handler's image.
    if (m_labelHandler)
        {
        DrawLoggedTextToLabelHandler(aStart, false);
        return;
        }
    ForEachLoggedGlyph(*m_engine, aStart, [&](const TLoggedGlyph& aEntry) { DrawBitmap(*aEntry.bitmap, aEntry.position); });
    }

void CLabelGraphicsContext::DrawColoredLoggedText(int aStart)
    {
    if (m_labelHandler)
        {
        DrawLoggedTextToLabelHandler(aStart, true);
        return;
        }
    TGlyphColours colours(*this);
    ForEachLoggedGlyph(*m_engine, aStart, [&](const TLoggedGlyph& aEntry)
        {
        colours.Apply(aEntry.color);
        DrawBitmap(*aEntry.bitmap, aEntry.position);
        });
    }

void CLabelGraphicsContext::DrawLoggedTextToLabelHandler(int aStart, bool aColored)
    {
    // The ink goes into the label bitmap as well, in the plain paint, so that later labels avoid it.
    Rect area;
    // Draws each glyph into the context and gathers the union of the glyph boxes: a 8 by 12 bitmap
    // at (10, 20) adds (10, 20, 18, 32).
    ForEachLoggedGlyph(*m_engine, aStart, [&](const TLoggedGlyph& aEntry)
        {
        const Rect box(aEntry.position.x, aEntry.position.y, aEntry.position.x + aEntry.bitmap->Width(),
                       aEntry.position.y + aEntry.bitmap->Height());
        area.Combine(box);
        DrawBitmap(*aEntry.bitmap, aEntry.position);
        });
    // When no glyph had a bitmap, the handler receives no image.
    if (area.IsEmpty() || !m_labelHandler)
        return;

    Color glowColor;
    double glowWidth = 0;
    Point2<double> glowOffset;
    GetGlow(glowColor, glowWidth, glowOffset);
    // The glow can reach past the ink by its larger offset plus its width, each rounded up: offset
    // (1.5, -2) and width 2 give max(2, -2) + 2 = 4 pixels on every side.
    const int32_t margin = SaturatedTruncate(std::max(std::ceil(glowOffset.x), std::ceil(glowOffset.y)) + std::ceil(glowWidth));
    area.min.x -= margin;
    area.min.y -= margin;
    area.max.x += margin;
    area.max.y += margin;

    std::unique_ptr<HalvorineCore::Bitmap> image;
        {
        // The glyphs are drawn a second time, shifted so that area.min becomes the origin. The
        // image is taken before the canvas goes at the end of this block, and only then is it
        // passed to the handler.
        Detail::TLabelHandlerCanvas canvas(*this, int32_t(area.Width()), int32_t(area.Height()));
        const auto compose = [&](const TLoggedGlyph& aEntry)
            {
            DrawBitmap(*aEntry.bitmap, Point(aEntry.position.x - area.min.x, aEntry.position.y - area.min.y));
            };
        if (aColored)
            {
            // Scoped to this branch, so the starting paint comes back before the canvas goes.
            TGlyphColours colours(*this);
            ForEachLoggedGlyph(*m_engine, aStart, [&](const TLoggedGlyph& aEntry)
                {
                colours.Apply(aEntry.color);
                compose(aEntry);
                });
            }
        else
            ForEachLoggedGlyph(*m_engine, aStart, compose);
        image = canvas.Release();
        }
    (*m_labelHandler)(*image, area.min);
    }

// CLabelBitmapContext

CLabelBitmapContext::CLabelBitmapContext(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight):
    C32BitColorBitmapGraphicsContext(std::move(aEngine), aWidth, aHeight),
    m_clearBitmap(m_bitmap.get())
    {
    }

Result CLabelBitmapContext::DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    // Any drawing makes the bitmap no longer clear, so the next Clear does the work.
    m_clearBitmap = nullptr;
    return C32BitColorBitmapGraphicsContext::DrawBitmap(aBitmap, aTopLeft);
    }

Result CLabelBitmapContext::DrawShape(const MPath& aPath)
    {
    m_clearBitmap = nullptr;
    return C32BitColorBitmapGraphicsContext::DrawShape(aPath);
    }

Result CLabelBitmapContext::DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform)
    {
    m_clearBitmap = nullptr;
    return C32BitColorBitmapGraphicsContext::DrawTexture(aTexture, aPosition, aTransform);
    }

void CLabelBitmapContext::Clear()
    {
    // A bitmap exchanged in since the last clear is another bitmap: it is cleared.
    if (m_clearBitmap && m_clearBitmap == m_bitmap.get())
        return;
    C32BitColorBitmapGraphicsContext::Clear();
    // Records the bitmap now known to be clear.
    m_clearBitmap = m_bitmap.get();
    }

Result CLabelBitmapContext::DrawRect(const Rect& aRect)
    {
    m_clearBitmap = nullptr;
    return C32BitColorBitmapGraphicsContext::DrawRect(aRect);
    }

Result CLabelBitmapContext::DrawBitmapMonochrome(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    m_clearBitmap = nullptr;
    return C32BitColorBitmapGraphicsContext::DrawBitmapMonochrome(aBitmap, aTopLeft);
    }

Result CLabelBitmapContext::DrawRectZ(const Rect& aRect, unsigned aZ)
    {
    m_clearBitmap = nullptr;
    return C32BitColorBitmapGraphicsContext::DrawRectZ(aRect, aZ);
    }

Result CLabelBitmapContext::DrawShapeZ(const MPath& aPath, unsigned aZ)
    {
    m_clearBitmap = nullptr;
    return C32BitColorBitmapGraphicsContext::DrawShapeZ(aPath, aZ);
    }

// TTestLabelGraphicsContext

TTestLabelGraphicsContext::TTestLabelGraphicsContext(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight, CLabelGraphicsContext& aLabel):
    GraphicsContext(std::move(aEngine), Rect(0, 0, aWidth, aHeight), nullptr),
    m_label(aLabel)
    {
    }

Result TTestLabelGraphicsContext::DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    // The answer of the test is carried in the Result as its numeric value, so a caller reads a
    // test outcome rather than an error.
    return Result(uint32_t(m_label.TestBitmap(aBitmap, aTopLeft, false)));
    }

Result TTestLabelGraphicsContext::DrawShape(const MPath& aPath)
    {
    // Shapes test at depth 1.
    return Result(uint32_t(m_label.TestShapeZ(aPath, 1)));
    }

Result TTestLabelGraphicsContext::DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform)
    {
    return Result(uint32_t(m_label.TestTexture(aTexture, aPosition, aTransform, false)));
    }

Result TTestLabelGraphicsContext::DrawRect(const Rect& aRect)
    {
    // Rectangles test at depth 1, with the flag false, unlike the z context's rectangle test.
    return Result(uint32_t(m_label.TestRectZ(aRect, false, 1)));
    }

// TTestZGraphicsContext

TTestZGraphicsContext::TTestZGraphicsContext(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight, CLabelGraphicsContext& aLabel):
    GraphicsContext(std::move(aEngine), Rect(0, 0, aWidth, aHeight), nullptr),
    m_label(aLabel)
    {
    }

Result TTestZGraphicsContext::DrawBitmap(const BitmapView&, const Point&)
    {
    // Throws instead of returning, so an unsupported call cannot look like a test answer.
    throw Result(KErrorUnimplemented);
    }

Result TTestZGraphicsContext::DrawShape(const MPath& aPath)
    {
    // draw selects a reservation at depth z; otherwise the shape is only tested at z.
    return draw ? m_label.DrawShapeZ(aPath, z) : Result(uint32_t(m_label.TestShapeZ(aPath, z)));
    }

Result TTestZGraphicsContext::DrawTexture(const Texture&, const Point2<double>&, const AffineTransform&)
    {
    throw Result(KErrorUnimplemented);
    }

Result TTestZGraphicsContext::DrawRect(const Rect& aRect)
    {
    // A rectangle test passes true, where the test context passes false.
    return draw ? m_label.DrawRectZ(aRect, z) : Result(uint32_t(m_label.TestRectZ(aRect, true, z)));
    }

// MapLabelGraphics

MapLabelGraphics::MapLabelGraphics(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight):
    m_labelGc(std::make_unique<CLabelBitmapContext>(aEngine, aWidth, aHeight))
    {
    m_labelGc->SetColor(0xFFFFFFFF);
    // The engine pointer is copied here and moved only into the last context, so aEngine is not
    // read after the move.
    m_testLabelGc = std::make_unique<TTestLabelGraphicsContext>(aEngine, aWidth, aHeight, *m_labelGc);
    m_testZGc = std::make_unique<TTestZGraphicsContext>(std::move(aEngine), aWidth, aHeight, *m_labelGc);
    }

// Members are destroyed in reverse order, so both test contexts go before the label context they
// refer to.
MapLabelGraphics::~MapLabelGraphics() = default;

} // namespace HalvorineCore
