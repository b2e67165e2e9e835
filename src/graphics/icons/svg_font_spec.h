// The font declarations of SVG and style sheets applied to a font request.
#pragma once

#include "core/string.h"

namespace HalvorineCore {

class FontSpec;

namespace Sax {
class MAttributes;
}

namespace Svg {

struct TDimensionParam;

/**
Applies font-family, font-style, font-weight, font-stretch, font-size and text-color to a font
request, as Font(TFontValues&, ...) reads them (svg_values.h): from the attributes and their style
attribute, or from a style text. A size given sets the request's instance to that size, which
starts its transform again; a stretch then scales the transform horizontally. Absent declarations
leave the request as it was.
*/
void Font(FontSpec& aFont, const Sax::MAttributes& aAttributes, const TDimensionParam& aParam);
void Font(FontSpec& aFont, const MString& aStyle, const TDimensionParam& aParam);

} // namespace Svg

} // namespace HalvorineCore
