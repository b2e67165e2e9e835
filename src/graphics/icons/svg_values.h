// Readers of the value syntaxes that SVG, style sheets and label styles share.
#pragma once

#include <vector>

namespace HalvorineCore {

class MString;

namespace Svg {

/**
Appends the numbers of a list such as "4 2", "4,2" or "1, 2 3" to aArray. Numbers are separated by
spaces, tabs, carriage returns, line feeds and commas; a comma must follow a number, so a trailing
comma is read but a leading one or two in a row are not. Each number is read as MString::ToDouble
reads it and must make up its whole token ("1-2" is no list). Malformed text throws 10 after the
numbers before the fault have been appended.
*/
void AppendNumberListToArray(std::vector<double>& aArray, const MString& aText);

} // namespace Svg

} // namespace HalvorineCore
