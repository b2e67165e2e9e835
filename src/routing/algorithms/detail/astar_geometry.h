// The geometry of an A* arc in a direction of travel, for snapping, ranges and route assembly.
#pragma once

#include "geometry/path.h"
#include "routing/algorithms/astar_network.h"
#include "routing/algorithms/detail/reversed_contour.h"

namespace HalvorineCore::AStar {

/** aGeometry, an arc's points in stored order, running away from aFrom; aStoredOrder, when given, tells whether they already did. */
inline Contour GeometryAwayFrom(Contour aGeometry, const Point& aFrom, bool* aStoredOrder = nullptr)
    {
    const bool stored = aGeometry.Points() != 0 && aGeometry.Point(0) == OutlinePoint(aFrom);
    if (aStoredOrder)
        *aStoredOrder = stored;
    return stored ? aGeometry : ReversedContour(aGeometry);
    }

/**
The arc's points running away from the node at aFrom: in stored order when the first of them is
on-curve at aFrom, else reversed. aStoredOrder, when given, tells which.
*/
inline Contour ArcGeometryFrom(const TArc& aArc, const Point& aFrom, bool* aStoredOrder = nullptr)
    {
    return GeometryAwayFrom(aArc.GetContour(), aFrom, aStoredOrder);
    }

} // namespace HalvorineCore::AStar
