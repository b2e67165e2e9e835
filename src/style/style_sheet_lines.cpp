#include <cmath>

#include "core/result.h"
#include "style/detail/attributes.h"
#include "style/detail/icon_calls.h"
#include "style/layer_style.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"

namespace HalvorineCore {

namespace {

/** Path icons of bridges and tunnels take this many path units for one line width. */
constexpr double KPathUnitsPerLineWidth = 1024;
constexpr double KMaxLength = 32767;

/** A copy of the pattern with every length multiplied by aFactor. */
std::shared_ptr<const DashArray> Scaled(const DashArray& aPattern, double aFactor)
    {
    auto scaled = std::make_shared<DashArray>(aPattern);
    for (double& length: *scaled)
        length *= aFactor;
    return scaled;
    }

void CombineAlpha(Paint& aPaint, int aOpacity)
    {
    aPaint.color.CombineAlpha(aOpacity);
    }

} // namespace

std::shared_ptr<DashArray> CStyleSheetHandler::DashPattern(const MString& aText, bool& aGiven)
    {
    aGiven = !(aText == "none");
    if (!aGiven)
        return nullptr;
    auto pattern = std::make_shared<DashArray>(aText);
    if (pattern->empty())
        return nullptr;
    return pattern;
    }

void CStyleSheetHandler::StartShape(const Sax::MAttributes& aAttributes)
    {
    TObjectStyle& style = Style();
    bool inset = false;
    std::shared_ptr<DashArray> dashes;
    bool dashesGiven = false;
    Detail::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "fill")
            style.fill = Paint(aValue);
        else if (aName == "border")
            style.border = Paint(aValue);
        else if (aName == "borderWidth")
            style.borderWidth = Dimension(aValue, 1, KMaxLength, true, 0);
        else if (aName == "borderOffset")
            style.borderOffset = Dimension(aValue, -32768, KMaxLength, true, 0);
        else if (aName == "insetBorder")
            inset = aValue == "yes";
        else if (aName == "opacity")
            {
            const int opacity = Opacity(aValue);
            CombineAlpha(style.fill, opacity);
            CombineAlpha(style.border, opacity);
            }
        else if (aName == "dashArray")
            {
            bool given;
            std::shared_ptr<DashArray> pattern = DashPattern(aValue, given);
            if (given)
                {
                dashes = pattern;
                dashesGiven = true;
                }
            }
        else if (aName == "height")
            {
            if (aValue == "yes")
                style.height = true;
            }
        });

    if ((style.border.server || style.border.color.Alpha()) && style.borderWidth <= 0)
        style.borderWidth = 1;
    // Dash patterns are written in border widths. One inherited from an enclosing style is
    // already in pixels.
    if (dashesGiven)
        style.dashArray = dashes && style.borderWidth > 0 ? Scaled(*dashes, style.borderWidth) : dashes;
    if (inset)
        style.borderOffset = -0.5 * style.borderWidth;
    }

void CStyleSheetHandler::StartLine(const Sax::MAttributes& aAttributes, bool aHighlight)
    {
    TObjectStyle& style = Style();
    TLineStyle* line = &style.line;
    if (aHighlight)
        {
        auto highlight = std::make_shared<THighlightStyle>();
        highlight->next = style.line.highlights;
        style.line.highlights = highlight;
        line = highlight.get();
        }

    // The width first, wherever it stands, so that the other lengths see it.
    const Text width = Detail::AttributeValue(aAttributes, "width");
    if (Detail::HasAttribute(aAttributes, "width"))
        line->width = aHighlight ? Dimension(width, 0, KMaxLength, true, style.line.width) : Dimension(width, 1, KMaxLength, true, 0);
    const double lineWidth = style.line.width;

    std::shared_ptr<THighlightStyle> centre;
    auto centreLine = [&]() -> THighlightStyle&
        {
        if (!centre)
            centre = std::make_shared<THighlightStyle>();
        return *centre;
        };
    std::shared_ptr<DashArray> dashes;
    bool dashesGiven = false;
    Detail::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "fill")
            line->fill = Paint(aValue);
        else if (aName == "border")
            line->border = Paint(aValue);
        else if (aName == "borderWidth")
            line->borderWidth = Dimension(aValue, 0, KMaxLength, true, lineWidth);
        else if (aName == "opacity")
            {
            const int opacity = Opacity(aValue);
            CombineAlpha(line->fill, opacity);
            CombineAlpha(line->border, opacity);
            }
        else if (aName == "dashArray")
            {
            bool given;
            std::shared_ptr<DashArray> pattern = DashPattern(aValue, given);
            if (given)
                {
                dashes = pattern;
                dashesGiven = true;
                }
            }
        else if (aName == "distance")
            {
            if (aHighlight)
                static_cast<THighlightStyle*>(line)->distance = Dimension(aValue, -32768, KMaxLength, true, lineWidth);
            }
        else if (aName == "centerLine")
            centreLine().fill = Paint(aValue);
        else if (aName == "centerLineWidth")
            centreLine().width = Dimension(aValue, 0, KMaxLength, true, lineWidth);
        else if (aName == "truncationAtStart")
            line->truncationAtStart = Dimension(aValue, -32768, KMaxLength, true, lineWidth);
        else if (aName == "truncationAtEnd")
            line->truncationAtEnd = Dimension(aValue, -32768, KMaxLength, true, lineWidth);
        });

    // Dash patterns are written in line widths.
    if (dashesGiven)
        line->dashArray = dashes && line->width > 0 ? Scaled(*dashes, line->width) : dashes;
    if (centre && line->width >= 2 && centre->width >= 0.25 && line->width >= 3 * centre->width)
        {
        centre->centerLine = true;
        centre->next = line->highlights;
        line->highlights = centre;
        }
    }

std::shared_ptr<CIcon> CStyleSheetHandler::LineWidthPathIcon(const MString& aPath, const HalvorineCore::Paint& aBorder,
                                                             double aBorderWidth, bool aMirror) const
    {
    // The border width is given in path units, so it is divided by the size: without a line
    // width there is no size and no icon.
    const double size = m_currentStyle->line.width / KPathUnitsPerLineWidth;
    if (!(size > 0))
        return nullptr;
    return Detail::NewPathIcon(StringReference(aPath), size, HalvorineCore::Paint { HalvorineCore::Color(), nullptr }, aBorder,
                               aBorderWidth / size, aMirror);
    }

void CStyleSheetHandler::StartBridge(const Sax::MAttributes& aAttributes)
    {
    TObjectStyle& style = Style();
    if (m_bridgeOrTunnel || m_pendingIcon)
        throw Result(KStyleSheetError);
    m_bridgeOrTunnel = 1;
    OpenPendingIcon(&style.bridge.endPath, Round(style.line.width));
    TBridgeStyle& bridge = style.bridge;
    const double lineWidth = style.line.width;
    int32_t maxScale = INT32_MAX;
    Detail::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "fill")
            bridge.line.fill = Paint(aValue);
        else if (aName == "lineBorder")
            bridge.line.border = Paint(aValue);
        else if (aName == "lineWidth")
            bridge.line.width = Dimension(aValue, 1, KMaxLength, true, 0);
        else if (aName == "lineBorderWidth")
            bridge.line.borderWidth = Dimension(aValue, 0, KMaxLength, true, lineWidth);
        else if (aName == "border")
            bridge.border = Paint(aValue);
        else if (aName == "borderWidth")
            bridge.borderWidth = Dimension(aValue, 0, KMaxLength, true, lineWidth);
        else if (aName == "endOpacity")
            CombineAlpha(bridge.border, Opacity(aValue));
        else if (aName == "width" || aName == "endWidth")
            bridge.width = Dimension(aValue, 1, KMaxLength, true, lineWidth);
        else if (aName == "shadow")
            bridge.shadow = Paint(aValue);
        else if (aName == "shadowWidth")
            bridge.shadowWidth = Dimension(aValue, 0, KMaxLength, true, lineWidth);
        else if (aName == "shadowOffsetX")
            bridge.shadowOffsetX = Dimension(aValue, 0, KMaxLength, true, lineWidth);
        else if (aName == "shadowOffsetY")
            bridge.shadowOffsetY = Dimension(aValue, 0, KMaxLength, true, lineWidth);
        else if (aName == "endPath")
            bridge.endPath = LineWidthPathIcon(aValue, bridge.border, bridge.borderWidth, true);
        else if (aName == "maxScale")
            maxScale = aValue.ToInt32();
        });
    if (maxScale <= m_testScale)
        {
        bridge = TBridgeStyle();
        m_pendingIcon.reset();
        }
    }

void CStyleSheetHandler::StartTunnel(const Sax::MAttributes& aAttributes)
    {
    TObjectStyle& style = Style();
    if (m_bridgeOrTunnel || m_pendingIcon)
        throw Result(KStyleSheetError);
    m_bridgeOrTunnel = 2;
    TTunnelStyle& tunnel = style.tunnel;
    const double lineWidth = style.line.width;
    HalvorineCore::Paint mouth { HalvorineCore::Color(0xFF000000), nullptr };
    int mouthOpacity = 255;
    double mouthWidth = lineWidth;
    int32_t maxScale = INT32_MAX;
    std::shared_ptr<DashArray> dashes;
    bool dashesGiven = false;
    Detail::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "fill")
            tunnel.line.fill = Paint(aValue);
        else if (aName == "border")
            tunnel.line.border = Paint(aValue);
        else if (aName == "dashArray")
            {
            bool given;
            std::shared_ptr<DashArray> pattern = DashPattern(aValue, given);
            if (given)
                {
                dashes = pattern;
                dashesGiven = true;
                }
            }
        else if (aName == "fade")
            tunnel.fade = uint8_t(Opacity(aValue));
        else if (aName == "mouth")
            mouth = Paint(aValue);
        else if (aName == "mouthOpacity")
            mouthOpacity = Opacity(aValue);
        else if (aName == "mouthWidth")
            mouthWidth = Dimension(aValue, 1, KMaxLength, true, lineWidth);
        else if (aName == "mouthPath")
            {
            CombineAlpha(mouth, mouthOpacity);
            tunnel.line.startSymbol = LineWidthPathIcon(aValue, mouth, mouthWidth, false);
            tunnel.line.endSymbol = tunnel.line.startSymbol;
            }
        else if (aName == "maxScale")
            maxScale = aValue.ToInt32();
        });
    if (dashesGiven)
        tunnel.line.dashArray = dashes && lineWidth > 0 ? Scaled(*dashes, lineWidth) : dashes;
    if (maxScale <= m_testScale)
        tunnel = TTunnelStyle();
    else
        OpenPendingIcon(&tunnel.line.startSymbol, Round(mouthWidth));
    }

void CStyleSheetHandler::EndBridgeOrTunnel()
    {
    if (m_bridgeOrTunnel == 2 && m_currentStyle)
        m_currentStyle->tunnel.line.endSymbol = m_currentStyle->tunnel.line.startSymbol;
    m_bridgeOrTunnel = 0;
    }

} // namespace HalvorineCore
