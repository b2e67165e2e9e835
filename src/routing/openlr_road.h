// OpenLR's view of a road, which the routers follow a location reference by: the functional road
// classes, the forms of way, the location-reference point, and the class and form of a map road.
#pragma once

#include <cstdint>
#include <utility>

#include "geometry/point.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

/** An OpenLR functional road class: 0 the most important roads to 7 the least. */
enum LRFunctionalRoadClass: int32_t
    {
    KFrc0 = 0,
    KFrc1 = 1,
    KFrc2 = 2,
    KFrc3 = 3,
    KFrc4 = 4,
    KFrc5 = 5,
    KFrc6 = 6,
    KFrc7 = 7,
    /** No value: the lowest road class of a location's last point. */
    KNoFrc = 255
    };

/** An OpenLR form of way. */
enum LRFormOfWay: int32_t
    {
    KFowUndefined = 0,
    KFowMotorway = 1,
    KFowMultipleCarriageway = 2,
    KFowSingleCarriageway = 3,
    KFowRoundabout = 4,
    KFowTrafficSquare = 5,
    KFowSlipRoad = 6,
    KFowOther = 7,
    /** Road class and form of way are both unknown: a road matcher then compares neither. */
    KFowUnknown = 255
    };

/** An OpenLR location-reference point: a position and the road that leaves it. */
class LRPoint
    {
    public:
    /** x longitude, y latitude, degrees (WGS 84). */
    Point2<double> position;
    LRFunctionalRoadClass functionalRoadClass = KNoFrc;
    LRFormOfWay formOfWay = KFowUnknown;
    /**
    Degrees clockwise from north, of the road leaving the point; at a location's last point, of the
    road arriving there, looking back from the point.
    */
    double bearing = 0;
    /** Whether a road matcher compares the bearing. */
    bool bearingFlag = false;
    /** Along the road to the next point, metres; 0 at the last point. */
    double distanceToNextPoint = 0;
    /** The largest road-class number allowed on the way to the next point; KNoFrc at the last point. */
    LRFunctionalRoadClass lowestFunctionalRoadClassToNextPoint = KFrc7;
    };

namespace OpenLR {

/**
The functional road class and the form of way of a map road. The type codes 0 to 10 (the route
types motorway to residential road) have their own; every other code is of class 7 and a single
carriageway. A roundabout keeps its road's class.
*/
std::pair<LRFunctionalRoadClass, LRFormOfWay> RoadClassAndFormOfWayFromFeatureInfo(FeatureInfo aFeatureInfo) noexcept;

} // namespace OpenLR

} // namespace HalvorineCore
