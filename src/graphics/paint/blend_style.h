// Colour schemes blended into the styles of matching layers: night mode, monochrome and the
// application's own schemes.
#pragma once

#include <vector>

#include "core/string.h"
#include "graphics/paint/color.h"

namespace HalvorineCore {

/** The colours mixed into the styles of the layers that `styles` names. */
struct BlendStyle
    {
    /** Layer names or layer patterns, separated by spaces or commas. */
    String styles;
    Color mainColor;
    Color borderColor;
    Color textColor;
    Color textGlowColor;
    Color iconColor;

    bool operator==(const BlendStyle&) const = default;
    };

/** An ordered list of blend styles; the first that matches a layer applies to it. */
class BlendStyleSet: public std::vector<BlendStyle>
    {
    public:
    using std::vector<BlendStyle>::vector;

    /**
    The first entry one of whose patterns the layer name matches (MString::LayerMatch: * and ?
    wildcards, and a pattern ending in "/" matches the layer and every layer beneath it); null
    when there is none.
    */
    const BlendStyle* FindStyle(const MString& aLayer) const;
    };

} // namespace HalvorineCore
