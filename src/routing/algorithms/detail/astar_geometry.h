// The geometry of an A* arc in a direction of travel, for snapping, ranges and route assembly.
#pragma once

#include "geometry/path.h"
#include "routing/algorithms/astar_network.h"
#include "routing/algorithms/detail/reversed_contour.h"

namespace HalvorineCore::AStar {

/**
The arc's points running away from the node at aFrom: in stored order when the first of them is
on-curve at aFrom, else reversed. aStoredOrder, when given, tells which.
*/
inline Contour ArcGeometryFrom(const TArc& aArc, const Point& aFrom, bool* aStoredOrder = nullptr)
    {
    Contour geometry = aArc.GetContour();
    const bool stored = geometry.Points() != 0 && geometry.Point(0) == OutlinePoint(aFrom);
    if (aStoredOrder)
        *aStoredOrder = stored;
    return stored ? geometry : ReversedContour(geometry);
    }

} // namespace HalvorineCore::AStar
