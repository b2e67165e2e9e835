// The order in which a route visits its points at least cost, found by a bounded enumeration of
// nearest-neighbour orders.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace HalvorineCore {

class RoutePointInternal;

namespace Router {

/** An unused point and its straight-line distance from the point placed last; ordered by distance alone. */
class TIndexAndDistance
    {
    public:
    uint32_t index = 0;
    double distance = 0;

    bool operator<(const TIndexAndDistance& aOther) const noexcept { return distance < aOther.distance; }
    };

/**
The order (position to point index) of the points that costs least among those tried. Straight-line
distances choose the orders: each is built by taking, at every position, the k-th nearest unused
point to the one before, where k comes from an odometer of digits that advances once per trial,
and position 0 takes the point its digit names. aLegCost(i, j) is the cost of the leg from point i
to point j; it is asked at most once for each leg, only when an order needs it, and an order is
given up as soon as its partial sum reaches the best so far. The points keep their places when
no more than one of them is free to move (aStartFixed keeps the first first, aEndFixed the last
last). At most max(aIterations, 1) orders are tried when the start is fixed, at least one per point
when it is not, and never more than there are orders. Fewer than two points throw
KErrorInvalidParameter; what aLegCost throws ends the search.
*/
std::vector<uint32_t> BestOrder(const std::vector<RoutePointInternal>& aPoints, bool aStartFixed, bool aEndFixed, uint32_t aIterations,
                                const std::function<uint64_t(uint32_t, uint32_t)>& aLegCost);

/** How many of the points are free to move. */
uint32_t FreePointCount(uint32_t aPoints, bool aStartFixed, bool aEndFixed) noexcept;

} // namespace Router

} // namespace HalvorineCore
