// Dash arrays from text. The pen is geometry, but its dash patterns are written in the number-list
// syntax of SVG, whose reader is graphics'.
#include "geometry/pen.h"

#include "graphics/icons/svg_values.h"

namespace HalvorineCore {

DashArray::DashArray(const MString& text)
    {
    Svg::AppendNumberListToArray(*this, text);
    }

} // namespace HalvorineCore
