// Text boxes: drawing boxes with their frames, lines and chunks.
#include <cmath>

#include "geometry/flat_path.h"
#include "geometry/path.h"
#include "graphics/context/graphics_context.h"
#include "graphics/text/text_box.h"

namespace HalvorineCore {

namespace {

// Callers keep coordinates in 64 bits so that sums of origins, offsets and widths cannot overflow;
// each one goes through SaturatedTruncate only here.
Point SaturatedPoint(int64_t aX, int64_t aY) noexcept
    {
    return Point(SaturatedTruncate(double(aX)), SaturatedTruncate(double(aY)));
    }

} // namespace

Result CVerticalTextBox::Draw(GraphicsContext& aContext, const TextParam& aParam, const Point& aAnchor, const Point& aOrigin,
                              bool aBackgroundOnly, Rect* aBounds)
    {
    // The frame is drawn first so the lines are drawn over its background; a failure there stops
    // the box before any line is drawn.
    if (m_style.borderWidth > 0 || m_style.backgroundColor.Alpha())
        if (const Result result = DrawFrame(aContext, aParam, aAnchor, aOrigin, aBounds))
            return result;

    const int64_t inset = Inset();
    const int64_t x = aOrigin.x + inset;
    // aOrigin.y is the reference baseline, so y starts at the top of the text area: with inset 3,
    // origin 0 and reference baseline 20, y is -17; a line with reference baseline 12 and height
    // 16 draws at baseline -5, and the next line starts at -1.
    int64_t y = inset + aOrigin.y - m_referenceBaseline;
    for (const std::unique_ptr<CTextLine>& line: m_lines)
        {
        const int64_t baseline = y + line->ReferenceBaseline();
        if (const Result result = line->Draw(aContext, aParam, aAnchor, SaturatedPoint(x, baseline), aBackgroundOnly, aBounds))
            return result;
        y = baseline + line->Height() - line->ReferenceBaseline();
        }
    return KErrorNone;
    }

Result CVerticalTextBox::DrawFrame(GraphicsContext& aContext, const TextParam& aParam, const Point& aAnchor, const Point& aOrigin,
                                   Rect* aBounds)
    {
    const bool border = m_style.borderWidth > 0 && m_style.borderColor.Alpha();
    // The box's vertical middle relative to the reference baseline: a height of 40 and a reference
    // baseline of 30 give -10, ten pixels above it.
    const double centreY = m_height / 2.0 + aOrigin.y - m_referenceBaseline;

    // The line through the middle of the box from its left edge to its right, in pixels: across
    // the page, or along the tangent of the path at the box's centre, turned with it.
    if (!(m_width > 0))
        return KErrorNone;
    Point2<double> start;
    Point2<double> direction(1, 0);
    // Along a path the frame lies on the tangent at the box's centre, measured from the path's far
    // end for reversed text; a tangent that is not one line of positive length leaves the box
    // without a frame, and this is not a failure.
    if (aParam.path)
        {
        const bool reverse = (aParam.flags & TextParam::KReverse) != 0;
        const double along = aParam.pathStart + aOrigin.x + m_width / 2.0;
        const CFlatPath tangent = aParam.path->TangentPath(reverse ? aParam.path->Length() - along : along, m_width);
        if (tangent.Lines().size() != 1 || !(tangent.Length() > 0))
            return KErrorNone;
        const LineFP& line = tangent.Lines().front();
        direction = (line.end - line.start) * (1 / tangent.Length());
        start = line.start;
        // Reversed text runs against the path, so the direction flips and the left edge starts at
        // the tangent's far end.
        if (reverse)
            {
            direction = direction * -1;
            start = line.end;
            }
        // Across the path is down the page turned as the text turns.
        start += Point2<double>(-direction.y * centreY, direction.x * centreY) + Point2<double>(aAnchor.x, aAnchor.y);
        }
    else
        start = Point2<double>(double(aAnchor.x) + aOrigin.x, aAnchor.y + centreY);

    // The outline runs inside the margin, and the border's middle half a border inside that.
    const double inset = m_style.margin + (border ? m_style.borderWidth / 2 : 0);
    const Point2<double> from = start + direction * inset;
    const Point2<double> to = start + direction * (m_width - inset);
    Contour shape;
    // Coordinates, height and radius are passed in 64ths of a pixel, which the bounds below divide
    // back into pixels.
    shape.MakeRoundedRectangle(64 * from.x, 64 * from.y, 64 * to.x, 64 * to.y,
                               64 * (m_height - 2 * m_style.margin - 1.5 * m_style.borderWidth), 64 * m_style.borderRadius);

    // The caller's paint is restored even when drawing fails, so the frame's colours do not carry
    // into the lines drawn after it.
    const Paint saved = aContext.Paint();
    aContext.SetColor(m_style.backgroundColor);
    CircularPen pen;
    pen.width = m_style.borderWidth;
    pen.lineCap = 1;
    pen.lineJoin = 0;
    pen.miterLimit = 2;
    aContext.SetPen(pen);
    const Result result = aContext.DrawShapeAndStroke(shape, Paint { border ? m_style.borderColor : Color(0), nullptr }, nullptr);
    aContext.SetPaint(saved);

    // The shape's box is widened by half the border width, because the stroke lies astride the
    // outline, then rounded outwards to whole pixels.
    if (aBounds)
        {
        const Rect box = shape.CBox();
        const double widen = border ? m_style.borderWidth / 2 : 0;
        aBounds->Combine(Rect(SaturatedTruncate(std::floor(box.min.x / 64.0 - widen)), SaturatedTruncate(std::floor(box.min.y / 64.0 - widen)),
                              SaturatedTruncate(std::ceil(box.max.x / 64.0 + widen)), SaturatedTruncate(std::ceil(box.max.y / 64.0 + widen))));
        }
    return result;
    }

Result CTextLine::Draw(GraphicsContext& aContext, const TextParam& aParam, const Point& aAnchor, const Point& aOrigin,
                       bool aBackgroundOnly, Rect* aBounds)
    {
    int64_t x = int64_t(aOrigin.x) + m_alignmentOffset;
    // Along a path, a line that would start before the path's start starts there.
    if (aParam.path && x < 0 && x + aParam.pathStart < 0)
        x = -int64_t(std::ceil(aParam.pathStart));
    // Chunks are drawn in stored order, each starting where the previous one's width ends; the
    // first failure stops the line.
    for (const std::unique_ptr<CTextBox>& chunk: m_chunks)
        {
        if (const Result result = chunk->Draw(aContext, aParam, aAnchor, SaturatedPoint(x, aOrigin.y), aBackgroundOnly, aBounds))
            return result;
        x += chunk->Width();
        }
    return KErrorNone;
    }

Result CPlainTextBox::Draw(GraphicsContext& aContext, const TextParam& aParam, const Point& aAnchor, const Point& aOrigin,
                           bool aBackgroundOnly, Rect* aBounds)
    {
    // A run of text has no frame, so a background-only pass skips it.
    if (aBackgroundOnly)
        return KErrorNone;
    Font font(aContext.Engine(), m_description);
    // The chunk was broken and measured at layout, so the copy drops the caller's length limit,
    // justification and baseline offset.
    TextParam param = aParam;
    param.maxLength = INT32_MAX;
    param.baselineOffset = 0;
    param.flags &= uint8_t(~TextParam::KJustify);
    Point2<double> position(aAnchor.x, aAnchor.y);
    // Along a path, aOrigin becomes a distance added to the path start and an offset across the
    // path; otherwise it moves the position on the page.
    if (param.path)
        {
        param.pathStart += aOrigin.x;
        param.baselineOffset = aOrigin.y;
        }
    else
        position += Point2<double>(aOrigin.x, aOrigin.y);
    TextMetrics metrics;
    const Result result = font.DrawText(&aContext, m_text, position, param, metrics);
    if (aBounds)
        aBounds->Combine(metrics.bounds);
    return result;
    }

} // namespace HalvorineCore
