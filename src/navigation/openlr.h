// OpenLR location referencing: the parts that routes matched to a location reference use.
#pragma once

#include <cstdint>
#include <utility>

#include "mapdata/feature_info.h"

namespace HalvorineCore {

/** An OpenLR location-reference point, as far as a route matched to it is checked against it. */
class LRPoint
    {
    public:
    /** Along the road to the next point, metres. */
    double distanceToNextPoint = 0;
    /** The lowest functional road class on the way to the next point: 0 most important, 7 least. */
    int32_t lowestFunctionalRoadClassToNextPoint = 7;
    };

namespace OpenLR {

/**
The functional road class (0 motorway to 7 other) and the form of way (1 motorway, 2 dual
carriageway, 3 single carriageway, 4 roundabout, 6 slip road) of a road; a non-route word is of
class 7 and form 3.
*/
std::pair<int32_t, int32_t> RoadClassAndFormOfWayFromFeatureInfo(FeatureInfo aFeatureInfo) noexcept;

} // namespace OpenLR

} // namespace HalvorineCore
