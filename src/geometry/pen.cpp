/*
 * Parses a dash pattern from text given as an SVG number list.
 */
#include "geometry/pen.h"

#include "graphics/icons/svg_values.h"

namespace HalvorineCore {

DashArray::DashArray(const MString& text)
    {
    Svg::AppendNumberListToArray(*this, text);
    }

} // namespace HalvorineCore
