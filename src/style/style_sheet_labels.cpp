/*
 * Reads a label element of a style sheet into a label style: the plain label, an extra label, or
 * the label of the bridge or tunnel now open. StartLabel picks the target and its scale range from
 * the current condition level. It reads the font first so that em and ex lengths follow its size,
 * then reads all other attributes in one pass. A label outside the test scale range, or in a font
 * below the minimum size, is left disabled and uncompiled; otherwise its format is compiled and a
 * baseline is chosen if none was given.
 */
#include "core/result.h"
#include "graphics/icons/svg_values.h"
#include "style/detail/attributes.h"
#include "style/label_compilation.h"
#include "style/layer_style.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"

namespace HalvorineCore {

namespace {

/** Labels in smaller fonts are not drawn. */
constexpr double KMinLabelFontSize = 6;

/** The value of a keyword of aNames (listed in the order of their values), or -1. */
int32_t Keyword(const MString& aValue, std::initializer_list<const char*> aNames)
    {
    // Values count from 0 in list order, so "upper" in { "none", "lower", "upper", "title" } gives
    // 2; a value matching no name gives -1.
    int32_t value = 0;
    for (const char* name: aNames)
        {
        if (aValue == name)
            return value;
        value++;
        }
    return -1;
    }

} // namespace

void CStyleSheetHandler::StartLabel(const Sax::MAttributes& aAttributes, bool aExtra)
    {
    TObjectStyle& style = Style();
    // The innermost open condition; its label flag and scale ranges are shared by the elements
    // read at that depth.
    TConditionLevel& level = m_levels[m_conditionDepth];

    // Which label the element writes, and the scale range it starts with. A plain label at a
    // level changes the level's range, which deeper conditions inherit; the others change a
    // range of their own.
    TLabelStyle* label;
    int32_t localMin = 0;
    int32_t localMax = INT32_MAX;
    int32_t* minScale = &localMin;
    int32_t* maxScale = &localMax;
    // Inside a bridge (1) or tunnel (2) the label goes to that structure's own shared label.
    if (m_bridgeOrTunnel)
        {
        std::shared_ptr<TLabelStyle>& owner = m_bridgeOrTunnel == 1 ? style.bridge.label : style.tunnel.label;
        std::shared_ptr<TLabelStyle> made;
        if (!aExtra)
            {
            // A plain label starts as a copy of the style's label, so unset attributes keep its
            // values, and replaces any earlier bridge or tunnel label.
            made = std::make_shared<TLabelStyle>(style.label);
            owner = made;
            localMin = level.labelMinScale;
            localMax = level.labelMaxScale;
            }
        else
            {
            // An extra label starts from the style's extra label if there is one, else from
            // defaults; it hangs off the structure's label when one exists, or becomes that label
            // itself.
            made = style.label.extraLabel ? std::make_shared<TLabelStyle>(*style.label.extraLabel) : std::make_shared<TLabelStyle>();
            if (owner)
                owner->extraLabel = made;
            else
                owner = made;
            localMin = level.extraLabelMinScale;
            localMax = level.extraLabelMaxScale;
            }
        // made ends with this block, but owner or owner's extraLabel still holds the object, so
        // the raw pointer stays valid.
        label = made.get();
        }
    else if (!aExtra && !level.hasLabel)
        {
        // The first plain label at a level writes the style's label in place, and its range goes
        // into the level.
        label = &style.label;
        minScale = &level.labelMinScale;
        maxScale = &level.labelMaxScale;
        }
    else
        {
        // An extra label, or a second plain label at the same level, gets a fresh default extra
        // label that replaces any earlier one.
        style.label.extraLabel = std::make_shared<TLabelStyle>();
        label = style.label.extraLabel.get();
        minScale = &level.extraLabelMinScale;
        maxScale = &level.extraLabelMaxScale;
        }
    label->enable = true;
    if (!aExtra)
        level.hasLabel = true;

    // The font first: lengths in ems are then the label's.
    Svg::TDimensionParam fontParam = m_dimensionParam;
    fontParam.rangeAllowed = true;
    // Percent font sizes are measured against the line width, and are allowed only when there is
    // one.
    fontParam.percentAllowed = style.line.width != 0;
    fontParam.reference = style.line.width;
    fontParam.minimum = 5;
    fontParam.maximum = 512;
    Svg::Font(label->font, aAttributes, fontParam);
    const double fontSize = label->font.instance.size;
    // Later em lengths use the font size and ex is a quarter of it: a 16 pixel font gives em 16
    // and ex 4. Both stay in m_dimensionParam after this element.
    m_dimensionParam.em = fontSize;
    m_dimensionParam.ex = fontSize / 4;

    int32_t assumedCase = 0;
    bool baselineGiven = false;
    String format;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "color")
            label->color = Color(aValue);
        else if (aName == "opacity")
            label->color.CombineAlpha(Opacity(aValue));
        else if (aName == "glow")
            label->glow = Color(aValue);
        else if (aName == "glowWidth")
            label->glowWidth = Dimension(aValue, 0, KMaxLength, true, fontSize);
        else if (aName == "glowOffsetX")
            label->glowOffsetX = Dimension(aValue, -KMaxLength, KMaxLength, true, fontSize);
        else if (aName == "glowOffsetY")
            label->glowOffsetY = Dimension(aValue, -KMaxLength, KMaxLength, true, fontSize);
        else if (aName == "triangleColor")
            label->triangleColor = Color(aValue);
        else if (aName == "triangleSize")
            label->triangleSize = Round(Dimension(aValue, 0, KMaxLength, true, fontSize));
        else if (aName == "minScale")
            *minScale = aValue.ToInt32();
        else if (aName == "maxScale")
            *maxScale = aValue.ToInt32();
        else if (aName == "minPolygonSize")
            label->minPolygonSize = Round(Dimension(aValue, 0, KMaxLength, true, 0));
        else if (aName == "maxPolygonLabelLength")
            label->maxPolygonLabelLength = Dimension(aValue, 0, KMaxLength, false, 0);
        else if (aName == "maxPolygonLabelExtra")
            label->maxPolygonLabelExtra = Dimension(aValue, 0, KMaxLength, false, 0);
        else if (aName == "position")
            {
            const int32_t position = Keyword(aValue, { "normal", "centralpath", "centralpath-h", "horizontal", "icon", "abovepath", "point" });
            if (position >= 0)
                label->position = position;
            }
        else if (aName == "iconLabelOffsetX")
            label->iconLabelOffsetX = Round(Dimension(aValue, -KMaxLength, KMaxLength, true, 0));
        else if (aName == "iconLabelOffsetY")
            label->iconLabelOffsetY = Round(Dimension(aValue, -KMaxLength, KMaxLength, true, 0));
        else if (aName == "case")
            {
            // One value is tried against both lists. "upper" sets the text case and the assumed
            // case to 2; "assume-upper" leaves the text as it is (case 0) but records 2 for
            // choosing the baseline. Index 0 of the second list is an empty name, which the test
            // below excludes.
            const int32_t textCase = Keyword(aValue, { "none", "lower", "upper", "title" });
            const int32_t assumed = Keyword(aValue, { "", "assume-lower", "assume-upper", "assume-title" });
            if (textCase >= 0)
                {
                label->textCase = textCase;
                assumedCase = textCase;
                }
            else if (assumed > 0)
                {
                label->textCase = 0;
                assumedCase = assumed;
                }
            }
        else if (aName == "shaping")
            {
            // Any value but "none" turns shaping on; the four direction keywords also pick the
            // direction.
            label->shaping = !(aValue == "none");
            const int32_t direction = Keyword(aValue, { "left", "right", "force-left", "force-right" });
            if (direction >= 0)
                label->shapingDirection = direction;
            }
        else if (aName == "baselineOffset")
            label->baselineOffset = Dimension(aValue, -KMaxLength, KMaxLength, true, style.line.width);
        else if (aName == "baseline")
            {
            const int32_t baseline = Keyword(aValue, { "alphabetic", "ideographic", "hanging", "mathematical", "central", "middle",
                                                       "text-before-edge", "text-after-edge", "central-caps" });
            if (baseline >= 0)
                {
                label->baseline = baseline;
                baselineGiven = true;
                }
            }
        else if (aName == "labelFormat" || aName == "labelAttrib")
            format = aValue;
        else if (aName == "priority")
            style.priority = aValue.ToInt32();
        else if (aName == "letter-spacing")
            label->letterSpacing = Dimension(aValue, -KMaxLength, KMaxLength, true, fontSize);
        else if (aName == "word-spacing")
            label->wordSpacing = Dimension(aValue, -KMaxLength, KMaxLength, true, fontSize);
        else if (aName == "copy-fit")
            label->copyFit = aValue == "yes" ? 4 : Dimension(aValue, 0, KMaxLength, false, 0);
        else if (aName == "duplicate")
            label->duplicate = Round(Dimension(aValue, 0, KMaxLength, true, 0));
        else if (aName == "abbreviate")
            Detail::ReadYesNoBit(aValue, label->labelFlags, TLabelStyle::KAbbreviate);
        else if (aName == "wrap")
            Detail::ReadYesNoBit(aValue, label->labelFlags, TLabelStyle::KWrap);
        else if (aName == "wrapWidth")
            label->wrapWidth = Dimension(aValue, 0, KMaxLength, true, fontSize);
        else if (aName == "wrapLines")
            label->wrapLines = aValue.ToInt32();
        else if (aName == "align")
            {
            const int32_t align = Keyword(aValue, { "center", "standard", "reverse", "left", "right" });
            if (align >= 0)
                label->align = align;
            }
        else if (aName == "leading")
            label->leading = Round(Dimension(aValue, -KMaxLength, KMaxLength, true, fontSize));
        else if (aName == "allowOtherLabels")
            Detail::ReadYesNo(aValue, label->allowOtherLabels);
        else if (aName == "once")
            {
            // "yes" gives INT32_MAX, "no" gives 0, and anything else is read as a rounded length.
            if (aValue == "yes")
                label->once = INT32_MAX;
            else if (aValue == "no")
                label->once = 0;
            else
                label->once = Round(Dimension(aValue, 0, KMaxLength, true, 0));
            }
        else if (aName == "colorAttrib")
            label->colorAttrib = aValue;
        else if (aName == "enable")
            Detail::ReadYesNo(aValue, label->enable);
        });

    // The range is half open: with minScale 1000 and maxScale 50000, test scale 50000 disables the
    // label. A disabled label returns before hasLabel is set and before its format is compiled.
    if (m_testScale < *minScale || m_testScale >= *maxScale || label->font.instance.size < KMinLabelFontSize)
        {
        label->enable = false;
        return;
        }
    style.hasLabel = true;
    // The element's own labelFormat or labelAttrib is used; without one, the style's labelFormat
    // is used.
    label->labelFormat = m_labelData.CompileLabelExpression(label->font, format.Length() ? format : m_style.labelFormat);
    // Without an explicit baseline, a label above a path uses alphabetic when its text is upper or
    // assumed upper, else text-after-edge. Other positions use central-caps for upper case, else
    // central.
    if (!baselineGiven)
        {
        const bool upper = assumedCase == int32_t(LetterCase::KUpper);
        if (label->position == int32_t(TLabelPosition::KAbovePath))
            label->baseline = int32_t(upper ? TextBaseline::KAlphabetic : TextBaseline::KTextAfterEdge);
        else
            label->baseline = int32_t(upper ? TextBaseline::KCentralCaps : TextBaseline::KCentral);
        }
    }

} // namespace HalvorineCore
