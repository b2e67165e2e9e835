// Numbers that drawing reads from the attributes of map objects: the label point "_c" of an area
// and the clip rectangle "_clip" of a tile's polygon. They come with the map data, so every one is
// read whole and checked.
#pragma once

#include "core/string.h"
#include "geometry/point.h"

namespace HalvorineCore {

/**
Reads the text of a "_c" attribute: two decimal integers in map coordinates, x and y, with one
separating character between them (written "x,y"). Each number may have a sign and blanks before
it, and must lie in the signed 32-bit range; blanks may follow y, nothing else. Returns false,
leaving aPoint alone, for anything else: a missing y, a number out of range, text after y.
*/
bool ReadLabelPointAttribute(const MString& aText, Point& aPoint);

/**
Reads the text of a "_clip" attribute: four decimal integers separated by commas, min x, min y,
max x and max y of a rectangle in map coordinates. Each number may have a sign and blanks before
it, and must lie in the signed 32-bit range; blanks may follow the last, nothing else. Returns
false, leaving aRect alone, for anything else.
*/
bool ReadClipAttribute(const MString& aText, Rect& aRect);

} // namespace HalvorineCore
