// A turn as the navigator reports it: the junction, the roads before and after it, the distance
// and time to it and its instruction text.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "geometry/point.h"
#include "mapdata/feature_info.h"
#include "routing/route.h"

namespace HalvorineCore {

/** The navigator's state. */
enum class NavigationState: int32_t
    {
    KNoRoute = 0,
    KNoPosition = 1,        // a route, but no position yet
    KOnRoute = 2,
    KOffRoute = 3,
    KReRouting = 4,
    KReRouteDone = 5,
    KTurnRound = 6,
    KArrived = 7,
    KDeparture = 8
    };

/**
A turn ahead: the junction geometry of a route segment's turn, the roads before it (from) and
after it (to), the distance (metres) and time (seconds) to it, and its instruction text. A new
turn is empty: no turn type, the continue flag set, no names, references or instructions, the
unknown route type on both roads and index -1.
*/
class NavigatorTurn: public Turn
    {
    public:
    NavigatorTurn() = default;
    /**
    The turn at the start of aCurrent, with its junction texts, onto aCurrent's road from the road
    of aPrevious (none: no names and the unknown route type). Distance and time are aPrevious's,
    then aDistance and aTime where they are not negative. The instruction text is empty.
    */
    NavigatorTurn(int aIndex, const RouteSegment* aPrevious, const RouteSegment& aCurrent, double aDistance, double aTime);

    /** Makes the turn equal to a new one. */
    void Clear() { *this = NavigatorTurn(); }

    double distance = 0;
    double time = 0;
    String fromName;
    String fromRef;
    FeatureInfo fromRouteInfo = FeatureInfo(KUnknownRouteType);
    String toName;
    String toRef;
    /** The signposted destination of the road after the turn. */
    String destination;
    FeatureInfo toRouteInfo = FeatureInfo(KUnknownRouteType);
    /** The first point of the road after the turn, map coordinates; (0, 0) when unknown. */
    Point junctionPoint;
    String instructions;
    /** The route segment before the turn; -1 at the start of the route. */
    int32_t index = -1;
    };

} // namespace HalvorineCore
