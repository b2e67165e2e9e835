// The area a range search reached, from the road lines it collected to coarse polygons.
#pragma once

#include "geometry/path.h"

namespace HalvorineCore {

namespace Router {

/**
The polygons around the lines of aReached (map coordinates): the lines are drawn onto a grid of
at most 1024 x 1024 cells, 1024 map units (32 m) on a side or as many times twice that as the
extent needs, each drawn cell widened by its four neighbours; the boundaries of the drawn cells
become rings, holes of less than a hundredth of the grid are dropped, and the rings are thinned
to within about a cell. Outer rings run anticlockwise, holes clockwise. Empty when the extent has
no width or no height.
*/
Outline IsochroneToPolygon(const Outline& aReached);

/**
Appends the part of aArc from its start that aAvailableCost buys of aArcCost: its points up to the
start of the segment where that part ends, then the end position rounded to map coordinates.
*/
void AppendPartContour(Contour& aDest, const ContourView& aArc, double aArcCost, double aAvailableCost);

} // namespace Router

} // namespace HalvorineCore
