/*
 * Builds the icons, line symbols and paint servers of a style sheet as their elements are read. An
 * icon or symbol element opens a pending icon. An svg start tag inside it records the byte where
 * the body begins. EndSvgBody then turns the bytes from there to the reader's current position
 * into a bitmap icon, which goes to the pending slot or the current style. Hachures, patterns and
 * gradients all pass through AddPaintServer, which keeps them in the style and, outside defs,
 * makes them the current fill's server.
 */
#include <cmath>
#include <numbers>

#include "core/result.h"
#include "graphics/icons/svg_values.h"
#include "graphics/icons/svg_gradient.h"
#include "graphics/text/font.h"
#include "style/detail/attributes.h"
#include "graphics/icons/icon.h"
#include "style/layer_style.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"

namespace HalvorineCore {

namespace {

/** Symbols are drawn only at scales below this, unless they say otherwise. */
constexpr int32_t KDefaultSymbolMaxScale = 10000;
// Symbol path units in one symbol width, and also the default gap in the same units, so by default
// repeated symbols lie one symbol width apart.
constexpr int32_t KDefaultUnitsPerLineWidth = 1024;

/** Sets aFlag for "true" or "yes"; other texts leave it. */
void SetIfYesOrTrue(const MString& aValue, bool& aFlag)
    {
    // "false" or "no" never clears the flag, so a flag set earlier in the sheet stays set.
    if (Detail::IsYesOrTrue(aValue))
        aFlag = true;
    }

} // namespace

// Replaces any icon already pending; its height and depth start at 0 until an svg start tag or the
// caller sets them.
void CStyleSheetHandler::OpenPendingIcon(std::shared_ptr<CIcon>* aSlot, int aWidth)
    {
    m_pendingIcon = std::make_unique<TPendingIcon>();
    m_pendingIcon->slot = aSlot;
    m_pendingIcon->width = aWidth;
    }

void CStyleSheetHandler::StartIcon(const Sax::MAttributes& aAttributes)
    {
    // A pending icon already opened, by a symbol for instance, is kept with its slot; only its
    // sizes are overwritten at the end of this method.
    if (!m_pendingIcon)
        OpenPendingIcon(nullptr, 0);
    m_iconWidth = 0;
    m_iconHeight = 0;
    // Per-icon defaults: the hot spot at the centre and the label point at the origin. Attributes
    // below may replace them.
    m_iconDimensions.hotSpotX.Set("50%");
    m_iconDimensions.hotSpotY.Set("50%");
    m_iconDimensions.labelX.Set("0");
    m_iconDimensions.labelY.Set("0");
    m_iconId = String();
    m_iconText = String();
    m_iconFont = FontSpec();
    // The icon text's font is read on a copy of the dimension parameters, allowing a range held to
    // 5 ... 512, so the sheet's own parameters stay unchanged.
    Svg::TDimensionParam fontParam = m_dimensionParam;
    fontParam.rangeAllowed = true;
    fontParam.minimum = 5;
    fontParam.maximum = 512;
    Svg::Font(m_iconFont, aAttributes, fontParam);

    // What changes the current style is ignored outside a layer.
    TObjectStyle* style = m_currentStyle;
    // Attributes before the !style test are read even outside a layer; those after it only change
    // the current style and are dropped when there is none.
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "width")
            m_iconWidth = Round(Dimension(aValue, 0, KMaxLength, true, 0));
        else if (aName == "height")
            m_iconHeight = Round(Dimension(aValue, 0, KMaxLength, true, 0));
        else if (aName == "hotSpotX")
            m_iconDimensions.hotSpotX = aValue;
        else if (aName == "hotSpotY")
            m_iconDimensions.hotSpotY = aValue;
        else if (aName == "labelX")
            m_iconDimensions.labelX = aValue;
        else if (aName == "labelY")
            m_iconDimensions.labelY = aValue;
        else if (aName == "id")
            m_iconId = aValue;
        else if (aName == "text")
            {
            m_iconText = aValue;
            // The text serves both the text icon made at the end and the current style.
            if (style)
                style->text = aValue;
            }
        else if (!style)
            return;
        else if (aName == "ref")
            style->icon = FindIconByName(aValue);
        else if (aName == "refAttrib")
            style->refAttrib = aValue;
        else if (aName == "colorAttrib")
            style->colorAttrib = aValue;
        else if (aName == "textAttrib")
            style->textAttrib = aValue;
        else if (aName == "color")
            style->color = Color(aValue);
        else if (aName == "angle")
            {
            // The range admits any 32-bit value. A given angle of 0 is stored as 360; other values
            // pass as read, even beyond one turn.
            const double angle = Dimension(aValue, -2147483648.0, 2147483647.0, false, 0);
            style->angle = angle == 0 ? 360 : angle;
            }
        else if (aName == "canOverlap")
            SetIfYesOrTrue(aValue, style->canOverlap);
        else if (aName == "canCombine")
            SetIfYesOrTrue(aValue, style->canCombine);
        else if (aName == "needsLabel")
            SetIfYesOrTrue(aValue, style->needsLabel);
        else if (aName == "priority")
            style->priority = aValue.ToInt32();
        });
    // The icon element's sizes go to the pending icon. An svg body inside it reads its own size
    // only when both of these are 0.
    m_pendingIcon->width = m_iconWidth;
    m_pendingIcon->height = m_iconHeight;
    }

void CStyleSheetHandler::EndIcon()
    {
    // A text icon is made only when there is text, or when the current style takes its text from
    // an attribute.
    if (m_iconText.Length() == 0 && (!m_currentStyle || m_currentStyle->textAttrib.Length() == 0))
        return;
    FontSpec font = m_iconFont;
    // A fully transparent font colour is replaced by the current style's colour when that has any
    // alpha, else by opaque black.
    if (font.color.Alpha() == 0)
        font.color = m_currentStyle && m_currentStyle->color.Alpha() ? m_currentStyle->color : HalvorineCore::Color(0xFF000000);
    auto icon = std::make_shared<CTextIcon>(m_iconText, HalvorineCore::Font(m_param.engine, font));
    icon->SetId(m_iconId);
    if (m_currentStyle)
        m_currentStyle->icon = icon;
    // Every text icon is kept in the style's list, whether or not it has an id.
    m_style.icons.push_back(icon);
    }

void CStyleSheetHandler::StartSvg(const Sax::MAttributes& aAttributes)
    {
    // An svg start tag outside an icon or symbol is an error.
    if (!m_pendingIcon)
        throw Result(KStyleSheetError);
    // Example: with no sizes given, an svg tag with height="20" width="30" sets only the height,
    // 20. The first of the two attributes wins.
    if (m_pendingIcon->width == 0 && m_pendingIcon->height == 0)
        {
        // The first of the two sizes given; the other is then derived from the document.
        bool done = false;
        ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
            {
            if (done || !(aName == "width" || aName == "height"))
                return;
            (aName == "width" ? m_pendingIcon->width : m_pendingIcon->height) = Round(Dimension(aValue, 0, KMaxLength, true, 0));
            done = true;
            });
        }
    // The body's bytes start at the reader's position here. A depth of 1 marks the body as begun.
    m_pendingIcon->start = m_reader->ByteIndex();
    m_pendingIcon->depth = 1;
    }

void CStyleSheetHandler::EndSvgBody()
    {
    // The pending icon is taken out first, so it is closed even when no icon is made below.
    const std::unique_ptr<TPendingIcon> pending = std::move(m_pendingIcon);
    const int64_t end = m_reader->ByteIndex();
    // A discarded symbol body, or an empty byte range, gives no icon.
    if (pending->discarded || end <= pending->start)
        return;
    // The bytes come from the text being parsed, so inside a replayed macro they are read from the
    // macro's text.
    auto icon = std::make_shared<CBitmapIcon>(m_param.engine, *m_stream, unsigned(pending->start), unsigned(end), pending->width,
                                              pending->height, m_iconDimensions);
    icon->SetId(m_iconId);
    // A symbol's slot comes first, then the current style. With neither, the icon is only kept in
    // the style's list under its id.
    if (pending->slot)
        *pending->slot = icon;
    else if (m_currentStyle)
        m_currentStyle->icon = icon;
    m_style.icons.push_back(icon);
    }

void CStyleSheetHandler::StartSymbol(const Sax::MAttributes& aAttributes, TSymbolType aType)
    {
    // A symbol needs a current style, and it may not open inside an icon or symbol still pending.
    if (!m_currentStyle || m_pendingIcon)
        throw Result(KStyleSheetError);
    // Inside a highlight, symbols go to the highlight line when the style has one, otherwise to
    // the main line.
    TLineStyle& line = m_highlightDepth > 0 && m_currentStyle->line.highlights ? *m_currentStyle->line.highlights : m_currentStyle->line;
    // One-way arrows and repeated symbols share the middle slot.
    std::shared_ptr<CIcon>* slot = aType == KEndSymbol ? &line.endSymbol : aType == KStartSymbol ? &line.startSymbol : &line.symbol;
    OpenPendingIcon(slot, 0);

    HalvorineCore::Paint fill { HalvorineCore::Color(0xFF000000), nullptr };
    HalvorineCore::Paint border = fill;
    // Width defaults to the line width, and percentages of width and height refer to it. Example:
    // width="50%" on an 8-pixel line gives 4.
    double width = line.width;
    int opacity = 255;
    int32_t maxScale = KDefaultSymbolMaxScale;
    int32_t unitsPerLineWidth = KDefaultUnitsPerLineWidth;
    int32_t gap = KDefaultUnitsPerLineWidth;
    int32_t borderWidth = 0;
    String path;
    bool pathGiven = false;
    String id;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "fill" || aName == "color")
            fill = Paint(aValue);
        else if (aName == "border")
            border = Paint(aValue);
        else if (aName == "borderWidth")
            borderWidth = aValue.ToInt32();
        else if (aName == "opacity")
            opacity = Opacity(aValue);
        else if (aName == "path")
            {
            path = StringReference(aValue);
            pathGiven = true;
            }
        else if (aName == "ref")
            *slot = FindIconByName(aValue);
        else if (aName == "gap")
            gap = aValue.ToInt32();
        else if (aName == "maxScale")
            maxScale = aValue.ToInt32();
        else if (aName == "unitsPerLineWidth")
            unitsPerLineWidth = aValue.ToInt32();
        else if (aName == "isLabel")
            Detail::ReadYesNoBit(aValue, line.symbolFlags, TLineStyle::KSymbolIsLabel);
        else if (aName == "width")
            width = Dimension(aValue, 0, KMaxLength, true, line.width);
        else if (aName == "height")
            m_pendingIcon->height = Round(Dimension(aValue, 0, KMaxLength, true, line.width));
        else if (aName == "id")
            id = aValue;
        });

    if (aType == KOneWayArrow)
        line.symbolFlags |= TLineStyle::KOneWayArrow;
    else if (aType == KRepeatedSymbol)
        line.symbolFlags &= ~TLineStyle::KOneWayArrow;
    // A bitmap icon in the slot only ever adds the label flag and never clears an isLabel given.
    if (*slot && (*slot)->BitmapIcon())
        line.symbolFlags |= TLineStyle::KSymbolIsLabel;
    // Opacity is applied after all attributes, so its place among them does not matter.
    fill.color.CombineAlpha(opacity);
    border.color.CombineAlpha(opacity);
    m_pendingIcon->width = Round(width);
    // A value below 1 would divide by zero or flip the sign of the size.
    if (unitsPerLineWidth < 1)
        throw Result(KErrorOverflow);
    // Symbol paths are written in units of which unitsPerLineWidth make one symbol width.
    const double size = width / unitsPerLineWidth;
    // Example: width 8 with 1024 units and gap 1024 gives a size of 8/1024 and a gap of 8 pixels;
    // gap 512 gives 4.
    line.symbolGap = size * gap;
    line.symbolColor = fill.color;
    // Example: the default maxScale of 10000 at a test scale of 25000 discards the symbol. The gap
    // and colour are still set, but a following svg body is read past.
    if (maxScale <= m_testScale)
        {
        m_pendingIcon->discarded = true;
        return;
        }
    // A path makes the icon at once, scaled by size. Without an id it is not put in the style's
    // list, so only the line holds it.
    if (pathGiven)
        {
        auto icon = std::make_shared<CPathIcon>(path, size, fill, border, borderWidth, false);
        *slot = icon;
        if (id.Length())
            {
            icon->SetId(id);
            m_style.icons.push_back(icon);
            }
        }
    }

void CStyleSheetHandler::AddPaintServer(const std::shared_ptr<PaintServer>& aServer)
    {
    m_style.paintServers.push_back(aServer);
    // Inside defs, or with no current style, the server is only stored, for later url(#id)
    // references.
    if (m_definitionsDepth == 0 && m_currentStyle)
        m_currentStyle->fill.server = aServer;
    }

void CStyleSheetHandler::StartHachure(const Sax::MAttributes& aAttributes)
    {
    HalvorineCore::Color color(0xFF000000);
    double width = 1;
    double interval = 4;
    double angle = 45;
    String id;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "color")
            color = Color(aValue);
        else if (aName == "opacity")
            color.CombineAlpha(Opacity(aValue));
        else if (aName == "width")
            width = Dimension(aValue, 0, KMaxLength, true, 0);
        else if (aName == "interval")
            interval = Dimension(aValue, 0, KMaxLength, true, 0);
        else if (aName == "angle")
            angle = Dimension(aValue, 0, 360, true, 0);
        else if (aName == "id")
            id = aValue;
        });
    auto hachure = std::make_shared<CHachure>(color, width, interval, angle * std::numbers::pi / 180);
    hachure->id = id;
    AddPaintServer(hachure);
    }

void CStyleSheetHandler::StartPattern(const Sax::MAttributes& aAttributes)
    {
    std::shared_ptr<Bitmap> bitmap;
    String id;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "icon")
            {
            const std::shared_ptr<CIcon> icon = FindIconByName(aValue);
            // An unknown icon, or one without a bitmap, leaves bitmap null, and then no pattern is
            // made.
            bitmap = icon ? icon->Bitmap() : nullptr;
            }
        else if (aName == "id")
            id = aValue;
        });
    if (!bitmap)
        return;
    auto pattern = std::make_shared<Pattern>(bitmap, 0, 0);
    pattern->id = id;
    AddPaintServer(pattern);
    }

void CStyleSheetHandler::StartGradient(const Sax::MAttributes& aAttributes, int aKind)
    {
    // Gradients do not nest; a second start before the first has ended is an error.
    if (m_gradient)
        throw Result(KStyleSheetError);
    m_gradient = std::make_unique<CGradientParam>(aAttributes, CGradientParam::TGradientType(aKind));
    }

void CStyleSheetHandler::EndGradient()
    {
    // An end with no gradient open does nothing.
    if (!m_gradient)
        return;
    const std::unique_ptr<CGradientParam> gradient = std::move(m_gradient);
    // The box of the gradient: 256 pixels square, its corner at the origin.
    std::shared_ptr<PaintServer> server = gradient->NewGradient(m_dimensionParam, 128, 128, 128, 128, 256, 256, nullptr, nullptr);
    // When no server results, the gradient is dropped and nothing is added.
    if (!server)
        return;
    // The id comes from the gradient's own attributes, so url(#id) can name it later.
    server->id = gradient->Id();
    AddPaintServer(server);
    }

} // namespace HalvorineCore
