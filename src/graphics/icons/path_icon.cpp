/*
 * Draws an icon given as SVG path data. The constructor reads the path into an outline in 64ths of
 * a pixel, mirrors it if asked, and works out the border's half width and the whole-pixel bounds.
 * Draw paints fill then border at an anchor, and Test checks the moved outline against the label
 * context. DrawRepeated places one copy under a transform, tests it against the bounds and the
 * label context, and then draws it. When a label handler is present, the copy is also drawn into a
 * bitmap of its own, which the handler receives with its top-left pixel.
 */
#include <cmath>

#include "graphics/context/camera_view_context.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/icons/detail/icon_drawing.h"
#include "graphics/icons/icon.h"
#include "graphics/icons/svg_values.h"
#include "graphics/paint/bitmap.h"
#include "graphics/context/label_handler.h"

namespace HalvorineCore {

namespace {

/** Every point of aPath inside aBounds (pixels) taken in 64ths and shrunk by aMargin (64ths) on each side, edges included. */
bool InsideShrunk(const MPath& aPath, const Rect& aBounds, int32_t aMargin)
    {
    // The bounds are turned into 64ths in 64-bit arithmetic so a large pixel rectangle cannot
    // overflow, and the margin leaves room for the border; with bounds 0..100 and margin 48, x
    // must lie within 48..6352.
    const int64_t minX = int64_t(aBounds.min.x) * 64 + aMargin;
    const int64_t minY = int64_t(aBounds.min.y) * 64 + aMargin;
    const int64_t maxX = int64_t(aBounds.max.x) * 64 - aMargin;
    const int64_t maxY = int64_t(aBounds.max.y) * 64 - aMargin;
    const unsigned contours = aPath.Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView contour = aPath.ContourByIndex(c);
        const unsigned points = contour.Points();
        for (unsigned i = 0; i < points; i++)
            {
            const OutlinePoint p = contour.Point(i);
            if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY)
                return false;
            }
        }
    return true;
    }

/** The outline moved by a pixel position. */
Outline Moved(const Outline& aOutline, const Point& aAnchor)
    {
    return aOutline.TransformedPath(AffineTransform(1, 0, 0, 1, aAnchor.x * 64.0, aAnchor.y * 64.0));
    }

HalvorineCore::Paint ColorPaint(Color aColor)
    {
    return HalvorineCore::Paint { aColor, nullptr };
    }

} // namespace

CPathIcon::CPathIcon(const MString& aPath, double aSize, const HalvorineCore::Paint& aFill, const HalvorineCore::Paint& aBorder,
                     double aBorderWidth, bool aMirror):
    m_fill(aFill),
    m_border(aBorder),
    m_borderWidth(aBorderWidth * aSize)
    {
    // The negated test also throws on NaN, which fails both comparisons.
    if (!(m_borderWidth >= -32768 && m_borderWidth <= 32767))
        throw Result(KErrorOverflow);
    if (m_borderWidth > 0)
        {
        m_drawBorder = m_border.server || m_border.color.Alpha() > 0;
        if (m_drawBorder)
            m_borderHalfWidth = int32_t(std::ceil(m_borderWidth * 32));
        }

    Svg::AppendPathToOutline(m_outline, aPath, aSize * 64);
    if (aMirror)
        {
        // The path data reader keeps coordinates within ±(2^31 - 1), so every x can be negated.
        for (unsigned c = 0; c < m_outline.Contours(); c++)
            {
            Contour& contour = m_outline.ContourAt(c);
            // Negating x mirrors the icon about the vertical line through its anchor.
            OutlinePoint* points = contour.OutlinePointData();
            for (unsigned i = 0; i < contour.Points(); i++)
                points[i].x = -points[i].x;
            }
        }

    const Rect box = m_outline.CBox();
    const int64_t h = m_borderHalfWidth;
    m_leftEdge = double(box.min.x - h) / 64;
    // Subtracting 63 before the arithmetic shift on the low sides and adding 63 on the high sides
    // widens the box outward: a box from x -100 to 300 with h 48 gives -211 >> 6 = -4 and 411 >> 6
    // = 6.
    m_bounds = Rect(int32_t((box.min.x - h - 63) >> 6), int32_t((box.min.y - h - 63) >> 6), int32_t((box.max.x + h + 63) >> 6),
                    int32_t((box.max.y + h + 63) >> 6));
    }

void CPathIcon::Draw(GraphicsContext& aContext, const Point& aAnchor, Color aColor) const
    {
    const Outline path = Moved(m_outline, aAnchor);
    // A colour with any alpha replaces both paints; a fully transparent one keeps the icon's own
    // fill and border.
    const bool recolour = aColor.Alpha() > 0;
    if (FillVisible())
        {
        aContext.SetPaint(recolour ? ColorPaint(aColor) : m_fill);
        aContext.DrawShape(path);
        }
    if (m_drawBorder)
        {
        aContext.SetPaint(recolour ? ColorPaint(aColor) : m_border);
        aContext.DrawStroke(path, nullptr, false);
        }
    }

Result CPathIcon::Test(CLabelGraphicsContext& aContext, const Point& aAnchor, bool aClip) const
    {
    const Outline path = Moved(m_outline, aAnchor);
    // Unless clipping is allowed, an outline that reaches into the border's half width from the
    // bounds' edge counts as outside before the label context is asked.
    if (!aClip && !InsideShrunk(path, aContext.UntransformedBounds(), m_borderHalfWidth))
        return CLabelGraphicsContext::KOutside;
    return Result(uint32_t(aContext.TestShapeZ(path, 1)));
    }

double CPathIcon::MaxDistanceFromOrigin() const
    {
    return m_outline.MaxDistanceFromOrigin() / 64.0 + m_borderWidth;
    }

CircularPen CPathIcon::BorderPen() const
    {
    // Cap 1 and join 0 are the values CGState gives to stroke-linecap and stroke-linejoin round.
    CircularPen pen;
    pen.width = m_borderWidth;
    pen.lineCap = 1;
    pen.lineJoin = 0;
    pen.miterLimit = 2;
    return pen;
    }

Result CPathIcon::DrawShapeAndBorder(GraphicsContext& aContext, const MPath& aPath) const
    {
    // Expects the fill paint to be set already. The border is drawn only when the fill, if any,
    // succeeded, and the paint goes back to the fill so the next copy starts the same way.
    Result result = KErrorNone;
    if (FillVisible())
        result = aContext.DrawShape(aPath);
    if (!result && m_drawBorder)
        {
        aContext.SetPaint(m_border);
        result = aContext.DrawStroke(aPath, nullptr, false);
        aContext.SetPaint(m_fill);
        }
    return result;
    }

Result CPathIcon::DrawRepeated(const TRepeatedIconInfo& aInfo, const AffineTransform& aTransform, const Point2<double>&,
                               const Point2<double>&, bool aTest, bool aDraw) const
    {
    GraphicsContext* gc = aInfo.graphicsContext;
    if (!gc)
        throw Result(KErrorGeneral);
    // The label context is used only when a label test is asked for; otherwise the copy goes
    // straight to the graphics context.
    CLabelGraphicsContext* labelContext = aInfo.labelTest ? aInfo.labelContext : nullptr;
    GraphicsContext& target = labelContext ? static_cast<GraphicsContext&>(*labelContext) : *gc;
    target.SetPaint(m_fill);
    if (m_drawBorder)
        target.SetPen(BorderPen());

    Outline path = m_outline.TransformedPath(aTransform);
    // Labels collected for a handler are placed on the display, past the context's own transform.
    if (aInfo.labelContext && aInfo.labelContext->LabelHandler() && gc->TransformsPoints())
        {
        TGraphicsContextTransformer transformer(*gc);
        DrawResult transformed = DrawResult::KSuccess;
        path = path.TransformedPath(transformed, transformer, 6);
        if (transformed != DrawResult::KSuccess)
            return Result(uint32_t(transformed));
        }

    // The bounds test uses the border's half width as its margin, as Test does.
    if (aTest && !aInfo.noBoundsTest && !InsideShrunk(path, aInfo.bounds, m_borderHalfWidth))
        return CLabelGraphicsContext::KOutside;
    Result result = KErrorNone;
    if (aTest && labelContext)
        {
        // A non-zero test result refuses the copy. Otherwise DrawShapeZ is called on the label
        // context with the same path, and a failure there also stops the copy.
        result = uint32_t(labelContext->TestShapeZ(path, 1));
        if (result)
            return result;
        result = labelContext->DrawShapeZ(path, 1);
        }
    // With aDraw false, only the outcome of the test is returned.
    if (!aDraw || result)
        return result;

    if (labelContext)
        if (MLabelHandler* handler = labelContext->LabelHandler())
            {
            // The label's own bitmap covers the whole pixels the shape and its border touch.
            const Rect box = path.CBox();
            const int64_t h = m_borderHalfWidth;
            const int64_t x0 = box.min.x - h - 63;
            const int64_t y0 = box.min.y - h - 63;
            // x0 >> 6 floors to whole pixels, and x0 & ~63 is that pixel times 64, so the shifted
            // outline has its top-left pixel at the origin: x0 = -211 gives -4 and -256.
            const Point topLeft(int32_t(x0 >> 6), int32_t(y0 >> 6));
            const int64_t right = (box.max.x + h + 63) >> 6;
            const int64_t bottom = (box.max.y + h + 63) >> 6;
            const Outline shifted = path.TransformedPath(AffineTransform(1, 0, 0, 1, -double(x0 & ~int64_t(63)), -double(y0 & ~int64_t(63))));
            Detail::TLabelHandlerCanvas canvas(*labelContext, int32_t(right - topLeft.x), int32_t(bottom - topLeft.y));
            // The canvas is created before this drawing and released after it, and the handler is
            // called only when the drawing succeeded.
            const Result drawn = DrawShapeAndBorder(*labelContext, shifted);
            const std::unique_ptr<HalvorineCore::Bitmap> label = canvas.Release();
            if (!drawn)
                (*handler)(*label, topLeft);
            }
    // The copy is then drawn on the target in every case, also after a handler has received it.
    return DrawShapeAndBorder(target, path);
    }

} // namespace HalvorineCore
