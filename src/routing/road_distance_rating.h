// How well a road fits a route point: by distance, by agreement with the point's heading and by
// the road's name. Every router and the nearest-road query compare candidate roads with it.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace HalvorineCore {

class ContourView;
class MapObject;
class RoutePointInternal;

namespace Router {

/** Where on the road the route point falls, and which way a vehicle there most likely travels. */
class TRoadDistanceRatingInfo
    {
    public:
    void Reset() { *this = TRoadDistanceRatingInfo(); }

    /** Map coordinates; the largest double when no road was near enough. */
    double nearestX = 1.7976931348623157e308;
    double nearestY = 1.7976931348623157e308;
    /** The nearest segment's direction, reversed to point the likely way of travel. */
    int32_t directionX = 0;
    int32_t directionY = 0;
    /** The heading or name adjustment added to the distance of the best segment. */
    double adjustment = 0;
    /** The point lies left of the nearest segment in the direction of its geometry. */
    bool onLeft = false;
    };

/**
The rating, lower is better, of the road aRoad for the route point: the distance in metres to its
nearest segment, reduced to 5 % where the segment lies within the location accuracy and runs
along the point's heading (either way on a two-way road), or, beyond the accuracy, halved where
the road's label is aName and made half as much again where it is another name. The largest
double when no segment lies within the maximum road distance. aObject owns the geometry and may
be null; aName and aInfo may be null.
*/
double RoadDistanceRating(const RoutePointInternal& aPoint, const ContourView& aRoad, const MapObject* aObject, const MString* aName,
                          TRoadDistanceRatingInfo* aInfo);

} // namespace Router

} // namespace HalvorineCore
