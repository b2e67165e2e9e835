/*
 * Reads shape, line, bridge and tunnel elements of a style sheet into the current object style.
 * StartLine reads its width before anything else so that the other lengths can be relative to it.
 * Dash patterns are scaled only after all attributes are read. StartBridge and StartTunnel set
 * m_bridgeOrTunnel, which labels inside them consult, and open a pending icon for an end or mouth
 * symbol. EndBridgeOrTunnel clears that state and repeats the tunnel's start symbol at its end.
 */
#include <cmath>

#include "core/result.h"
#include "style/detail/attributes.h"
#include "graphics/icons/icon.h"
#include "style/layer_style.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"

namespace HalvorineCore {

namespace {

/** Path icons of bridges and tunnels take this many path units for one line width. */
constexpr double KPathUnitsPerLineWidth = 1024;
/**
The dash pattern an element gives, if it gives one: "none" gives none and keeps the style's, an
empty pattern clears it. Patterns are written in line (or border) widths.
*/
class TDashPattern
    {
    public:
    // "none" leaves the pattern not given; any other text replaces it, and one that parses to no
    // lengths becomes null, which clears the field when applied.
    void Read(const MString& aText)
        {
        if (aText == "none")
            return;
        m_given = true;
        m_pattern = std::make_shared<DashArray>(aText);
        if (m_pattern->empty())
            m_pattern.reset();
        }

    /** Sets aField to the pattern given, its lengths times aWidth when that is above 0. */
    void ApplyTo(std::shared_ptr<const DashArray>& aField, double aWidth) const
        {
        // When nothing was given, the field keeps the pattern it inherited. The lengths are scaled
        // in the shared array itself: lengths 2 and 1 with aWidth 3 become 6 and 3.
        if (!m_given)
            return;
        if (m_pattern && aWidth > 0)
            for (double& length: *m_pattern)
                length *= aWidth;
        aField = m_pattern;
        }

    private:
    bool m_given = false;
    std::shared_ptr<DashArray> m_pattern;
    };

// Folds an opacity into the paint's colour alpha; the paint's server is left as it is.
void CombineAlpha(Paint& aPaint, int aOpacity)
    {
    aPaint.color.CombineAlpha(aOpacity);
    }

} // namespace

void CStyleSheetHandler::StartShape(const Sax::MAttributes& aAttributes)
    {
    TObjectStyle& style = Style();
    bool inset = false;
    TDashPattern dashes;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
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
            // Opacity goes into the fill and border read so far; a fill or border attribute read
            // after it replaces the combined paint.
            const int opacity = Opacity(aValue);
            CombineAlpha(style.fill, opacity);
            CombineAlpha(style.border, opacity);
            }
        else if (aName == "dashArray")
            dashes.Read(aValue);
        else if (aName == "height")
            {
            if (aValue == "yes")
                style.height = true;
            }
        });

    // A visible border, meaning a paint server or a colour with non-zero alpha, with no width gets
    // a width of 1.
    if ((style.border.server || style.border.color.Alpha()) && style.borderWidth <= 0)
        style.borderWidth = 1;
    // A pattern inherited from an enclosing style is in pixels already: only one given here is scaled.
    dashes.ApplyTo(style.dashArray, style.borderWidth);
    // An inset border moves inward by half its width, overriding any borderOffset attribute: width
    // 4 gives offset -2.
    if (inset)
        style.borderOffset = -0.5 * style.borderWidth;
    }

void CStyleSheetHandler::StartLine(const Sax::MAttributes& aAttributes, bool aHighlight)
    {
    TObjectStyle& style = Style();
    TLineStyle* line = &style.line;
    // Each highlight goes on the front of the line's highlight list, so the last highlight read
    // comes first.
    if (aHighlight)
        {
        auto highlight = std::make_shared<THighlightStyle>();
        highlight->next = style.line.highlights;
        style.line.highlights = highlight;
        line = highlight.get();
        }

    // The width first, wherever it stands, so that the other lengths see it.
    const Text width = Detail::AttributeValue(aAttributes, "width");
    // A highlight's width may be 0 and is measured against the main line's width; the main line's
    // width is at least 1.
    if (Detail::HasAttribute(aAttributes, "width"))
        {
        m_attribute = String("width");
        line->width = aHighlight ? Dimension(width, 0, KMaxLength, true, style.line.width) : Dimension(width, 1, KMaxLength, true, 0);
        m_attribute = String();
        }
    // This is the main line's width even for a highlight, so a highlight's other lengths are
    // relative to the main line.
    const double lineWidth = style.line.width;

    std::shared_ptr<THighlightStyle> centre;
    // A centre line is made only when a centerLine or centerLineWidth attribute asks for it.
    auto centreLine = [&]() -> THighlightStyle&
        {
        if (!centre)
            centre = std::make_shared<THighlightStyle>();
        return *centre;
        };
    TDashPattern dashes;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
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
            dashes.Read(aValue);
        else if (aName == "distance")
            {
            // line points at a THighlightStyle exactly when aHighlight is set; otherwise distance
            // is ignored.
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

    // Dashes are scaled by this element's own width, which is the highlight's width for a
    // highlight.
    dashes.ApplyTo(line->dashArray, line->width);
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
    return std::make_shared<CPathIcon>(StringReference(aPath), size, HalvorineCore::Paint { HalvorineCore::Color(), nullptr }, aBorder,
                                       aBorderWidth / size, aMirror);
    }

void CStyleSheetHandler::StartBridge(const Sax::MAttributes& aAttributes)
    {
    TObjectStyle& style = Style();
    // Bridges and tunnels do not nest, and an open pending icon blocks a new one.
    if (m_bridgeOrTunnel || m_pendingIcon)
        throw Result(KStyleSheetError);
    m_bridgeOrTunnel = 1;
    // Before the attributes are read, the pending icon opens on endPath with the line width
    // rounded. m_bridgeOrTunnel stays 1 until EndBridgeOrTunnel.
    OpenPendingIcon(&style.bridge.endPath, Round(style.line.width));
    TBridgeStyle& bridge = style.bridge;
    const double lineWidth = style.line.width;
    int32_t maxScale = INT32_MAX;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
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
    // A bridge ending at or below the test scale is reset to defaults and its pending icon is
    // marked discarded.
    if (maxScale <= m_testScale)
        {
        bridge = TBridgeStyle();
        m_pendingIcon->discarded = true;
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
    TDashPattern dashes;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "fill")
            tunnel.line.fill = Paint(aValue);
        else if (aName == "border")
            tunnel.line.border = Paint(aValue);
        else if (aName == "dashArray")
            dashes.Read(aValue);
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
            // The icon takes the mouth paint, opacity and width read before it, and one icon
            // serves as both start and end symbol.
            CombineAlpha(mouth, mouthOpacity);
            tunnel.line.startSymbol = LineWidthPathIcon(aValue, mouth, mouthWidth, false);
            tunnel.line.endSymbol = tunnel.line.startSymbol;
            }
        else if (aName == "maxScale")
            maxScale = aValue.ToInt32();
        });
    // Tunnel dashes are scaled by the main line width.
    dashes.ApplyTo(tunnel.line.dashArray, lineWidth);
    // Unlike a bridge, the pending icon opens after the attributes, so it gets the final mouth
    // width, rounded.
    OpenPendingIcon(&tunnel.line.startSymbol, Round(mouthWidth));
    if (maxScale <= m_testScale)
        {
        tunnel = TTunnelStyle();
        m_pendingIcon->discarded = true;
        }
    }

void CStyleSheetHandler::EndBridgeOrTunnel()
    {
    // The end symbol is set from the start symbol as it stands when the tunnel closes; with no
    // current style, only the state is cleared.
    if (m_bridgeOrTunnel == 2 && m_currentStyle)
        m_currentStyle->tunnel.line.endSymbol = m_currentStyle->tunnel.line.startSymbol;
    m_bridgeOrTunnel = 0;
    }

} // namespace HalvorineCore
