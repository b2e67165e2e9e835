// How the label of a map object is drawn.
#pragma once

#include <cstdint>
#include <memory>

#include "core/string.h"
#include "graphics/paint/color.h"
#include "graphics/text/typeface.h"

namespace HalvorineCore {

class RpnExpression;
struct BlendStyle;

/** Where a label goes. */
enum class TLabelPosition: int32_t
    {
    KNormal = 0,
    KCentralPath = 1,
    KCentralPathHorizontal = 2,
    KHorizontal = 3,
    KIcon = 4,
    KAbovePath = 5,
    KPoint = 6
    };

/**
How the label of an object is drawn: its font and colours, where it goes, how its text is
formed, wrapped and spaced, and whether it repeats. Lengths are in pixels.
*/
class TLabelStyle
    {
    public:
    /** labelFlags: abbreviate the text. */
    static constexpr uint32_t KAbbreviate = 1;
    /** labelFlags: wrap the text. */
    static constexpr uint32_t KWrap = 2;
    /** leading: not set. */
    static constexpr int32_t KLeadingNotSet = INT32_MIN;

    /**
    Blends the blend style's text colour into the text colour, its glow colour into the glow and
    its border colour into the triangle, here and along the chain of extra labels. An extra
    label may be shared with other styles: it is replaced by a blended copy, so that a label
    shared by several styles is blended once for each of them and the others keep theirs.
    */
    void SetBlendStyle(const BlendStyle& aStyle);

    bool enable = true;
    std::shared_ptr<TLabelStyle> extraLabel;
    FontSpec font;
    /** An object attribute naming the label colour. */
    String colorAttrib;
    Color color = Color(0xFF000000);
    double glowWidth = 1;
    /** 0: no glow. */
    Color glow;
    double glowOffsetX = 0;
    double glowOffsetY = 0;
    int32_t position = int32_t(TLabelPosition::KNormal);
    int32_t iconLabelOffsetX = 0;
    int32_t iconLabelOffsetY = 0;
    Color triangleColor;
    int32_t triangleSize = 0;
    /** A TextBaseline. */
    int32_t baseline = int32_t(TextBaseline::KCentralCaps);
    double baselineOffset = 0;
    /** A LetterCase. */
    int32_t textCase = 0;
    int32_t minPolygonSize = 20;
    double maxPolygonLabelLength = 2.0;
    double maxPolygonLabelExtra = 0.5;
    uint32_t labelFlags = KAbbreviate | KWrap;
    double letterSpacing = 0;
    double wordSpacing = 0;
    double copyFit = 0;
    bool shaping = true;
    /** 0 left, 1 right, 2 force-left, 3 force-right. */
    int32_t shapingDirection = 0;
    std::shared_ptr<const RpnExpression> labelFormat;
    int32_t duplicate = 0;
    double wrapWidth = 0;
    int32_t wrapLines = 2;
    /** 0 center, 1 standard, 2 reverse, 3 left, 4 right. */
    int32_t align = 0;
    int32_t leading = KLeadingNotSet;
    bool allowOtherLabels = true;
    /** 0 for "no", INT32_MAX for "yes", otherwise a distance. */
    int32_t once = 0;
    /** A line label's path is simplified when the line's width over the font size is below this. */
    float simplifyPathRatio = 1.0f;
    };

} // namespace HalvorineCore
