// What a router found at a junction: the roads that meet there, how the route turns among them,
// and the end directions of road geometry from which turns are measured.
#pragma once

#include <cmath>
#include <cstdint>

#include "mapdata/feature_info.h"

namespace HalvorineCore {

namespace Router {

/** One turn at one junction: the roads in and out, the others that meet there, and its cost. */
class TJunctionInfo
    {
    public:
    /** The arrival, with the one-way direction bit inverted for a one-way road. */
    FeatureInfo inRouteInfo;
    FeatureInfo outRouteInfo;
    /** The lowest road-type number among the other roads; 31 when there is none. */
    uint16_t minOtherRoadType = KUnknownRouteType;
    /** 1 plus the other roads the vehicle may enter. */
    int32_t choices = 0;
    int32_t leftAlternatives = 0;
    int32_t rightAlternatives = 0;
    /** Other roads whose traffic the turn crosses. */
    int32_t crossingCount = 0;
    /** Another road leaves within 22.5 degrees of the road taken. */
    bool nearAlternative = false;
    /** The road left has a lower road-type number (is more important) than the road taken. */
    bool turnOffMajorRoad = false;
    bool trafficLight = false;
    /** Some other road the vehicle may enter is not one-way. */
    bool twoWayAlternative = false;
    /** A turn restriction forbids the turn. */
    bool restricted = false;
    /** Radians, 0 to pi, whichever way the route turns. */
    double turnAngle = 0;
    /** 0xFFFFFFFF for a forbidden turn. */
    uint32_t cost = 0;
    /** Whole seconds. */
    uint32_t time = 0;
    };

/**
The directions, in radians anticlockwise from east, in which a point sequence is left at its start
and entered at its end, for travel forwards (aForward) or backwards along it. Each is taken to the
first point at least aMinDistanceSquared (map units squared) from the end, or to the far end, so
that a kink next to a junction does not decide the direction. Both are 0 for fewer than two points.
*/
template<class T> void GetArcAngles(const T* aBegin, const T* aEnd, bool aForward, double aMinDistanceSquared,
                                    float& aStartAngle, float& aEndAngle)
    {
    aStartAngle = aEndAngle = 0;
    if (aEnd - aBegin < 2)
        return;
    const T* last = aEnd - 1;
    auto farEnough = [aMinDistanceSquared](const T& a, const T& b)
        {
        const double dx = double(b.x) - double(a.x);
        const double dy = double(b.y) - double(a.y);
        return dx * dx + dy * dy >= aMinDistanceSquared;
        };
    const T* ahead = aBegin + 1;
    while (ahead != last && !farEnough(*aBegin, *ahead))
        ahead++;
    const T* behind = last - 1;
    while (behind != aBegin && !farEnough(*last, *behind))
        behind--;
    const double dx = double(ahead->x) - double(aBegin->x);
    const double dy = double(ahead->y) - double(aBegin->y);
    const double ex = double(behind->x) - double(last->x);
    const double ey = double(behind->y) - double(last->y);
    auto angle = [](double x, double y) { return x == 0 && y == 0 ? 0.0f : float(std::atan2(y, x)); };
    if (aForward)
        {
        aStartAngle = angle(dx, dy);
        aEndAngle = angle(-ex, -ey);
        }
    else
        {
        aStartAngle = angle(ex, ey);
        aEndAngle = angle(-dx, -dy);
        }
    }

} // namespace Router

} // namespace HalvorineCore
