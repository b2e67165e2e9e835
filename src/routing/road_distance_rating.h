// How well a road fits a route point: by distance, by agreement with the point's heading and by
// the road's name. Every router and the nearest-road query compare candidate roads with it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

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

/**
A road's ratings (RoadDistanceRating) for each street that a route point's address may name: no
street, the road's own label (matched as RoadDistanceRating matches it) and another name. For a
road without a label the three are alike.
*/
class TStreetRatings
    {
    public:
    /** Each rating the lower of its own and aOther's, and aOther's label: a road rated in parts fits as its best part. */
    void Take(const TStreetRatings& aOther);

    /** The rating when the street is aStreet (may be null or empty). */
    double For(const MString* aStreet) const;

    Text label;
    double noStreet = 1.7976931348623157e308;
    double ownStreet = 1.7976931348623157e308;
    double otherStreet = 1.7976931348623157e308;
    };

/** RoadDistanceRating of the road for every street at once; aObject owns the geometry and gives the label. */
TStreetRatings RoadDistanceRatings(const RoutePointInternal& aPoint, const ContourView& aRoad, const MapObject& aObject);

/**
The index of the road that fits the point best: of the ratings below the largest double the
lowest, and of equal ones the last, as rated for the street that aStreet returns. aStreet (the
point's address, which is costly to find) is called only when the street could change the
choice, that is when the roads chosen for no street, for a name that no road has and for each of
the roads' labels are not all one. -1 when no road is near enough.
*/
int BestRatedRoad(const std::vector<TStreetRatings>& aRoads, const std::function<String()>& aStreet);

} // namespace Router

} // namespace HalvorineCore
