/*
 * Implements the shared icon defaults, bitmap drawing in a colour or in a bitmap's own colours,
 * the label-handler canvas, and bitmap icons. An SVG-sourced CBitmapIcon copies its bytes at
 * construction. Every later query goes through Rendering, which takes m_mutex and re-renders only
 * when the requested transform differs from the one the kept bitmap was made under. m_bitmap,
 * m_renderTransform, m_hotSpot and m_labelPosition are always updated together under that lock.
 * DrawRepeated splits a copy's transform into a whole-64ths placement and a rendered remainder,
 * optionally maps it through a point-transforming context, then tests and draws into the label
 * context or the graphics context.
 */
#include "graphics/icons/icon.h"

#include <algorithm>
#include <cmath>

#include "core/stream.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/icons/detail/icon_drawing.h"
#include "graphics/icons/svg_reader.h"
#include "graphics/icons/svg_values.h"
#include "graphics/paint/bitmap.h"
#include "graphics/context/label_handler.h"

namespace HalvorineCore {

namespace Detail {

Result DrawIconBitmap(GraphicsContext& aContext, const BitmapView& aBitmap, const Point& aTopLeft, Color aColor)
    {
    if (aColor.Alpha() > 0)
        {
        aContext.SetColor(aColor);
        return aContext.DrawBitmapMonochrome(aBitmap, aTopLeft);
        }
    aContext.SetAlpha(255);
    return aContext.DrawBitmap(aBitmap, aTopLeft);
    }

// A negative size gives an empty clip rather than an inverted one. The exchange is a swap:
// afterwards m_bitmap and m_clip hold the context's own, and the later exchange in Release or the
// destructor swaps them back.
TLabelHandlerCanvas::TLabelHandlerCanvas(CLabelGraphicsContext& aContext, int32_t aWidth, int32_t aHeight):
    m_context(aContext),
    m_bitmap(std::make_unique<Bitmap>(K32BitColorBitmap, aWidth, aHeight, 0, nullptr)),
    m_clip(0, 0, std::max(aWidth, 0), std::max(aHeight, 0))
    {
    m_context.ExchangeBitmap(m_bitmap, m_clip);
    m_exchanged = true;
    }

TLabelHandlerCanvas::~TLabelHandlerCanvas()
    {
    if (m_exchanged)
        m_context.ExchangeBitmap(m_bitmap, m_clip);
    }

std::unique_ptr<Bitmap> TLabelHandlerCanvas::Release()
    {
    // Only the first call swaps back. A second Release leaves the context alone and returns an
    // empty pointer, since m_bitmap was moved out.
    if (m_exchanged)
        {
        m_context.ExchangeBitmap(m_bitmap, m_clip);
        m_exchanged = false;
        }
    return std::move(m_bitmap);
    }

} // namespace Detail

namespace {

/** A hot-spot or label coordinate: a dimension text with percentages of aReference, rounded; empty text is 0. */
int32_t IconDimension(const MString& aText, int32_t aReference)
    {
    if (aText.Length() == 0)
        return 0;
    Svg::TDimensionParam param;
    param.unitsAllowed = true;
    param.rangeAllowed = false;
    param.percentAllowed = true;
    param.minimum = -2147483648.0;
    param.maximum = 2147483647.0;
    param.pixelsPerPoint = 1;
    param.em = 16;
    param.ex = 4;
    // Percentages are taken of aReference: for a bitmap 40 pixels wide, "25%" gives 10.
    param.reference = aReference;
    param.unitConverter = nullptr;
    return SaturatedRound(Svg::Dimension(param, aText));
    }

} // namespace

CIcon::~CIcon() = default;

void CIcon::GetLabelPos(Point& aPosition) const
    {
    aPosition = Point();
    }

std::shared_ptr<Bitmap> CIcon::Bitmap() const
    {
    return nullptr;
    }

CBitmapIcon* CIcon::BitmapIcon()
    {
    return nullptr;
    }

double CIcon::MaxDistanceFromOrigin() const
    {
    Rect bounds;
    GetBounds(bounds);
    FixedSizeContour<4, true> corners;
    corners.m_points[0] = OutlinePoint(bounds.min.x, bounds.min.y);
    corners.m_points[1] = OutlinePoint(bounds.min.x, bounds.max.y);
    corners.m_points[2] = OutlinePoint(bounds.max.x, bounds.max.y);
    corners.m_points[3] = OutlinePoint(bounds.max.x, bounds.min.y);
    return corners.MaxDistanceFromOrigin();
    }

void CIcon::SetText(const MString&)
    {
    }

CBitmapIcon::CBitmapIcon(std::unique_ptr<HalvorineCore::Bitmap> aBitmap, const Point& aHotSpot, const Point& aLabelPosition):
    m_bitmap(std::move(aBitmap)),
    m_hotSpot(aHotSpot),
    m_labelPosition(aLabelPosition)
    {
    }

CBitmapIcon::CBitmapIcon(std::shared_ptr<CEngine> aEngine, InputStream& aStream, unsigned aStart, unsigned aEnd, int aWidth,
                         int aHeight, const TDimensionText& aDimensions):
    m_engine(std::move(aEngine)),
    m_renderWidth(aWidth),
    m_renderHeight(aHeight),
    m_dimensions(aDimensions)
    {
    // Checked before the stream is touched, so a rejected call neither reads nor seeks.
    if (aEnd <= aStart || !m_engine)
        throw Result(KErrorInvalidParameter);

    // The source is copied now: the stream (a style sheet being compiled) is gone by the time the
    // icon is first drawn.
    struct TPositionKeeper
        {
        // The keeper seeks back to the position taken at its creation on every exit, normal or
        // thrown, so the stream ends where it was.
        InputStream& stream;
        int64_t position;
        ~TPositionKeeper()
            {
            try
                {
                stream.Seek(position);
                }
            catch (...)
                {
                // The source has been read or its failure is on its way; a stream that cannot
                // seek back has nothing better to report.
                }
            }
        } keeper { aStream, aStream.Position() };

    // For example, aStart 100 and aEnd 350 copy 250 bytes.
    const unsigned count = aEnd - aStart;
    aStream.Seek(aStart);
    // A negative value means the length is unknown; a shortfall then shows only as a short read
    // below.
    const int64_t remaining = aStream.KnownRemaining();
    if (remaining >= 0 && remaining < count)
        throw Result(KErrorEndOfData);
    static constexpr char KEndTag[] = "</svg>";
    static constexpr unsigned KEndTagLength = sizeof(KEndTag) - 1;
    // A stream that cannot tell its length only grows the copy as bytes arrive.
    constexpr unsigned KChunk = 65536;
    // With a known length, one allocation holds the body and the appended tag: 250 + 6 = 256 bytes
    // in the example above.
    m_source.reserve(remaining >= 0 ? size_t(count) + KEndTagLength : std::min(count, KChunk));
    unsigned copied = 0;
    while (copied < count)
        {
        // Reads come in chunks of at most 65536 bytes: 150000 bytes take 65536, 65536 and 18928.
        const unsigned want = std::min(count - copied, KChunk);
        const size_t at = m_source.size();
        // The vector is grown before each read so that ReadBytes writes into storage it owns.
        m_source.resize(at + want);
        unsigned read = 0;
        aStream.ReadBytes(m_source.data() + at, want, read);
        copied += read;
        if (read < want)
            throw Result(KErrorEndOfData);
        }
    // The copied bytes stop before the element's end tag, so appending it gives the parser a
    // complete svg element.
    m_source.insert(m_source.end(), KEndTag, KEndTag + KEndTagLength);
    }

CBitmapIcon::~CBitmapIcon() = default;

void CBitmapIcon::CreateBitmap(const AffineTransform& aTransform) const
    {
    const std::lock_guard lock(m_mutex);
    CreateBitmapLocked(aTransform);
    }

void CBitmapIcon::CreateBitmapLocked(const AffineTransform& aTransform) const
    {
    // A given bitmap is never rendered again; an icon with neither source nor bitmap throws.
    if (m_source.empty())
        {
        if (!m_bitmap)
            throw Result(KErrorGeneral);
        return;
        }
    // A kept rendering is reused only under an equal transform. Any other fraction or rotation
    // renders again.
    if (m_bitmap && aTransform == m_renderTransform)
        return;

    MemoryInputStream stream(m_source.data(), int64_t(m_source.size()));
    CSvgXmlHandler reader(m_engine, m_renderWidth, m_renderHeight);
    std::shared_ptr<HalvorineCore::Bitmap> bitmap = reader.Parse(stream, aTransform, nullptr);
    if (!bitmap)
        throw Result(KErrorCorrupt);
    // These are recomputed for each rendering because percentages refer to the size of the bitmap
    // just made, which may differ between renderings.
    const Point hotSpot(IconDimension(m_dimensions.hotSpotX, bitmap->Width()), IconDimension(m_dimensions.hotSpotY, bitmap->Height()));
    const Point labelPosition(IconDimension(m_dimensions.labelX, bitmap->Width()), IconDimension(m_dimensions.labelY, bitmap->Height()));

    // Only a whole rendering is kept: a failure leaves the last one as it was, with its transform.
    m_bitmap = std::move(bitmap);
    m_renderTransform = aTransform;
    m_hotSpot = hotSpot;
    m_labelPosition = labelPosition;
    }

CBitmapIcon::TRendering CBitmapIcon::Rendering(const AffineTransform& aTransform) const
    {
    const std::lock_guard lock(m_mutex);
    CreateBitmapLocked(aTransform);
    // The caller gets copies taken under the lock. Its shared pointer keeps its bitmap alive even
    // if another thread renders again.
    return TRendering { m_bitmap, m_hotSpot, m_labelPosition };
    }

void CBitmapIcon::Draw(GraphicsContext& aContext, const Point& aAnchor, Color aColor) const
    {
    const TRendering rendering = Rendering(AffineTransform());
    // The hot spot lands on the anchor: anchor (100, 50) with hot spot (8, 16) puts the top-left
    // at (92, 34).
    const Point topLeft(aAnchor.x - rendering.hotSpot.x, aAnchor.y - rendering.hotSpot.y);
    Detail::DrawIconBitmap(aContext, *rendering.bitmap, topLeft, aColor);
    }

Result CBitmapIcon::Test(CLabelGraphicsContext& aContext, const Point& aAnchor, bool aClip) const
    {
    const TRendering rendering = Rendering(AffineTransform());
    const Point topLeft(aAnchor.x - rendering.hotSpot.x, aAnchor.y - rendering.hotSpot.y);
    return Result(uint32_t(aContext.TestBitmap(*rendering.bitmap, topLeft, aClip)));
    }

void CBitmapIcon::GetBounds(Rect& aBounds) const
    {
    const std::lock_guard lock(m_mutex);
    // A rendering made only for measuring is dropped again, while its hot spot and transform stay.
    // When a bitmap existed under another transform, it is replaced by the identity rendering and
    // kept.
    const bool rendered = m_bitmap != nullptr;
    CreateBitmapLocked(AffineTransform());
    aBounds = Rect(-m_hotSpot.x, -m_hotSpot.y, m_bitmap->Width() - m_hotSpot.x, m_bitmap->Height() - m_hotSpot.y);
    if (!rendered)
        m_bitmap.reset();
    }

void CBitmapIcon::GetLabelPos(Point& aPosition) const
    {
    aPosition = Rendering(AffineTransform()).labelPosition;
    }

std::shared_ptr<Bitmap> CBitmapIcon::Bitmap() const
    {
    return Rendering(AffineTransform()).bitmap;
    }

double CBitmapIcon::LeftEdge() const
    {
    const std::lock_guard lock(m_mutex);
    // Before any rendering, this is the hot spot given at construction, or (0, 0) for SVG source.
    return m_hotSpot.x;
    }

Result CBitmapIcon::DrawRepeated(const TRepeatedIconInfo& aInfo, const AffineTransform& aTransform, const Point2<double>& aStart,
                                 const Point2<double>& aEnd, bool aTest, bool aDraw) const
    {
    // The whole 64ths place the bitmap; the fraction and the rotation go into its rendering.
    Point position(Detail::Floor64ths(aTransform.tx), Detail::Floor64ths(aTransform.ty));
    AffineTransform renderTransform = aTransform;
    renderTransform.tx = aTransform.tx - std::floor(aTransform.tx);
    renderTransform.ty = aTransform.ty - std::floor(aTransform.ty);

    GraphicsContext* gc = aInfo.graphicsContext;
    if (gc && !aInfo.keepUntransformed && gc->TransformsPoints())
        {
        // Through a perspective the icon turns with the transformed direction of its segment and
        // stays upright otherwise.
        Point2<double> start = aStart;
        Point2<double> end = aEnd;
        if (Result result = gc->Transform(position, 6))
            return result;
        if (Result result = gc->Transform2D(start, 6))
            return result;
        if (Result result = gc->Transform2D(end, 6))
            return result;
        // The fractional offset is dropped because the transformed position now carries the
        // placement. Only the direction of the transformed segment remains.
        renderTransform = AffineTransform();
        renderTransform.Rotate(end.x - start.x, end.y - start.y);
        }

    const TRendering rendering = Rendering(renderTransform);
    const HalvorineCore::Bitmap& bitmap = *rendering.bitmap;
    // Whole 64ths round to the nearest pixel: (1234 + 32) >> 6 gives 19.
    const Point topLeft(Detail::NearestPixel(position.x) - rendering.hotSpot.x, Detail::NearestPixel(position.y) - rendering.hotSpot.y);

    // The label context is used only when labelTest is set; otherwise copies go to the graphics
    // context.
    CLabelGraphicsContext* labelContext = aInfo.labelTest ? aInfo.labelContext : nullptr;
    if (aTest)
        {
        Result result = KErrorNone;
        if (labelContext)
            result = uint32_t(labelContext->TestBitmap(bitmap, topLeft, false));
        else if (!aInfo.noBoundsTest)
            {
            const Rect& bounds = aInfo.bounds;
            // Sums are taken in 64 bits so that a top-left near the 32-bit limit plus the bitmap's
            // size cannot overflow.
            if (topLeft.x < bounds.min.x || topLeft.y < bounds.min.y || int64_t(topLeft.x) + bitmap.Width() > bounds.max.x ||
                int64_t(topLeft.y) + bitmap.Height() > bounds.max.y)
                result = CLabelGraphicsContext::KOutside;
            }
        // A non-zero outcome is returned without drawing. A free copy falls through to be drawn
        // when aDraw is set.
        if (result || !aDraw)
            return result;
        }
    if (!aDraw)
        return KErrorNone;

    if (labelContext)
        {
        Result result = KErrorNone;
        if (MLabelHandler* handler = labelContext->LabelHandler())
            {
            // The handler receives its own copy, drawn at (0, 0) into a fresh transparent bitmap
            // the icon's size, with the placement passed separately. The canvas restores the
            // context's bitmap before the icon is drawn at topLeft. The result returned is that of
            // the canvas drawing, or KErrorNone without a handler.
            Detail::TLabelHandlerCanvas canvas(*labelContext, bitmap.Width(), bitmap.Height());
            result = Detail::DrawIconBitmap(*labelContext, bitmap, Point(0, 0), aInfo.color);
            const std::unique_ptr<HalvorineCore::Bitmap> label = canvas.Release();
            (*handler)(*label, topLeft);
            }
        Detail::DrawIconBitmap(*labelContext, bitmap, topLeft, aInfo.color);
        return result;
        }

    if (!gc)
        throw Result(KErrorGeneral);
    // The position has been through the context's transform already.
    struct TTransformOff
        {
        GraphicsContext& context;
        bool wasOn;
        ~TTransformOff() { context.EnableTransform(wasOn); }
        } off { *gc, gc->EnableTransform(false) };
    return Detail::DrawIconBitmap(*gc, bitmap, topLeft, aInfo.color);
    }

} // namespace HalvorineCore
