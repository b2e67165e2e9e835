// Matching an OpenLR location-reference point to a road of the loaded maps.
#pragma once

#include <memory>

#include "framework/traffic/openlr.h"
#include "geometry/point.h"

namespace HalvorineCore {

class Framework;
class MapObject;

namespace OpenLR {

/**
The road that best fits a location-reference point, and the position on it nearest the point, or
the road's junction with another road when one lies within a few metres of the point.
*/
class BestRoadMatchResult
    {
    public:
    /** Null when no road fits. */
    std::shared_ptr<MapObject> road;
    /** Map coordinates; (0, 0) when no road fits. */
    Point2<double> nearestPoint;
    };

/**
The road within about 50 metres of aPoint (longitude and latitude in degrees) that fits it best,
scored by its distance, its road class and form of way (neither compared when aFormOfWay is
KFowUnknown) and, when aCompareBearing is set, by how well its direction agrees with aBearing
(degrees clockwise from north, the direction of travel at the point). A road must score above a
threshold; the result is empty when none does or the point lies beyond 89 degrees of latitude.
The position is the road's junction nearest the point within 3 metres (a point its line shares
with another road found), else the position on the road nearest the point.
Throws Result KErrorUnimplemented when the search box would cross the 180 degree meridian.
*/
BestRoadMatchResult BestRoadMatch(const Framework& aFramework, const Point2<double>& aPoint, LRFunctionalRoadClass aFunctionalRoadClass,
                                  LRFormOfWay aFormOfWay, double aBearing, bool aCompareBearing);

} // namespace OpenLR

} // namespace HalvorineCore
