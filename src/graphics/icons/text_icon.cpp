/*
 * Draws a line of text in one font as an icon centred horizontally on its anchor. Measure finds
 * the text's bounds and shifts them left by half their width, so they straddle x = 0; Draw, Test
 * and DrawRepeated then move those bounds to an anchor or to a transform's translation. SetText
 * changes the text and measures again, and an empty string brings back the text given at
 * construction.
 */
#include "graphics/context/label_graphics_context.h"
#include "graphics/icons/detail/icon_drawing.h"
#include "graphics/icons/icon.h"

namespace HalvorineCore {

CTextIcon::CTextIcon(const MString& aText, const HalvorineCore::Font& aFont):
    m_text(aText),
    m_defaultText(aText),
    m_font(aFont)
    {
    Measure();
    }

void CTextIcon::Measure()
    {
    TextMetrics metrics;
    // Called with no context, only the metrics it fills are used here.
    m_font.DrawText(nullptr, m_text, Point2<double>(0, 0), TextParam(), metrics);
    Rect bounds = metrics.bounds;
    // Example: bounds running 0 ... 40 across give half = 20 and become -20 ... 20.
    const int32_t half = int32_t(bounds.Width() / 2);
    bounds.min.x -= half;
    bounds.max.x -= half;
    m_bounds = bounds;
    }

void CTextIcon::SetText(const MString& aText)
    {
    const MString& text = aText.Length() ? aText : static_cast<const MString&>(m_defaultText);
    // The same text keeps the bounds it has and is not measured again.
    if (text == m_text)
        return;
    m_text = text;
    Measure();
    }

Result CTextIcon::DrawAt(GraphicsContext& aContext, const Point2<double>& aOrigin, Color aColor) const
    {
    aContext.SetColor(aColor);
    // Clears any glow left on the context, so the text is drawn plain.
    aContext.SetGlow(Color(), 0, Point2<double>(0, 0));
    TextMetrics metrics;
    return m_font.DrawText(&aContext, m_text, aOrigin, TextParam(), metrics);
    }

void CTextIcon::Draw(GraphicsContext& aContext, const Point& aAnchor, Color aColor) const
    {
    // A colour with zero alpha stands for the font's own colour.
    const Color color = aColor.Alpha() > 0 ? aColor : m_font.Description().color;
    // Adding bounds.min.x, which is about minus half the width, starts the text so that it is
    // centred on the anchor.
    DrawAt(aContext, Point2<double>(double(aAnchor.x) + m_bounds.min.x, aAnchor.y), color);
    }

Result CTextIcon::Test(CLabelGraphicsContext& aContext, const Point& aAnchor, bool aClip) const
    {
    return Result(uint32_t(aContext.TestRectZ(Detail::MovedRect(m_bounds, aAnchor), aClip, 1)));
    }

Result CTextIcon::DrawRepeated(const TRepeatedIconInfo& aInfo, const AffineTransform& aTransform, const Point2<double>&,
                               const Point2<double>&, bool aTest, bool aDraw) const
    {
    // The translation is floored to 64ths and then taken to the nearest pixel.
    const Point position(Detail::NearestPixel(Detail::Floor64ths(aTransform.tx)), Detail::NearestPixel(Detail::Floor64ths(aTransform.ty)));
    const Point2<double> origin(double(position.x) - double(m_bounds.Width() / 2), position.y);
    // The bounds are centred already: moved to the position they cover the text drawn at the origin.
    const Rect rect = Detail::MovedRect(m_bounds, position);

    if (aTest)
        {
        Result result = KErrorNone;
        // The label context's test takes precedence over the plain bounds check, and noBoundsTest
        // turns off only the plain bounds check.
        if (aInfo.labelTest && aInfo.labelContext)
            result = uint32_t(aInfo.labelContext->TestRectZ(rect, false, 1));
        else if (!aInfo.noBoundsTest && !Detail::LiesInside(rect, aInfo.bounds))
            result = CLabelGraphicsContext::KOutside;
        if (result || !aDraw)
            return result;
        }
    if (!aDraw)
        return KErrorNone;
    if (!aInfo.graphicsContext)
        throw Result(KErrorGeneral);
    // Repeated icons are always drawn in the font's own colour.
    return DrawAt(*aInfo.graphicsContext, origin, m_font.Description().color);
    }

} // namespace HalvorineCore
